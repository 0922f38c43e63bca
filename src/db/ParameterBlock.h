#pragma once

#include <QByteArray>
#include <QStringList>

namespace kestrel::db {

// The database parameter block of an attach: isc_dpb_version1, then the user name and the
// password taken from "user_name=..." and "password=..." lines (names in any letter case; the
// value is everything after the first "=", untrimmed, sent as UTF-8), and the time-out of a
// "connect_timeout=<seconds>" line (isc_dpb_connect_timeout: how long the attach waits for a
// server over TCP to answer; the embedded engine does not use it). Other lines are not sent,
// nor is a character set. Throws Error when a value is longer than 255 bytes, or when the
// time-out is not a whole number of seconds from 1 to 3600.
class ParameterBlock {
public:
    explicit ParameterBlock(const QStringList& params);

    const QByteArray& bytes() const { return bytes_; }
    // The seconds of the connect_timeout line; 0 without one.
    int connectTimeout() const { return connectTimeout_; }

private:
    void add(char tag, const QByteArray& value, const QString& name);
    void addTimeout(const QString& text);

    QByteArray bytes_;
    int connectTimeout_ = 0;
};

} // namespace kestrel::db
