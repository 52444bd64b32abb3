-- options.db as delivered: named program options.

CREATE TABLE tSettings (
  name        TEXT PRIMARY KEY,
  intValue    INTEGER,
  stringValue TEXT
);

-- CurrentPlayerId: the first seat's player when last chosen.
-- PlayersClassId: the class whose pupils the players' lists show on this computer (0 or no row:
--   every player); a class the players database lacks shows every player.
-- NetworkPlayersDb: 0 = local players database, 1 = shared one (a shared folder), 2 = on a
--   PostgreSQL server, whose URI is the stringValue of PlayersServerUrl (never with a password).
-- UpdateServiceUrl: the update service of the task catalogue (scheme, host, optional port).
-- UpdateTrustedKeys: public keys (base64) whose signatures a downloaded catalogue may carry
--   besides the publisher's: a school's own update service; separated by spaces or line ends.
-- WebSiteUrl: the program's web page, opened from the window and the about box.
INSERT INTO tSettings (name, intValue, stringValue) VALUES
  ('CurrentPlayerId', 1, NULL),
  ('NetworkPlayersDb', 0, NULL),
  ('PlayersServerUrl', 0, NULL),
  ('UpdateServiceUrl', 0, 'https://update.quillomar.example'),
  ('UpdateTrustedKeys', 0, NULL),
  ('WebSiteUrl', 0, 'https://quillomar.example/quillomar');
