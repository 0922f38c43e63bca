#include "db/StatusVector.h"

#include <QStringList>
#include <iterator>

namespace kestrel::db {

QString StatusVector::message() const {
    QStringList lines;
    char line[1024];
    // interpret() moves this pointer on from one message to the next; vector_ itself stays as it
    // is, so the text can be built again.
    const ISC_STATUS* cursor = vector_;
    while (library_.api().interpret(line, sizeof line, &cursor) > 0)
        lines << QString::fromUtf8(line);
    QString text = lines.join(QStringLiteral("\r\n"));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool StatusVector::connectionLost() const {
    if (!failed())
        return false;
    // Only the first code decides here, whereas lockConflict() searches the whole vector.
    switch (vector_[1]) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_att_shutdown:
    case isc_shutdown:
        return true;
    default:
        return false;
    }
}

bool StatusVector::serverStopped() const {
    return codes().has(isc_bug_check);
}

void StatusVector::closeLostConnection() noexcept {
    // A stopped database's attachment is dropped at once too: while it stays open no other
    // program can attach to the database.
    if (!attachment_ || !*attachment_ || !(connectionLost() || serverStopped()))
        return;
    ISC_STATUS ignored[20] = {};
    library_.api().cancelOperation(ignored, attachment_, fb_cancel_abort);
}

bool StatusVector::lockConflict() const {
    // Any code of the vector: a lock time-out comes as "deadlock", then "update conflicts" or
    // "lock time-out on wait transaction".
    const Error::Codes all = codes();
    return all.has(isc_deadlock) || all.has(isc_lock_conflict) || all.has(isc_update_conflict) ||
           all.has(isc_lock_timeout);
}

Error::Codes StatusVector::codes() const {
    Error::Codes codes;
    if (!failed())
        return codes;
    // Clusters of an argument type and its value; a counted string (isc_arg_cstring) has two.
    for (size_t i = 0; i + 1 < std::size(vector_) && vector_[i] != isc_arg_end;) {
        const ISC_STATUS argument = vector_[i];
        if (argument == isc_arg_gds)
            codes.engine << long(vector_[i + 1]);
        // The check's own text follows its code as a string argument.
        if (argument == isc_arg_string && !codes.engine.isEmpty() &&
            codes.engine.back() == isc_bug_check && codes.bugCheck.isEmpty())
            codes.bugCheck =
                QString::fromUtf8(reinterpret_cast<const char*>(vector_[i + 1])).trimmed();
        i += argument == isc_arg_cstring ? 3 : 2;
    }
    codes.sql = long(library_.api().sqlcode(vector_));
    return codes;
}

void StatusVector::raise() const {
    if (serverStopped())
        throw Error(message(), Error::Kind::ServerStopped, codes());
    if (connectionLost())
        throw Error(message(), Error::Kind::ConnectionLost, codes(), lostConnectionNote());
    const Error::Codes all = codes();
    const Error::Kind kind = all.has(isc_cancelled) ? Error::Kind::Cancelled
                             : lockConflict()       ? Error::Kind::LockConflict
                                                    : Error::Kind::Other;
    throw Error(message(), kind, all);
}

} // namespace kestrel::db
