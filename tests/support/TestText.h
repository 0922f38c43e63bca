#pragma once

#include "core/Error.h"

#include <QString>
#include <functional>

namespace kestrel::test {

// `name` padded with blanks to `width`, as the server delivers a CHAR(31) name.
inline QString padded(const QString& name, int width = 31) {
    return name.leftJustified(width, QLatin1Char(' '));
}

// The message of the kestrel::Error that `action` throws; a null string when it throws none.
inline QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return QString();
}

} // namespace kestrel::test
