#pragma once
// The three level-record tables as stored in the record store's file, for the console's
// "records" command:
//   {"NoLimit":[{"Key":1,"Level":1,"Score":0,"Star":0,"Unlock":0},...],"TImeLimit":[...],"LimitedMoves":[...]}
// A table that cannot be read shows as null, so a broken store never looks like an empty
// one. Main thread only.

#include <nlohmann/json.hpp>

class DataService;

/// Read the tables now, from the store (not from the global lists).
nlohmann::ordered_json recordsAsJson(DataService& store);
