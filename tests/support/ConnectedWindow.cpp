/*
 * Connects the program's own dialog and main window to a server database for a test, building that
 * database first when asked, and finds rows of the window's list by name.
 */
#include "support/ConnectedWindow.h"

#include "editor/RowList.h"
#include "support/Fixtures.h"
#include "ui/WindowWork.h"

#include <QTest>

namespace kestrel::test {

ConnectedWindow::ConnectedWindow(const TestServer& server) : server_(server) {}

void ConnectedWindow::connectFresh(const QString& security, const FreshDatabase& fresh,
                                   const QString& login, const QString& password) {
    const QString working = server_.remotePath(server_.uniqueFileName(QStringLiteral("working")));
    // Each fixture call works on a connection of its own and commits, so the dialog meets finished
    // objects; fresh.sql comes last so that it can name the T00001 ... tables.
    fixtures::createWorkingDatabase(server_, working, fresh.dialect);
    if (fresh.manyTables > 0)
        fixtures::addManyObjects(server_, working, fresh.manyTables, 0);
    if (!fresh.sql.isEmpty())
        fixtures::runSql(server_, working, fresh.sql, fresh.dialect);
    connect(security, working, login, password);
}

void ConnectedWindow::connect(const QString& security, const QString& working, const QString& login,
                              const QString& password) {
    working_ = working;
    const bool sysdba = login.isEmpty();
    scope.type(security, working, sysdba ? server_.user() : login,
               sysdba ? server_.password() : password);
    // A failed QVERIFY returns from this function only, so result() is read just when
    // connectAndFinish succeeded.
    QVERIFY(connectAndFinish(*scope.dialog, *scope.main));
    QCOMPARE(scope.dialog->result(), int(QDialog::Accepted));
}

void ConnectedWindow::show() {
    ui::TfoMain& w = main();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
}

int ConnectedWindow::rowOf(const QString& name) const {
    // Without test:: the name would find this member, which hides the free function.
    return test::rowOf(main().session().rows(), name);
}

int rowOf(const editor::RowList& rows, const QString& name) {
    for (int i = 0; i < rows.count(); ++i)
        if (rows.at(i).laTableName.caption.trimmed() == name)
            return i;
    return -1;
}

} // namespace kestrel::test
