// The statement log without a database: the outcomes that commits and rollbacks give, the SQL
// script made of it, and the per-user file, also written by two processes at once, refused when
// something else stands in its place, and never left with a cut line by a full file system.
#include "core/Error.h"
#include "db/StatusVector.h"
#include "session/StatementLog.h"
#include "session/StatementLogFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrel;
using session::LoggedStatement;
using session::StatementLog;
using session::StatementLogFile;
using Outcome = session::StatementOutcome;

Q_DECLARE_METATYPE(QList<kestrel::session::LoggedStatement>)

namespace {

LoggedStatement entry(const QString& sql, Outcome outcome, int commit = 0, int dialect = 1) {
    return {QDateTime::currentDateTime(), sql, outcome, {}, dialect, commit};
}

QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestStatementLog : public QObject {
    Q_OBJECT

private slots:
    // Commits and rollbacks close only the statements of the open transaction; a refused one
    // keeps its outcome and the server's message; each event is one line of the file; statements
    // that ran together are told to the listener once.
    void eventsAndFile() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/state/Quillon/Kestrel/statements.log");
        StatementLog log;
        log.setFile(path);
        QList<std::pair<int, int>> heard;
        log.setListener([&](int first, int last) { heard.append({first, last}); });
        log.setConnection(QStringLiteral("127.0.0.1/3050:/data/shop.fdb"), QStringLiteral("SYSDBA"),
                          3);

        log.statementDone(QStringLiteral("grant Select on \"A\" to \"ANNA\""));
        log.statementRefused(QStringLiteral("revoke Select on \"B\" from \"ANNA\""),
                             QStringLiteral("unsuccessful metadata update\r\nREVOKE failed"));
        log.committed();
        log.statementsDone({QStringLiteral("grant Insert on \"A\" to \"ANNA\""),
                            QStringLiteral("grant Delete on \"A\" to \"ANNA\"")});
        QCOMPARE(log.openCount(), 2);
        log.rolledBack(QStringLiteral("Commit refused\r\nAt trigger 'G'"));
        log.committed(); // nothing open: no event
        log.rolledBack();
        log.statementDone(QStringLiteral("grant Update on \"A\"\nto \"ANNA\""));

        const Outcome outcomes[] = {Outcome::Committed, Outcome::Refused, Outcome::RolledBack,
                                    Outcome::RolledBack, Outcome::Done};
        QCOMPARE(log.count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(log.at(i).outcome, outcomes[i]);
        QCOMPARE(log.at(0).commit, 1);
        QCOMPARE(log.at(1).message, QStringLiteral("unsuccessful metadata update; REVOKE failed"));
        QCOMPARE(log.at(4).dialect, 3);
        QCOMPARE(heard,
                 (QList<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 1}, {2, 3}, {2, 3}, {4, 4}}));

        const QList<QByteArray> lines = linesOf(path);
        QCOMPARE(lines.size(), 7);
        QStringList statements, outcomesWritten;
        for (const QByteArray& line : lines) {
            const QStringList fields = StatementLogFile::fieldsOf(line);
            QCOMPARE(fields.size(), 5);
            const QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
            QVERIFY2(time.isValid() && (fields[0].contains(u'+') || fields[0].endsWith(u'Z')),
                     qPrintable(fields[0]));
            QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTime())) < 60);
            QCOMPARE(fields[1], QStringLiteral("127.0.0.1/3050:/data/shop.fdb"));
            QCOMPARE(fields[2], QStringLiteral("SYSDBA"));
            statements << fields[3];
            outcomesWritten << fields[4];
        }
        QCOMPARE(statements, (QStringList{"grant Select on \"A\" to \"ANNA\"",
                                          "revoke Select on \"B\" from \"ANNA\"", "commit",
                                          "grant Insert on \"A\" to \"ANNA\"",
                                          "grant Delete on \"A\" to \"ANNA\"", "rollback",
                                          "grant Update on \"A\"\nto \"ANNA\""}));
        QCOMPARE(outcomesWritten,
                 (QStringList{"done", "refused: unsuccessful metadata update; REVOKE failed",
                              "committed 1", "done", "done",
                              "rolled back 2: Commit refused; At trigger 'G'", "done"}));
    }

    void fileLineEscapes_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QStringList{"a", "b c"} << QByteArray("a\tb c\n");
        QTest::newRow("breaks and tabs")
            << QStringList{"x\ny", "\t", "c\r\n"} << QByteArray("x\\ny\t\\t\tc\\r\\n\n");
        QTest::newRow("backslashes") << QStringList{"\\n", "a\\"} << QByteArray("\\\\n\ta\\\\\n");
        QTest::newRow("Cyrillic") << QStringList{"Заказы"} << QString("Заказы\n").toUtf8();
        QTest::newRow("empty fields") << QStringList{"", "", ""} << QByteArray("\t\t\n");
    }
    void fileLineEscapes() {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, line);
        QCOMPARE(StatementLogFile::lineOf(fields), line);
        QCOMPARE(StatementLogFile::fieldsOf(line.chopped(1)), fields);
    }

    void defaultPath() {
        const QByteArray old = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", "/var/tmp/st");
        QCOMPARE(StatementLogFile::defaultPath(),
                 QStringLiteral("/var/tmp/st/Quillon/Kestrel/statements.log"));
        qputenv("XDG_STATE_HOME", "relative/st");
        QCOMPARE(StatementLogFile::defaultPath(),
                 QDir::homePath() + QStringLiteral("/.local/state/Quillon/Kestrel/statements.log"));
        qputenv("XDG_STATE_HOME", old);
    }

    // A file that cannot be written is told, and the log goes on.
    void unwritableFile() {
        QTemporaryDir dir;
        QFile blocker(dir.path() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StatementLog log;
        log.setFile(blocker.fileName() + QStringLiteral("/statements.log"));
        log.statementDone(QStringLiteral("grant Select on A to ANNA"));
        QVERIFY(!log.fileError().isEmpty());
        QCOMPARE(log.count(), 1);
    }

    // What a refused statement and a rollback keep of the failure (its reasonOf(), as the
    // session hands it over), in the list and in the file: every line of the server's message,
    // not only its first (a refusal's first line rarely says why), without Kestrel's own note
    // of a lost connection.
    void failureText_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("kept");
        QTest::newRow("GRANTED BY refused")
            << QStringLiteral("unsuccessful metadata update\r\nGRANT failed\r\nOnly SYSDBA or "
                              "database owner can use GRANTED BY clause")
            << QString()
            << QStringLiteral("unsuccessful metadata update; GRANT failed; Only SYSDBA or "
                              "database owner can use GRANTED BY clause");
        QTest::newRow("connection lost")
            << QStringLiteral("Error writing data to the connection\r\nsend")
            << db::lostConnectionNote()
            << QStringLiteral("Error writing data to the connection; send");
        QTest::newRow("one line") << QStringLiteral("deadlock") << QString()
                                  << QStringLiteral("deadlock");
        QTest::newRow("LF and blank lines")
            << QStringLiteral("Dynamic SQL Error\n\n  Token unknown\n") << QString()
            << QStringLiteral("Dynamic SQL Error; Token unknown");
    }
    void failureText() {
        QFETCH(QString, reason);
        QFETCH(QString, note);
        QFETCH(QString, kept);
        const Error failure(reason, Error::Kind::Other, {}, note);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/statements.log");
        StatementLog log;
        log.setFile(path);
        log.statementDone(QStringLiteral("grant Select on A to ANNA"));
        log.statementRefused(QStringLiteral("grant Select on B to ANNA"), reasonOf(failure));
        log.rolledBack(reasonOf(failure));
        QCOMPARE(log.at(1).message, kept);
        const QList<QByteArray> lines = linesOf(path);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(StatementLogFile::fieldsOf(lines[1]).value(4), QStringLiteral("refused: ") + kept);
        QCOMPARE(StatementLogFile::fieldsOf(lines[2]).value(4),
                 QStringLiteral("rolled back 1: ") + kept);
    }

    // Only a regular file of the user's, which no one else may read, is appended to; anything
    // else in its place is refused with a reason naming it, at once (a named pipe with no
    // reader would hold the writer for ever), and what it points to is left alone. The second
    // copy writes, so that a writer held by the pipe can be ended.
    void otherThingInItsPlace_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe, no reader") << "fifo"
                                               << "named pipe";
        QTest::newRow("named pipe with a reader") << "fifo+reader"
                                                  << "named pipe";
        QTest::newRow("link to a file") << "link"
                                        << "symbolic link";
        QTest::newRow("link to no file") << "dangling"
                                         << "symbolic link";
        QTest::newRow("folder") << "folder"
                                << "folder";
        QTest::newRow("file others may read") << "644"
                                              << "chmod 600";
        QTest::newRow("file of another user") << "owner"
                                              << "owned by";
    }
    void otherThingInItsPlace() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/statements.log");
        const QString target = dir.path() + QStringLiteral("/target");
        const QByteArray name = QFile::encodeName(path);
        int reader = -1;
        if (kind.startsWith(QLatin1String("fifo"))) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            if (kind.endsWith(QLatin1String("reader")))
                reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } else if (kind == QLatin1String("link") || kind == QLatin1String("dangling")) {
            if (kind == QLatin1String("link")) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
            }
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            if (kind == QLatin1String("644"))
                QVERIFY(::chmod(name.constData(), 0644) == 0);
            else if (::geteuid() != 0 || ::chown(name.constData(), 65534, 65534) != 0)
                QSKIP("Giving the file to another user needs root");
        }
        QProcess appender;
        appender.start(QStringLiteral(KESTREL_APPENDER), {path, QStringLiteral("A"), "3"});
        const bool ended = appender.waitForFinished(10000);
        if (!ended) {
            appender.kill();
            appender.waitForFinished();
        }
        QByteArray piped(4096, '\0');
        const ssize_t got = reader >= 0 ? ::read(reader, piped.data(), size_t(piped.size())) : 0;
        if (reader >= 0)
            ::close(reader);
        QVERIFY2(ended, "the writer hangs on what stands in the file's place");
        QCOMPARE(appender.exitCode(), 1);
        const QString error = QString::fromLocal8Bit(appender.readAllStandardError());
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QVERIFY2(got <= 0, "lines went into the pipe");
        QCOMPARE(QFileInfo(target).exists() ? QFileInfo(target).size() : 0, 0);
        QVERIFY2(kind != QLatin1String("dangling") || !QFileInfo::exists(target),
                 "the link's target was made");
        if (kind == QLatin1String("link"))
            QCOMPARE(QFile::permissions(target) & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }

    // A refused file is told once; the log goes on without it, and does not come back to the
    // path later in the run.
    void refusedFileToldOnce() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/statements.log");
        const QString target = dir.path() + QStringLiteral("/target");
        QVERIFY(QFile::link(target, path));
        StatementLog log;
        log.setFile(path);
        log.statementDone(QStringLiteral("grant Select on A to ANNA"));
        QVERIFY(log.fileRefused());
        QVERIFY2(log.fileError().contains(path), qPrintable(log.fileError()));
        QCOMPARE(log.fileFailures(), 1);
        QVERIFY(QFile::remove(path));
        log.statementsDone({QStringLiteral("grant Insert on A to ANNA"),
                            QStringLiteral("grant Delete on A to ANNA")});
        log.committed();
        QCOMPARE(log.fileFailures(), 1);
        QCOMPARE(log.count(), 3);
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo::exists(target));
    }

    // A file system that fills, gets room and fills again while lines of one and of 200
    // statements are written (about 560 bytes a line): every line is written whole or not at
    // all, so none is cut or glued to the next; each write that fails is counted with its lines
    // and the next one is tried again. Filled by the writer's file size limit (no privileges
    // needed), and, where this process may mount one, by a small tmpfs.
    void fullFileSystem_data() {
        QTest::addColumn<QString>("full");
        QTest::newRow("file size limit") << "limit";
        QTest::newRow("full tmpfs") << "tmpfs";
    }
    void fullFileSystem() {
        QFETCH(QString, full);
        QTemporaryDir dir;
        QString folder = dir.path();
        struct Unmount {
            QString at;
            ~Unmount() {
                if (!at.isEmpty())
                    ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
            }
        } unmount;
        if (full == QLatin1String("tmpfs")) {
            folder = dir.path() + QStringLiteral("/tmpfs");
            QVERIFY(QDir().mkdir(folder));
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                        "size=256k,mode=700") != 0)
                QSKIP(qPrintable(QStringLiteral("Mounting a tmpfs: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)))));
            unmount.at = folder;
            full = QStringLiteral("space:") + folder + QStringLiteral("/filler");
        }
        const QString path = folder + QStringLiteral("/statements.log");
        // With the outcome expected of the file size limit, which is exact to the byte.
        const QList<std::pair<QString, bool>> commands = {
            {"done=1", true},    {"done=1", true},    {"full=100", true},  {"done=1", false},
            {"done=200", false}, {"freed", true},     {"done=1", true},    {"done=200", true},
            {"commit", true},    {"full=4096", true}, {"done=200", false}, {"done=1", true},
            {"commit", true},    {"full=0", true},    {"done=1", false},   {"commit", false},
            {"freed", true},     {"done=1", true},    {"commit", true}};
        QStringList arguments{"--events", path, full};
        for (const auto& command : commands)
            arguments << command.first;
        QProcess appender;
        appender.start(QStringLiteral(KESTREL_APPENDER), arguments);
        QVERIFY(appender.waitForFinished(60000));
        QCOMPARE(appender.exitCode(), 0);
        const QList<QByteArray> told = appender.readAllStandardOutput().split('\n');
        QCOMPARE(told.size(), commands.size() + 1);

        // The lines the file must hold: those of each command told written, in order.
        QStringList expected;
        int next = 1, failures = 0, unwritten = 0;
        for (int i = 0; i < commands.size(); ++i) {
            const QString command = commands[i].first;
            const QString reported = QString::fromLocal8Bit(told[i]);
            const QStringList counts = reported.section(u'\t', 0, 0).split(u' ');
            QCOMPARE(counts.size(), 2);
            const bool failed = counts[0].toInt() > failures;
            QStringList lines;
            if (command.startsWith(QLatin1String("done="))) {
                for (int k = command.mid(5).toInt(); k > 0; --k)
                    lines << QStringLiteral("N%1").arg(next++);
            } else if (command == QLatin1String("commit")) {
                lines << QStringLiteral("commit");
            }
            if (failed) {
                QCOMPARE(counts[0].toInt(), failures + 1);
                QCOMPARE(counts[1].toInt(), unwritten + lines.size());
                QVERIFY2(!reported.section(u'\t', 1).isEmpty(), qPrintable(reported));
                ++failures;
                unwritten += lines.size();
            } else {
                QCOMPARE(counts[1].toInt(), unwritten);
                expected << lines;
            }
            if (full == QLatin1String("limit"))
                QVERIFY2(failed != commands[i].second,
                         qPrintable(QStringLiteral("%1 (command %2)").arg(command).arg(i + 1)));
        }
        QVERIFY(failures > 0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.isEmpty() || text.endsWith('\n'), "the file ends in a cut line");
        QStringList written;
        for (const QByteArray& line : linesOf(path)) {
            const QStringList fields = StatementLogFile::fieldsOf(line);
            QVERIFY2(fields.size() == 5, line.constData());
            QVERIFY2(fields[4] == QLatin1String("done") || fields[4].startsWith("committed "),
                     line.constData());
            written << (fields[3] == QLatin1String("commit") ? fields[3]
                                                             : fields[3].section(u' ', -1));
        }
        QCOMPARE(written, expected);
    }

    // Two processes append 4,000 lines of about 400 bytes each at once: every line arrives
    // whole, each writer's in its order.
    void twoCopiesAppendAtOnce() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/statements.log");
        const int count = 4000;
        QProcess first, second;
        for (auto [process, tag] : {std::pair{&first, "A"}, std::pair{&second, "B"}})
            process->start(QStringLiteral(KESTREL_APPENDER),
                           {path, QString::fromLatin1(tag), QString::number(count)});
        for (QProcess* process : {&first, &second}) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
        const QList<QByteArray> lines = linesOf(path);
        QCOMPARE(lines.size(), 2 * count);
        QHash<QString, int> next{{"A", 1}, {"B", 1}};
        QSet<QString> tagsSwitched;
        QString previous;
        const QString name = QStringLiteral("\"Заказы\tс\nпереносом\" ").repeated(12);
        for (const QByteArray& line : lines) {
            const QStringList fields = StatementLogFile::fieldsOf(line);
            QCOMPARE(fields.size(), 5);
            const QString tag = fields[2];
            QVERIFY2(next.contains(tag), line.constData());
            QCOMPARE(fields[3], QStringLiteral("grant select on %1 to %2").arg(name, tag));
            QCOMPARE(fields[4], QStringLiteral("done %1").arg(next[tag]++));
            if (!previous.isEmpty() && previous != tag)
                tagsSwitched.insert(tag);
            previous = tag;
        }
        QCOMPARE(next.value("A"), count + 1);
        QCOMPARE(next.value("B"), count + 1);
        qInfo("the writers' lines alternated %s",
              tagsSwitched.size() == 2 ? "(interleaved)" : "(one after another)");
    }

    void script_data() {
        QTest::addColumn<QList<LoggedStatement>>("entries");
        QTest::addColumn<QString>("script");
        QTest::newRow("none") << QList<LoggedStatement>{} << QString();
        QTest::newRow("refused and rolled back left out, commit after each group")
            << QList<LoggedStatement>{entry("grant Select on A to ANNA", Outcome::Committed, 1),
                                      entry("revoke Select on B from ANNA", Outcome::Refused),
                                      entry("grant Insert on A to ANNA", Outcome::Committed, 1),
                                      entry("grant Delete on A to ANNA", Outcome::RolledBack),
                                      entry("grant Update on A to ANNA", Outcome::Committed, 2)}
            << QStringLiteral("grant Select on A to ANNA;\ngrant Insert on A to ANNA;\ncommit;\n"
                              "grant Update on A to ANNA;\ncommit;\n");
        QTest::newRow("open statements last, with no commit")
            << QList<LoggedStatement>{entry("grant Select on A to ANNA", Outcome::Committed, 1),
                                      entry("grant Insert on A to ANNA", Outcome::Done)}
            << QStringLiteral("grant Select on A to ANNA;\ncommit;\ngrant Insert on A to ANNA;\n");
        QTest::newRow("only refused")
            << QList<LoggedStatement>{entry("x", Outcome::Refused)} << QString();
        QTest::newRow("dialect 3 first, then 1")
            << QList<LoggedStatement>{entry("grant Select on \"a;b\" to \"ANNA\"",
                                            Outcome::Committed, 1, 3),
                                      entry("grant Select on A to ANNA", Outcome::Committed, 2, 1)}
            << QStringLiteral("set sql dialect 3;\ngrant Select on \"a;b\" to \"ANNA\";\ncommit;\n"
                              "set sql dialect 1;\ngrant Select on A to ANNA;\ncommit;\n");
        QTest::newRow("dialect 1, then 3")
            << QList<LoggedStatement>{entry("grant Select on A to ANNA", Outcome::Done, 0, 1),
                                      entry("grant Select on \"A\" to \"ANNA\"", Outcome::Done, 0,
                                            3)}
            << QStringLiteral("grant Select on A to ANNA;\nset sql dialect 3;\n"
                              "grant Select on \"A\" to \"ANNA\";\n");
    }
    void script() {
        QFETCH(QList<LoggedStatement>, entries);
        QFETCH(QString, script);
        QCOMPARE(session::statementScript(entries), script);
    }
};

QTEST_GUILESS_MAIN(TestStatementLog)
#include "tst_statementlog.moc"
