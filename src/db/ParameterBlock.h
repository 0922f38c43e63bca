#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::db {

// The database parameter block of an attach: isc_dpb_version1, then the user name and the
// password, each sent as UTF-8 (an empty one too). No character set is sent. Throws
// Error when a value is longer than 255 bytes.
class ParameterBlock {
public:
    ParameterBlock(const QString& userName, const QString& password);

    const QByteArray& bytes() const { return bytes_; }

private:
    void add(char tag, const QString& value, const QString& name);

    QByteArray bytes_;
};

} // namespace kestrel::db
