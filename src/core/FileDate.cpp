/*
 * Formats the day of a path's last write as a caption.
 */
#include "core/FileDate.h"

#include <QDateTime>
#include <QFileInfo>

namespace kestrel {

std::optional<QString> fileDateCaption(const QString& path, const QLocale& locale) {
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    // Converted before the day is taken, since near midnight the time zone decides the date.
    const QDate date = info.lastModified().toLocalTime().date();
    return QLatin1Char('(') + locale.toString(date, QLocale::ShortFormat) + QLatin1Char(')');
}

} // namespace kestrel
