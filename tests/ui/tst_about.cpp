/*
 * Tests the date caption taken from a file's last-write time, and the About window that shows it.
 * Functions ending in _data fill the rows that the test of the same name fetches, so the columns
 * of a pair must agree in name and type. The window's date depends on the running program's own
 * file, time zone and locale, so windowDate starts a copy of this program with a prepared
 * environment. In that copy main branches to dateChild, which prints captions to standard output
 * for the parent to compare. The other window tests build TfoAbout in the test process itself.
 */
#include "core/FileDate.h"
#include "core/Version.h"
#include "ui/FontColor.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoAbout.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace kestrel;
using namespace kestrel::ui;

namespace {

// At UTC+3 this instant is 02:30 on 15 March, at UTC still 14 March. A caption that skipped the
// conversion to local time would therefore show the wrong day.
const QDateTime LateEvening(QDate(2001, 3, 14), QTime(23, 30), QTimeZone::utc());

// Sets the last-write time of a file or directory by path (works on a running program file).
bool setModified(const QString& path, const QDateTime& when) {
    // utimensat takes the access time first and the modification time second. Both are set to the
    // same whole second, so milliseconds in the given time are dropped.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // AT_FDCWD makes a relative path count from the current directory. The result is false when
    // the system call fails, for instance when nothing exists at the path.
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Switches the process's local time zone for the life of the scope.
class TimeZoneScope {
public:
    // The old value is saved before it is replaced. The C library keeps the zone it has already
    // read, so tzset must follow each change of TZ.
    explicit TimeZoneScope(const QByteArray& tz)
        : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    // Runs also when a failed QCOMPARE returns early from the test, so the changed zone does not
    // leak into later tests.
    ~TimeZoneScope() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // An unset TZ and an empty one both read as an empty array, so had_ keeps them apart and
    // decides between restoring and unsetting.
    QByteArray old_;
    bool had_;
};

// Child: opens the About window and prints laDate; with KESTREL_ABOUT_DELETE the program file
// is removed first, with KESTREL_ABOUT_RETOUCH (seconds since the epoch) the file's time is
// changed after the first window has closed and a second window is opened and printed too.
int dateChild() {
    // Taken before the file can be removed, as both the removal and the later change of its time
    // need the path.
    const QString self = QCoreApplication::applicationFilePath();
    if (qEnvironmentVariableIsSet("KESTREL_ABOUT_DELETE"))
        QFile::remove(self);
    // The zero timer fires once exec runs the event loop, and its click on the button ends exec.
    // The window object lives until the end of the lambda, so the caption can still be read after
    // closing.
    const auto printDate = [] {
        TfoAbout about;
        QTimer::singleShot(0, about.BitBtn1, &QPushButton::click);
        about.exec();
        std::printf("%s\n", about.laDate->text().toUtf8().constData());
    };
    printDate();
    if (qEnvironmentVariableIsSet("KESTREL_ABOUT_RETOUCH")) {
        // The time changes between the two windows, so the second printed line tells a caption
        // read for each window from one remembered since the first.
        setModified(self, QDateTime::fromSecsSinceEpoch(
                              qEnvironmentVariable("KESTREL_ABOUT_RETOUCH").toLongLong()));
        printDate();
    }
    return 0;
}

// Receives the addresses handed to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the name of the slot, so renaming open means changing these strings
    // too. The registration holds for the whole process, so two catchers at once would take each
    // other's addresses.
    UrlCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open");
    }
    // Without this, Qt would keep handing addresses to a destroyed object.
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Qt Test runs the private slots as tests, each once for every row of its _data function if it has
// one.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    // In a POSIX TZ string the number is what is added to local time to get UTC, so the sign looks
    // reversed: MSK-3 is UTC+3 and EST5 is UTC-5. At EST5, 00:30 UTC on 15 March is 19:30 on 14
    // March.
    void dateCaption_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("written");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("expected");
        QTest::newRow("23:30 UTC is the next day at UTC+3")
            << QByteArray("MSK-3") << LateEvening << "ru_RU" << false << "(15.03.2001)";
        QTest::newRow("the same instant at UTC")
            << QByteArray("UTC0") << LateEvening << "ru_RU" << false << "(14.03.2001)";
        QTest::newRow("00:30 UTC is the day before at UTC-5")
            << QByteArray("EST5") << QDateTime(QDate(2001, 3, 15), QTime(0, 30), QTimeZone::utc())
            << "ru_RU" << false << "(14.03.2001)";
        QTest::newRow("another locale's short format")
            << QByteArray("MSK-3") << LateEvening << "en_US" << false << "(3/15/01)";
        QTest::newRow("a directory counts too")
            << QByteArray("MSK-3") << LateEvening << "ru_RU" << true << "(15.03.2001)";
    }
    void dateCaption() {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, written);
        QFETCH(QString, locale);
        QFETCH(bool, directory);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("kestrel"));
        if (directory) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kestrel")));
        } else {
            // Opening for writing creates an empty file. It is closed at the end of this block,
            // before the time is set, so closing cannot disturb that time.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(setModified(path, written));
        // Only the caption depends on the zone; the time written is an absolute instant. The scope
        // lasts to the end of the test.
        TimeZoneScope zone(tz);
        // The expected text is wrapped in an optional so that both sides have one type; a missing
        // caption then fails the comparison and is not dereferenced.
        QCOMPARE(fileDateCaption(path, QLocale(locale)), std::optional<QString>(expected));
    }

    void missingFileHasNoCaption_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << QDir::temp().filePath(QStringLiteral("kestrel-none/x"));
        QTest::newRow("empty path") << QString();
    }
    // A path without a file must give no value at all, which the caller can tell from an empty
    // text.
    void missingFileHasNoCaption() {
        QFETCH(QString, path);
        QCOMPARE(fileDateCaption(path, QLocale(QStringLiteral("ru_RU"))), std::nullopt);
    }

    // The window, run in a copy of this program whose file time, zone and locale are set.
    void windowDate_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<qint64>("retouch");
        QTest::addColumn<QStringList>("expected");
        // Zero stands for leaving the file time alone, since windowDate passes the retouch
        // variable on only when the number is not zero.
        const qint64 none = 0;
        QTest::newRow("local date, Russian format")
            << QByteArray("MSK-3") << QByteArray("ru_RU.UTF-8") << false << none
            << QStringList{"(15.03.2001)"};
        QTest::newRow("local date, American format")
            << QByteArray("MSK-3") << QByteArray("en_US.UTF-8") << false << none
            << QStringList{"(3/15/01)"};
        QTest::newRow("local date at UTC") << QByteArray("UTC0") << QByteArray("ru_RU.UTF-8")
                                           << false << none << QStringList{"(14.03.2001)"};
        // With no file to read, laDate must keep the text it was designed with, so this date has
        // nothing to do with LateEvening.
        QTest::newRow("program file gone keeps the design text")
            << QByteArray("MSK-3") << QByteArray("ru_RU.UTF-8") << true << none
            << QStringList{"(10.02.2000)"};
        // Noon UTC on 1 July 2003 is 15:00 at UTC+3, the same day. The first line still comes from
        // LateEvening, the second from the new time.
        QTest::newRow("a second window reads the date anew")
            << QByteArray("MSK-3") << QByteArray("ru_RU.UTF-8") << false
            << QDateTime(QDate(2003, 7, 1), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch()
            << QStringList{"(15.03.2001)", "(01.07.2003)"};
    }
    void windowDate() {
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, locale);
        QFETCH(bool, remove);
        QFETCH(qint64, retouch);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("kestrel"));
        // The child works on a copy because its file gets a false time and may be deleted.
        // QFile::copy also carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(setModified(copy, LateEvening));

        // The child starts from the full environment of this process and only the listed variables
        // differ. KESTREL_ABOUT_CHILD is what makes main run dateChild and not the tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTREL_ABOUT_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(tz));
        // LC_ALL outranks LANG and the other LC_ variables, so the machine's own settings cannot
        // change the date format.
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (remove)
            env.insert(QStringLiteral("KESTREL_ABOUT_DELETE"), QStringLiteral("1"));
        if (retouch)
            env.insert(QStringLiteral("KESTREL_ABOUT_RETOUCH"), QString::number(retouch));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(copy, {});
        // Also false when the child could not be started or still runs after 30 seconds.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        // Trimming takes off the last line end; otherwise split would add an empty entry and the
        // list would not match.
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QCOMPARE(out.split(QLatin1Char('\n')), expected);
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<Qt::CursorShape>("cursor");
        const QColor text = windowTextColor();
        // A negative left edge is a mark for controls(), which then checks the middle of the
        // control and not its x.
        const int centred = -1; // the left is chosen to centre the text
        // The title stands at 107 when the font has Arial's metrics; a wider stand-in font
        // widens it about the same centre.
        QTest::newRow("Label1") << "Label1" << QPoint(centred, 8) << "Kestrel"
                                << "Arial" << 48 << true << false << QColor(Qt::blue)
                                << Qt::ArrowCursor;
        QTest::newRow("laVersion")
            << "laVersion" << QPoint(134, 72) << "Версия 1.1"
            << "MS Sans Serif" << 11 << false << false << text << Qt::ArrowCursor;
        QTest::newRow("laHTTP") << "laHTTP" << QPoint(centred, 96) << "https://kestrel.example.org/"
                                << "MS Sans Serif" << 13 << false << true << QColor(Qt::blue)
                                << Qt::PointingHandCursor;
        QTest::newRow("laMail") << "laMail" << QPoint(centred, 124) << "kestrel@example.org"
                                << "MS Sans Serif" << 13 << false << true << QColor(Qt::blue)
                                << Qt::PointingHandCursor;
        QTest::newRow("BitBtn1") << "BitBtn1" << QPoint(157, 172) << "OK"
                                 << "MS Sans Serif" << 11 << false << false << text
                                 << Qt::ArrowCursor;
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QPoint, pos);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(QColor, color);
        QFETCH(Qt::CursorShape, cursor);
        TfoAbout about;
        auto* control = about.findChild<QWidget*>(name);
        QVERIFY(control);
        // A control that is not a label is taken for a push button, so a row may name only these
        // two kinds.
        const QString shown = qobject_cast<QLabel*>(control)
                                  ? qobject_cast<QLabel*>(control)->text()
                                  : qobject_cast<QPushButton*>(control)->text();
        QCOMPARE(shown, text);
        QCOMPARE(control->y(), pos.y());
        // The window is 389 wide, so its pixels run from 0 to 388 with 194 in the middle. One
        // pixel of tolerance covers the rounding for controls of even width.
        if (pos.x() >= 0)
            QCOMPARE(control->x(), pos.x());
        else // centred like the rest of the window
            QVERIFY(qAbs(control->geometry().center().x() - 194) <= 1);
        // This is the family asked for, not the font the system picked for it, so the check holds
        // on machines without these fonts.
        QCOMPARE(control->font().families().value(0), family);
        QCOMPARE(control->font().pixelSize(), pixelSize);
        QCOMPARE(control->font().bold(), bold);
        QCOMPARE(control->font().underline(), underline);
        QCOMPARE(fontColor(control), color);
        QCOMPARE(control->cursor().shape(), cursor);
        // A label's text fits in it, and every control in the window.
        if (qobject_cast<QLabel*>(control)) {
            // The width must hold the whole size hint so that no text is cut off. The height is
            // held only to the drawn glyphs, as a size hint also counts the line's spare space.
            QVERIFY(control->width() >= control->sizeHint().width());
            const QRect ink = QFontMetrics(control->font()).tightBoundingRect(text);
            QVERIFY(control->height() >= ink.height());
        }
        // The same inner size that window() checks; a control may touch the edges but not cross
        // them.
        QVERIFY(QRect(0, 0, 389, 204).contains(control->geometry()));
    }

    // The version numbers come from the build; the window shows the file version's first two.
    void versionsFromTheBuild() {
        // A new version number means changing these literals, the text below and the laVersion row
        // in controls_data together.
        QCOMPARE(QString::fromLatin1(FileVersion), QStringLiteral("1.1.0.11"));
        QCOMPARE(QString::fromLatin1(ProductVersion), QStringLiteral("1.0.0.0"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.0.11"));
        QCOMPARE(TfoAbout().laVersion->text(), QStringLiteral("Версия 1.1"));
    }

    void window() {
        TfoAbout about;
        QCOMPARE(about.objectName(), QStringLiteral("foAbout"));
        QCOMPARE(about.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(about.size(), QSize(389, 204));
        // Equal minimum and maximum sizes would mean a window that the user cannot resize.
        QVERIFY(about.minimumSize() != about.maximumSize());
        const Qt::WindowFlags flags = about.windowFlags();
        for (Qt::WindowType hint :
             {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            QVERIFY(flags.testFlag(hint));
        QCOMPARE(about.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Button));
        QCOMPARE(about.font().families().value(0), QStringLiteral("MS Sans Serif"));
        QCOMPARE(about.font().pixelSize(), 11);
        QCOMPARE(about.BitBtn1->size(), QSize(75, 25));
        // The Enter row of closing_data relies on this: a dialog passes Enter to its default
        // button.
        QVERIFY(about.BitBtn1->isDefault());
        QVERIFY(!about.BitBtn1->icon().isNull());
        QCOMPARE(about.findChildren<QPushButton*>().size(), 1); // no cancel button
        // laDate stands right of laVersion on its line, clear of it.
        QCOMPARE(about.laDate->y(), 72);
        // A lower limit and not an exact place, because laVersion grows with the font in use and
        // laDate must still clear it.
        QVERIFY(about.laDate->x() >= 196);
        QVERIFY(about.laDate->x() > about.laVersion->geometry().right());
        QVERIFY(about.laDate->width() >= about.laDate->sizeHint().width());
    }

    void closing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<int>("result");
        // Esc must leave the window open. The Rejected here comes from the done call with which
        // closing() ends the window afterwards.
        QTest::newRow("Esc") << "esc" << true << int(QDialog::Rejected);
        QTest::newRow("Enter") << "enter" << false << int(QDialog::Accepted);
        QTest::newRow("OK") << "ok" << false << int(QDialog::Accepted);
        QTest::newRow("close box") << "close" << false << int(QDialog::Rejected);
    }
    void closing() {
        QFETCH(QString, action);
        QFETCH(bool, stays);
        QFETCH(int, result);
        TfoAbout about;
        bool stillOpen = false;
        // exec blocks, so the action is queued first and runs inside the dialog's own event loop.
        // The captured locals outlive it because exec returns within this function.
        QTimer::singleShot(0, &about, [&] {
            if (action == QLatin1String("esc"))
                QTest::keyClick(&about, Qt::Key_Escape);
            else if (action == QLatin1String("enter"))
                QTest::keyClick(&about, Qt::Key_Return);
            else if (action == QLatin1String("ok"))
                QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
            else
                about.close();
            // Visibility is read straight after the action. A window that is still open has to be
            // ended here, or exec would not return and the test would hang.
            stillOpen = about.isVisible();
            if (stillOpen)
                about.done(QDialog::Rejected);
        });
        QCOMPARE(about.exec(), result);
        QCOMPARE(stillOpen, stays);
    }

    void links_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("releaseInside");
        QTest::addColumn<QString>("url");
        QTest::newRow("web address") << "laHTTP" << true << "https://kestrel.example.org/";
        QTest::newRow("mail address") << "laMail" << true << "mailto:kestrel@example.org";
        // An empty address means that nothing may reach the desktop.
        QTest::newRow("released off the label") << "laHTTP" << false << QString();
    }
    void links() {
        QFETCH(QString, name);
        QFETCH(bool, releaseInside);
        QFETCH(QString, url);
        UrlCatcher catcher;
        TfoAbout about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* label = about.findChild<QLabel*>(name);
        QVERIFY(label);
        const QPoint inside = label->rect().center();
        // Press and release are sent apart so that the release can fall elsewhere: 20 pixels below
        // the label's bottom edge in the third row.
        QTest::mousePress(label, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(label, Qt::LeftButton, {},
                            releaseInside ? inside : QPoint(inside.x(), label->height() + 20));
        // The whole list is compared, so an address opened twice fails as well as a wrong one.
        QCOMPARE(catcher.urls, url.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(url)});
        // Rejected is also the result of a dialog that has not ended yet, so it is the visibility
        // that shows the link left the window open.
        QVERIFY(about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Rejected)); // not finished
    }

    // The expected place is the owner's corner plus half the difference from 397 by 231. For 630
    // by 400 that is 233 / 2 = 116 and 169 / 2 = 84; for 400 by 300 it is 3 / 2 = 1 and 69 / 2 =
    // 34. In the negative row, -300 - 48 and -100 - 15 both become 0.
    void centring_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QRect>("ownerRect");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("over the active window")
            << "active" << QRect(100, 200, 630, 400) << QPoint(100 + 116, 200 + 84);
        QTest::newRow("odd difference truncated")
            << "active" << QRect(10, 10, 400, 300) << QPoint(10 + 1, 10 + 34);
        QTest::newRow("negative becomes 0")
            << "active" << QRect(-300, -100, 300, 200) << QPoint(0, 0);
        QTest::newRow("over the parent")
            << "parent" << QRect(50, 60, 500, 331) << QPoint(50 + 51, 60 + 50);
        // The point is only a filler; centring() works out the real one from the size of the
        // screen.
        QTest::newRow("on the screen") << "none" << QRect() << QPoint(-1, -1);
    }
    void centring() {
        QFETCH(QString, owner);
        QFETCH(QRect, ownerRect);
        QFETCH(QPoint, expected);
        QWidget main;
        if (owner != QLatin1String("none")) {
            // Placed so that its outer rectangle, frame included, is ownerRect.
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            // resize sets the size without the frame while move places the frame's corner, so the
            // frame's share is taken off the size only.
            main.resize(ownerRect.size() - (main.frameGeometry().size() - main.size()));
            main.move(ownerRect.topLeft());
            // The window system may apply the new geometry later, so the comparison is repeated
            // until it holds or times out.
            QTRY_COMPARE(main.frameGeometry(), ownerRect);
        }
        // With a parent, another window is the active one: the parent wins.
        QWidget other;
        if (owner == QLatin1String("parent")) {
            other.setGeometry(400, 400, 100, 100);
            other.show();
        }
        QWidget* active = owner == QLatin1String("active")   ? &main
                          : owner == QLatin1String("parent") ? &other
                                                             : nullptr;
        if (active) {
            active->activateWindow();
            // Activation also takes time. It must be complete before TfoAbout is built, because
            // the constructor already chooses the position.
            QVERIFY(QTest::qWaitForWindowActive(active));
        } else {
            QVERIFY(!QApplication::activeWindow());
        }
        if (owner == QLatin1String("none")) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            expected = QPoint(screen.x() + (screen.width() - 397) / 2,
                              screen.y() + (screen.height() - 231) / 2);
        }
        // The window is never shown here: its position must be right as soon as it is constructed.
        TfoAbout about(owner == QLatin1String("parent") ? &main : nullptr);
        QCOMPARE(about.pos(), expected);
    }
};

int main(int argc, char** argv) {
    KestrelApplication app(argc, argv, QStringLiteral("ru")); // the texts compared are Russian
    // The application object comes first because the child opens windows as well. The variable is
    // checked before the tests, or the copy would run them all and start further copies.
    if (qEnvironmentVariableIsSet("KESTREL_ABOUT_CHILD"))
        return dateChild();
    TestAbout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
