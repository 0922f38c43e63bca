/*
 * Checks what the program makes of its arguments at two levels. First readCommandLine() is called
 * directly on lists of arguments, and the request it returns (whether to run, exit code, texts,
 * rights, language) is compared field by field; then the built program is started through QProcess
 * and judged by its exit code and its two output streams. The larger tests come in pairs: a slot
 * ending in _data fills a table, and the slot with the same name without the ending runs once for
 * each row. The process tests share headless(), so that a row's platform comes from the row and
 * not from the machine running the tests.
 */
#include "core/CommandLine.h"
#include "core/Language.h"
#include "core/Version.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrel;

namespace {

// Expected at the end of each refused command line. The messages are compared whole, so a change
// of this wording or of its newline in the program has to be made here too.
const QString Hint = QStringLiteral("Try 'kestrel --help' for more information.\n");

// The environment of a machine without a display, with settings of its own.
QProcessEnvironment headless(const QString& configHome) {
    // Starts from the real environment, so that whatever else the program needs to start (its
    // library path, for instance) is still there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well as the displays: a value inherited from the test run would
    // otherwise choose the platform for rows that mean to have none.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // The folder belongs to the caller and must outlive the process that uses it.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return env;
}

} // namespace

// The program's options: read without an application object, then the program itself run
// on a machine without a display.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Each row gives its values in the order of the columns. A row with run true expects the
    // program to go on to its window; with run false it ends with the exit code given.
    void reads_data() {
        QTest::addColumn<QStringList>("arguments"); // after the program's own path
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // "Usage:...": only its first line is compared
        QTest::addColumn<QString>("error");
        // Written out in full, while program_data() builds its text from FileVersion: a new
        // version number has to be entered here by hand.
        const QString version = QStringLiteral("Kestrel 1.1.0.11\n");
        const QString usage = QStringLiteral("Usage: kestrel [options]");
        // The typed parameters turn plain literals into QString and QStringList before they are
        // streamed, because Qt Test requires each value to have exactly the type of its column.
        auto row = [](const char* tag, const QStringList& args, bool run, int code,
                      const QString& out, const QString& err) {
            QTest::newRow(tag) << args << run << code << out << err;
        };
        row("none", {}, true, 0, "", "");
        row("--version", {"--version"}, false, 0, version, "");
        row("-v", {"-v"}, false, 0, version, "");
        row("--help", {"--help"}, false, 0, usage, "");
        row("-h", {"-h"}, false, 0, usage, "");
        // Help wins although it comes second, so the order of the two options must not decide.
        row("help wins over version", {"--version", "--help"}, false, 0, usage, "");
        row("unknown option", {"--frobnicate"}, false, 2, "",
            "kestrel: Unknown option 'frobnicate'.\n" + Hint);
        // A mistake outranks even --help: exit code 2 and no usage text on the output.
        row("unknown option beside --help", {"--help", "-x"}, false, 2, "",
            "kestrel: Unknown option 'x'.\n" + Hint);
        // The whole of "hv" is one option name; it is not read as -h followed by -v.
        row("short options are not compacted", {"-hv"}, false, 2, "",
            "kestrel: Unknown option 'hv'.\n" + Hint);
        row("an argument that is no option", {"shop.fdb"}, false, 2, "",
            "kestrel: Unexpected argument 'shop.fdb'.\n" + Hint);
        row("a bare --", {"--"}, false, 2, "", "kestrel: Unexpected argument '--'.\n" + Hint);
        // The complaint is about "--" itself, so what follows it is not accepted as an option of
        // Qt's.
        row("-- before a Qt option", {"--", "-platform", "offscreen"}, false, 2, "",
            "kestrel: Unexpected argument '--'.\n" + Hint);
        // The message for a missing value keeps the dashes as typed ('-platform' here,
        // '--language' below), while an unknown option is named without them.
        row("Qt option without its value", {"-platform"}, false, 2, "",
            "kestrel: Missing value after '-platform'.\n" + Hint);
        row("--extract without a database", {"--extract"}, false, 2, "",
            "kestrel: --extract takes one database.\n" + Hint);
        row("--extract with two", {"--extract", "a.fdb", "b.fdb"}, false, 2, "",
            "kestrel: --extract takes one database.\n" + Hint);
        // Two names are the least that --diff and --apply accept: the reference, then one database
        // to compare or change.
        row("--diff with one database", {"--diff", "a.fdb"}, false, 2, "",
            "kestrel: --diff takes a reference (a database or a rights file) and one or more "
            "databases.\n" +
                Hint);
        row("--apply without a target", {"--apply", "rights.sql"}, false, 2, "",
            "kestrel: --apply takes a reference (a database or a rights file) and one or more "
            "databases.\n" +
                Hint);
        // With --apply among them the message names all three actions; --extract with --diff alone
        // has a shorter one, tested below.
        row("--apply and --diff", {"--apply", "--diff", "r.sql", "a.fdb"}, false, 2, "",
            "kestrel: --extract, --diff and --apply cannot go together.\n" + Hint);
        row("--dry-run without --apply", {"--diff", "--dry-run", "r.sql", "a.fdb"}, false, 2, "",
            "kestrel: --dry-run goes with --apply.\n" + Hint);
        row("--output with --extract", {"--extract", "a.fdb", "--output", "plans"}, false, 2, "",
            "kestrel: --output goes with --diff or --apply.\n" + Hint);
        // An empty value is not a missing one: the argument is there, so the option's own message
        // is expected instead of "Missing value after".
        row("--output empty", {"--diff", "r.sql", "a.fdb", "--output", ""}, false, 2, "",
            "kestrel: --output needs a folder.\n" + Hint);
        row("--extract and --diff", {"--extract", "--diff", "a.fdb"}, false, 2, "",
            "kestrel: --extract and --diff cannot go together.\n" + Hint);
        row("--grantee alone", {"--grantee", "ANNA"}, false, 2, "",
            "kestrel: --grantee goes with --extract, --diff or --apply.\n" + Hint);
        // An empty name (an unset shell variable) would widen the run to every grantee.
        row("--grantee empty", {"--diff", "a.fdb", "b.fdb", "--grantee", ""}, false, 2, "",
            "kestrel: --grantee takes a grantee's name, not an empty text.\n" + Hint);
        // The form with = must be refused in the same way as the empty separate argument above.
        row("--grantee= empty", {"--extract", "a.fdb", "--grantee="}, false, 2, "",
            "kestrel: --grantee takes a grantee's name, not an empty text.\n" + Hint);
        // Neither run nor any text, and still exit code 0: the work to do is carried in
        // request.rights, which rightsRequests() checks.
        row("--extract", {"--extract", "a.fdb"}, false, 0, "", "");
        row("--diff", {"--diff", "a.fdb", "b.fdb", "--grantee", "ANNA"}, false, 0, "", "");
        row("Qt's options with values", {"-platform", "offscreen", "-style", "Fusion"}, true, 0, "",
            "");
        // Qt's options are also accepted with two dashes and with the value joined by =.
        row("Qt's options with two dashes and =", {"--platform=xcb", "--stylesheet=a.qss"}, true, 0,
            "", "");
        row("--language en", {"--language", "en"}, true, 0, "", "");
        row("--language=ru", {"--language=ru"}, true, 0, "", "");
        // The languages are listed in the order that languageOption() expects of
        // interfaceLanguages(), so a new translation changes both places.
        row("a language with no translation", {"--language", "de"}, false, 2, "",
            "kestrel: Unknown language 'de' (known: ru, en).\n" + Hint);
        row("--language without its code", {"--language"}, false, 2, "",
            "kestrel: Missing value after '--language'.\n" + Hint);
        // Options with and without a value are mixed on purpose: if -display were not known to
        // take one, ":1" would be refused as an unexpected argument; -reverse and -widgetcount
        // take none.
        row("Qt's switches and X11 options",
            {"-reverse", "-display", ":1", "-geometry", "630x400+0+0", "-name", "k", "-title", "t",
             "-session", "s1", "-widgetcount"},
            true, 0, "", "");
    }
    void reads() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, run);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // The list begins with the program's own path, as argv does; the rows leave it out.
        const CommandLineRequest request =
            readCommandLine(QStringList{QStringLiteral("/usr/bin/kestrel")} + arguments);
        QCOMPARE(request.run, run);
        QCOMPARE(request.exitCode, exitCode);
        // Only the first line of the usage text is fixed here, so the help can be reworded freely;
        // helpNamesEveryOption() looks at the rest.
        if (output.startsWith(QLatin1String("Usage:")))
            QCOMPARE(request.output.section(u'\n', 0, 0), output);
        else
            QCOMPARE(request.output, output);
        QCOMPARE(request.error, error);
    }

    // What --extract and --diff hand to the rights command.
    void rightsRequests() {
        CommandLineRequest request =
            readCommandLine({"kestrel", "--extract", "localhost:/data/shop.fdb"});
        QCOMPARE(request.rights.action, RightsRequest::Action::Extract);
        QCOMPARE(request.rights.databases, QStringList{"localhost:/data/shop.fdb"});
        QCOMPARE(request.rights.grantee, QString());
        // The grantee comes before the action and contains a space: it must arrive whole and must
        // not be counted among the databases.
        request = readCommandLine({"kestrel", "--grantee", "r two", "--diff", "a.fdb", "b.fdb"});
        QCOMPARE(request.rights.action, RightsRequest::Action::Diff);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(request.rights.databases, (QStringList{"a.fdb", "b.fdb"}));
        QCOMPARE(request.rights.grantee, "r two");
        QCOMPARE(request.rights.dryRun, false);
        QCOMPARE(request.rights.outputFolder, QString());
        // Options may follow the databases. The reference stays first in the list, so "rights.sql"
        // is followed by the targets in the order typed.
        request = readCommandLine(
            {"kestrel", "--apply", "rights.sql", "a.fdb", "b.fdb", "--dry-run", "--output", "p"});
        QCOMPARE(request.rights.action, RightsRequest::Action::Apply);
        QCOMPARE(request.rights.databases, (QStringList{"rights.sql", "a.fdb", "b.fdb"}));
        QVERIFY(request.rights.dryRun);
        QCOMPARE(request.rights.outputFolder, "p");
        QCOMPARE(readCommandLine({"kestrel"}).rights.action, RightsRequest::Action::None);
    }

    void languageOption() {
        const auto language = [](const QStringList& arguments) {
            return readCommandLine(QStringList{QStringLiteral("kestrel")} + arguments).language;
        };
        // Empty means that no language was asked for; it is not replaced by a default at this
        // point.
        QCOMPARE(language({}), QString());
        QCOMPARE(language({"--language", "en"}), QStringLiteral("en"));
        // One dash serves as well as two, and an option of Qt's beside it does not disturb the
        // result.
        QCOMPARE(language({"-language", "ru", "-platform", "offscreen"}), QStringLiteral("ru"));
        QCOMPARE(interfaceLanguages(), QStringList({"ru", "en"}));
    }

    // The locale's language: LC_ALL before LC_MESSAGES before LANG, the first one set; English
    // for an English locale, Russian for every other one (and for none).
    void languageOfTheLocale_data() {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        const auto row = [](const char* tag, const char* lcAll, const char* lcMessages,
                            const char* lang, const char* language) {
            QTest::newRow(tag) << QString(lcAll) << QString(lcMessages) << QString(lang)
                               << QString(language);
        };
        // An empty text stands for a variable that is not set.
        row("nothing set", "", "", "", "ru");
        row("LANG English", "", "", "en_US.UTF-8", "en");
        row("LANG Russian", "", "", "ru_RU.UTF-8", "ru");
        row("LANG German: no translation", "", "", "de_DE.UTF-8", "ru");
        // "C" names no language, so it falls under "every other one" and gives Russian; an
        // encoding after it, as in the next row, changes nothing.
        row("LANG C", "", "", "C", "ru");
        row("LANG C.UTF-8", "", "", "C.UTF-8", "ru");
        row("LANG bare code", "", "", "en", "en");
        row("LANG with a modifier", "", "", "en_GB@euro", "en");
        row("LC_MESSAGES over LANG", "", "ru_RU.UTF-8", "en_US.UTF-8", "ru");
        row("LC_MESSAGES English", "", "en_GB.UTF-8", "ru_RU.UTF-8", "en");
        row("LC_ALL over both", "en_US.UTF-8", "ru_RU.UTF-8", "ru_RU", "en");
        // LC_ALL is set, so it alone decides: "C" is not English and the result is "ru", although
        // both other variables name English.
        row("LC_ALL C over English", "C", "en_US.UTF-8", "en_US", "ru");
    }
    void languageOfTheLocale() {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        // The three values are passed as arguments, so the test neither reads nor changes its own
        // environment.
        QCOMPARE(languageOfLocale(lcAll, lcMessages, lang), language);
    }

    void helpNamesEveryOption() {
        const QString help =
            readCommandLine({QStringLiteral("kestrel"), QStringLiteral("-h")}).output;
        // Covers Qt's options as well as the program's own. The option is passed as the failure
        // message too, so a failed run names the one that is missing.
        for (const char* option :
             {"-h, --help", "-v, --version", "--extract", "--diff", "--apply", "--dry-run",
              "--output <dir>", "--grantee <name>", "--language <code>",
              "--platform <name[:options]>", "--style <style>", "--display <display>", "--reverse"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        QVERIFY(help.endsWith(u'\n'));
    }

    // The program itself, without a display: --help and --version print and end, an unknown
    // option ends with 2 and a message on standard error, all without opening a window. With
    // Qt's -platform option, or with none and the platform set as usual, it starts and runs.
    void program_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("offscreen"); // QT_QPA_PLATFORM=offscreen in the environment
        QTest::addColumn<int>("exitCode");   // -1: still running after two seconds
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::newRow("--version")
            << QStringList{"--version"} << false << 0
            << QStringLiteral("Kestrel %1\n").arg(QLatin1String(FileVersion)) << "";
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: kestrel [options]"
                                << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << 2 << ""
                                        << "kestrel: Unknown option 'frobnicate'.\n" + Hint;
        // No platform in the environment, so the program can keep running only if the option
        // reaches Qt after the program has read its arguments.
        QTest::newRow("Qt's -platform")
            << QStringList{"-platform", "offscreen"} << false << -1 << ""
            << "";
        QTest::newRow("none") << QStringList{} << true << -1 << ""
                              << "";
        // A usable platform is given here, so exit code 2 can come only from the refused argument
        // and not from a missing display.
        QTest::newRow("--") << QStringList{"--"} << true << 2 << ""
                            << "kestrel: Unexpected argument '--'.\n" + Hint;
    }
    void program() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, offscreen);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // Declared before the process and therefore destroyed after it, so the settings folder
        // exists for as long as the program may use it.
        QTemporaryDir config;
        QProcessEnvironment env = headless(config.path());
        // Has to come after headless(), which removes this variable.
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KESTREL_PROGRAM), arguments);
        QVERIFY(process.waitForStarted());
        // Here the timeout is the success: the program must still be running after two seconds. If
        // it has ended, its standard error becomes the failure message.
        if (exitCode < 0) {
            QVERIFY2(!process.waitForFinished(2000),
                     qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
            QCOMPARE(process.readAllStandardOutput(), QByteArray());
            // The program would run on without end, so it is killed, then waited for so that
            // QProcess is not destroyed with a running child.
            process.kill();
            process.waitForFinished();
            return;
        }
        // The limit turns a program that hangs, or opens a window instead of ending, into a failed
        // row.
        QVERIFY(process.waitForFinished(10000));
        // Checked first because an exit code means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (output.startsWith(QLatin1String("Usage:")))
            QCOMPARE(out.section(u'\n', 0, 0), output);
        else
            QCOMPARE(out, output);
        // Compared whole, so even a stray warning from a library makes the row fail.
        QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), error);
    }

    // A platform that cannot start (a plugin that does not exist, a display nobody serves)
    // ends the program with Qt's reason on standard error and exit status 1, not an abort.
    void platformThatCannotStart_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason"); // a part of the last line on standard error
        QTest::newRow("no such plugin")
            << QStringList{"-platform", "nonexistent"} << QStringLiteral("platform plugin");
        // The plugin's name is a real one here; it is the display that cannot be reached.
        QTest::newRow("no such display") << QStringList{"-platform", "xcb", "-display", ":999"}
                                         << QStringLiteral("platform plugin");
    }
    void platformThatCannotStart() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir config;
        QProcess process;
        process.setProcessEnvironment(headless(config.path()));
        process.start(QStringLiteral(KESTREL_PROGRAM), arguments);
        QVERIFY(process.waitForFinished(10000));
        // An abort would show as CrashExit, so this line is what tells an orderly end from one.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // Trimmed so that the newline at the end does not leave an empty last line for section()
        // to return.
        const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        const QString last = error.section(u'\n', -1);
        // The program's own line may come first or after lines printed by Qt, but it has to start
        // a line.
        QVERIFY2(error.contains(QStringLiteral("\nkestrel: ")) || error.startsWith("kestrel: "),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(!last.isEmpty(), qPrintable(error));
    }
};

// Creates no application object, which readCommandLine() must do without; QProcess works here
// because its waitFor functions need no event loop.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
