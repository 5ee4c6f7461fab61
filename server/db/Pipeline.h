#pragma once
// Statements sent to PostgreSQL one after the other without waiting for each answer (libpq's
// pipeline mode), so that a transaction of several statements costs one round trip, or as
// many as the answers it must see before it can go on.
//
// Outside a BEGIN block, everything sent until finish() is one transaction: finish() commits
// it, and a statement that fails makes PostgreSQL roll the whole of it back at once, before
// the client has read the failure (so a lock it held is not kept for another round trip).
// Inside a BEGIN block the statements join that block and finish() commits nothing.
//
// A statement's failure is thrown (as db::execute throws) from the first wait at or after it:
// result() of it or of a later statement, or finish(). One connection, the caller's thread.

#include <libpq-fe.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/db/PgResult.h"

namespace server::db {

class Pipeline {
public:
    /// A statement sent and not yet read: its place in the pipeline.
    using Pending = std::size_t;

    /// Puts the connection (idle, or inside a BEGIN block) into pipeline mode until this ends.
    explicit Pipeline(PGconn* connection);
    /// Without finish(): rolls back what it sent (outside a BEGIN block) and leaves the
    /// connection as it found it; a connection it cannot bring back is left for the pool to drop.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    /// Sends a statement with text parameters (nullopt is SQL NULL; binary where `binary` says),
    /// prepared on the connection the first time, as db::execute runs it. Does not wait.
    Pending send(const std::string& sql, const std::vector<std::optional<std::string>>& parameters = {},
                 const std::vector<bool>& binary = {});
    /// Waits for the answer to a statement sent (and to every one before it).
    const PgResult& result(Pending pending);
    /// send() and result() together.
    const PgResult& execute(const std::string& sql, const std::vector<std::optional<std::string>>& parameters = {},
                            const std::vector<bool>& binary = {});
    /// Ends the pipeline: commits what it sent (outside a BEGIN block) and waits for every
    /// answer, which result() still gives after it. Throws DatabaseUnavailable when the commit
    /// cannot be known to have happened.
    void finish();

private:
    // Reads the next answer: to a statement prepared (nullopt in expected_) or run.
    void readNext();
    [[noreturn]] void fail(PgResult failure);
    void drain();

    PGconn* connection_;
    bool insideBlock_;
    bool synced_ = false;
    bool finished_ = false;
    std::vector<std::optional<Pending>> expected_;  // in the order the answers come
    std::size_t read_ = 0;                          // answers of expected_ read so far
    std::size_t answered_ = 0;                      // statements whose answer is in results_
    std::size_t flushRequested_ = 0;                // expected_ PostgreSQL was asked to answer
    std::vector<std::string> preparing_;            // texts prepared in this pipeline, in order
    std::size_t preparesRead_ = 0;
    std::vector<PgResult> results_;  // by Pending
};

}  // namespace server::db
