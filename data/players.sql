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
