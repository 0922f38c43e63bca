#include "BoxCatcher.h"
#include "ConnectFixture.h"
#include "KestrelTestMain.h"
#include "settings/ConnectionSettings.h"
#include "settings/StoredPassword.h"
#include "ui/TfoMessage.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace kestrel::ui;
using kestrel::test::BoxCatcher;
using kestrel::test::ConnectScope;
using kestrel::test::mainState;
using kestrel::test::savedFields;

// The connect dialog without a server: its layout, the loading of the remembered fields, the
// refused empty password, the automatic connection without a stored password or with one that
// others can read, and the cancel.
class TestConnectDialog : public QObject {
    Q_OBJECT

private slots:
    void layout_data() {
        QTest::addColumn<QRect>("geometry"); // width -1: sized to its text
        QTest::addColumn<QString>("caption");
        auto row = [](const char* name, QRect r, const QString& caption) {
            QTest::newRow(name) << r << caption;
        };
        row("Label1", {16, 8, -1, -1}, "Полное имя (путь) файла ISC4.GDB");
        row("cbISC4Path", {16, 24, 332, 21}, "");
        row("Label2", {16, 52, -1, -1}, "Полное имя (путь) файла базы данных");
        row("cbDBPath", {16, 68, 332, 21}, "");
        row("Label3", {16, 96, -1, -1}, "Логин");
        row("cbLogin", {16, 112, 145, 21}, "");
        row("Label4", {16, 140, -1, -1}, "Пароль");
        row("edPassword", {16, 156, 121, 21}, "");
        row("buOK", {103, 212, 75, 25}, "OK");
        row("buCancel", {186, 212, 75, 25}, "Отмена"); // moved from its design left 187
    }
    void layout() {
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        ConnectScope s;
        auto* c = s.dialog->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(c);
        QCOMPARE(c->parentWidget(), s.dialog.get());
        QCOMPARE(c->pos(), geometry.topLeft());
        if (geometry.width() >= 0)
            QCOMPARE(c->size(), geometry.size());
        if (auto* label = qobject_cast<QLabel*>(c))
            QCOMPARE(label->text(), caption);
        else if (auto* button = qobject_cast<QPushButton*>(c))
            QCOMPARE(button->text(), caption);
        if (auto* combo = qobject_cast<QComboBox*>(c)) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->count(), 0);
        }
    }

    void dialogSettings() {
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        QCOMPARE(d.objectName(), QStringLiteral("foConnect"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Подключение"));
        QCOMPARE(d.size(), QSize(364, 250));
        QCOMPARE(d.RegPath, QStringLiteral("Software\\Quillon\\Kestrel"));
        QVERIFY(d.RegIni);
        QCOMPARE(d.RegIni->folder(), s.settingsFolder());
        QCOMPARE(d.edPassword->echoMode(), QLineEdit::Password);
        QVERIFY(d.buOK->isDefault());
        QVERIFY(!d.buOK->icon().isNull());
        QCOMPARE(d.Timer->interval(), 1000);
        QVERIFY(!d.Timer->isActive());

        const QList<QWidget*> order = {d.cbISC4Path, d.cbDBPath, d.cbLogin,
                                       d.edPassword, d.buOK,     d.buCancel};
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            // Past the labels and the combo boxes' own line edits.
            while (next && (next->parentWidget() != &d || !(next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }

        // Shown centred over the main window, wherever that is.
        s.main->move(20, 30);
        d.show();
        const QPoint offset = d.frameGeometry().center() - s.main->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        d.hide();

        // The lists keep the order they are given.
        d.cbLogin->addItems({"b", "A", "a"});
        QCOMPARE(d.cbLogin->itemText(0), QStringLiteral("b"));
        QCOMPARE(d.cbLogin->itemText(1), QStringLiteral("A"));
    }

    // The fields at a showing: the saved texts or the defaults, the history lists in the order
    // of first writing, the password emptied and focused.
    void loading_data() {
        QTest::addColumn<QStringList>("saved"); // isc4, db, login per connection
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("isc4s");
        QTest::addColumn<QStringList>("dbs");
        QTest::addColumn<QStringList>("logins");
        QTest::newRow("first run")
            << QStringList{}
            << QStringList{"IB_SERVER:c:\\program files\\interbase corp\\interbase\\isc4.gdb",
                           "IB_SERVER:\\PATH\\DATABASE.GDB", "SYSDBA"}
            << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("two connections, one path again in other case")
            << QStringList{"h:/s.fdb", "h:\\data\\a.fdb", "SYSDBA",
                           "h:/s.fdb", "H:\\DATA\\A.FDB", "john"}
            << QStringList{"h:/s.fdb", "H:\\DATA\\A.FDB", "john"} << QStringList{"h:/s.fdb"}
            << QStringList{"h:\\data\\a.fdb"} << QStringList{"SYSDBA", "john"};
        QTest::newRow("empty login saved")
            << QStringList{"s", "d", ""} << QStringList{"s", "d", ""} << QStringList{"s"}
            << QStringList{"d"} << QStringList{""};
    }
    void loading() {
        QFETCH(QStringList, saved);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, isc4s);
        QFETCH(QStringList, dbs);
        QFETCH(QStringList, logins);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        for (int i = 0; i + 2 < saved.size(); i += 3)
            settings::saveConnectionSettings(*d.RegIni,
                                             savedFields(saved[i], saved[i + 1], saved[i + 2]));
        d.edPassword->setText(QStringLiteral("left over"));
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE((QStringList{d.cbISC4Path->currentText(), d.cbDBPath->currentText(),
                              d.cbLogin->currentText()}),
                 texts);
        auto list = [](QComboBox* box) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            return items;
        };
        QCOMPARE(list(d.cbISC4Path), isc4s);
        QCOMPARE(list(d.cbDBPath), dbs);
        QCOMPARE(list(d.cbLogin), logins);
        QCOMPARE(d.edPassword->text(), QString());
        QCOMPARE(QApplication::focusWidget(), d.edPassword);

        // A second showing reads the store again and keeps no list twice.
        d.hide();
        d.show();
        QCOMPARE(list(d.cbDBPath), dbs);
    }

    // A stored value of the wrong type (told once at start-up, before any window): no box at
    // the showing, that field's default, the other texts and their lists loaded, the password
    // emptied as at every showing.
    void failingLoad() {
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        settings::saveConnectionSettings(*d.RegIni, savedFields("isc4 path", "db path", "SYSDBA"));
        d.RegIni->WriteInteger(d.RegPath, QStringLiteral("Login"), 7);
        d.edPassword->setText(QStringLiteral("typed"));
        d.cbLogin->setEditText(QStringLiteral("before"));
        BoxCatcher catcher;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(catcher.texts(), QStringList());
        QCOMPARE(d.cbISC4Path->currentText(), QStringLiteral("isc4 path"));
        QCOMPARE(d.cbDBPath->currentText(), QStringLiteral("db path"));
        QCOMPARE(d.cbLogin->currentText(), QStringLiteral("SYSDBA"));
        QCOMPARE(d.cbISC4Path->count(), 1);
        QCOMPARE(d.edPassword->text(), QString());
    }

    // OK (or Enter) with no password: one error box, nothing else changes.
    void emptyPassword_data() {
        QTest::addColumn<QString>("enterIn"); // empty: a click on buOK
        QTest::newRow("buOK") << QString();
        QTest::newRow("Enter in the password field") << "edPassword";
        QTest::newRow("Enter in the login field") << "cbLogin";
    }
    void emptyPassword() {
        QFETCH(QString, enterIn);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        s.main->laDBPath->setText(QStringLiteral("kept"));
        s.main->sbU->setChecked(true);
        const QString before = mainState(*s.main);
        BoxCatcher catcher;
        bool visible = false;
        QTimer::singleShot(0, &d, [&] {
            d.edPassword->clear();
            if (enterIn.isEmpty()) {
                d.buOK->click();
            } else {
                QWidget* field = d.findChild<QWidget*>(enterIn);
                if (auto* combo = qobject_cast<QComboBox*>(field))
                    field = combo->lineEdit();
                QTest::keyClick(field, Qt::Key_Return);
            }
            QTRY_COMPARE(catcher.boxes().size(), 1);
            visible = d.isVisible();
            d.reject();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(visible);
        QCOMPARE(catcher.texts(), QStringList{"Пароль не задан"});
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(mainState(*s.main), before);
        QVERIFY(!foMessage);
        QCOMPARE(d.cbLogin->count(), 0); // Enter adds nothing to a list
    }

    // The automatic connection with no stored password (no kestrel.ini, no section, no key):
    // the dialog stays open, waiting with an empty, focused password field.
    void timerWithoutStoredPassword_data() {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no section") << QByteArray("[Other]\nPassword=x\n");
        QTest::newRow("no key") << QByteArray("[Security]\nUser=x\n");
        QTest::newRow("empty value") << QByteArray("[security]\npassword=\n");
    }
    void timerWithoutStoredPassword() {
        QFETCH(QByteArray, ini);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        QTemporaryDir folder;
        if (!ini.isEmpty()) {
            QFile file(folder.filePath(QStringLiteral("kestrel.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }
        d.setProgramFolder(folder.path());
        const QString before = mainState(*s.main);
        BoxCatcher catcher;
        bool open = false;
        QString password = QStringLiteral("unset");
        QWidget* focused = nullptr;
        QTimer::singleShot(0, &d, [&] {
            d.Timer->start();
            // The timer stops itself when it fires.
            if (!QTest::qWaitFor([&] { return !d.Timer->isActive(); }, 5000))
                return d.reject();
            QCoreApplication::processEvents();
            open = d.isVisible();
            password = d.edPassword->text();
            focused = QApplication::focusWidget();
            d.reject();
        });
        d.exec();
        QVERIFY(open);
        QCOMPARE(password, QString());
        QCOMPARE(focused, d.edPassword);
        QVERIFY(!d.Timer->isActive());
        QCOMPARE(catcher.boxes().size(), 0);
        QCOMPARE(mainState(*s.main), before);
    }

    // A stored password in a file that others can read (beside the program, or in the settings
    // folder) is not used: one warning box names the file and the command that mends it, and the
    // dialog waits for the user as if there were no password.
    void timerWithRefusedPassword_data() {
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<int>("permissions");
        QTest::newRow("group-readable beside the program")
            << true
            << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QTest::newRow("world-readable in the settings folder")
            << false
            << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    void timerWithRefusedPassword() {
        QFETCH(bool, besideProgram);
        QFETCH(int, permissions);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        QTemporaryDir folder;
        const QString iniFolder = besideProgram ? folder.path() : s.settingsFolder();
        const QString ini = QDir(iniFolder).filePath(QStringLiteral("kestrel.ini"));
        {
            QVERIFY(QDir().mkpath(iniFolder));
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Security]\nPassword=secret\n");
            QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
        }
        d.setProgramFolder(folder.path());
        const QString before = mainState(*s.main);
        BoxCatcher catcher;
        bool open = false;
        QString password = QStringLiteral("unset");
        QTimer::singleShot(0, &d, [&] {
            d.Timer->start();
            QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes().size(), 1, 5000);
            QTest::qWait(200);
            open = d.isVisible();
            password = d.edPassword->text();
            d.reject();
        });
        d.exec();
        QVERIFY(open);
        QCOMPARE(password, QString());
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Предупреждение"));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Warning);
        QCOMPARE(catcher.texts()[0], settings::refusedPasswordMessage(ini));
        QVERIFY2(catcher.texts()[0].endsWith(QStringLiteral("chmod 600 ") + ini),
                 qPrintable(catcher.texts()[0]));
        QVERIFY(!d.Timer->isActive());
        QCOMPARE(mainState(*s.main), before);
        QCOMPARE(QFile::permissions(ini), QFileDevice::Permissions(permissions) |
                                              QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // Esc, buCancel (by the mouse, or by Enter or Space while it has the focus: a focused push
    // button takes Enter) and the close box reject the dialog and change nothing.
    void cancel_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc") << 0;
        QTest::newRow("buCancel") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("Enter on the focused buCancel") << 3;
        QTest::newRow("Space on the focused buCancel") << 4;
    }
    void cancel() {
        QFETCH(int, how);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        const QString before = mainState(*s.main);
        BoxCatcher catcher;
        QTimer watchdog; // the dialog stays open when the keys went to buOK instead
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &d, &QDialog::reject);
        watchdog.start(5000);
        QTimer::singleShot(0, &d, [&] {
            d.edPassword->setText(QStringLiteral("secret"));
            if (how == 0) {
                QTest::keyClick(d.edPassword, Qt::Key_Escape);
            } else if (how == 1) {
                QTest::mouseClick(d.buCancel, Qt::LeftButton);
            } else if (how == 2) {
                d.close();
            } else {
                d.buCancel->setFocus();
                QTest::keyClick(d.buCancel, how == 3 ? Qt::Key_Return : Qt::Key_Space);
            }
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(watchdog.isActive());
        QCOMPARE(catcher.texts(), QStringList());
        QCOMPARE(mainState(*s.main), before);
        QVERIFY(!QFile::exists(d.RegIni->filePath()));
    }

    // Minimising and restoring the dialog is no new showing, nor is another show() or
    // showNormal() of the open dialog (Qt 6.8 sends a show event for those too): what was typed
    // stays, and so does the place. The next opening, after the dialog was closed (minimised or
    // not), is one: it loads the remembered fields again and empties the password.
    void restoreKeepsWhatWasTyped_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closeMinimised");
        QTest::newRow("minimised and restored") << QStringLiteral("restore") << false;
        QTest::newRow("show() while open") << QStringLiteral("show") << false;
        QTest::newRow("showNormal() while open") << QStringLiteral("showNormal") << false;
        QTest::newRow("closed while minimised") << QStringLiteral("restore") << true;
    }
    void restoreKeepsWhatWasTyped() {
        QFETCH(QString, how);
        QFETCH(bool, closeMinimised);
        ConnectScope s;
        TfoConnect& d = *s.dialog;
        settings::saveConnectionSettings(*d.RegIni, savedFields("sec", "db", "SYSDBA"));
        QString login;
        QString password;
        QPoint before;
        QPoint after;
        QTimer::singleShot(0, &d, [&] {
            d.cbLogin->setEditText(QStringLiteral("JOHN"));
            d.edPassword->setText(QStringLiteral("typed"));
            d.move(d.pos() + QPoint(40, 30));
            before = d.pos();
            if (how == QLatin1String("restore")) {
                d.showMinimized();
                QTest::qWait(50);
                d.showNormal();
            } else if (how == QLatin1String("show")) {
                d.show();
            } else {
                d.showNormal();
            }
            QTest::qWait(50);
            login = d.cbLogin->currentText();
            password = d.edPassword->text();
            after = d.pos();
            if (closeMinimised) {
                d.showMinimized();
                QTest::qWait(50);
            }
            d.reject();
        });
        d.exec();
        QCOMPARE(login, QStringLiteral("JOHN"));
        QCOMPARE(password, QStringLiteral("typed"));
        QCOMPARE(after, before);

        QTimer::singleShot(0, &d, [&] {
            login = d.cbLogin->currentText();
            password = d.edPassword->text();
            d.reject();
        });
        d.exec();
        QCOMPARE(login, QStringLiteral("SYSDBA"));
        QCOMPARE(password, QString());
    }

    // "*" for every character of the password, whatever the style would show.
    void passwordShowsAsterisks() {
        ConnectScope s;
        s.dialog->edPassword->setText(QStringLiteral("secret"));
        QCOMPARE(s.dialog->edPassword->displayText(), QStringLiteral("******"));
    }

    // Centred over a main window that lies partly off the screen's top-left corner, the dialog
    // would start above or left of the screen: its position becomes 0 there.
    void centringNeverGoesNegative() {
        ConnectScope s;
        s.main->move(-400, -300);
        QPoint at;
        QTimer::singleShot(0, s.dialog.get(), [&] {
            at = s.dialog->pos();
            s.dialog->reject();
        });
        s.dialog->exec();
        QCOMPARE(at, QPoint(0, 0));
    }
};

KESTREL_TEST_MAIN(TestConnectDialog)
#include "tst_connectdialog.moc"
