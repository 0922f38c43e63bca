#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kestrel::test {

// A Firebird server of one test's own, started by scripts/firebird-test-server.sh in a
// temporary folder (about 1 s), for faults that must not touch the suite's shared server, such
// as freezing it. Stopped (after a thaw) when the object goes.
class OwnServer {
public:
    // Starts the server; throws kestrel::Error with the script's output when it does not start.
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // "127.0.0.1/PORT".
    QString host() const { return host_; }
    QString password() const { return password_; }

    // Stops (SIGSTOP) and continues (SIGCONT) the server process: while it is stopped, the
    // kernel still accepts connections on its port and acknowledges what is sent, but nothing
    // answers, as with a server that hangs.
    void freeze();
    void thaw();
    // Ends the server process at once (SIGKILL), as a crash or a pulled plug would, and waits
    // at most 5 s until it is gone; its port then refuses connections and attachments to it
    // find their connection lost. Throws kestrel::Error when it does not end in time.
    void kill();

    // "127.0.0.1/PORT:<the server's data folder>/<fileName>".
    QString remotePath(const QString& fileName) const;

private:
    QTemporaryDir dir_;
    QString host_;
    QString password_;
    long pid_ = 0;
};

} // namespace kestrel::test
