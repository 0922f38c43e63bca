/*
 * Copies the three environment variables at construction and hands them out through accessors that
 * check the whole set first. The completeness test lives in problem(): ready() and require()
 * derive from it, and host(), password() and dataDir() go through require(), so a missing password
 * makes host() throw as well. The path builders inherit that check by calling the accessors, while
 * uniqueFileName() works without a server.
 */
#include "support/TestServer.h"

#include "core/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <atomic>

namespace kestrel::test {

namespace {

QString variable(const char* name) {
    // Trimming makes a value of blanks only count as missing, just like an unset one.
    return qEnvironmentVariable(name).trimmed();
}

} // namespace

TestServer::TestServer()
    : host_(variable("KESTREL_TEST_FB_HOST")), password_(variable("KESTREL_TEST_FB_PASSWORD")),
      dataDir_(variable("KESTREL_TEST_DATA")) {
    // Several slashes may trail: "/tmp/x//" becomes "/tmp/x". A lone "/" ends up empty and is
    // reported as not set.
    while (dataDir_.endsWith(QLatin1Char('/')))
        dataDir_.chop(1);
}

bool TestServer::ready() const {
    return problem().isEmpty();
}

QString TestServer::problem() const {
    QStringList missing;
    if (host_.isEmpty())
        missing << QStringLiteral("KESTREL_TEST_FB_HOST");
    if (password_.isEmpty())
        missing << QStringLiteral("KESTREL_TEST_FB_PASSWORD");
    if (dataDir_.isEmpty())
        missing << QStringLiteral("KESTREL_TEST_DATA");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The private Firebird test server is not described: %1 not set. Run the "
                          "tests with scripts/test.sh, or start a server with "
                          "scripts/firebird-test-server.sh start DIR and source DIR/env")
        .arg(missing.join(QStringLiteral(", ")));
}

void TestServer::require() const {
    const QString why = problem();
    if (!why.isEmpty())
        throw Error(why);
}

QString TestServer::host() const {
    require();
    return host_;
}

QString TestServer::password() const {
    require();
    return password_;
}

QString TestServer::dataDir() const {
    require();
    return dataDir_;
}

QString TestServer::remotePath(const QString& fileName) const {
    return host() + QLatin1Char(':') + embeddedPath(fileName);
}

QString TestServer::embeddedPath(const QString& fileName) const {
    return dataDir() + QLatin1Char('/') + fileName;
}

QString TestServer::uniqueFileName(const QString& stem) const {
    // Shared by all instances, so two calls within one millisecond still get different names.
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2-%3-%4.fdb")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QDateTime::currentMSecsSinceEpoch());
}

} // namespace kestrel::test
