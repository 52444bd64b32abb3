-- Schema of tasks.db: the task catalogue and the lookup lists the game settings are chosen from.
-- The program only reads this file; an online update replaces it as a whole.

CREATE TABLE tCategories (
  id          INTEGER PRIMARY KEY,
  name        TEXT    NOT NULL,
  isDeleted   INTEGER NOT NULL DEFAULT 0,
  orderNumber INTEGER NOT NULL DEFAULT 0
);

-- questions and answers are '|'-separated lists; answers[i] answers questions[i], and answers
-- beyond the last question only serve as wrong answers. An empty answers text means every
-- answer equals its question. grade is the school grade the task suits (1 to 11); the name
-- ends with it, "(2 кл.)", and the tasks of a subject are numbered by it.
CREATE TABLE tTasks (
  id          INTEGER PRIMARY KEY,
  name        TEXT    NOT NULL,
  categoryId  INTEGER NOT NULL,
  isDeleted   INTEGER NOT NULL DEFAULT 0,
  orderNumber INTEGER NOT NULL DEFAULT 0,
  questions   TEXT    NOT NULL DEFAULT '',
  answers     TEXT    NOT NULL DEFAULT '',
  grade       INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ixTasksCategory ON tTasks (categoryId, orderNumber);

CREATE TABLE tLevels (
  id                 INTEGER PRIMARY KEY,
  name               INTEGER,
  DefExpositionId    INTEGER NOT NULL,
  DefTimeToSearchId  INTEGER NOT NULL,
  DefQuestionCountId INTEGER NOT NULL
);

CREATE TABLE tExpositions    (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tTimeToSearchs  (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tQuestionCounts (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tTimes          (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tSounds         (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tSpeeds         (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tTargetTypes    (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE tThems          (id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL);
CREATE TABLE tScreens        (id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL);

-- The highest id is the version of the catalogue.
CREATE TABLE tVersions (id INTEGER PRIMARY KEY);
