#include "db/StatusVector.h"

#include "core/Error.h"

#include <QStringList>

namespace kestrel::db {

QString StatusVector::message() const {
    QStringList lines;
    char line[1024];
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

void StatusVector::closeLostConnection() noexcept {
    if (!attachment_ || !*attachment_ || !connectionLost())
        return;
    ISC_STATUS ignored[20] = {};
    library_.api().cancelOperation(ignored, attachment_, fb_cancel_abort);
}

void StatusVector::raise() const {
    if (connectionLost())
        throw Error(message() + QStringLiteral("\r\n") + LostConnectionNote);
    throw Error(message());
}

} // namespace kestrel::db
