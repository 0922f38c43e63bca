/*
 * Scans the SQL text once from left to right and splits it into runs. Quoted runs and comments are
 * copied whole, so colons inside them are never examined; a named parameter becomes "?" and its
 * name joins names_; other characters are copied singly.
 */
#include "db/NamedParameters.h"

namespace kestrel::db {

namespace {

bool isNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The index just past a quoted run that starts at `start` with `quote`; a doubled quote stays
// inside the run.
qsizetype endOfQuoted(const QString& text, qsizetype start, QChar quote) {
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

NamedParameters::NamedParameters(const QString& text) {
    text_.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // At the last character this is a null QChar, which matches no case below, so a trailing
        // colon is copied as text.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = endOfQuoted(text, i, c);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            end = text.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? text.size() : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? text.size() : end + 2;
        } else if (c == QLatin1Char(':') && isNameCharacter(next)) {
            end = i + 1;
            while (end < text.size() && isNameCharacter(text[end]))
                ++end;
            // For ":User," at i = 4, end stops at 9, and mid(5, 4) gives "User". A repeated name
            // is added again, keeping one entry per marker.
            names_ << text.mid(i + 1, end - i - 1);
            text_ += QLatin1Char('?');
            i = end;
            continue;
        }
        text_ += QStringView(text).mid(i, end - i);
        i = end;
    }
}

} // namespace kestrel::db
