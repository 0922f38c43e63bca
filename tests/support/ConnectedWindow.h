#pragma once

#include "support/TestServer.h"
#include "ui/ConnectFixture.h"

#include <QString>
#include <QStringList>

namespace kestrel::editor {
class RowList;
}

namespace kestrel::test {

// What a fresh working database holds: the fixtures' objects (fixtures::createWorkingDatabase),
// `manyTables` more tables T00001 ... (fixtures::addManyObjects), then `sql` run as SYSDBA, each
// statement committed, in `dialect`.
struct FreshDatabase {
    QStringList sql;
    int dialect = 1;
    int manyTables = 0;
};

// A main window and its connect dialog as start-up makes them (ConnectScope: a settings folder
// of their own, the start-up timer stopped), connected the way a user connects: the dialog's
// four fields typed, then its OK (buOKClick). At the end the connections are closed as at
// program end.
//
//     window = std::make_unique<ConnectedWindow>(server);
//     window->connectFresh(security, {{"grant select on ORDERS to ANNA"}, 3});
//     if (QTest::currentTestFailed())
//         return;
//
// The connecting functions fail the current test (QCOMPARE) when the dialog did not accept;
// the caller checks QTest::currentTestFailed() after them.
class ConnectedWindow {
public:
    explicit ConnectedWindow(const TestServer& server);
    ConnectedWindow(const ConnectedWindow&) = delete;
    ConnectedWindow& operator=(const ConnectedWindow&) = delete;

    // Makes a fresh working database on the server (its path: working()) and connects to it
    // and to the security database `security` (connect()).
    void connectFresh(const QString& security, const FreshDatabase& fresh = {},
                      const QString& login = QString(), const QString& password = QString());
    // Types the paths, the login and the password into the dialog's fields and presses its OK;
    // an empty login is SYSDBA with the server's password.
    void connect(const QString& security, const QString& working, const QString& login = QString(),
                 const QString& password = QString());
    // Shows the main window and waits until it is exposed and active.
    void show();

    ui::TfoMain& main() const { return *scope.main; }
    ui::TfoConnect& dialog() const { return *scope.dialog; }
    // The working database of the last connectFresh() or connect().
    const QString& working() const { return working_; }
    // The index of the main window's row whose name, trimmed, is `name`; -1 when none is.
    int rowOf(const QString& name) const;

    ConnectScope scope;

private:
    const TestServer& server_;
    QString working_;
};

// The index of the row whose name, trimmed, is `name`; -1 when none is.
int rowOf(const editor::RowList& rows, const QString& name);

} // namespace kestrel::test
