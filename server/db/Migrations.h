#pragma once
// The schema as numbered migrations, each recorded once it has run, so that a server that
// starts beside live ones finds its version and changes nothing: it takes no lock at all. Only
// a start that finds an older version takes the migrations' advisory lock (one such start at a
// time) and runs the newer migrations.
//
// Each step runs in its own transaction under a short lock_timeout, and must be idempotent and
// take no lock that live writes need when there is nothing to do (guard an index with
// to_regclass rather than CREATE INDEX IF NOT EXISTS, which locks the table first), so that a
// migration interrupted half way can run again and an old database can be brought up to date
// beside servers still writing.

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace server::db {

struct Migration {
    int version = 0;
    std::string name;
    std::vector<std::string> steps;  ///< one SQL text each, run in order
};

/// Runs the migrations of `component` (in ascending version order) newer than the version the
/// database records for it, and records each as it completes; how many ran. Throws as execute()
/// does, leaving the versions that completed recorded. The caller's thread.
int migrate(PGconn* connection, const std::string& component, const std::vector<Migration>& migrations);

}  // namespace server::db
