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

void StatusVector::raise() const {
    throw Error(message());
}

} // namespace kestrel::db
