#include "db/ClientLibrary.h"
#include "db/InfoBuffer.h"

#include <QtTest>
#include <vector>

using kestrel::db::infoInteger;

namespace {

// One cluster of an information answer: the item, the two-byte length, the value's bytes.
QByteArray cluster(char item, const QByteArray& value) {
    const auto length = value.size();
    return QByteArray(1, item) + char(length & 0xff) + char(length >> 8) + value;
}

} // namespace

// The one reader of the client library's information answers (the database's and a
// statement's): the integer of an item, and nothing, without reading past the answer, when the
// answer does not hold it whole.
class TestInfoBuffer : public QObject {
    Q_OBJECT

private slots:
    void integerOfAnItem_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("size"); // how much of `answer` the reader is given; -1: all
        QTest::addColumn<char>("item");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("value");
        const char dialect = isc_info_db_sql_dialect;
        const char ods = isc_info_ods_version;
        const QByteArray end(1, isc_info_end);
        const QByteArray three = cluster(dialect, QByteArray("\x03", 1));
        QTest::newRow("one byte") << three + end << -1 << dialect << true << 3;
        QTest::newRow("two bytes, little-endian")
            << cluster(ods, QByteArray("\x0c\x01", 2)) + end << -1 << ods << true << 268;
        QTest::newRow("four bytes, signed")
            << cluster(ods, QByteArray("\xfe\xff\xff\xff", 4)) + end << -1 << ods << true << -2;
        QTest::newRow("the second item")
            << three + cluster(ods, QByteArray("\x0d", 1)) + end << -1 << ods << true << 13;
        QTest::newRow("without isc_info_end")
            << cluster(ods, QByteArray("\x0c", 1)) << -1 << ods << true << 12;
        QTest::newRow("not in the answer") << three + end << -1 << ods << false << 0;
        QTest::newRow("empty answer") << QByteArray() << -1 << dialect << false << 0;
        // An item the server does not know: isc_info_error, the item and an error code.
        QTest::newRow("unknown item")
            << cluster(isc_info_error, QByteArray("\x3e\x01\x00\x00\x00", 5)) + end << -1
            << char(0x3e) << false << 0;
        QTest::newRow("unknown item, then a known one")
            << cluster(isc_info_error, QByteArray("\x3e\x01\x00\x00\x00", 5)) + three + end << -1
            << dialect << true << 3;
        QTest::newRow("isc_info_truncated before it")
            << three + QByteArray(1, isc_info_truncated) + cluster(ods, QByteArray("\x0c", 1)) << -1
            << ods << false << 0;
        // The buffer ends inside the cluster; the bytes after the end would complete it.
        QTest::newRow("value cut")
            << cluster(ods, QByteArray("\x0c\x00", 2)) << 4 << ods << false << 0;
        QTest::newRow("length cut")
            << cluster(ods, QByteArray("\x0c", 1)) << 2 << ods << false << 0;
        QTest::newRow("item alone")
            << cluster(ods, QByteArray("\x0c", 1)) << 1 << ods << false << 0;
        QTest::newRow("length past the end")
            << cluster(ods, QByteArray("\x0c", 1)).replace(1, 1, "\x09") << -1 << ods << false << 0;
        QTest::newRow("no value bytes")
            << cluster(ods, QByteArray()) + end << -1 << ods << false << 0;
        QTest::newRow("five value bytes")
            << cluster(ods, QByteArray("\x0c\x00\x00\x00\x00", 5)) + end << -1 << ods << false << 0;
    }
    void integerOfAnItem() {
        QFETCH(QByteArray, answer);
        QFETCH(int, size);
        QFETCH(char, item);
        QFETCH(bool, found);
        QFETCH(int, value);
        // A buffer of exactly the size given, so that the sanitizers see a read past its end.
        const std::vector<char> buffer(answer.begin(),
                                       size < 0 ? answer.end() : answer.begin() + size);
        const std::optional<int> read =
            infoInteger({buffer.data(), qsizetype(buffer.size())}, item);
        QCOMPARE(read.has_value(), found);
        if (found)
            QCOMPARE(*read, value);
    }
};

QTEST_APPLESS_MAIN(TestInfoBuffer)
#include "tst_infobuffer.moc"
