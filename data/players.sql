-- players.db as delivered: the players, their chosen settings and their progress per task.

CREATE TABLE tPlayers (
  id           INTEGER PRIMARY KEY,
  name         TEXT    NOT NULL,
  soundId      INTEGER,
  timeId       INTEGER,
  speedId      INTEGER,
  levelId      INTEGER,
  categoryId   INTEGER,
  taskId       INTEGER,
  targetTypeId INTEGER,
  screenId     INTEGER,
  themId       INTEGER,
  player2Id    INTEGER,
  isDeleted    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE tTaskStates (
  playerId        INTEGER NOT NULL,
  taskId          INTEGER NOT NULL,
  rightItems      TEXT,
  wrongItems      TEXT,
  rightItemsCount INTEGER,
  wrongItemsCount INTEGER,
  totalItemsCount INTEGER,
  expositionId    INTEGER,
  timeToSearchId  INTEGER,
  questionCountId INTEGER
);
-- One progress row per player and task, also when two computers save at once.
CREATE UNIQUE INDEX uxTaskStatesPlayerTask ON tTaskStates (playerId, taskId);

INSERT INTO tPlayers (id, name, soundId) VALUES (1, 'Игрок', 1);

-- The subjects and tasks a teacher or a parent made (see src/modules/owntasks.h). Their ids
-- lie above every id a catalogue may use, so that the progress rows above never mistake one
-- for a catalogue task, whatever an update brings.
CREATE TABLE tOwnCategories (
  id          INTEGER PRIMARY KEY,
  name        TEXT    NOT NULL,
  isDeleted   INTEGER NOT NULL DEFAULT 0,
  orderNumber INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE tOwnTasks (
  id          INTEGER PRIMARY KEY,
  name        TEXT    NOT NULL,
  categoryId  INTEGER NOT NULL,
  isDeleted   INTEGER NOT NULL DEFAULT 0,
  orderNumber INTEGER NOT NULL DEFAULT 0,
  questions   TEXT    NOT NULL,
  answers     TEXT    NOT NULL
);

-- A player's options added after the first players' files, one row per player and option
-- (name, value): files and servers made before keep tPlayers as it is, and an option without a
-- row has the program's default.
CREATE TABLE tPlayerOptions (
  playerId INTEGER NOT NULL,
  name     TEXT    NOT NULL,
  value    INTEGER
);
CREATE UNIQUE INDEX uxPlayerOptionsPlayerName ON tPlayerOptions (playerId, name);
-- The teacher's classes ("1 А", "2 Б"). Their ids are given by the program; a removed class
-- stays hidden, its name free for a new one.
CREATE TABLE tClasses (
  id        INTEGER PRIMARY KEY,
  name      TEXT    NOT NULL,
  isDeleted INTEGER NOT NULL DEFAULT 0
);

-- The class of a pupil: one row per player at most, so a pupil is in one class or none (a row
-- without a class, or no row). Kept apart from tPlayers so that a file or a server made before
-- classes gains them by a new table alone, and a player's settings never touch the class.
CREATE TABLE tClassMembers (
  playerId INTEGER PRIMARY KEY,
  classId  INTEGER
);

-- The task a teacher sets for a class: its pupils play this task with this target kind, search
-- time and game time, and cannot choose others ("Задано учителем"). One row per class; a row
-- whose taskId is 0 sets nothing, so that taking the task back deletes nothing.
CREATE TABLE tClassTasks (
  classId        INTEGER PRIMARY KEY,
  taskId         INTEGER NOT NULL DEFAULT 0,
  targetTypeId   INTEGER,
  timeToSearchId INTEGER,
  timeId         INTEGER
);

-- One row per game of a player on a task, made by the game's first saved turn and updated with
-- every saved turn, in the turn's transaction. startedAt is the computer's local time when the
-- game began, 'YYYY-MM-DD HH:MM:SS.mmm', so that rows sort and compare by time as texts.
CREATE TABLE tGameHistory (
  playerId      INTEGER NOT NULL,
  taskId        INTEGER NOT NULL,
  startedAt     TEXT    NOT NULL,
  secondsPlayed INTEGER NOT NULL DEFAULT 0,
  turns         INTEGER NOT NULL DEFAULT 0,
  rightAnswers  INTEGER NOT NULL DEFAULT 0,
  wrongAnswers  INTEGER NOT NULL DEFAULT 0,
  unanswered    INTEGER NOT NULL DEFAULT 0
);
-- One row per game, also when its saves are repeated after a lost connection.
CREATE UNIQUE INDEX uxGameHistoryGame ON tGameHistory (playerId, taskId, startedAt);

-- When each item of a task comes back to a player (see src/gameplay/spacedschedule.h): one row
-- per player, task and item (the item's question), written with the turn that answered it.
-- Days are whole days of the calendar (Julian day numbers). box 0 is "back to the start".
CREATE TABLE tItemSchedules (
  playerId     INTEGER NOT NULL,
  taskId       INTEGER NOT NULL,
  item         TEXT    NOT NULL,
  box          INTEGER NOT NULL DEFAULT 0,
  dueDay       INTEGER NOT NULL DEFAULT 0,
  lastDay      INTEGER NOT NULL DEFAULT 0,
  lastRightDay INTEGER NOT NULL DEFAULT 0,
  rightDays    INTEGER NOT NULL DEFAULT 0
);
-- One row per item, also when two computers save the same child's turn.
CREATE UNIQUE INDEX uxItemSchedulesItem ON tItemSchedules (playerId, taskId, item);
-- Settings of the whole players database, one row per name. "teacherPassword" holds the
-- teacher's password only as its salted, slow hash (never the password itself): with it set,
-- the game asks for the password before a change a child should not make.
CREATE TABLE tSettings (
  name      TEXT PRIMARY KEY,
  textValue TEXT
);
