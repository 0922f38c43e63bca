/*
 * Builds the attach parameters as one byte string: the version byte first, then entries of a tag,
 * a one-byte length and the value. Both adders check their value before appending, so a refused
 * one leaves no partial entry.
 */
#include "db/ParameterBlock.h"

#include "core/Error.h"
#include "db/ClientLibrary.h"

namespace kestrel::db {

ParameterBlock::ParameterBlock(const QString& userName, const QString& password,
                               int connectTimeout) {
    bytes_.append(char(isc_dpb_version1));
    add(char(isc_dpb_user_name), userName, QStringLiteral("user_name"));
    add(char(isc_dpb_password), password, QStringLiteral("password"));
    if (connectTimeout != 0)
        addTimeout(connectTimeout);
}

void ParameterBlock::addTimeout(int seconds) {
    if (seconds < 1 || seconds > 3600)
        throw Error(QStringLiteral("The connect_timeout is not a number of seconds from 1 to 3600: "
                                   "%1")
                        .arg(seconds));
    connectTimeout_ = seconds;
    bytes_.append(char(isc_dpb_connect_timeout));
    bytes_.append(char(4));
    // 300 seconds is 0x0000012C and goes out as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) // little-endian, as the client library reads it
        bytes_.append(char((seconds >> shift) & 0xFF));
}

void ParameterBlock::add(char tag, const QString& value, const QString& name) {
    const QByteArray bytes = value.toUtf8();
    // The length has to fit in one byte and counts UTF-8 bytes, not characters: 128 two-byte
    // letters make 256 and are refused.
    if (bytes.size() > 255)
        throw Error(QStringLiteral("The %1 is longer than 255 bytes").arg(name));
    bytes_.append(tag);
    bytes_.append(char(bytes.size()));
    bytes_.append(bytes);
}

} // namespace kestrel::db
