#include "core/Error.h"

namespace kestrel {

Error::Error(const QString& message, Kind kind)
    : std::runtime_error(message.toStdString()), message_(message), kind_(kind) {}

QString Error::message() const {
    return message_;
}

QString messageOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

Error::Kind kindOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->kind();
    return Error::Kind::Other;
}

} // namespace kestrel
