/*
 * Tests a store that keeps registry-like keys and values in settings.json. Table tests write
 * through short-lived store objects and read back through another, so the file carries the data.
 * Tests of unusable files, of writers at the same time and of killed writers start this program
 * again as a child, with --unusable or --writer. The child reports on standard output, and the
 * parent compares that output, or the file, with what must hold. The main function chooses the
 * mode by the arguments before any test runs.
 */
#include "settings/RegistryStore.h"

#include "SettingsTestSupport.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kestrel;
using namespace kestrel::settings;
using kestrel::test::errorOf;
using kestrel::test::storeUnderConfigHome;

namespace {

const QString Key = QStringLiteral("Software\\Quillon\\Kestrel");
// A key below Key. The two share the front of their path, but their values must stay apart.
const QString HistoryKey = QStringLiteral("Software\\Quillon\\Kestrel\\DBs");
// A marker for ReadValueNames: it stays when the key does not exist and gives way to an empty list
// when the key exists without values.
const QStringList Untouched{QStringLiteral("untouched")};

// The arguments of one WriteValue call, so that a table row can list several writes in order.
struct Write {
    QString key;
    QString name;
    QString text;
};
using Writes = QList<Write>;

// A file that cannot be opened gives an empty array, so a comparison with expected content that is
// not empty fails as it should.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Child mode: writes count entries (forever when count < 0) named <prefix>-<n> into the history
// key, printing n after each write has returned.
int runWriter(const QString& folder, const QString& prefix, int count) {
    RegistryStore store(folder);
    try {
        for (int n = 0; count < 0 || n < count; ++n) {
            // The number goes into the name and the data stays empty, as with history entries:
            // prefix w0 and n 7 make the entry "w0-7".
            store.WriteValue(HistoryKey, QStringLiteral("%1-%2").arg(prefix).arg(n), QString());
            std::printf("%d\n", n);
            // Output to a pipe is held back in a buffer. Without the flush a killed child would
            // take its last numbers with it, and the parent could not tell which writes had
            // returned.
            std::fflush(stdout);
        }
    } catch (const Error& error) {
        // The first failing write ends the child. The parent checks the exit code and shows this
        // text.
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

// Child mode: what the store in `folder` gives when read, written and asked for its problem,
// one line each ("read|", "names|", "error|", "problem|"). The memory is bounded, since a
// reading that never ends must fail rather than exhaust the machine.
int runUnusable(const QString& folder) {
#if !defined(__SANITIZE_ADDRESS__)
    // Both limits become 2 GiB of address space. AddressSanitizer reserves more than that for
    // itself, so such builds run without the limit.
    const rlimit memory{2048UL << 20, 2048UL << 20};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    RegistryStore store(folder);
    QStringList names = Untouched;
    store.ReadValueNames(Key, names);
    std::printf("read|%s\nnames|%s\nerror|%s\nproblem|%s\n",
                qPrintable(store.ReadValue(Key, "Login", "SYSDBA")), qPrintable(names.join(',')),
                qPrintable(errorOf([&] { store.WriteValue(Key, "Login", "JOHN"); })),
                qPrintable(store.problem()));
    return 0;
}

} // namespace

// Needed to pass the list through the test table, which keeps its cells as QVariant.
Q_DECLARE_METATYPE(Writes)

class TestRegistryStore : public QObject {
    Q_OBJECT

private slots:
    void followsTheRegistryRules_data();
    void followsTheRegistryRules();
    void typedValues_data();
    void typedValues();
    void defaultFolderFollowsXdgConfigHome();
    void unusableFileReadsEmptyAndIsNotWrittenOver_data();
    void unusableFileReadsEmptyAndIsNotWrittenOver();
    void concurrentWritersLoseNoEntry();
    void crashDuringSaveLeavesPreviousSettingsWhole();
};

// Each row makes its writes in order, then reads one value and lists the names of one key, which
// may be a different key.
void TestRegistryStore::followsTheRegistryRules_data() {
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QString>("readKey");
    QTest::addColumn<QString>("readName");
    QTest::addColumn<QString>("expectedValue"); // ReadValue with the default "default"
    QTest::addColumn<QString>("namesKey");
    QTest::addColumn<QStringList>("expectedNames"); // ReadValueNames into Untouched

    // Nothing made the key, so the name list is not touched at all; compare "missing levels are
    // created", where it becomes empty.
    QTest::newRow("nothing written") << Writes{} << Key << "Login"
                                     << "default" << Key << Untouched;
    QTest::newRow("empty data is no default") << Writes{{Key, "Login", ""}} << Key << "Login"
                                              << "" << Key << QStringList{"Login"};
    QTest::newRow("other value gives default") << Writes{{Key, "DBPath", "x"}} << Key << "Login"
                                               << "default" << Key << QStringList{"DBPath"};
    // The second write finds the entry in spite of the case and replaces its data with "x", but
    // the name stays as first written.
    QTest::newRow("other case rewrites, first spelling kept")
        << Writes{{HistoryKey, "host:/Data/A.fdb", ""}, {HistoryKey, "HOST:/data/a.FDB", "x"}}
        << HistoryKey << "host:/data/a.fdb"
        << "x" << HistoryKey << QStringList{"host:/Data/A.fdb"};
    // Ä and ä differ, so two entries arise. The reading of "ÄRGER" folds only R, G and E and so
    // finds "Ärger"; its empty data, instead of the default, shows that something was found.
    QTest::newRow("only ASCII letters fold")
        << Writes{{HistoryKey, "Ärger", ""}, {HistoryKey, "ärger", ""}} << HistoryKey << "ÄRGER"
        << "" << HistoryKey << QStringList{"Ärger", "ärger"};
    QTest::newRow("backslashes kept in the name")
        << Writes{{HistoryKey, "IB_SERVER:\\PATH\\DATABASE.GDB", ""}} << HistoryKey
        << "ib_server:\\path\\database.gdb"
        << "" << HistoryKey << QStringList{"IB_SERVER:\\PATH\\DATABASE.GDB"};
    // Backslashes divide levels in a key path but not in a value name, so the write makes no key
    // called "IB_SERVER:".
    QTest::newRow("a name with backslashes makes no key")
        << Writes{{HistoryKey, "IB_SERVER:\\PATH\\DATABASE.GDB", ""}} << HistoryKey << "x"
        << "default" << HistoryKey + "\\IB_SERVER:" << Untouched;
    QTest::newRow("empty name is the unnamed value")
        << Writes{{HistoryKey, "", "u"}, {HistoryKey, "JOHN", ""}} << HistoryKey << ""
        << "u" << HistoryKey << QStringList{"", "JOHN"};
    // The last write changes the data of the first entry and leaves it in front, so a rewrite does
    // not move an entry.
    QTest::newRow("order of first writing") << Writes{{HistoryKey, "b", ""},
                                                      {HistoryKey, "a", ""},
                                                      {HistoryKey, "c", ""},
                                                      {HistoryKey, "B", "again"}}
                                            << HistoryKey << "b"
                                            << "again" << HistoryKey << QStringList{"b", "a", "c"};
    // The first write creates the key under another spelling. The second must reach that same key
    // and that same value, so the data is y and one name is listed, in its first spelling.
    QTest::newRow("key path levels ignore case")
        << Writes{{"software\\QUILLON\\kestrel", "Login", "x"}, {Key, "LOGIN", "y"}} << Key
        << "login"
        << "y"
        << "SOFTWARE\\quillon\\Kestrel" << QStringList{"Login"};
    // Writing into the history key also creates the levels above it. "Software\\Quillon" then
    // exists without values and gives an empty list, while "p" is not visible in the level above
    // its own.
    QTest::newRow("missing levels are created") << Writes{{HistoryKey, "p", ""}} << Key << "p"
                                                << "default"
                                                << "Software\\Quillon" << QStringList{};
    QTest::newRow("keys are apart")
        << Writes{{Key, "Login", "a"}, {HistoryKey, "Login", "b"}} << Key << "Login"
        << "a" << HistoryKey << QStringList{"Login"};
    // The text has five characters with a zero in the middle; what follows the zero is dropped, as
    // with a C string.
    QTest::newRow("string cut at its first zero")
        << Writes{{Key, "Login", QString("ab") + QChar(0) + "cd"}} << Key << "Login"
        << "ab" << Key << QStringList{"Login"};
}

void TestRegistryStore::followsTheRegistryRules() {
    QFETCH(Writes, writes);
    QFETCH(QString, readKey);
    QFETCH(QString, readName);
    QFETCH(QString, expectedValue);
    QFETCH(QString, namesKey);
    QFETCH(QStringList, expectedNames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each write uses a store object of its own, so the rules must hold for what the file says and
    // not just for what one object remembers.
    for (const Write& write : writes)
        RegistryStore(dir.path()).WriteValue(write.key, write.name, write.text);

    const RegistryStore store(dir.path());
    QCOMPARE(store.ReadValue(readKey, readName, "default"), expectedValue);
    QStringList names = Untouched;
    store.ReadValueNames(namesKey, names);
    QCOMPARE(names, expectedNames);
}

// The kind names the write that typedValues performs; an empty expectedError means that the
// reading succeeds.
void TestRegistryStore::typedValues_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedValue");
    QTest::addColumn<QString>("expectedError");

    // ReadValue gives the text as stored and does not put the variable's value in.
    QTest::newRow("expandable string unexpanded") << "expand"
                                                  << "%SystemRoot%\\isc4.gdb"
                                                  << "";
    QTest::newRow("integer") << "integer"
                             << ""
                             << "Invalid data type for 'Login'";
    QTest::newRow("binary") << "binary"
                            << ""
                            << "Invalid data type for 'Login'";
    // Binary data with no bytes has nothing that could be misread, so it gives empty text instead
    // of the type error.
    QTest::newRow("empty binary is empty text") << "empty binary"
                                                << ""
                                                << "";
    // A string write replaces the type as well as the data, so the later reading succeeds.
    QTest::newRow("string over integer") << "string over integer"
                                         << "x"
                                         << "";
}

void TestRegistryStore::typedValues() {
    QFETCH(QString, kind);
    QFETCH(QString, expectedValue);
    QFETCH(QString, expectedError);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RegistryStore store(dir.path());
    // The binary case states the size 2 because its first byte is zero; taken as a C string it
    // would be empty and would test the next case instead.
    if (kind == "expand")
        store.WriteExpandString(Key, "Login", "%SystemRoot%\\isc4.gdb");
    else if (kind == "integer")
        store.WriteInteger(Key, "Login", 7);
    else if (kind == "binary")
        store.WriteBinaryData(Key, "Login", QByteArray("\0\1", 2));
    else if (kind == "empty binary")
        store.WriteBinaryData(Key, "Login", QByteArray());
    else if (kind == "string over integer") {
        store.WriteInteger(Key, "Login", 7);
        // The other case of the name must hit the same value; the check of the names below still
        // expects one "Login".
        store.WriteValue(Key, "login", "x");
    }

    QString value;
    // When ReadValue throws, the assignment does not happen and value stays empty. That is why the
    // rows with an error expect an empty value.
    QCOMPARE(errorOf([&] { value = store.ReadValue(Key, "Login", "default"); }), expectedError);
    QCOMPARE(value, expectedValue);
    QStringList names;
    store.ReadValueNames(Key, names);
    QCOMPARE(names, QStringList{"Login"});
}

void TestRegistryStore::defaultFolderFollowsXdgConfigHome() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The variable is already back to its old value when the store arrives here. The write below
    // must still go under dir, so the folder has to be settled when the store is made.
    RegistryStore store = storeUnderConfigHome(dir.path());
    store.WriteValue(Key, "Login", "JOHN");

    const QString folder = dir.filePath("Quillon/Kestrel");
    QCOMPARE(store.folder(), folder);
    QVERIFY(QFile::exists(folder + "/settings.json"));
    // A store that is given the same folder directly finds the value, so both ways of making one
    // lead to the same file.
    QCOMPARE(RegistryStore(folder).ReadValue(Key, "Login", "SYSDBA"), QString("JOHN"));
}

void TestRegistryStore::unusableFileReadsEmptyAndIsNotWrittenOver_data() {
    QTest::addColumn<QString>("kind"); // "file", "folder", "fifo" or "zero" (a link to /dev/zero)
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("why"); // the message after its first line; %1 is the file's path

    const QString mend =
        "Исправьте этот файл или удалите его: Kestrel начнёт с пустыми настройками.";
    const QString notSettings = "Файл настроек %1: это JSON, но не настройки Kestrel.\n" + mend;
    // The content is 26 bytes long and breaks off inside a string; the message names byte 27, one
    // past the end.
    QTest::newRow("not JSON") << "file" << QByteArray("{\"keys\": [ {\"path\": \"Softw")
                              << "Файл настроек %1: это не JSON (unterminated string, байт 27).\n" +
                                     mend;
    // This and the next two rows are valid JSON of the wrong shape. They share one message, which
    // does not blame the syntax.
    QTest::newRow("JSON array") << "file" << QByteArray("[1, 2]") << notSettings;
    QTest::newRow("keys not a list") << "file" << QByteArray("{\"keys\": 5}") << notSettings;
    QTest::newRow("value without name")
        << "file"
        << QByteArray(R"({"keys": [{"path": "Software\\Quillon\\Kestrel",)"
                      R"( "values": [{"type": "REG_SZ", "data": "x"}]}]})")
        << notSettings;
    QByteArray large = "{\"keys\": []}";
    // The object takes 12 bytes, and 4194293 spaces bring the file to 4194305, one more than
    // allowed. Blanks after the object keep the JSON valid, so the size alone is the reason for
    // refusing it.
    large.append(4 * 1024 * 1024 + 1 - large.size(), ' ');
    QTest::newRow("larger than 4 MiB")
        << "file" << large
        << "Файл настроек %1: файл слишком большой (размер в байтах: 4194305, наибольший: "
           "4194304).\n" +
               mend;
    // The advice differs from that for a file: a folder may hold something the user wants, so
    // renaming it comes first.
    QTest::newRow("a folder") << "folder" << QByteArray()
                              << QString("Файл настроек %1: на месте файла стоит папка.\n"
                                         "Переименуйте или удалите эту папку.");
    const QString special = "Файл настроек %1: на месте файла стоит %2, а не обычный файл.\n"
                            "Удалите его: Kestrel начнёт с пустыми настройками.";
    // The "%1" passed in puts the placeholder back, and only %2 is filled here. The test fills in
    // the path later, once the temporary folder exists.
    QTest::newRow("a named pipe") << "fifo" << QByteArray()
                                  << special.arg("%1", "именованный канал");
    // The link is followed: the message names the character device behind it, not the link.
    QTest::newRow("a link to /dev/zero")
        << "zero" << QByteArray() << special.arg("%1", "символьное устройство");
}

// Each case runs in a child process, with a bound on time (a named pipe blocks a reader that
// waits for a writer) and on memory (/dev/zero never ends).
void TestRegistryStore::unusableFileReadsEmptyAndIsNotWrittenOver() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, why);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("settings.json");
    if (kind == "folder") {
        // The folder inside proves at the end that the folder was left with its content.
        QVERIFY(QDir(dir.path()).mkpath("settings.json/inside"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    QProcess child;
    // Starts this program in the mode that runs runUnusable on the folder.
    child.start(QCoreApplication::applicationFilePath(), {"--unusable", dir.path()});
    const bool ended = child.waitForFinished(15000);
    // A child that hangs is killed and waited for before the check, which may leave the function
    // and destroy the QProcess.
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "reading the settings did not end");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    // Reading falls back to the default and leaves the name list alone without an error. The write
    // fails, and its message after the first line is the same text that problem() gives.
    const QString expected = "read|SYSDBA\nnames|untouched\nerror|Failed to create key "
                             "Software\\Quillon\\Kestrel\n" +
                             why.arg(path) + "\nproblem|" + why.arg(path) + "\n";
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);

    // The pipe and the link are checked by kind only: opening the pipe could block, and /dev/zero
    // has no end. A plain file is compared byte by byte.
    const QFileInfo after(path);
    if (kind == "folder")
        QVERIFY(QFileInfo::exists(path + "/inside"));
    else if (kind == "fifo")
        QVERIFY(!after.isFile() && after.exists() && !after.isSymLink());
    else if (kind == "zero")
        QCOMPARE(after.symLinkTarget(), QString("/dev/zero"));
    else
        QCOMPARE(contentsOf(path), contents);
    // QDir::System makes the list include special files such as the pipe. One entry means that the
    // failed write left no lock or temporary file.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"settings.json"});
}

// Several copies of the program saving at the same moment: each write must see the others'.
void TestRegistryStore::concurrentWritersLoseNoEntry() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int Writers = 4;
    constexpr int Entries = 40;
    QList<QProcess*> children;
    // The children are all started before the first is waited for, so that their saves overlap.
    // The test object is their parent and deletes those still there if a check ends the function
    // early.
    for (int w = 0; w < Writers; ++w) {
        auto* child = new QProcess(this);
        child->start(
            QCoreApplication::applicationFilePath(),
            {"--writer", dir.path(), QStringLiteral("w%1").arg(w), QString::number(Entries)});
        children.append(child);
    }
    for (QProcess* child : children) {
        QVERIFY(child->waitForFinished(120000));
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 child->readAllStandardError().constData());
        delete child;
    }

    QStringList names;
    RegistryStore(dir.path()).ReadValueNames(HistoryKey, names);
    // The count together with the search for each name below rules out both lost entries and extra
    // ones. A writer that saved over an older reading of the file would drop what others had
    // added.
    QCOMPARE(names.size(), Writers * Entries);
    const QSet<QString> unique(names.cbegin(), names.cend());
    for (int w = 0; w < Writers; ++w)
        for (int n = 0; n < Entries; ++n)
            QVERIFY2(unique.contains(QStringLiteral("w%1-%2").arg(w).arg(n)),
                     qPrintable(QStringLiteral("w%1-%2 lost").arg(w).arg(n)));
}

// A copy killed (SIGKILL) at random moments while it saves again and again: each time, the file
// must hold the earlier settings and every entry whose write had returned, and the lock it left
// must not stop the next writer.
void TestRegistryStore::crashDuringSaveLeavesPreviousSettingsWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This one store lives through every round, so its readings must follow what other processes
    // put into the file.
    RegistryStore store(dir.path());
    store.WriteValue(Key, "Login", "before");
    const QString lockPath = store.filePath() + ".lock";

    constexpr int Rounds = 12;
    // Counts the rounds that prove something: a kill between two saves does not test an
    // interrupted one.
    int killedHoldingLock = 0;
    QStringList confirmed;
    for (int round = 0; round < Rounds; ++round) {
        const QString prefix = QStringLiteral("r%1").arg(round);
        QProcess child;
        // The count -1 makes the writer run until it is killed. The prefix carries the round, so
        // names of different rounds cannot meet.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--writer", dir.path(), prefix, "-1"});
        QVERIFY(child.waitForStarted());
        // Waits for the first number, so the child is past its start and inside the loop of saves
        // when the kill comes.
        QVERIFY2(child.waitForReadyRead(20000), child.readAllStandardError().constData());
        // A pause of 0 to 4999 microseconds spreads the kills over the different steps of a save.
        QThread::usleep(QRandomGenerator::global()->bounded(5000));
        child.kill();
        QVERIFY(child.waitForFinished());
        // A writer that had stopped by itself, for example on a lock left by the round before,
        // would show a normal exit here.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The output "0\n1\n" splits into 0, 1 and an empty piece, and both numbers count. For
        // "0\n1" the 1 is left out, as it might be the start of 12.
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) // the last piece may be cut short
            confirmed.append(prefix + "-" + QString::fromLatin1(lines[i]));
        // Looked up before this process uses the store again, so a lock file found here is the one
        // the killed child left.
        if (QFileInfo::exists(lockPath))
            ++killedHoldingLock;

        QCOMPARE(store.ReadValue(Key, "Login", "default"), QString("before"));
        QStringList names;
        store.ReadValueNames(HistoryKey, names);
        const QSet<QString> present(names.cbegin(), names.cend());
        // The set is smaller than the list if a name occurs twice, so equal sizes mean no doubled
        // entry.
        QCOMPARE(present.size(), names.size());
        // The list holds the names of earlier rounds too, so old entries are checked again after
        // each kill. The reverse is not checked: a write may have reached the file before its
        // number was printed.
        for (const QString& name : confirmed)
            QVERIFY2(present.contains(name), qPrintable(name + " lost"));
    }
    // If no child died holding the lock, the checks above passed without meeting an interrupted
    // save, so the test fails instead of passing by luck.
    QVERIFY2(killedHoldingLock > 0, "no kill landed inside a save; the test proved nothing");

    // The last kill may have left its lock, and this write must still get through.
    store.WriteValue(Key, "Login", "after");
    QCOMPARE(store.ReadValue(Key, "Login", "default"), QString("after"));
    qInfo("%d of %d kills landed while the lock was held", killedHoldingLock, Rounds);
}

int main(int argc, char** argv) {
    // The child modes come first, so a child never starts the tests, which would start children of
    // their own. The writer takes a folder, a prefix and a count, hence five arguments.
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QByteArray(argv[4]).toInt());
    }
    if (argc == 3 && qstrcmp(argv[1], "--unusable") == 0) {
        QCoreApplication app(argc, argv);
        return runUnusable(QString::fromLocal8Bit(argv[2]));
    }
    // Creates the application object before the tests because they ask it for the program's own
    // path when they start children.
    QCoreApplication app(argc, argv);
    TestRegistryStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registrystore.moc"
