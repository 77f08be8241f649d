-- The season database of morvane: the games of many demos, one row per demo, per level (a game),
-- per player of a level, per obituary, per item class a player took and per powerup run. Written by `morvane --db FILE DEMO...`; read by
-- `morvane --db FILE --season PAGE.html`, `--season-json FILE`, or by sqlite3 directly.
-- Times are seconds of the level's own clock (its Time messages, fractions kept); names are
-- readable (the Quake character set mapped to ASCII) with the exact demo bytes beside them.
-- The file carries PRAGMA application_id 0x4d565353 ("MVSS") and user_version = meta.version.
--
-- The indexes are those that the README's queries need (players by name, the kills of a victim,
-- levels by map, the item rows of a player) besides the keys: every index costs each demo's
-- commit a page of its own to write: about 0.1 ms of the writer's time per demo of
-- bench/season.sh's import each, out of 0.6. Deleting demos (with PRAGMA foreign_keys on, which
-- cascades) reads the tables of the rows below them whole, for each level and player deleted.
-- A CHECK names its values with OR, not IN, for which SQLite 3.40 builds a table on every insert
-- (0.4 ms of the writer's time per demo).

-- What this file is: ('application', 'morvane season') and ('version', '1'). The version changes
-- when a table or column changes its meaning or goes away; a morvane refuses a newer one.
CREATE TABLE meta (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

-- One demo file, known by the SHA-256 of its bytes: the same bytes are imported once.
CREATE TABLE demos (
  id        INTEGER PRIMARY KEY,
  name      TEXT NOT NULL,            -- the file name without directories
  path      TEXT NOT NULL,            -- where it was imported from (absolute)
  sha256    TEXT NOT NULL UNIQUE,     -- 64 lower-case hexadecimal digits
  bytes     INTEGER NOT NULL,
  modified  TEXT NOT NULL,            -- the file's time, ISO 8601 UTC (2026-12-25T07:00:00Z)
  complete  INTEGER NOT NULL,         -- 0: the demo ends inside a block (cut or damaged)
  protocol  INTEGER,                  -- of its first level; NULL without any level
  blocks    INTEGER NOT NULL,         -- whole blocks read
  imported  TEXT NOT NULL             -- when, ISO 8601 UTC
);

-- One level of a demo, from one ServerInfo to the next or the demo's end: one game.
CREATE TABLE levels (
  id            INTEGER PRIMARY KEY,
  demo          INTEGER NOT NULL REFERENCES demos(id) ON DELETE CASCADE,
  number        INTEGER NOT NULL,     -- 1-based, in the demo's order
  map           TEXT NOT NULL,        -- the map file's name without "maps/" and ".bsp" ("lqdm2")
  map_file      TEXT NOT NULL,        -- the map file as the demo names it ("maps/lqdm2.bsp")
  title         TEXT NOT NULL,        -- the level's title, readable
  protocol      INTEGER NOT NULL,
  match_start   REAL NOT NULL,        -- the match span, which the rates count: from the level's
  match_end     REAL NOT NULL,        -- first Time to its intermission (else its last Time)
  recorded_from REAL,                 -- the first recorded second when the recording began
                                      -- mid-game, else NULL
  players       INTEGER NOT NULL,     -- rows in level_players
  winners       INTEGER NOT NULL,     -- players sharing the win (0 without players)
  item_figures  INTEGER NOT NULL,     -- 1 when the level plays the standard game's pickup
                                      -- sounds; 0 (a mod, or no level known): no item rows
  UNIQUE (demo, number)
);
CREATE INDEX levels_by_map ON levels(map);

-- One player of one level, with the figures of that level alone.
CREATE TABLE level_players (
  id                INTEGER PRIMARY KEY,
  level             INTEGER NOT NULL REFERENCES levels(id) ON DELETE CASCADE,
  name              TEXT NOT NULL,    -- readable
  name_raw          BLOB NOT NULL,    -- the demo's bytes
  top_color         INTEGER,          -- 0..15, NULL when no client slot had the name
  bottom_color      INTEGER,          -- the team colour
  frags             INTEGER NOT NULL, -- kills of others
  deaths            INTEGER NOT NULL, -- by others' hands
  suicides          INTEGER NOT NULL, -- the kill command's included
  score             INTEGER NOT NULL, -- frags - suicides, as the text report's Scr
  team_kills        INTEGER NOT NULL,
  kill_command_suicides INTEGER NOT NULL,
  server_frags      INTEGER,          -- the server's scoreboard at the level's end; NULL unknown
  standing          INTEGER NOT NULL, -- what the level is ranked by: server_frags where known,
                                      -- else score
  frags_per_minute  REAL,             -- over the match span; NULL when it is empty
  deaths_per_minute REAL,             -- deaths and suicides
  best_kill_streak  INTEGER,          -- NULL when not known for the level alone (a demo of
  best_death_streak INTEGER,          -- several levels)
  won               INTEGER NOT NULL  -- 1 for a winner: the best standing; ties are shared
);
CREATE INDEX level_players_by_name ON level_players(name);

-- Kills and deaths of one player of a level by weapon ("axe", ..., "rocket_gibs", "telefrag",
-- the JSON report's keys); only weapons with a kill or a death have a row.
CREATE TABLE weapons (
  player INTEGER NOT NULL REFERENCES level_players(id) ON DELETE CASCADE,
  weapon TEXT NOT NULL,
  kills  INTEGER NOT NULL,
  deaths INTEGER NOT NULL,
  PRIMARY KEY (player, weapon)
) WITHOUT ROWID;

-- One obituary: a kill (killer, victim, weapon), a suicide (victim, cause) or a team kill
-- (killer only).
CREATE TABLE events (
  id     INTEGER PRIMARY KEY,
  level  INTEGER NOT NULL REFERENCES levels(id) ON DELETE CASCADE,
  time   REAL NOT NULL,               -- seconds of the game clock
  kind   TEXT NOT NULL CHECK (kind = 'kill' OR kind = 'suicide' OR kind = 'team_kill'),
  killer INTEGER REFERENCES level_players(id) ON DELETE CASCADE,
  victim INTEGER REFERENCES level_players(id) ON DELETE CASCADE,
  weapon TEXT,                        -- of a kill
  cause  TEXT                         -- of a suicide ("own_rocket", "lava", ...)
);
CREATE INDEX events_by_victim ON events(victim);

-- What one player took on a level, per item class ("green_armor", ..., "quad", "backpack",
-- "unknown", the JSON report's keys), read from the pickup sounds: a lower bound, as a server
-- drops sounds from a full datagram. Only classes taken at least once have a row.
CREATE TABLE item_pickups (
  level    INTEGER NOT NULL REFERENCES levels(id) ON DELETE CASCADE,
  player   INTEGER REFERENCES level_players(id) ON DELETE CASCADE, -- NULL when the taker is
                                      -- no player of the level (left without an obituary)
  name     TEXT NOT NULL,             -- the taker, readable ("slot N" when unnamed)
  name_raw BLOB NOT NULL,             -- the demo's bytes
  item     TEXT NOT NULL,
  count    INTEGER NOT NULL,
  PRIMARY KEY (level, name_raw, item)
) WITHOUT ROWID;
CREATE INDEX item_pickups_by_player ON item_pickups(player);

-- One powerup ("quad", "pentagram", "ring") held by one player: from its first pickup to its
-- end; a pickup by its holder while it lasts renews it.
CREATE TABLE powerups (
  id          INTEGER PRIMARY KEY,
  level       INTEGER NOT NULL REFERENCES levels(id) ON DELETE CASCADE,
  powerup     TEXT NOT NULL,
  holder      INTEGER REFERENCES level_players(id) ON DELETE CASCADE, -- NULL as item_pickups
  holder_name TEXT NOT NULL,          -- readable
  holder_raw  BLOB NOT NULL,          -- the demo's bytes
  pickup_time REAL NOT NULL,          -- seconds of the game clock
  end_time    REAL NOT NULL,
  ended_by    TEXT NOT NULL
              CHECK (ended_by = 'expired' OR ended_by = 'death' OR ended_by = 'level_end'),
  renewals    INTEGER NOT NULL,       -- further pickups that renewed it
  kills       INTEGER NOT NULL,       -- the holder's kills while it lasted (quad frags)
  deaths      INTEGER NOT NULL        -- the holder's deaths while it lasted (0 or 1)
);
