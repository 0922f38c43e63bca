/*
 * Checks how the program starts, reports failures and ends, mostly by watching it from outside.
 * For those cases the test binary starts itself again with a mode argument; main sends that child
 * to a function that drives the real run() and prints lines of fields split by "|". The parent
 * slot then compares these lines and the exit code with what it expects, so a child's print format
 * and its slot's expected strings must change together. The handling of thrown errors is tested in
 * the parent process itself, without run().
 */
#include "BoxCatcher.h"
#include "ProgramWindows.h"
#include "core/Error.h"
#include "ui/Guarded.h"
#include "ui/KestrelApplication.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"
#include "ui/TfoMessage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;

namespace {

// Goes to the child through KESTREL_FBCLIENT and is expected back inside the box text, so it has
// to be a name the loader cannot find.
const char* const MissingLibrary = "libkestrel-missing.so.7";

// qPrintable encodes in the local 8-bit encoding, and the parent decodes with fromLocal8Bit to
// match. The parent splits at line ends, so a line end inside the argument would make two records
// of one.
void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Standard output is a pipe here and so is buffered in blocks; the flush hands over each line
    // even if the child dies later.
    std::fflush(stdout);
}

// Child: the program without a client library. Prints what the boxes showed and the result.
int missingLibraryChild(KestrelApplication& app) {
    // Has to exist before run(), because the boxes appear while run() is working.
    BoxCatcher catcher;
    const int result = app.run();
    for (const auto& box : catcher.boxes())
        print(QStringLiteral("box|%1|%2|%3").arg(box.title, box.text).arg(int(box.icon)));
    // The two comparisons print as 1 or 0: "result|1|1|1" means that run() returned 1, no main
    // window exists and foMessage is null.
    print(QStringLiteral("result|%1|%2|%3")
              .arg(result)
              .arg(kestrel::test::findMainWindow() == nullptr)
              .arg(foMessage == nullptr));
    // The result of run() is already in the printed line, so exit code 0 tells the parent only
    // that the child got to its end.
    return 0;
}

// Child: the program; Exit is pressed once the main window is shown. Returns run()'s result.
int exitChild(KestrelApplication& app) {
    // run() blocks until the program ends, so the button has to be pressed from inside its event
    // loop: a timer set up beforehand looks for the main window every 10 ms.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        ui::TfoMain* main = kestrel::test::findMainWindow();
        if (main && main->isVisible()) {
            // Stopped before the click, so that no later tick presses Exit a second time while the
            // program is closing.
            driver.stop();
            main->buExit->click();
        }
    });
    driver.start(10);
    const int result = app.run();
    // Reached only when run() returns, which is what the parent checks: a process that ended
    // inside run() would not print it.
    print(QStringLiteral("ended"));
    return result;
}

// Child: the program as started by the user. Prints each message box (its text with its line
// ends as \n, and whether the connect dialog was on the screen meanwhile), then what the
// connect dialog shows once it is on the screen; then cancels it and ends the program.
int connectDialogChild(KestrelApplication& app) {
    QTimer driver;
    // A box can still be among the top-level widgets at the next tick; remembering its pointer
    // keeps it from being printed twice.
    QList<QMessageBox*> seen;
    bool dialogSeen = false;
    // A widget's isVisible() is already true during its show event, before its native window is
    // shown. Asking the window handle as well keeps a box opened at that moment from being
    // reported as shown over the dialog. A null window gives false.
    const auto onScreen = [](QWidget* window) {
        return window && window->isVisible() && window->windowHandle() &&
               window->windowHandle()->isVisible();
    };
    // The timer also fires inside the nested event loops of modal windows, so this one handler can
    // deal with the boxes first and the dialog afterwards.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        TfoConnect* dialog = kestrel::test::findConnectDialog();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || seen.contains(box))
                continue;
            seen << box;
            // Line ends are escaped to keep one box on one output line. The flag prints as 0 or 1,
            // so a box shown ahead of the dialog ends in "dialog on screen 0".
            print(QStringLiteral("box|%1|dialog on screen %2")
                      .arg(box->text().replace(QLatin1Char('\n'), QLatin1String("\\n")))
                      .arg(onScreen(dialog)));
            box->done(QMessageBox::Ok);
        }
        // The dialog is read once, and only when it is the active modal window with no popup open;
        // with a box in front of it, the focus and fields would not yet be what the user meets.
        if (!dialogSeen && onScreen(dialog) && !QApplication::activePopupWidget() &&
            QApplication::activeModalWidget() == dialog) {
            dialogSeen = true;
            QStringList dbs;
            for (int i = 0; i < dialog->cbDBPath->count(); ++i)
                dbs << dialog->cbDBPath->itemText(i);
            print(QStringLiteral("dialog|%1|%2|%3|%4|password focused %5")
                      .arg(dialog->cbISC4Path->currentText(), dialog->cbDBPath->currentText(),
                           dialog->cbLogin->currentText(), dbs.join(QLatin1Char(';')))
                      .arg(dialog->focusWidget() == dialog->edPassword));
            dialog->reject();
            // The click waits for the next turn of an event loop, so this handler has returned and
            // the dialog has been rejected before Exit is pressed.
            QTimer::singleShot(0, [] { kestrel::test::findMainWindow()->buExit->click(); });
        }
    });
    driver.start(10);
    const int result = app.run();
    print(QStringLiteral("result|%1").arg(result));
    return result;
}

// An object whose event handler fails for every event of type User.
class FailingReceiver : public QObject {
public:
    explicit FailingReceiver(std::function<void()> fail) : fail_(std::move(fail)) {}
    // fail_ is expected to throw, so for a User event the base call is not reached and the
    // exception leaves event() towards the code that delivered it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            fail_();
        return QObject::event(event);
    }

private:
    std::function<void()> fail_;
};

// Starts this same binary with the mode as argv[1] and returns without waiting. The caller owns
// the process and has to wait for it before reading its output or exit code.
QProcess* runChild(const QString& mode, const QProcessEnvironment& env) {
    auto* child = new QProcess;
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(), {mode});
    return child;
}

} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // A failure of a handler is caught at its edge (guarded) and shown by the catch point; one
    // that escapes an event handler all the same reaches notify and is shown alike. Nothing is
    // thrown through Qt's frames here: under LeakSanitizer that would leak.
    void catchPoint_data() {
        // Three sources times two exception types give six rows. The row's tag becomes part of the
        // message, as in "Отказано: Error from a click", so a box can be matched to its row.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("programError");
        for (const char* source : {"click", "timer", "event"}) {
            QTest::addRow("Error from a %s", source) << source << true;
            QTest::addRow("std::exception from a %s", source) << source << false;
        }
    }
    void catchPoint() {
        QFETCH(QString, source);
        QFETCH(bool, programError);
        const QString text = QStringLiteral("Отказано: %1").arg(QTest::currentDataTag());
        int handled = 0;
        auto fail = [&] {
            ++handled;
            if (programError)
                throw Error(text);
            // toStdString gives UTF-8, so the Cyrillic text compares equal below only if what() is
            // decoded as UTF-8 on its way to the box.
            throw std::runtime_error(text.toStdString());
        };
        QPushButton button(QStringLiteral("Go"));
        connect(&button, &QPushButton::clicked, this, guarded(fail));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Gets the bare fail, while the button and the timer get it wrapped in guarded: this is
        // the path where the exception escapes the handler.
        FailingReceiver receiver(fail);

        BoxCatcher catcher;
        for (int round = 1; round <= 2; ++round) { // the program goes on after the box
            if (source == "timer") {
                QTimer::singleShot(0, this, guarded(fail));
            } else if (source == "click") {
                QTest::mouseClick(&button, Qt::LeftButton);
            } else {
                // sendEvent delivers at once and does not take ownership, so the event may live on
                // the stack.
                QEvent event(QEvent::User);
                QCoreApplication::sendEvent(&receiver, &event);
            }
            // The zero timer fires only when events are processed, so the check has to poll. In
            // round 2 it expects two boxes, which shows that the first failure did not stop the
            // second.
            QTRY_COMPARE(catcher.boxes().size(), round);
            QCOMPARE(handled, round);
        }
        for (const auto& box : catcher.boxes()) {
            QCOMPARE(box.title, QStringLiteral("Kestrel"));
            QCOMPARE(box.text, text);
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // A click whose handler failed must still leave the button released.
        QVERIFY(!button.isDown());
    }

    void missingClientLibrary() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTREL_FBCLIENT"), QString::fromLatin1(MissingLibrary));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::unique_ptr<QProcess> child(runChild(QStringLiteral("--missing-library"), env));
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(child->readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The whole list is compared, so an extra box or a missing result line fails the test too.
        QCOMPARE(lines, (QStringList{QStringLiteral(
                                         "box|Kestrel|InterBase library %1 not found in the path. "
                                         "Please install InterBase to use this functionality|%2")
                                         .arg(QLatin1String(MissingLibrary))
                                         .arg(int(QMessageBox::Critical)),
                                     QStringLiteral("result|1|1|1")}));
    }

    // A saved text of the wrong type, as a hand edit leaves it ("DBPath" a DWORD holding "x"),
    // and a ConnectTimeout no DWORD holds (-5): at start-up one box names the file, the values
    // and what to do, before any window opens;
    // then the connect dialog opens as always, with the other saved texts, the history and
    // the default in the broken value's place.
    void valueOfTheWrongTypeAtStartUp() {
        // Handed to the child as XDG_CONFIG_HOME, which keeps the user's own settings out of the
        // test.
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString folder = config.filePath(QStringLiteral("Quillon/Kestrel"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/settings.json");
        QFile settings(file);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"keys": [
            {"path": "Software\\Quillon\\Kestrel", "values": [
                {"name": "ISC4Path", "type": "REG_SZ", "data": "srv:/sec.fdb"},
                {"name": "DBPath", "type": "REG_DWORD", "data": "x"},
                {"name": "Login", "type": "REG_SZ", "data": "JOHN"},
                {"name": "ConnectTimeout", "type": "REG_DWORD", "data": -5}]},
            {"path": "Software\\Quillon\\Kestrel\\DBs", "values": [
                {"name": "srv:/shop.fdb", "type": "REG_SZ", "data": ""},
                {"name": "srv:/stock.fdb", "type": "REG_SZ", "data": ""}]}]})");
        // Closing writes the buffered text out before the child reads it, and lets the same QFile
        // be opened again for reading at the end.
        settings.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        std::unique_ptr<QProcess> child(runChild(QStringLiteral("--connect-dialog"), env));
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(child->readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three lines are expected: one box holding both complaints, parted by an escaped blank
        // line, then the dialog, then the result. The file name stands twice as %1, and the single
        // arg() fills both places.
        QCOMPARE(lines,
                 (QStringList{
                     QStringLiteral(
                         "box|Invalid data type for 'DBPath'\\nФайл настроек %1: в ключе "
                         "Software\\Quillon\\Kestrel значение DBPath типа REG_DWORD, а должно "
                         "быть строкой (REG_SZ).\\nИсправьте или удалите это значение в этом "
                         "файле: до тех пор Kestrel подставляет значение по умолчанию, а после "
                         "удачного подключения запишет на его место введённый текст.\\n\\n"
                         "Invalid data type for 'ConnectTimeout'\\nФайл настроек %1: в ключе "
                         "Software\\Quillon\\Kestrel значение ConnectTimeout типа REG_DWORD, но "
                         "его данные — не число от 0 до 4294967295, а должны быть числом "
                         "секунд от 1 до 3600.\\nИсправьте или удалите это значение в этом "
                         "файле: до тех пор Kestrel ждёт ответа сервера при подключении 30 с, "
                         "как без него.|dialog on screen 0")
                         .arg(file),
                     QStringLiteral("dialog|srv:/sec.fdb|IB_SERVER:\\PATH\\DATABASE.GDB|JOHN|"
                                    "srv:/shop.fdb;srv:/stock.fdb|password focused 1"),
                     QStringLiteral("result|0")}));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains(R"("data": "x")")); // told, not written over
    }

    void exitEndsTheProgram() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        std::unique_ptr<QProcess> child(runChild(QStringLiteral("--exit"), env));
        QVERIFY(child->waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(child->readAllStandardOutput()).trimmed(),
                 QStringLiteral("ended"));
    }
};

int main(int argc, char** argv) {
    KestrelApplication app(argc, argv, QStringLiteral("ru")); // the texts compared are Russian
    // An argument that is none of the three modes falls through to qExec, so the usual test
    // options and function names still work. The modes have to be caught first, since QTest does
    // not know them.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--missing-library"))
        return missingLibraryChild(app);
    if (mode == QLatin1String("--exit"))
        return exitChild(app);
    if (mode == QLatin1String("--connect-dialog"))
        return connectDialogChild(app);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
