/*
 * Sends statements over one connection and pairs each answer with its statement by order alone.
 * send() notes in expected_ every answer to come, an extra one first when the text must be
 * prepared, and readNext() walks that list, filing results by Pending. result() reads only as far
 * as it must, while finish() syncs, reads the rest and leaves pipeline mode. A failed send or
 * answer goes through fail(), which drains the connection before the exception leaves, so nothing
 * more can be sent through the object.
 */
#include "server/db/Pipeline.h"

#include "server/db/DatabaseUnavailable.h"
#include "server/db/PreparedStatements.h"

namespace server::db {

Pipeline::Pipeline(PGconn* connection)
    : connection_(connection), insideBlock_(PQtransactionStatus(connection) == PQTRANS_INTRANS) {
    if (PQenterPipelineMode(connection) != 1) checked(connection, PgResult());
}

Pipeline::~Pipeline() {
    if (!finished_) drain();
}

Pipeline::Pending Pipeline::send(const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                                 const std::vector<bool>& binary) {
    // Only pointers into the caller's strings, which is enough: libpq copies the values into its
    // own buffer before the send call returns.
    const PgParameters given(parameters, binary);
    const int count = given.count();
    PreparedStatements* statements = PreparedStatements::of(connection_);
    const std::string* name = statements ? statements->nameOf(sql) : nullptr;
    if (!name && statements && statements->hasRoom()) {
        // Named before PostgreSQL has answered, so that the same text later in this pipeline
        // runs by that name too; forgotten again if the preparing fails.
        std::string fresh = statements->nextName();
        if (PQsendPrepare(connection_, fresh.c_str(), sql.c_str(), count, nullptr) != 1) fail(PgResult());
        statements->remember(sql, std::move(fresh));
        expected_.push_back(std::nullopt);
        preparing_.push_back(sql);
        name = statements->nameOf(sql);
    }
    const int sent = name ? PQsendQueryPrepared(connection_, name->c_str(), count, given.values.data(),
                                                given.lengths.data(), given.formats.data(), 0)
                          : PQsendQueryParams(connection_, sql.c_str(), count, nullptr, given.values.data(),
                                              given.lengths.data(), given.formats.data(), 0);
    // Noted only once libpq has taken the statement, since an entry with no answer behind it would
    // shift every later pairing.
    if (sent != 1) fail(PgResult());
    const Pending pending = results_.size();
    results_.emplace_back();
    expected_.push_back(pending);
    return pending;
}

// The reference points into results_, which a later send() may reallocate: use it before sending
// more.
const PgResult& Pipeline::result(Pending pending) {
    // With three entries already asked for, reading the first two results costs one request;
    // another is needed only after a further send().
    if (!synced_ && flushRequested_ < expected_.size()) {
        // PostgreSQL keeps its answers until asked for them (or the sync).
        if (PQsendFlushRequest(connection_) != 1 || PQflush(connection_) != 0) fail(PgResult());
        flushRequested_ = expected_.size();
    }
    while (answered_ <= pending) readNext();
    return results_[pending];
}

const PgResult& Pipeline::execute(const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                                  const std::vector<bool>& binary) {
    return result(send(sql, parameters, binary));
}

void Pipeline::finish() {
    if (PQpipelineSync(connection_) != 1) fail(PgResult());
    synced_ = true;
    while (read_ < expected_.size()) readNext();
    // The commit's own failure, if any, comes before the sync's mark.
    PgResult sync(PQgetResult(connection_));
    // The sync's mark has no closing null, unlike a statement's answer, so a single read takes it.
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) fail(std::move(sync));
    finished_ = true;
    if (PQexitPipelineMode(connection_) != 1) checked(connection_, PgResult());
}

void Pipeline::readNext() {
    PgResult answer(PQgetResult(connection_));
    if (!answer) fail(PgResult());
    // Each statement's answer ends with a null.
    PQclear(PQgetResult(connection_));
    // If A is new and B already prepared, expected_ is {nullopt, 0, 1}: result(1) reads A's
    // preparing, then A (answered_ 1), then B (answered_ 2), and stops. read_ moves on before the
    // status is checked, so drain() resumes after a failed answer.
    const std::optional<Pending> which = expected_[read_++];
    const ExecStatusType status = PQresultStatus(answer.get());
    if (!which) {
        const std::string& sql = preparing_[preparesRead_++];
        if (status != PGRES_COMMAND_OK) {
            if (auto* statements = PreparedStatements::of(connection_)) statements->forget(sql);
            fail(std::move(answer));
        }
        return;
    }
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(std::move(answer));
    results_[*which] = std::move(answer);
    answered_ = *which + 1;
}

void Pipeline::fail(PgResult failure) {
    // The exception takes its text before drain() makes further libpq calls, which can replace the
    // connection's error message.
    try {
        checked(connection_, std::move(failure));
    } catch (...) {
        drain();
        throw;
    }
    drain();
    checked(connection_, PgResult());
    throw DatabaseUnavailable("the database answered out of order");
}

void Pipeline::drain() {
    // Set first, so that the destructor does not drain again after fail().
    finished_ = true;
    if (PQstatus(connection_) != CONNECTION_OK || PQpipelineStatus(connection_) == PQ_PIPELINE_OFF) return;
    bool rollingBack = false;
    // A second sync after finish()'s own would leave a mark unread, and libpq refuses to leave
    // pipeline mode with results pending.
    if (!synced_) {
        // Outside a BEGIN block the sync would commit what was sent: it is rolled back first.
        // (PostgreSQL only warns that no BEGIN block is open, and the notice is dropped.)
        if (!insideBlock_)
            rollingBack = PQsendQueryParams(connection_, "ROLLBACK", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
        if (PQpipelineSync(connection_) != 1) return;
        synced_ = true;
    }
    while (read_ < expected_.size()) {
        PgResult answer(PQgetResult(connection_));
        if (!answer) return;
        PQclear(PQgetResult(connection_));
        // Tests whether the entry holds a Pending, not its value, so statement 0 is skipped too.
        if (expected_[read_++]) continue;
        // A statement prepared in the skipped part of the pipeline was never prepared.
        const std::string& sql = preparing_[preparesRead_++];
        // Texts that were prepared stay remembered even when the transaction rolls back: prepared
        // statements outlive it.
        if (PQresultStatus(answer.get()) != PGRES_COMMAND_OK)
            if (auto* statements = PreparedStatements::of(connection_)) statements->forget(sql);
    }
    if (rollingBack) {
        PgResult answer(PQgetResult(connection_));
        if (!answer) return;
        PQclear(PQgetResult(connection_));
    }
    // When the commit itself is refused, finish() has already read the error: its closing null
    // comes first here, then the mark. A second null ends the wait, with the connection still in
    // pipeline mode.
    for (int nulls = 0; nulls < 2;) {
        PgResult answer(PQgetResult(connection_));
        if (!answer) {
            ++nulls;
            continue;
        }
        if (PQresultStatus(answer.get()) == PGRES_PIPELINE_SYNC) {
            PQexitPipelineMode(connection_);
            return;
        }
    }
}

}  // namespace server::db
