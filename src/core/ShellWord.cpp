/*
 * Quotes a text for the shell only when needed; an empty one becomes ''.
 */
#include "core/ShellWord.h"

#include <QRegularExpression>

namespace kestrel {

QString shellWord(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:=@%-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // For example, it's ends up as 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace kestrel
