// Whether a user chosen in the list is the login of the connection, and the ASCII upper-casing
// that the comparison rests on.
#include "editor/OwnLogin.h"

#include <QTest>

using namespace kestrel;

class TestOwnLogin : public QObject {
    Q_OBJECT
private slots:
    void upperAscii_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("latin") << "john_Doe$1"
                               << "JOHN_DOE$1";
        QTest::newRow("cyrillic untouched") << "иван Ёж"
                                            << "иван Ёж";
        // Only the ASCII run changes. QString::toUpper would also raise the Cyrillic word and ä
        // and turn ß into SS, so it cannot stand in for upperAscii here.
        QTest::newRow("mixed") << "ivan иван äß"
                               << "IVAN иван äß";
        QTest::newRow("empty") << ""
                               << "";
    }
    void upperAscii() {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(editor::upperAscii(text), upper);
    }

    void ownLogin_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("own");
        QTest::newRow("same") << "JOHN"
                              << "JOHN" << true;
        QTest::newRow("latin case") << "JOHN"
                                    << "john" << true;
        QTest::newRow("user in lower case") << "john"
                                            << "John" << true;
        // Equal names are not enough: for SYSDBA the answer is false even when the connection
        // itself was made as SYSDBA.
        QTest::newRow("sysdba") << "SYSDBA"
                                << "SYSDBA" << false;
        // The exclusion ignores ASCII case as well, on both sides: SysDba and sysdba both
        // upper-case to SYSDBA, and the answer is still false.
        QTest::newRow("sysdba any case") << "SysDba"
                                         << "sysdba" << false;
        QTest::newRow("other user") << "ANNA"
                                    << "JOHN" << false;
        QTest::newRow("prefix") << "JOH"
                                << "JOHN" << false;
        QTest::newRow("cyrillic same") << "Иван"
                                       << "Иван" << true;
        // Follows from upperAscii leaving Cyrillic alone: ИВАН and Иван stay different texts and
        // count as two users, while in the next row Ivan and IVAN meet as IVAN and the equal
        // Cyrillic part matches as it is.
        QTest::newRow("cyrillic case differs") << "ИВАН"
                                               << "Иван" << false;
        QTest::newRow("cyrillic with latin case") << "Ivan Иван"
                                                  << "IVAN Иван" << true;
    }
    void ownLogin() {
        QFETCH(QString, user);
        QFETCH(QString, login);
        QFETCH(bool, own);
        QCOMPARE(editor::isOwnLogin(user, login), own);
    }
};

QTEST_APPLESS_MAIN(TestOwnLogin)
#include "tst_ownlogin.moc"
