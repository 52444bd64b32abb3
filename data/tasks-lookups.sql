-- Lookup rows of tasks.db. Ids carry meaning where noted.

-- id = game duration in minutes
INSERT INTO tTimes (id, name) VALUES
  (1, '1 минута'), (2, '2 минуты'), (3, '3 минуты'), (5, '5 минут'),
  (10, '10 минут'), (15, '15 минут'), (20, '20 минут'), (30, '30 минут');

-- id 0 = silent, above 0 = sound on
INSERT INTO tSounds (id, name) VALUES (0, 'Выключен'), (1, 'Включён');

INSERT INTO tSpeeds (id, name) VALUES
  (1, '1'), (2, '2'), (3, '3'), (4, '4'), (5, '5'),
  (6, '6'), (7, '7'), (8, '8'), (9, '9'), (10, '10');

-- A level gives the settings a player starts a task with.
INSERT INTO tLevels (id, name, DefExpositionId, DefTimeToSearchId, DefQuestionCountId) VALUES
  (1, 1, 1, 10, 5),
  (2, 2, 1, 7, 5),
  (3, 3, 1, 5, 5);

INSERT INTO tExpositions (id, name) VALUES (1, 'Обычная'), (2, 'Долгая');

INSERT INTO tQuestionCounts (id, name) VALUES (5, '5');

-- id = seconds to find the target; only 2 to 30 are offered
INSERT INTO tTimeToSearchs (id, name) VALUES
  (2, '2 секунды'), (3, '3 секунды'), (4, '4 секунды'), (5, '5 секунд'),
  (6, '6 секунд'), (7, '7 секунд'), (8, '8 секунд'), (10, '10 секунд'),
  (12, '12 секунд'), (15, '15 секунд'), (20, '20 секунд'), (25, '25 секунд'),
  (30, '30 секунд');

-- id 1 = hit the right pair, any other id = hit the wrong pair
INSERT INTO tTargetTypes (id, name) VALUES (1, 'Верная пара'), (2, 'Неверная пара');

-- key names the board's picture set
INSERT INTO tThems (id, name, key) VALUES
  (1, 'Синий', 'blue'),
  (2, 'Зелёный', 'green'),
  (3, 'Серый', 'gray'),
  (4, 'Красный', 'red');

INSERT INTO tScreens (id, name, key) VALUES (1, 'Современный', 'modern');

-- Version 2: the catalogue for the whole school year (data/catalogue/).
-- Version 3: жи–ши, ча–ща and чу–щу in one task; no cones among the fruits; grades and names
-- put right.
-- Version 4: no letter gives the wrong target of жи–ши, ча–ща, чу–щу away; the tens to 100
-- in the second grade; no question gives its answer away; a grade-4 word for г_реть.
INSERT INTO tVersions (id) VALUES (1), (2), (3), (4);
