#include "db/ParameterBlock.h"

#include "core/Error.h"
#include "db/ClientLibrary.h"

namespace kestrel::db {

ParameterBlock::ParameterBlock(const QStringList& params) {
    bytes_.append(char(isc_dpb_version1));
    for (const QString& line : params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = line.left(equals).trimmed().toLower();
        const QByteArray value = line.mid(equals + 1).toUtf8();
        if (name == QLatin1String("user_name"))
            add(char(isc_dpb_user_name), value, name);
        else if (name == QLatin1String("password"))
            add(char(isc_dpb_password), value, name);
        else if (name == QLatin1String("connect_timeout"))
            addTimeout(line.mid(equals + 1));
    }
}

void ParameterBlock::addTimeout(const QString& text) {
    bool number = false;
    const int seconds = text.trimmed().toInt(&number);
    if (!number || seconds < 1 || seconds > 3600)
        throw Error(QStringLiteral("The connect_timeout is not a number of seconds from 1 to 3600: "
                                   "%1")
                        .arg(text));
    connectTimeout_ = seconds;
    bytes_.append(char(isc_dpb_connect_timeout));
    bytes_.append(char(4));
    for (int shift = 0; shift < 32; shift += 8) // little-endian, as the client library reads it
        bytes_.append(char((seconds >> shift) & 0xFF));
}

void ParameterBlock::add(char tag, const QByteArray& value, const QString& name) {
    if (value.size() > 255)
        throw Error(QStringLiteral("The %1 is longer than 255 bytes").arg(name));
    bytes_.append(tag);
    bytes_.append(char(value.size()));
    bytes_.append(value);
}

} // namespace kestrel::db
