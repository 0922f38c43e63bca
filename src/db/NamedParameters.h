#pragma once

#include <QString>
#include <QStringList>

namespace kestrel::db {

// An SQL text with its named parameters (":User") replaced by the markers "?" the server
// accepts, and the names in the order of the markers. A colon inside a quoted string, a
// delimited identifier or a comment is left alone; so is a colon not followed by a letter,
// digit, "_" or "$".
class NamedParameters {
public:
    explicit NamedParameters(const QString& text);

    // The text as sent to the server.
    const QString& text() const { return text_; }
    // The parameter names, without their colons, one per marker, in order.
    const QStringList& names() const { return names_; }

private:
    QString text_;
    QStringList names_;
};

} // namespace kestrel::db
