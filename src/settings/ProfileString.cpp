/*
 * Finds one value in INI text and falls back to the caller's default when the file, section or key
 * is not found. A file is read whole, decoded, scanned line by line for the section and then the
 * key; the value found is unquoted and cut to length. No state is kept, so each call reads the
 * file anew.
 */
#include "settings/ProfileString.h"
#include "core/AsciiCase.h"
#include "settings/RegularFile.h"

#include <QDir>
#include <QStringDecoder>

#include <optional>

namespace kestrel::settings {

namespace {

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

QStringView trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// A byte-order mark decides first; bytes without one, or that fail in its encoding, are tried as
// UTF-8. Latin-1 comes last because it accepts every byte.
QString decode(const QByteArray& bytes) {
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        const QString text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The value of key in section, quotes and length not yet applied.
std::optional<QString> findValue(QStringView text, QStringView section, QStringView key) {
    bool inSection = false;
    bool sectionSeen = false;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        // Either line-end character ends a line, so "\r\n" yields an extra empty line, which is
        // skipped below.
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimBlanks(text.sliced(pos, end - pos));
        pos = end + 1;
        const qsizetype close = line.startsWith(u'[') ? line.lastIndexOf(u']') : -1;
        if (close > 0) {
            const QStringView name = trimBlanks(line.sliced(1, close - 1));
            // The next header after the wanted section ends the search, so a later section of the
            // same name is not reached.
            if (inSection)
                return std::nullopt;
            inSection = !sectionSeen && sameIgnoringAsciiCase(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (sameIgnoringAsciiCase(trimBlanks(line.first(equals)), key))
            return trimBlanks(line.sliced(equals + 1)).toString();
    }
    return std::nullopt;
}

} // namespace

QString readProfileString(const QString& filePath, const QString& section, const QString& key,
                          const QString& defaultValue) {
    const FileContents file = readRegularFile(filePath, MaxProfileFileBytes);
    if (file.problem != FileContents::Problem::None)
        return defaultValue;
    return profileStringOf(file.bytes, section, key, defaultValue);
}

QString profileStringOf(const QByteArray& contents, const QString& section, const QString& key,
                        const QString& defaultValue) {
    std::optional<QString> value = findValue(decode(contents), section, key);
    if (!value)
        return defaultValue;
    // The size test keeps a lone quotation mark, its own front and back, from counting as a pair.
    // Quotes go before the cut, so they do not use up its length.
    if (value->size() >= 2 && (value->front() == u'"' || value->front() == u'\'') &&
        value->back() == value->front())
        *value = value->sliced(1, value->size() - 2);
    if (value->size() > MaxProfileStringLength) {
        qsizetype cut = MaxProfileStringLength;
        // Cutting between the halves of a surrogate pair would leave a broken character, so such a
        // value ends at 2046 units.
        if (value->at(cut - 1).isHighSurrogate())
            --cut;
        value->truncate(cut);
    }
    return *value;
}

QString storedPassword(const QString& programFolder) {
    return readProfileString(QDir(programFolder).filePath(QStringLiteral("kestrel.ini")),
                             QStringLiteral("Security"), QStringLiteral("Password"), QString());
}

} // namespace kestrel::settings
