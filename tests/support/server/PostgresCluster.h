#pragma once
// A PostgreSQL 15 cluster of a test's own: made in a temporary folder, listening only on a
// Unix socket inside it, stopped by its postmaster's pid and removed when the object ends.
// Nothing is left running after a test, even one that fails.
//
// initdb takes about two seconds, so a test program makes one cluster (`shared()`) and each
// test asks it for a fresh database (`freshDatabase()`), which takes milliseconds.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace testsupport {

class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    /// The cluster every test of this program shares; made on first use.
    static PostgresCluster& shared();

    /// A libpq connection string for the database named (default: "postgres").
    std::string connectionString(const std::string& database = "postgres") const;
    /// Creates an empty database with a name of its own and answers its connection string.
    std::string freshDatabase();

    /// Stops the postmaster (fast shutdown: sessions are ended, committed data stays).
    void stop();
    /// Kills the postmaster and its backends at once, as a crash would.
    void crash();
    /// Starts it again on the same folder and socket after stop() or crash().
    void start();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::filesystem::path& socketFolder() const { return folder_.path(); }

private:
    void runAsOwner(const std::string& program, const std::vector<std::string>& arguments) const;
    std::filesystem::path dataFolder() const { return folder_ / "data"; }

    TempFolder folder_{"postgres"};
    int port_ = 5432;
    pid_t pid_ = 0;
    int databases_ = 0;
};

}  // namespace testsupport
