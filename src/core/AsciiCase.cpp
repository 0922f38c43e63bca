/*
 * Works on single UTF-16 units with fixed arithmetic for the Latin letters, so the results depend
 * on no locale.
 */
#include "core/AsciiCase.h"

namespace kestrel {

namespace {

constexpr char16_t CaseDistance = u'a' - u'A';

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + CaseDistance) : c;
}

char16_t upperAsciiChar(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - CaseDistance) : c;
}

} // namespace

bool sameIgnoringAsciiCase(QStringView a, QStringView b) {
    // Folding replaces one unit by one unit, so unequal sizes already settle the answer and b[i]
    // stays in range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    }
    return true;
}

QString upperAscii(QStringView text) {
    QString result = text.toString();
    for (QChar& c : result)
        c = QChar(upperAsciiChar(c.unicode()));
    return result;
}

} // namespace kestrel
