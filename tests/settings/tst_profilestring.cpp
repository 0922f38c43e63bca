/*
 * Tests reading one key from an INI file and the stored password that is read that way. The table
 * test writes bytes into a temporary kestrel.ini and compares the value found, or the default. The
 * tests with a pipe, an endless device or an oversized file start this same program again with
 * --read, so that a reading that hangs or eats memory harms only the child. The main function
 * therefore picks between child mode and the test run, and the parent compares what the child
 * prints.
 */
#include "settings/ProfileString.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kestrel::settings;

class TestProfileString : public QObject {
    Q_OBJECT

private slots:
    void readsByTheProfileRules_data();
    void readsByTheProfileRules();
    void storedPasswordReadsKestrelIni();
    void unreadableFileGivesDefault_data();
    void unreadableFileGivesDefault();

private:
    // Writes the content as kestrel.ini and gives its path. It ends the program on failure because
    // QVERIFY, which returns without a value, cannot be used in a function that returns one.
    static QString write(const QTemporaryDir& dir, const QByteArray& content);
};

QString TestProfileString::write(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath("kestrel.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestProfileString::readsByTheProfileRules_data() {
    // The characters lie in memory in the byte order of the machine, and the mark in front tells
    // the reader which order that is.
    static const char16_t Utf16Ini[] = u"\uFEFF[Security]\nPassword=x\n";
    QTest::addColumn<QByteArray>("content"); // a null array: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The change from a to b shows where the cut falls: the first 2047 characters are the 2000 a
    // and 47 of the b.
    const QByteArray long3000 = QByteArray(2000, 'a') + QByteArray(1000, 'b');
    const QString first2047 = QString(2000, 'a') + QString(47, 'b');

    QTest::newRow("plain") << QByteArray("[Security]\nPassword=secret\n") << "Security"
                           << "Password"
                           << "secret";
    QTest::newRow("names ignore case") << QByteArray("[sECURITY]\nPASSWORD=secret\n") << "Security"
                                       << "password"
                                       << "secret";
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Security ]  \n \t Password \t=  sec ret \t \n") << "Security"
        << "Password"
        << "sec ret";
    // Only the outer pair of quotes goes. The blanks inside it and the quote in the middle belong
    // to the value.
    QTest::newRow("double quotes dropped")
        << QByteArray("[Security]\nPassword=\"  a\"b  \"\n") << "Security"
        << "Password"
        << "  a\"b  ";
    QTest::newRow("single quotes dropped")
        << QByteArray("[Security]\nPassword='x y'\n") << "Security"
        << "Password"
        << "x y";
    // The two ends must be the same kind of quote to count as a pair.
    QTest::newRow("unmatched quotes kept")
        << QByteArray("[Security]\nPassword=\"x'\n") << "Security"
        << "Password"
        << "\"x'";
    // One quote is both the first and the last character, yet it is no pair, so it must not be
    // stripped.
    QTest::newRow("lone quote kept") << QByteArray("[Security]\nPassword=\"\n") << "Security"
                                     << "Password"
                                     << "\"";
    QTest::newRow("3000 characters cut to 2047")
        << QByteArray("[Security]\nPassword=" + long3000 + "\n") << "Security"
        << "Password" << first2047;
    // The quotes go before the cut. Cutting first would leave the opening quote, 2000 a and 46 b,
    // with no closing quote to match.
    QTest::newRow("quoted 3000 characters cut to 2047")
        << QByteArray("[Security]\nPassword=\"" + long3000 + "\"\n") << "Security"
        << "Password" << first2047;
    // Exactly at the limit nothing is lost. The content also has no line end, so the last line
    // must count without one.
    QTest::newRow("2047 characters whole")
        << QByteArray("[Security]\nPassword=" + long3000.left(2047)) << "Security"
        << "Password" << first2047;
    QTest::newRow("no file") << QByteArray() << "Security"
                             << "Password"
                             << "default";
    // QByteArray("") is empty but not null, so a file of zero bytes is written, unlike in the row
    // before.
    QTest::newRow("empty file") << QByteArray("") << "Security"
                                << "Password"
                                << "default";
    QTest::newRow("no section") << QByteArray("[Other]\nPassword=x\n") << "Security"
                                << "Password"
                                << "default";
    QTest::newRow("no key") << QByteArray("[Security]\nLogin=x\n") << "Security"
                            << "Password"
                            << "default";
    // The search stops at the next section header, so a key further down does not count for
    // Security.
    QTest::newRow("key of the next section")
        << QByteArray("[Security]\nLogin=a\n[Other]\nPassword=x\n") << "Security"
        << "Password"
        << "default";
    QTest::newRow("key before any section") << QByteArray("Password=x\n[Security]\n") << "Security"
                                            << "Password"
                                            << "default";
    QTest::newRow("key line without =") << QByteArray("[Security]\nPassword\n") << "Security"
                                        << "Password"
                                        << "default";
    QTest::newRow("comment line") << QByteArray("[Security]\n;Password=x\n") << "Security"
                                  << "Password"
                                  << "default";
    // The default stands for a key that is absent; a key with nothing after the equals sign gives
    // empty text.
    QTest::newRow("empty value is no default")
        << QByteArray("[Security]\nPassword=\n") << "Security"
        << "Password"
        << "";
    QTest::newRow("first key counts")
        << QByteArray("[Security]\nPassword=a\npassword=b\n") << "Security"
        << "Password"
        << "a";
    // The second header matches apart from case, but the search does not go on to it after the
    // first section lacked the key.
    QTest::newRow("only the first section of the name")
        << QByteArray("[Security]\nLogin=a\n[Other]\n[SECURITY]\nPassword=x\n") << "Security"
        << "Password"
        << "default";
    // The line is split at its first equals sign; the later one stays in the value, and the blanks
    // around the value go.
    QTest::newRow("equals sign in value")
        << QByteArray("[Security]\nPassword= a=b \n") << "Security"
        << "Password"
        << "a=b";
    // A semicolon makes a comment at the start of a line, as in the "comment line" row, but not
    // inside a value.
    QTest::newRow("semicolon in value") << QByteArray("[Security]\nPassword=a;b\n") << "Security"
                                        << "Password"
                                        << "a;b";
    QTest::newRow("CRLF lines") << QByteArray("[Security]\r\nPassword=secret\r\nX=y\r\n")
                                << "Security"
                                << "Password"
                                << "secret";
    QTest::newRow("unclosed section header is no section")
        << QByteArray("[Security\nPassword=x\n") << "Security"
        << "Password"
        << "default";
    QTest::newRow("UTF-8 text") << QByteArray("[Security]\nPassword=пароль\n") << "Security"
                                << "Password" << QString::fromUtf8("пароль");
    // The byte 0xE9 followed by a line end is not valid UTF-8, so the text is decoded as Latin-1,
    // where it is é.
    QTest::newRow("not UTF-8 read as Latin-1")
        << QByteArray("[Security]\nPassword=caf\xe9\n") << "Security"
        << "Password" << QString::fromLatin1("caf\xe9");
    QTest::newRow("UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Security]\nPassword=x\n") << "Security"
        << "Password"
        << "x";
    // The size leaves out the terminating zero of the literal, one char16_t, which would otherwise
    // become part of the file.
    QTest::newRow("UTF-16 with byte-order mark")
        << QByteArray(reinterpret_cast<const char*>(Utf16Ini), sizeof(Utf16Ini) - sizeof(char16_t))
        << "Security"
        << "Password"
        << "x";
}

void TestProfileString::readsByTheProfileRules() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A null content only names the path, so the reader meets a file that does not exist.
    const QString path = content.isNull() ? dir.filePath("kestrel.ini") : write(dir, content);
    QCOMPARE(readProfileString(path, section, key, "default"), expected);
}

void TestProfileString::storedPasswordReadsKestrelIni() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // With no file the password is empty; a null and an empty QString compare as equal.
    QCOMPARE(storedPassword(dir.path()), QString());
    QVERIFY2(!QFile::exists(dir.filePath("kestrel.ini")), "reading must not create the file");

    write(dir, "[Security]\nPassword=\"top secret\"\n");
    QCOMPARE(storedPassword(dir.path()), QString("top secret"));
    // A folder given with a slash at its end must lead to the same file.
    QCOMPARE(storedPassword(dir.path() + "/"), QString("top secret"));
}

void TestProfileString::unreadableFileGivesDefault_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("larger than 1 MiB") << "large";
}

// Whatever stands in the file's place, the reading ends at once with the default. It runs in a
// child process bounded in time (a named pipe blocks a reader that waits for a writer) and in
// memory (/dev/zero never ends).
void TestProfileString::unreadableFileGivesDefault() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kestrel.ini");
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("kestrel.ini"));
    } else if (kind == "fifo") {
        // Nobody opens the pipe for writing, so a plain blocking open for reading would wait
        // without end.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        QByteArray large = "[Security]\nPassword=big\n";
        // Line ends fill the file up to one byte above the limit. The key in front is valid, so a
        // reader that ignored the size, or read only the beginning, would give "big" and fail the
        // test.
        large.append(MaxProfileFileBytes + 1 - large.size(), '\n');
        write(dir, large);
    }
    QProcess child;
    // Starts this very program; main sees --read and the folder and calls readChild.
    child.start(QCoreApplication::applicationFilePath(), {"--read", dir.path()});
    const bool ended = child.waitForFinished(15000);
    if (!ended) {
        // After the kill the child is waited for, so that it has ended before the QProcess object
        // goes away and the temporary folder is removed.
        child.kill();
        child.waitForFinished();
    }
    QVERIFY2(ended, "reading the INI file did not end");
    // A child that ran out of memory would end by a signal or with another exit code; its error
    // output is shown then.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    // The part before the bar is the default passed to readProfileString; the part after it is the
    // empty result of storedPassword.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("default|"));
}

// Child mode: the key Password of section Security in folder/kestrel.ini, by readProfileString
// and by storedPassword, as "<first>|<second>", with the memory bounded.
static int readChild(const QString& folder) {
#if !defined(__SANITIZE_ADDRESS__)
    // Both the soft and the hard limit become 2 GiB of address space. Builds with AddressSanitizer
    // skip this, since it reserves far more address space than that for itself.
    const rlimit memory{2048UL << 20, 2048UL << 20};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    const QString value =
        readProfileString(QDir(folder).filePath("kestrel.ini"), "Security", "Password", "default");
    std::printf("%s|%s", qPrintable(value), qPrintable(storedPassword(folder)));
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Child mode needs exactly the option and a folder. Any other arguments go on to Qt Test, so
    // its own options keep working.
    if (argc == 3 && qstrcmp(argv[1], "--read") == 0)
        return readChild(QString::fromLocal8Bit(argv[2]));
    TestProfileString test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_profilestring.moc"
