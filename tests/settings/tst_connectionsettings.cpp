/*
 * Checks how the connection texts, their histories and the connect timeout pass through a
 * RegistryStore and come back, also from files edited by hand, blocked folders and a failing
 * write. Each test works in its own QTemporaryDir, so no settings pass from one test to the next.
 * The usual path is a save, a change to the file behind the store's back, a loading, and a
 * comparison by compareFields or with a message. rewriteValues replaces only values already
 * stored, so a save has to come before it. Expected messages stand here as literal text, so
 * rewording one in the program fails these tests.
 */
#include "settings/ConnectionSettings.h"

#include "SettingsTestSupport.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace kestrel;
using namespace kestrel::settings;
using kestrel::test::errorOf;
using kestrel::test::storeUnderConfigHome;

namespace {

// A list that no save here produces: finding it after a loading proves that the loading left the
// history lists alone.
const QStringList Untouched{QStringLiteral("untouched")};

// The three lists stay empty because a save is given only the texts; as an expected value this
// also means empty histories.
ConnectionFields fieldsOf(const QString& isc4Path, const QString& dbPath, const QString& login) {
    return ConnectionFields{isc4Path, dbPath, login, {}, {}, {}};
}

// Fields as the dialog might hold them before a loading.
ConnectionFields shownBefore() {
    // None of these texts is a default or a saved value, so a field that a loading forgets to set
    // shows up in the comparison.
    return ConnectionFields{"old isc4", "old db", "old login", Untouched, Untouched, Untouched};
}

// Compares field by field so that a failure names the field. A failing QCOMPARE returns from this
// function only: the test is marked as failed, but its caller goes on with the next statement.
void compareFields(const ConnectionFields& actual, const ConnectionFields& expected) {
    QCOMPARE(actual.isc4Path, expected.isc4Path);
    QCOMPARE(actual.dbPath, expected.dbPath);
    QCOMPARE(actual.login, expected.login);
    QCOMPARE(actual.isc4s, expected.isc4s);
    QCOMPARE(actual.dbs, expected.dbs);
    QCOMPARE(actual.logins, expected.logins);
}

// Files of this process may grow to limit bytes while it lives; a longer write fails (EFBIG)
// for every user, root included.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process; once ignored, the write returns an error instead. Only the soft limit is lowered,
    // since a process without privileges could not raise a lowered hard limit again.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse order: the limit goes up first, so there is no moment with a low limit and
    // a deadly signal.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would put the limit and the handler back a second time, perhaps while another limit
    // is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

// Rewrites values of the key RegPath as a hand edit may leave them: each "name|type|data", the
// data as JSON text, in place of the value of that name (in any letter case). False when the
// file cannot be read or written or holds no such key.
bool rewriteValues(const RegistryStore& store, const QStringList& values) {
    // Works on the file itself and not through the store, which is how types and data that the
    // store would not write get in.
    QFile file(store.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The JSON classes are values, so root, keys, key and stored are separate copies; a change to
    // one reaches the file only through the insertions at the end.
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray keys = root.value("keys").toArray();
    qsizetype k = 0;
    // Stops at the key with exactly this path; k equal to the size means that there is none.
    while (k < keys.size() && keys[k].toObject().value("path").toString() != RegPath)
        ++k;
    if (k == keys.size())
        return false;
    QJsonObject key = keys[k].toObject();
    QJsonArray stored = key.value("values").toArray();
    for (const QString& value : values) {
        // Each entry needs both bars, and its data must hold no further bar: "Login|REG_DWORD|7"
        // gives the parts Login, REG_DWORD and 7.
        const QStringList parts = value.split('|');
        // A JSON document has an array or an object at its top, so the bare data 7 is parsed as
        // [7] and taken out again. This keeps 7, "7" and null apart.
        const QJsonValue data = QJsonDocument::fromJson("[" + parts[2].toUtf8() + "]").array()[0];
        // A name that is not stored changes nothing and still counts as success, so callers store
        // the value first. The new object takes the name in the letter case of the entry.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (stored[i].toObject().value("name").toString().compare(parts[0],
                                                                      Qt::CaseInsensitive) == 0)
                stored.replace(i,
                               QJsonObject{{"name", parts[0]}, {"type", parts[1]}, {"data", data}});
        }
    }
    // Put back from the inside out: values into the key, the key into the array, the array into
    // the root.
    key.insert("values", stored);
    keys.replace(k, key);
    root.insert("keys", keys);
    // The file was closed after reading because an open QFile cannot be opened again in another
    // mode.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(root).toJson()) > 0;
}

} // namespace

// QTest keeps the cells of its data tables as QVariant, so the type must be known to the
// meta-object system for addColumn and QFETCH.
Q_DECLARE_METATYPE(ConnectionFields)

class TestConnectionSettings : public QObject {
    Q_OBJECT

private slots:
    void firstRunGivesDefaultsAndEmptyLists();
    // QTest pairs a slot ending in _data with the test of the same name by that name alone, fills
    // the table from it, and then runs the test once for each row.
    void savedSettingsLoadBack_data();
    void savedSettingsLoadBack();
    void valueOfTheWrongType_data();
    void valueOfTheWrongType();
    void damagedFileIsNoValueProblem();
    void noRightsGiveDefaultsAndFailTheFirstWrite_data();
    void noRightsGiveDefaultsAndFailTheFirstWrite();
    void failingWriteEndsSaving();
    void connectTimeoutComesFromTheStore_data();
    void connectTimeoutComesFromTheStore();
};

void TestConnectionSettings::firstRunGivesDefaultsAndEmptyLists() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Starts with empty lists, so the comparison also shows that a first run invents no history.
    ConnectionFields fields;
    loadConnectionSettings(RegistryStore(dir.path()), fields);
    // The defaults are spelled out and not taken from the constants, so a changed constant is
    // noticed here.
    compareFields(fields,
                  fieldsOf("IB_SERVER:c:\\program files\\interbase corp\\interbase\\isc4.gdb",
                           "IB_SERVER:\\PATH\\DATABASE.GDB", "SYSDBA"));
}

void TestConnectionSettings::savedSettingsLoadBack_data() {
    QTest::addColumn<QList<ConnectionFields>>("saves");
    QTest::addColumn<ConnectionFields>("expected");

    QTest::newRow("one save")
        << QList{fieldsOf("srv:/sec/security.fdb", "srv:/db/shop.fdb", "JOHN")}
        << ConnectionFields{"srv:/sec/security.fdb",   "srv:/db/shop.fdb",   "JOHN",
                            {"srv:/sec/security.fdb"}, {"srv:/db/shop.fdb"}, {"JOHN"}};
    // The text shown follows the last save to the letter, while the history keeps its first
    // spelling: "john" stays listed although "JOHN" is shown.
    QTest::newRow("one entry whatever the case")
        << QList{fieldsOf("srv:/sec.fdb", "srv:/db/Shop.fdb", "john"),
                 fieldsOf("SRV:/SEC.FDB", "SRV:/DB/shop.FDB", "JOHN")}
        << ConnectionFields{"SRV:/SEC.FDB",   "SRV:/DB/shop.FDB",   "JOHN",
                            {"srv:/sec.fdb"}, {"srv:/db/Shop.fdb"}, {"john"}};
    // Backslashes must survive the JSON file unchanged, neither doubled nor taken as separators.
    QTest::newRow("backslash paths whole")
        << QList{fieldsOf("IB_SERVER:c:\\ib\\isc4.gdb", "IB_SERVER:\\PATH\\DATABASE.GDB", "SYSDBA")}
        << ConnectionFields{
               "IB_SERVER:c:\\ib\\isc4.gdb",   "IB_SERVER:\\PATH\\DATABASE.GDB",   "SYSDBA",
               {"IB_SERVER:c:\\ib\\isc4.gdb"}, {"IB_SERVER:\\PATH\\DATABASE.GDB"}, {"SYSDBA"}};
    // An empty saved login is a value and not a missing one: it loads as empty text instead of
    // SYSDBA and takes its own place in the history.
    QTest::newRow("empty login stays empty")
        << QList{fieldsOf("s", "d", "")} << ConnectionFields{"s", "d", "", {"s"}, {"d"}, {""}};
    // The third save brings D1 and a, already listed as d1 and A, so nothing is added or moved.
    // The fourth adds d3 and the empty login, which gives d1, d2, d3 and A, B, "".
    QTest::newRow("history in order of first use")
        << QList{fieldsOf("s", "d1", "A"), fieldsOf("s", "d2", "B"), fieldsOf("s", "D1", "a"),
                 fieldsOf("s", "d3", "")}
        << ConnectionFields{"s", "d3", "", {"s"}, {"d1", "d2", "d3"}, {"A", "B", ""}};
}

void TestConnectionSettings::savedSettingsLoadBack() {
    QFETCH(QList<ConnectionFields>, saves);
    QFETCH(ConnectionFields, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const ConnectionFields& fields : saves) {
        // A new store for each save, and another for the loading, makes the values travel through
        // the file and not through the memory of one object.
        RegistryStore store(dir.path());
        saveConnectionSettings(store, fields);
    }
    ConnectionFields loaded = shownBefore();
    loadConnectionSettings(RegistryStore(dir.path()), loaded);
    compareFields(loaded, expected);
}

// Values as a hand edit may leave them: "name|type|data", the data as JSON text.
void TestConnectionSettings::valueOfTheWrongType_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<ConnectionFields>("expected");
    QTest::addColumn<QString>("problem"); // %1: the file's path

    // The ending shared by the rows with one wrong value; a row with two needs the plural and
    // spells out its own.
    const QString remedyOne = QStringLiteral(
        "Исправьте или удалите это значение в этом файле: до тех пор Kestrel подставляет значение "
        "по умолчанию, а после удачного подключения запишет на его место введённый текст.");
    // Only the current text falls back to its default. The history is stored apart from it, so "d"
    // is still listed.
    QTest::newRow("DBPath a DWORD holding text")
        << QStringList{R"(DBPath|REG_DWORD|"x")"}
        << ConnectionFields{"s", DefaultDBPath, "JOHN", {"s"}, {"d"}, {"JOHN"}}
        << "Invalid data type for 'DBPath'\nФайл настроек %1: в ключе Software\\Quillon\\Kestrel "
           "значение DBPath типа REG_DWORD, а должно быть строкой (REG_SZ).\n" +
               remedyOne;
    QTest::newRow("Login a DWORD")
        << QStringList{"Login|REG_DWORD|7"}
        << ConnectionFields{"s", "d", DefaultLogin, {"s"}, {"d"}, {"JOHN"}}
        << "Invalid data type for 'Login'\nФайл настроек %1: в ключе Software\\Quillon\\Kestrel "
           "значение Login типа REG_DWORD, а должно быть строкой (REG_SZ).\n" +
               remedyOne;
    // Two wrong values share one message. The entry says login in small letters, yet the message
    // names Login, the program's spelling, and an unknown type is quoted as the file has it.
    QTest::newRow("ISC4Path binary, Login of a type no one knows")
        << QStringList{R"(ISC4Path|REG_BINARY|"00ff")", R"(login|REG_QWORD|"1")"}
        << ConnectionFields{DefaultISC4Path, "d", DefaultLogin, {"s"}, {"d"}, {"JOHN"}}
        << "Invalid data type for 'ISC4Path', 'Login'\nФайл настроек %1: в ключе "
           "Software\\Quillon\\Kestrel значения ISC4Path типа REG_BINARY, Login типа REG_QWORD, "
           "а должны быть строками (REG_SZ).\nИсправьте или удалите эти значения в этом файле: "
           "до тех пор Kestrel подставляет значение по умолчанию, а после удачного подключения "
           "запишет на их место введённый текст.";
    // The text comes back as stored, with %HOME% not expanded.
    QTest::newRow("an expandable string is a string")
        << QStringList{R"(DBPath|REG_EXPAND_SZ|"%HOME%/shop.fdb")"}
        << ConnectionFields{"s", "%HOME%/shop.fdb", "JOHN", {"s"}, {"d"}, {"JOHN"}} << QString();
    // The exception to the rows above: with null data a DWORD gives empty text, not the default,
    // and no problem is told.
    QTest::newRow("a DWORD with no data reads as empty text")
        << QStringList{"DBPath|REG_DWORD|null"}
        << ConnectionFields{"s", "", "JOHN", {"s"}, {"d"}, {"JOHN"}} << QString();
}

// A saved text of the wrong type reads as its default and the rest loads; the problem names
// the file, each such value and its type, and what to do; a save puts strings in their place.
void TestConnectionSettings::valueOfTheWrongType() {
    QFETCH(QStringList, values);
    QFETCH(ConnectionFields, expected);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RegistryStore store(dir.path());
    // Puts the key and its values into the file, so that rewriteValues has something to replace.
    saveConnectionSettings(store, fieldsOf("s", "d", "JOHN"));
    QVERIFY(rewriteValues(store, values));

    ConnectionFields fields = shownBefore();
    // The store was made before the file was rewritten, so this also checks that it sees the
    // changed file.
    loadConnectionSettings(store, fields);
    compareFields(fields, expected);
    QCOMPARE(connectionSettingsProblem(store),
             problem.isEmpty() ? QString() : problem.arg(store.filePath()));

    // The same store now writes strings over the wrong values, after which the problem must be
    // gone.
    saveConnectionSettings(store, fieldsOf("s2", "d2", "ANN"));
    QCOMPARE(connectionSettingsProblem(store), QString());
    loadConnectionSettings(store, fields);
    // The lists are left out of this comparison because they now also hold entries of the first
    // save.
    QCOMPARE(QStringList({fields.isc4Path, fields.dbPath, fields.login}),
             QStringList({"s2", "d2", "ANN"}));
}

// A store that cannot be read at all is no problem of a value: the first write tells it.
void TestConnectionSettings::damagedFileIsNoValueProblem() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RegistryStore store(dir.path());
    QFile file(store.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    QCOMPARE(connectionSettingsProblem(store), QString());
    // The damage is not passed over: the store tells it through its own problem().
    QVERIFY(!store.problem().isEmpty());
}

void TestConnectionSettings::noRightsGiveDefaultsAndFailTheFirstWrite_data() {
    // True makes the store as the program does, under XDG_CONFIG_HOME; false hands the blocked
    // path itself to the store as its folder.
    QTest::addColumn<bool>("viaXdgConfigHome");
    QTest::addColumn<QString>("blocked"); // relative to the temporary folder; made a plain file

    // Permission bits do not stop root, so a plain file stands where a folder must be.
    QTest::newRow("config folder is a file") << true << "config";
    // Blocks one level further down: config is a real folder, and the file stands where the folder
    // Quillon is needed.
    QTest::newRow("program folder is a file") << true << "config/Quillon";
    QTest::newRow("store folder is a file") << false << "store";
}

void TestConnectionSettings::noRightsGiveDefaultsAndFailTheFirstWrite() {
    QFETCH(bool, viaXdgConfigHome);
    QFETCH(QString, blocked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString blockedPath = dir.filePath(blocked);
    // Makes only the parent, so that the last part of the path is free for the plain file; for
    // "config" the parent is the temporary folder itself.
    QVERIFY(QDir().mkpath(QFileInfo(blockedPath).path()));
    QFile file(blockedPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();

    RegistryStore store = viaXdgConfigHome ? storeUnderConfigHome(dir.filePath("config"))
                                           : RegistryStore(blockedPath);

    ConnectionFields fields = shownBefore();
    loadConnectionSettings(store, fields);
    // The texts turn into defaults, but the lists stay as they were before the loading.
    compareFields(fields, ConnectionFields{DefaultISC4Path, DefaultDBPath, DefaultLogin, Untouched,
                                           Untouched, Untouched});

    // The second path in the message is the file in the way, which can stand above the store's
    // folder. Passing both paths in one arg call fills the markers in a single pass, so a percent
    // sign in a path is not taken for a marker.
    QCOMPARE(errorOf([&] { saveConnectionSettings(store, fieldsOf("s", "d", "JOHN")); }),
             QString("Failed to create key Software\\Quillon\\Kestrel\nПапку настроек %1 нельзя "
                     "создать: на месте папки %2 стоит файл.\nОсвободите этот путь или задайте "
                     "другую папку переменной XDG_CONFIG_HOME.")
                 .arg(store.folder(), blockedPath));
    // The failed save leaves nothing new behind: the temporary folder holds just the first part of
    // the blocked path, "config" for "config/Quillon".
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{blocked.section('/', 0, 0)});
    // The file in the way must not be overwritten or emptied either.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a folder"));
}

// A file system that refuses the larger file (as a full disk would): the saving stops at the
// failing write, the earlier writes stay made, and the file holds what it held before.
void TestConnectionSettings::failingWriteEndsSaving() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RegistryStore store(dir.path());
    // A small save under no limit gives the file the contents that must outlive the failure.
    saveConnectionSettings(store, fieldsOf("s1", "d1", "JOHN"));

    // 100000 characters cannot fit under the limit of 65536 bytes, while the file with the short
    // "s2" does, so the failure falls on DBPath and not on the value before it.
    const QString hugePath = QString(100000, 'p');
    QString error;
    {
        // The limit holds for the whole process, so it lives in a block around the save alone and
        // is gone before the test reads files or reports.
        FileSizeLimit limit(64 * 1024);
        error = errorOf([&] { saveConnectionSettings(store, fieldsOf("s2", hugePath, "ANN")); });
    }
    // Only the beginning is compared; the reason after the colon is left open.
    QVERIFY2(error.startsWith(QString("Failed to set data for 'DBPath'\nФайл настроек %1 не "
                                      "записан: ")
                                  .arg(store.filePath())),
             qPrintable(error));

    ConnectionFields loaded;
    loadConnectionSettings(store, loaded);
    // Shows where the save stopped: ISC4Path was already written as s2, DBPath kept d1, and Login
    // and the histories were not reached.
    compareFields(loaded, ConnectionFields{"s2", "d1", "JOHN", {"s1"}, {"d1"}, {"JOHN"}});
    // No half-written helper file may remain beside the settings file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
}

// A value that cannot be used (of another type, not a number, out of 1 to 3600) is not used
// and is told at start-up, with the rest of the settings' problems: which file, which value,
// what it should be and what Kestrel does meanwhile.
void TestConnectionSettings::connectTimeoutComesFromTheStore_data() {
    QTest::addColumn<QString>("value"); // "type|data" as a hand edit leaves it; "": none
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<QString>("problem"); // %1: the file's path
    // Builds the whole message from its first line and the middle part that differs; %1 stays in
    // it until the test knows the path.
    const auto problem = [](const char* first, const char* what) {
        return QString::fromUtf8(first) +
               "\nФайл настроек %1: в ключе Software\\Quillon\\Kestrel значение ConnectTimeout " +
               QString::fromUtf8(what) +
               ".\nИсправьте или удалите это значение в этом файле: до тех пор Kestrel ждёт "
               "ответа сервера при подключении 30 с, как без него.";
    };
    QTest::newRow("none") << "" << 30u << QString();
    QTest::newRow("5 s") << "REG_DWORD|5" << 5u << QString();
    QTest::newRow("3600 s") << "REG_DWORD|3600" << 3600u << QString();
    // A number outside the range is an invalid value, unlike the rows further down, which report
    // an invalid type. Together with 3600 and 3601 it pins the upper bound as inclusive.
    QTest::newRow("0 s") << "REG_DWORD|0" << 30u
                         << problem("Invalid value for 'ConnectTimeout'",
                                    "равно 0, а должно быть от 1 до 3600 (секунд)");
    QTest::newRow("3601 s") << "REG_DWORD|3601" << 30u
                            << problem("Invalid value for 'ConnectTimeout'",
                                       "равно 3601, а должно быть от 1 до 3600 (секунд)");
    const char* notANumber =
        "типа REG_DWORD, но его данные — не число от 0 до 4294967295, а должны быть числом "
        "секунд от 1 до 3600";
    // The type name is right, but -5 does not fit an unsigned 32-bit number, so it is reported as
    // wrong data and not as out of range.
    QTest::newRow("-5 s") << "REG_DWORD|-5" << 30u
                          << problem("Invalid data type for 'ConnectTimeout'", notANumber);
    QTest::newRow("a DWORD holding text")
        << "REG_DWORD|\"7\"" << 30u
        << problem("Invalid data type for 'ConnectTimeout'", notANumber);
    const char* aString = "типа REG_SZ, а должно быть числом секунд от 1 до 3600 (REG_DWORD)";
    QTest::newRow("text") << "REG_SZ|\"abc\"" << 30u
                          << problem("Invalid data type for 'ConnectTimeout'", aString);
    // Text is not converted, even when it reads as a usable number: the timeout is 30 and not 5.
    QTest::newRow("a number as text")
        << "REG_SZ|\"5\"" << 30u << problem("Invalid data type for 'ConnectTimeout'", aString);
}

void TestConnectionSettings::connectTimeoutComesFromTheStore() {
    QFETCH(QString, value);
    QFETCH(quint32, expected);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RegistryStore store(dir.path());
    saveConnectionSettings(store, fieldsOf("s", "d", "JOHN"));
    if (!value.isEmpty()) {
        // Makes an entry for rewriteValues to replace; the 1 itself is overwritten by the next
        // statement.
        store.WriteInteger(RegPath, "ConnectTimeout", 1);
        QVERIFY(rewriteValues(store, {"ConnectTimeout|" + value}));
    }
    QCOMPARE(connectTimeout(store), expected);
    QCOMPARE(connectionSettingsProblem(store),
             problem.isEmpty() ? QString() : problem.arg(store.filePath()));

    // Told after a saved text's problem, a blank line between.
    QVERIFY(rewriteValues(store, {"Login|REG_DWORD|7"}));
    // With both kinds of problem present, the text's comes first. Rows whose timeout is fine check
    // only that beginning.
    const QString both = connectionSettingsProblem(store);
    QVERIFY2(both.startsWith("Invalid data type for 'Login'\n"), qPrintable(both));
    if (!problem.isEmpty())
        QVERIFY2(both.endsWith(".\n\n" + problem.arg(store.filePath())), qPrintable(both));
}

// Runs the tests without an application object. The moc file is included below because a class
// with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
