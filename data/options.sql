-- options.db as delivered: named program options.

CREATE TABLE tSettings (
  name        TEXT PRIMARY KEY,
  intValue    INTEGER,
  stringValue TEXT
);

-- CurrentPlayerId: the first seat's player when last chosen.
-- NetworkPlayersDb: 0 = local players database, 1 = shared one.
INSERT INTO tSettings (name, intValue, stringValue) VALUES
  ('CurrentPlayerId', 1, NULL),
  ('NetworkPlayersDb', 0, NULL);
