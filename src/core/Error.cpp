#include "core/Error.h"

namespace kestrel {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

QString Error::message() const {
    return QString::fromUtf8(what());
}

QString messageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace kestrel
