#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::db {

// The database parameter block of an attach: isc_dpb_version1, then the user name and the
// password, each sent as UTF-8 (an empty one too), and with a time-out
// isc_dpb_connect_timeout (how long the attach waits for a server over TCP to answer; the
// embedded engine does not use it). No character set is sent. Throws Error when a value is
// longer than 255 bytes, or when the time-out is not a whole number of seconds from 1 to 3600.
class ParameterBlock {
public:
    // A `connectTimeout` of 0 sends none.
    ParameterBlock(const QString& userName, const QString& password, int connectTimeout = 0);

    const QByteArray& bytes() const { return bytes_; }
    // The seconds of the time-out sent; 0 without one.
    int connectTimeout() const { return connectTimeout_; }

private:
    void add(char tag, const QString& value, const QString& name);
    void addTimeout(int seconds);

    QByteArray bytes_;
    int connectTimeout_ = 0;
};

} // namespace kestrel::db
