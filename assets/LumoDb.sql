-- The record store that ships with the game: one table per game mode, named after that
-- mode's record type, one row per level 1-10 with nothing won yet. The build turns this
-- into StreamingAssets/LumoDb.db; the game copies that to the data folder on first use.
BEGIN;

CREATE TABLE "NoLimit" (
    "Key"    INTEGER PRIMARY KEY,
    "Level"  INTEGER NOT NULL DEFAULT 0,
    "Score"  INTEGER NOT NULL DEFAULT 0,
    "Star"   INTEGER NOT NULL DEFAULT 0,
    "Unlock" INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE "TImeLimit" (
    "Key"    INTEGER PRIMARY KEY,
    "Level"  INTEGER NOT NULL DEFAULT 0,
    "Score"  INTEGER NOT NULL DEFAULT 0,
    "Star"   INTEGER NOT NULL DEFAULT 0,
    "Unlock" INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE "LimitedMoves" (
    "Key"    INTEGER PRIMARY KEY,
    "Level"  INTEGER NOT NULL DEFAULT 0,
    "Score"  INTEGER NOT NULL DEFAULT 0,
    "Star"   INTEGER NOT NULL DEFAULT 0,
    "Unlock" INTEGER NOT NULL DEFAULT 0
);

-- Key and Level are the level number; a Star of 0 means the level has not been won.
INSERT INTO "NoLimit" ("Key", "Level", "Score", "Star", "Unlock") VALUES
    (1, 1, 0, 0, 0), (2, 2, 0, 0, 0), (3, 3, 0, 0, 0), (4, 4, 0, 0, 0), (5, 5, 0, 0, 0),
    (6, 6, 0, 0, 0), (7, 7, 0, 0, 0), (8, 8, 0, 0, 0), (9, 9, 0, 0, 0), (10, 10, 0, 0, 0);
INSERT INTO "TImeLimit" ("Key", "Level", "Score", "Star", "Unlock") VALUES
    (1, 1, 0, 0, 0), (2, 2, 0, 0, 0), (3, 3, 0, 0, 0), (4, 4, 0, 0, 0), (5, 5, 0, 0, 0),
    (6, 6, 0, 0, 0), (7, 7, 0, 0, 0), (8, 8, 0, 0, 0), (9, 9, 0, 0, 0), (10, 10, 0, 0, 0);
INSERT INTO "LimitedMoves" ("Key", "Level", "Score", "Star", "Unlock") VALUES
    (1, 1, 0, 0, 0), (2, 2, 0, 0, 0), (3, 3, 0, 0, 0), (4, 4, 0, 0, 0), (5, 5, 0, 0, 0),
    (6, 6, 0, 0, 0), (7, 7, 0, 0, 0), (8, 8, 0, 0, 0), (9, 9, 0, 0, 0), (10, 10, 0, 0, 0);

COMMIT;
