// The statement log without a database: the outcomes that commits and rollbacks give, the SQL
// script made of it, and the per-user file, also written by two processes at once.
#include "session/StatementLog.h"
#include "session/StatementLogFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    // keeps its outcome and first message line; each event is one line of the file; statements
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
        QCOMPARE(log.at(1).message, QStringLiteral("unsuccessful metadata update"));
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
                 (QStringList{"done", "refused: unsuccessful metadata update", "committed 1",
                              "done", "done", "rolled back 2: Commit refused", "done"}));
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
