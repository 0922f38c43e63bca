// The INI reader. Two kinds of input, chosen by the first byte:
// - odd: the rest is a whole file, read for section Security, key Password (or, with the second
//   bit, for the names taken from the file's first two lines); the result must be the default
//   or one line's text of at most 2047 characters;
// - even: the rest is one value, written as "Password=<value>" into a section Security; the
//   result must be exactly what the profile rules make of it (blanks around it dropped, one
//   pair of matching quotes dropped, cut to 2047 characters).
#include "FuzzCheck.h"
#include "settings/ProfileString.h"

#include <QList>

#include <cstddef>
#include <cstdint>

using namespace kestrel::settings;

namespace {

const QString Default = QStringLiteral("(no value)");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

// The profile rules for a value that stands on its own line.
QString expectedValue(QString value) {
    while (!value.isEmpty() && isBlank(value.front()))
        value.remove(0, 1);
    while (!value.isEmpty() && isBlank(value.back()))
        value.chop(1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > MaxProfileStringLength) {
        qsizetype cut = MaxProfileStringLength;
        if (value.at(cut - 1).isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1) {
        QString section = QStringLiteral("Security");
        QString key = QStringLiteral("Password");
        if (data[0] & 2) {
            const QList<QByteArray> lines = rest.split('\n');
            section = QString::fromUtf8(lines.value(0));
            key = QString::fromUtf8(lines.value(1));
        }
        const QString value = profileStringOf(rest, section, key, Default);
        if (value != Default) {
            FUZZ_CHECK(value.size() <= MaxProfileStringLength, value);
            FUZZ_CHECK(!value.contains(u'\n') && !value.contains(u'\r'), value);
        }
        return 0;
    }
    // A value of one line: UTF-8 text without line breaks and without a lone surrogate.
    QString value = QString::fromUtf8(rest);
    value.remove(u'\n');
    value.remove(u'\r');
    value.remove(QChar(0xFEFF)); // a byte-order mark would make the file another encoding
    const QByteArray file = "[Security]\nPassword=" + value.toUtf8() + "\n";
    const QString expected = expectedValue(value);
    const QString read =
        profileStringOf(file, QStringLiteral("security"), QStringLiteral("PASSWORD"), Default);
    FUZZ_CHECK(read == expected, QStringLiteral("read «%1», expected «%2»").arg(read, expected));
    return 0;
}
