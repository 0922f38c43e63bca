/*
 * Joins a failure's reason and note into one text, and gets the text, reason or kind back from any
 * standard exception, whether it is an Error or not.
 */
#include "core/Error.h"

namespace kestrel {

namespace {

QString joined(const QString& reason, const QString& note) {
    return note.isEmpty() ? reason : reason + QStringLiteral("\r\n") + note;
}

} // namespace

// The base class holds the joined text as UTF-8; message() joins the stored parts anew.
Error::Error(const QString& reason, Kind kind, Codes codes, const QString& note)
    : std::runtime_error(joined(reason, note).toStdString()), reason_(reason), note_(note),
      kind_(kind), codes_(codes) {}

QString Error::message() const {
    return joined(reason_, note_);
}

QString messageOf(const std::exception& error) {
    // The pointer form of dynamic_cast gives null for another type instead of throwing.
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->message();
    return QString::fromLocal8Bit(error.what());
}

QString reasonOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->reason();
    return QString::fromLocal8Bit(error.what());
}

Error::Kind kindOf(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error))
        return e->kind();
    return Error::Kind::Other;
}

} // namespace kestrel
