#include "server/db/PreparedStatements.h"

#include <libpq-events.h>

namespace server::db {

namespace {

// libpq calls this for every event of a connection it was registered on; the registry goes
// with the connection, and a reset connection has lost its prepared statements.
int onConnectionEvent(PGEventId event, void* info, void*) {
    if (event == PGEVT_CONNDESTROY) {
        auto* destroyed = static_cast<PGEventConnDestroy*>(info);
        delete static_cast<PreparedStatements*>(PQinstanceData(destroyed->conn, onConnectionEvent));
    } else if (event == PGEVT_CONNRESET) {
        auto* reset = static_cast<PGEventConnReset*>(info);
        if (auto* statements = static_cast<PreparedStatements*>(PQinstanceData(reset->conn, onConnectionEvent)))
            statements->clear();
    }
    return 1;
}

}  // namespace

void PreparedStatements::attachTo(PGconn* connection) {
    if (!PQregisterEventProc(connection, onConnectionEvent, "lumapip prepared statements", nullptr)) return;
    auto* statements = new PreparedStatements;
    if (!PQsetInstanceData(connection, onConnectionEvent, statements)) delete statements;
}

PreparedStatements* PreparedStatements::of(PGconn* connection) {
    return static_cast<PreparedStatements*>(PQinstanceData(connection, onConnectionEvent));
}

const std::string* PreparedStatements::nameOf(const std::string& sql) const {
    auto found = names_.find(sql);
    return found == names_.end() ? nullptr : &found->second;
}

}  // namespace server::db
