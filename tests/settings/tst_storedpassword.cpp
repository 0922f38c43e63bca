/*
 * Tests where a stored password is looked for and when it is refused. Each data row of places()
 * writes up to two kestrel.ini files with chosen modes into a temporary folder, calls
 * readStoredPassword() once, and compares the password, the file it came from and the refused
 * file. The two files hold different passwords, so the result itself shows which one was used. The
 * last test runs the command from the refusal message in a shell and reads again, tying the
 * message to the check it describes.
 */
#include "settings/StoredPassword.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kestrel::settings;

namespace {

// Writes content into folder/kestrel.ini with the given mode; a null content writes nothing.
void writeIni(const QString& folder, const QByteArray& content, int mode) {
    // Leaves before mkpath(), so a folder with no file to hold is not made either.
    if (content.isNull())
        return;
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("kestrel.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // chmod() sets the exact bits whatever the umask is, which creating the file would not. Done
    // last, it also lets a read-only mode such as 0400 be given to a file that first had to be
    // written.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// The mask keeps the permission bits and drops the file type: a regular file with st_mode 0100640
// gives 0640. A failed stat() gives -1, which equals no mode, so a missing file fails the
// comparison.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const QByteArray ProgramIni = "[Security]\nPassword=beside\n";
const QByteArray UserIni = "[Security]\nPassword=per-user\n";

} // namespace

class TestStoredPassword : public QObject {
    Q_OBJECT
private slots:
    void filesInOrder() {
        // The slash at the end of the program folder must not be doubled in the result.
        QCOMPARE(storedPasswordFiles(QStringLiteral("/opt/kestrel/bin/"),
                                     QStringLiteral("/home/me/.config/Quillon/Kestrel")),
                 (QStringList{QStringLiteral("/opt/kestrel/bin/kestrel.ini"),
                              QStringLiteral("/home/me/.config/Quillon/Kestrel/kestrel.ini")}));
        // With no settings folder the list holds the program's file alone, not a second path made
        // from an empty folder.
        QCOMPARE(storedPasswordFiles(QStringLiteral("/usr/bin"), QString()),
                 QStringList{QStringLiteral("/usr/bin/kestrel.ini")});
    }

    // The two places, their order, and a file others can access refused.
    void places_data() {
        QTest::addColumn<QByteArray>("program"); // kestrel.ini beside the program; null: none
        QTest::addColumn<int>("programMode");
        QTest::addColumn<QByteArray>("user"); // kestrel.ini in the settings folder; null: none
        QTest::addColumn<int>("userMode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("from");    // "program", "user" or empty
        QTest::addColumn<QString>("refused"); // "program", "user" or empty

        // Null, not merely empty, as writeIni() and places() test isNull(); the mode beside it is
        // then not used.
        const QByteArray none;
        const QByteArray noPassword = "[Security]\nUser=x\n";
        const QByteArray emptyPassword = "[Security]\nPassword=\n";
        QTest::newRow("no file anywhere") << none << 0 << none << 0 << ""
                                          << ""
                                          << "";
        QTest::newRow("beside the program") << ProgramIni << 0600 << none << 0 << "beside"
                                            << "program"
                                            << "";
        QTest::newRow("in the settings folder") << none << 0 << UserIni << 0600 << "per-user"
                                                << "user"
                                                << "";
        QTest::newRow("both: beside the program first")
            << ProgramIni << 0600 << UserIni << 0600 << "beside"
            << "program"
            << "";
        QTest::newRow("owner read only") << ProgramIni << 0400 << none << 0 << "beside"
                                         << "program"
                                         << "";
        QTest::newRow("no key beside the program: the settings folder's")
            << noPassword << 0600 << UserIni << 0600 << "per-user"
            << "user"
            << "";
        QTest::newRow("empty value beside the program: the settings folder's")
            << emptyPassword << 0600 << UserIni << 0600 << "per-user"
            << "user"
            << "";
        // The mode matters only once a password is found: 0644 causes no refusal here, since the
        // file holds none.
        QTest::newRow("open file without a password passed over")
            << noPassword << 0644 << UserIni << 0600 << "per-user"
            << "user"
            << "";
        QTest::newRow("group-readable beside the program") << ProgramIni << 0640 << none << 0 << ""
                                                           << ""
                                                           << "program";
        // A refusal ends the search: the acceptable file in the settings folder yields neither a
        // password nor a file name.
        QTest::newRow("refused beside the program: the settings folder not used")
            << ProgramIni << 0640 << UserIni << 0600 << ""
            << ""
            << "program";
        // 0604 gives the group nothing, so this row fails if only the group bits are looked at.
        QTest::newRow("world-readable") << ProgramIni << 0604 << none << 0 << ""
                                        << ""
                                        << "program";
        // 0620 and, below, 0610 grant no read access, yet are refused; a test of the read bits
        // alone would let both through.
        QTest::newRow("group-writable only") << ProgramIni << 0620 << none << 0 << ""
                                             << ""
                                             << "program";
        QTest::newRow("group-executable only") << ProgramIni << 0610 << none << 0 << ""
                                               << ""
                                               << "program";
        QTest::newRow("group-readable in the settings folder") << none << 0 << UserIni << 0644 << ""
                                                               << ""
                                                               << "user";
    }
    void places() {
        QFETCH(QByteArray, program);
        QFETCH(int, programMode);
        QFETCH(QByteArray, user);
        QFETCH(int, userMode);
        QFETCH(QString, password);
        QFETCH(QString, from);
        QFETCH(QString, refused);
        QTemporaryDir root;
        const QString programFolder = root.filePath(QStringLiteral("bin"));
        const QString settingsFolder = root.filePath(QStringLiteral("config/Quillon/Kestrel"));
        // Made here because writeIni() makes no folder for null content. The settings folder stays
        // missing in that case, so the reader also meets a folder that does not exist.
        QVERIFY(QDir().mkpath(programFolder));
        writeIni(programFolder, program, programMode);
        writeIni(settingsFolder, user, userMode);
        // Turns the place named in a data row into a path under this run's temporary folder, which
        // the rows cannot know. An empty place gives a null string, which QString compares as
        // equal to an empty one.
        const auto fileOf = [&](const QString& place) {
            if (place.isEmpty())
                return QString();
            return QDir(place == QLatin1String("program") ? programFolder : settingsFolder)
                .filePath(QStringLiteral("kestrel.ini"));
        };

        const StoredPassword stored = readStoredPassword(programFolder, settingsFolder);
        QCOMPARE(stored.password, password);
        QCOMPARE(stored.file, fileOf(from));
        QCOMPARE(stored.refusedFile, fileOf(refused));
        // Reading changes nothing.
        if (!program.isNull())
            QCOMPARE(modeOf(fileOf(QStringLiteral("program"))), programMode);
        // In the settings folder a missing file must also stay missing: looking for it must not
        // create it.
        if (!user.isNull())
            QCOMPARE(modeOf(fileOf(QStringLiteral("user"))), userMode);
        else
            QVERIFY(!QFile::exists(fileOf(QStringLiteral("user"))));
    }

    void message() {
        QCOMPARE(
            refusedPasswordMessage(QStringLiteral("/home/me/.config/Quillon/Kestrel/kestrel.ini")),
            QStringLiteral("The password stored in /home/me/.config/Quillon/Kestrel/kestrel.ini "
                           "was not used: users other than its owner have access to that "
                           "file. Make it readable only by you with:\n\n"
                           "chmod 600 /home/me/.config/Quillon/Kestrel/kestrel.ini"));
    }

    // The command that the message gives, run by a shell as the user would paste it, mends the
    // file, also in a folder whose name needs quoting.
    void messageCommandMendsTheFile_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("bin");
        // The apostrophe would end a single-quoted word, and $HOME and the backquotes would be
        // expanded inside double quotes, so merely wrapping the path in either kind of quote fails
        // this row.
        QTest::newRow("blanks and quotes") << QStringLiteral("Kestrel's \"own\" $HOME `x` dir");
    }
    void messageCommandMendsTheFile() {
        QFETCH(QString, folder);
        QTemporaryDir root;
        const QString programFolder = root.filePath(folder);
        QVERIFY(QDir().mkpath(programFolder));
        writeIni(programFolder, ProgramIni, 0644);
        const StoredPassword before = readStoredPassword(programFolder, QString());
        QVERIFY(before.password.isEmpty());
        QCOMPARE(before.refusedFile, QDir(programFolder).filePath(QStringLiteral("kestrel.ini")));

        // The command is taken as the text after the last newline, so the message must end with it
        // and add no newline behind it.
        const QString command = refusedPasswordMessage(before.refusedFile).section(u'\n', -1);
        QVERIFY2(command.startsWith(QLatin1String("chmod 600 ")), qPrintable(command));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        // False if the shell did not start or ran for over ten seconds; the exit code means
        // something only after this.
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 0);
        QCOMPARE(modeOf(before.refusedFile), 0600);
        // The call that refused the file at 0644 must accept it at 0600.
        const StoredPassword after = readStoredPassword(programFolder, QString());
        QCOMPARE(after.password, QStringLiteral("beside"));
        QCOMPARE(after.refusedFile, QString());
    }
};

QTEST_GUILESS_MAIN(TestStoredPassword)
#include "tst_storedpassword.moc"
