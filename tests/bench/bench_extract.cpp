// The rights as SQL at size, for scripts/bench.sh: `kestrel --extract` against isql-fb reading
// the same records, and `kestrel --diff FILE DATABASE` with the file the extract wrote, on one
// database made for it.
//
//   bench_extract OBJECTS RECORDS
//
// Makes bench-extract.fdb (once; dialect 3) with OBJECTS objects, four in five tables and one
// in five procedures (fixtures::addManyObjects), and RECORDS granted privilege records besides
// the owners' own: SELECT and INSERT on every table to user BX_ONE, SELECT to role BX_ROLE,
// EXECUTE on every procedure to BX_ONE, then SELECT to users BX_2, BX_3 ... until RECORDS. Then
// times, by turns, five times each (the median printed):
//   extract.kestrel  the program, `kestrel --extract DATABASE`, its script to /dev/null
//   extract.isql     `isql-fb` running "select * from RDB$USER_PRIVILEGES;" on the same
//                    database, its output to /dev/null: every record read and printed, the floor
//   diff_file.kestrel  `kestrel --diff RIGHTS DATABASE`, RIGHTS the script --extract wrote of
//                    it: the file read and parsed, the database read, the two compared (equal,
//                    exit status 0); beside extract.kestrel, which reads the same records
// Both are whole processes (start, attach, read, write, end). One line per measurement,
// "<OBJECTS> <name> <seconds>", and comment lines starting with "#".
#include "support/Fixtures.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kestrel;
namespace fx = kestrel::test::fixtures;

namespace {

// Grants `privileges` on every object named <prefix>00001 ... <prefix><count> to `grantee`
// ("T" for the tables, "procedure P" for the procedures),
// in committed blocks of 250 made on the server side.
QStringList grantBlocks(const QString& prefix, int count, const QString& privileges,
                        const QString& grantee, int* records, int limit) {
    QStringList blocks;
    const int perGrant = int(privileges.count(u',')) + 1;
    for (int first = 1; first <= count && *records < limit; first += 250) {
        const int last = std::min({count, first + 249, first + (limit - *records) / perGrant - 1});
        if (last < first)
            break;
        blocks << QStringLiteral("execute block as declare i integer = %1; begin while (i <= %2) "
                                 "do begin execute statement 'grant %3 on %4' || lpad(i, 5, '0') "
                                 "|| ' to %5'; i = i + 1; end end")
                      .arg(first)
                      .arg(last)
                      .arg(privileges, prefix, grantee);
        *records += (last - first + 1) * perGrant;
    }
    return blocks;
}

double seconds(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int objects = args.value(1).toInt();
    const int records = args.value(2).toInt();
    if (objects <= 0 || records <= 0) {
        std::fprintf(stderr, "usage: bench_extract OBJECTS RECORDS\n");
        return 2;
    }
    const test::TestServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.problem()));
        return 2;
    }
    const QString file = QStringLiteral("bench-extract-%1-%2.fdb").arg(objects).arg(records);
    const QString path = server.remotePath(file);
    try {
        if (!QFile::exists(server.embeddedPath(file))) {
            const int procedures = objects / 5;
            const int tables = objects - procedures;
            fx::createDatabase(server, path, 3);
            fx::addManyObjects(server, path, tables, procedures);
            fx::runSql(server, path, {"create role BX_ROLE"}, 3);
            int made = 0;
            QStringList blocks =
                grantBlocks("T", tables, "select, insert", "BX_ONE", &made, records);
            blocks += grantBlocks("T", tables, "select", "BX_ROLE", &made, records);
            blocks += grantBlocks("procedure P", procedures, "execute", "BX_ONE", &made, records);
            for (int user = 2; made < records; ++user)
                blocks += grantBlocks("T", tables, "select", QStringLiteral("BX_%1").arg(user),
                                      &made, records);
            fx::runSql(server, path, blocks, 3);
        }
        const QStringList counted = fx::readColumn(
            server, path,
            "select count(*) from RDB$USER_PRIVILEGES where RDB$USER starting with 'BX_'");
        std::printf("# %s: %d objects, %s granted records\n", qPrintable(file), objects,
                    qPrintable(counted.value(0)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", server.user());
    env.insert("ISC_PASSWORD", server.password());
    const QString query = QCoreApplication::applicationDirPath() + "/bench-extract.sql";
    QFile sql(query);
    if (!sql.open(QIODevice::WriteOnly) || sql.write("select * from RDB$USER_PRIVILEGES;\n") < 0)
        return 1;
    sql.close();
    // The reference file: what --extract writes of the database.
    const QString rights = QCoreApplication::applicationDirPath() + "/bench-extract-rights.sql";
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(rights);
        process.start(KESTREL_PROGRAM, {"--extract", path});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return 1;
    }
    std::vector<double> kestrel, isql, diff;
    for (int round = 0; round < 5; ++round) {
        kestrel.push_back(seconds(KESTREL_PROGRAM, {"--extract", path}, env));
        isql.push_back(seconds("isql-fb", {"-q", "-i", query, path}, env));
        diff.push_back(seconds(KESTREL_PROGRAM, {"--diff", rights, path}, env));
    }
    std::printf("# the rights file: %lld bytes\n", static_cast<long long>(QFile(rights).size()));
    std::printf("%d extract.kestrel %.4f\n", objects, median(kestrel));
    std::printf("%d extract.isql %.4f\n", objects, median(isql));
    std::printf("%d diff_file.kestrel %.4f\n", objects, median(diff));
    return 0;
}
