#pragma once

#include <QString>

namespace kestrel::test {

// The private Firebird server that scripts/test.sh (or scripts/firebird-test-server.sh) starts,
// as the environment describes it: KESTREL_TEST_FB_HOST ("127.0.0.1/PORT"),
// KESTREL_TEST_FB_PASSWORD (SYSDBA's password) and KESTREL_TEST_DATA (a folder for database
// files). Live tests must fail, never skip, when these are missing:
//
//     void initTestCase() { KESTREL_REQUIRE_SERVER(server); }
//
// Every accessor throws kestrel::Error naming the missing variables when the server is not
// described, so a test that forgot the check still fails loudly.
class TestServer {
public:
    // Reads the environment; never throws.
    TestServer();

    // true when all three variables are set and not empty.
    bool ready() const;
    // Why the server is not ready: the missing variables and how to start the server.
    // Empty when ready.
    QString problem() const;
    // Throws kestrel::Error(problem()) when not ready.
    void require() const;

    // "127.0.0.1/PORT".
    QString host() const;
    QString password() const;
    QString user() const { return QStringLiteral("SYSDBA"); }
    // The data folder, without a trailing slash.
    QString dataDir() const;

    // "127.0.0.1/PORT:<data dir>/<fileName>": a path that goes over TCP to the server.
    QString remotePath(const QString& fileName) const;
    // "<data dir>/<fileName>": a bare path that the embedded engine opens.
    QString embeddedPath(const QString& fileName) const;
    // A file name not used before in this data folder: "<stem>-<pid>-<counter>-<ms>.fdb".
    QString uniqueFileName(const QString& stem = QStringLiteral("t")) const;

private:
    QString host_;
    QString password_;
    QString dataDir_;
};

} // namespace kestrel::test

// Fails the current test function (use it in initTestCase) when the server is not described.
#define KESTREL_REQUIRE_SERVER(server) QVERIFY2((server).ready(), qPrintable((server).problem()))
