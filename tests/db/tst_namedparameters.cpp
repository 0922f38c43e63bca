/*
 * Feeds statement texts to NamedParameters and compares the two results it derives: the text with
 * "?" markers and the list of names. Each data row holds the input, the text expected to be sent
 * and the names in marker order. The rows cover plain parameters first, then the places where a
 * colon must be left untouched: strings, delimited identifiers, comments and colons without a
 * name.
 */
#include "db/NamedParameters.h"

#include <QtTest>

using kestrel::db::NamedParameters;

// Named parameters become the "?" markers the server accepts; everything else is sent as is.
class TestNamedParameters : public QObject {
    Q_OBJECT

private slots:
    void markersReplaceNamesOutsideQuotesAndComments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("privilege query line") << "  (RDB$User = :User ) and \n"
                                              << "  (RDB$User = ? ) and \n"
                                              << QStringList{"User"};
        // Digits, underscores and $ belong to a name, so :b_2$ is taken whole, and a name may
        // follow the = directly.
        QTest::newRow("two names, in order")
            << "where A = :First and B=:b_2$"
            << "where A = ? and B=?" << QStringList{"First", "b_2$"};
        // A repeated name gets one marker and one list entry per occurrence, so the n-th name
        // belongs to the n-th marker.
        QTest::newRow("the same name twice") << ":X, :X"
                                             << "?, ?" << QStringList{"X", "X"};
        QTest::newRow("in a string") << "where A = ':User'"
                                     << "where A = ':User'" << QStringList{};
        // The doubled quote does not end the string, so :s stays as text; the quote after it does,
        // and :P becomes a marker.
        QTest::newRow("after a doubled quote") << "'it'':s' || :P"
                                               << "'it'':s' || ?" << QStringList{"P"};
        QTest::newRow("in a delimited identifier") << "select \"A:B\" from T"
                                                   << "select \"A:B\" from T" << QStringList{};
        QTest::newRow("in a block comment") << "/* :Old */ where A = :New"
                                            << "/* :Old */ where A = ?" << QStringList{"New"};
        // The newline ends the comment, so :New on the next line is replaced.
        QTest::newRow("in a line comment") << "-- :Old\nwhere A = :New"
                                           << "-- :Old\nwhere A = ?" << QStringList{"New"};
        // A comment left open runs to the end of the text and hides :A; it is not an error.
        QTest::newRow("unterminated comment") << "x /* :A"
                                              << "x /* :A" << QStringList{};
        QTest::newRow("lone colon") << "a : b"
                                    << "a : b" << QStringList{};
        QTest::newRow("colon at the end") << "a :"
                                          << "a :" << QStringList{};
    }
    void markersReplaceNamesOutsideQuotesAndComments() {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(QStringList, names);
        const NamedParameters parsed(text);
        QCOMPARE(parsed.text(), sent);
        QCOMPARE(parsed.names(), names);
    }
};

// No application object is created, so the parser has to work without one.
QTEST_APPLESS_MAIN(TestNamedParameters)
#include "tst_namedparameters.moc"
