#include "support/server/PostgresCluster.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

const std::filesystem::path kPostgresBin = "/usr/lib/postgresql/15/bin";

// PostgreSQL refuses to run as root; as root the cluster belongs to the user "postgres".
bool runningAsRoot() { return ::geteuid() == 0; }

// The pid is the first line of postmaster.pid; when the file is missing the result is 0, which
// alive() takes as not running.
pid_t postmasterPid(const std::filesystem::path& dataFolder) {
    std::ifstream file(dataFolder / "postmaster.pid");
    pid_t pid = 0;
    file >> pid;
    return pid;
}

// Signal 0 delivers nothing and just tests for the process. The pid > 0 guard matters because
// kill() with 0 would address the caller's own process group.
bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

}  // namespace

PostgresCluster::PostgresCluster() {
    if (runningAsRoot()) {
        const passwd* owner = ::getpwnam("postgres");
        if (owner == nullptr) throw std::runtime_error("no user postgres to own the test cluster");
        // mkdtemp makes the folder for its owner alone, so ownership must change before initdb
        // runs as postgres and creates "data" inside.
        if (::chown(folder_.path().c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            throw std::runtime_error("cannot hand the test cluster's folder to postgres");
        }
    }
    // With trust authentication the server asks for no password, which is why connectionString()
    // gives none.
    runAsOwner("initdb", {"-D", dataFolder().string(), "-U", "lumapip", "--auth=trust", "--no-sync", "--encoding=UTF8",
                          "--locale=C"});
    start();
}

PostgresCluster::~PostgresCluster() {
    try {
        stop();
    } catch (...) {
        // A destructor must not throw; the folder goes with the TempFolder either way.
    }
}

PostgresCluster& PostgresCluster::shared() {
    static PostgresCluster cluster;
    return cluster;
}

std::string PostgresCluster::connectionString(const std::string& database) const {
    return "host=" + folder_.string() + " port=" + std::to_string(port_) + " user=lumapip dbname=" + database;
}

std::string PostgresCluster::freshDatabase() {
    // In process 4242 the first two names are test_4242_1 and test_4242_2; the name goes into the
    // SQL unquoted, so it must stay a plain lower-case identifier.
    const std::string name = "test_" + std::to_string(::getpid()) + "_" + std::to_string(++databases_);
    PGconn* connection = PQconnectdb(connectionString().c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        std::string why = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("cannot reach the test cluster: " + why);
    }
    PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string why = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    if (!made) throw std::runtime_error("cannot create a test database: " + why);
    return connectionString(name);
}

void PostgresCluster::start() {
    if (alive(pid_)) return;
    // fsync off: a test cluster never outlives the machine, and a crash test kills the
    // postmaster, not the kernel, so committed data still survives it. Logical decoding for
    // the servers' change feeds, a slot and a sender for each server a test runs.
    runAsOwner("pg_ctl", {"-w", "-s", "-D", dataFolder().string(), "-l", (folder_ / "postgres.log").string(), "-o",
                          "-p " + std::to_string(port_) + " -k " + folder_.string() +
                              " -c listen_addresses='' -c fsync=off -c max_connections=400 -c wal_level=logical "
                              "-c max_replication_slots=100 -c max_wal_senders=100",
                          "start"});
    pid_ = postmasterPid(dataFolder());
    if (!alive(pid_))
        throw std::runtime_error("the test cluster did not start: see " + (folder_ / "postgres.log").string());
}

void PostgresCluster::stop() {
    if (!alive(pid_)) {
        pid_ = 0;
        return;
    }
    ::kill(pid_, SIGINT);  // fast shutdown
    // Waits up to 1000 * 10 ms, about ten seconds, before falling back to SIGKILL.
    for (int i = 0; i < 1000 && alive(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (alive(pid_)) ::kill(pid_, SIGKILL);
    pid_ = 0;
}

void PostgresCluster::crash() {
    if (!alive(pid_)) return;
    ::kill(pid_, SIGKILL);
    for (int i = 0; i < 500 && alive(pid_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The backends notice their postmaster is gone and end; wait until the socket is free.
    pid_ = 0;
    // A killed postmaster cannot remove its own socket file, so after about a second (i == 100) it
    // is deleted here, which ends the wait.
    for (int i = 0; i < 500 && std::filesystem::exists(folder_ / (".s.PGSQL." + std::to_string(port_))); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ignored;
        if (i == 100) std::filesystem::remove(folder_ / (".s.PGSQL." + std::to_string(port_)), ignored);
    }
}

void PostgresCluster::runAsOwner(const std::string& program, const std::vector<std::string>& arguments) const {
    std::vector<std::string> command;
    if (runningAsRoot()) command = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    command.push_back((kPostgresBin / program).string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `command`, which must not change from here until execv.
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string log = (folder_ / (program + ".out")).string();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start " + program);
    if (child == 0) {
        // The child writes to a log of its own; nothing of the test's output is touched.
        FILE* out = std::fopen(log.c_str(), "a");
        if (out != nullptr) {
            ::dup2(fileno(out), STDOUT_FILENO);
            ::dup2(fileno(out), STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A program that could not be executed arrives here too, as exit status 127 from the child.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " failed: see " + log);
    }
}

}  // namespace testsupport
