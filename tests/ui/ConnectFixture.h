#pragma once

#include "settings/ConnectionSettings.h"
#include "ui/ServerWait.h"
#include "ui/TfoConnect.h"
#include "ui/TfoMain.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace kestrel::test {

// A main window and a connect dialog as start-up makes them (handed to each other), with a
// settings folder of their own: XDG_CONFIG_HOME points at a fresh temporary folder while the
// scope lives, so the dialog's store starts empty. The main window's start-up timer is stopped
// unless `startUp` is true. At the end the connections are closed as at program end.
class ConnectScope {
public:
    explicit ConnectScope(bool startUp = false)
        : oldConfig_(qgetenv("XDG_CONFIG_HOME")),
          hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        session = std::make_unique<session::Session>();
        main = std::make_unique<ui::TfoMain>(*session);
        main->setServerWait(&serverWait);
        if (!startUp)
            main->Timer->stop();
        dialog = std::make_unique<ui::TfoConnect>(*main);
        main->setConnectDialog(dialog.get());
    }
    ~ConnectScope() {
        main->disconnectDatabases();
        main->setConnectDialog(nullptr);
        dialog.reset();
        main.reset();
        session.reset();
        if (hadConfig_)
            qputenv("XDG_CONFIG_HOME", oldConfig_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    ConnectScope(const ConnectScope&) = delete;
    ConnectScope& operator=(const ConnectScope&) = delete;

    // The folder the dialog's store keeps its file in.
    QString settingsFolder() const { return config.path() + QStringLiteral("/Quillon/Kestrel"); }

    // Fills the dialog's fields as a user would type them.
    void type(const QString& isc4, const QString& db, const QString& login,
              const QString& password) {
        dialog->cbISC4Path->setEditText(isc4);
        dialog->cbDBPath->setEditText(db);
        dialog->cbLogin->setEditText(login);
        dialog->edPassword->setText(password);
    }

    QTemporaryDir config;
    ui::ServerWait serverWait;                 // as the program waits on the server
    std::unique_ptr<session::Session> session; // outlives the windows, as in the program
    std::unique_ptr<ui::TfoMain> main;
    std::unique_ptr<ui::TfoConnect> dialog;

private:
    QByteArray oldConfig_;
    bool hadConfig_;
};

// The three texts the dialog saves, with no history lists.
inline settings::ConnectionFields savedFields(const QString& isc4, const QString& db,
                                              const QString& login) {
    return {isc4, db, login, {}, {}, {}};
}

// Everything the connection sequence may change in the main window, as text, so that two
// states compare with QCOMPARE and a difference shows where it lies.
inline QString mainState(const ui::TfoMain& w) {
    QStringList lines;
    for (const QWidget* c : w.components()) {
        QString line = c->objectName() +
                       (c->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
        if (const auto* button = qobject_cast<const QToolButton*>(c))
            line += (button->isChecked() ? QStringLiteral(" down x=") : QStringLiteral(" up x=")) +
                    QString::number(button->x());
        lines << line;
    }
    QStringList users;
    for (int i = 0; i < w.cbUser->count(); ++i)
        users << w.cbUser->itemText(i);
    lines << QStringLiteral("users: ") + users.join(u',') + QStringLiteral(" text: ") +
                 w.cbUser->currentText();
    lines << QStringLiteral("path: ") + w.laDBPath->text();
    lines << QStringLiteral("dbISC4 %1 dbMain %2 trMain %3")
                 .arg(w.session().dbISC4().connected())
                 .arg(w.session().dbMain().connected())
                 .arg(w.session().trMain().active());
    for (int i = 0; i < w.session().rows().count(); ++i) {
        const editor::TfrTable& row = w.session().rows().at(i);
        QString boxes;
        for (int b = 0; b < editor::BoxCount; ++b)
            boxes += row.checked(editor::Box(b)) ? u'1' : u'0';
        lines << row.objectName() + u' ' + row.laTableName.caption + u' ' + boxes;
    }
    return lines.join(u'\n');
}

} // namespace kestrel::test
