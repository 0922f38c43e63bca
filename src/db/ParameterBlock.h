#pragma once

#include <QByteArray>
#include <QStringList>

namespace kestrel::db {

// The database parameter block of an attach: isc_dpb_version1, then the user name and the
// password taken from "user_name=..." and "password=..." lines (names in any letter case; the
// value is everything after the first "=", untrimmed, sent as UTF-8). Other lines are not sent,
// nor is a character set. Throws Error when a value is longer than 255 bytes.
class ParameterBlock {
public:
    explicit ParameterBlock(const QStringList& params);

    const QByteArray& bytes() const { return bytes_; }

private:
    void add(char tag, const QByteArray& value, const QString& name);

    QByteArray bytes_;
};

} // namespace kestrel::db
