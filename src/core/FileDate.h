#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace kestrel {

// The caption of a file's date: "(" + the local date of the file's last write, in `locale`'s
// short date format, + ")" (under Russian settings "(10.02.2000)"). The date is that of the
// last-write time converted to the local time zone in force at the call. Any kind of entry at
// `path` counts (a directory too). Returns no value when nothing is found at `path` (an empty
// path included). Never throws.
std::optional<QString> fileDateCaption(const QString& path, const QLocale& locale);

} // namespace kestrel
