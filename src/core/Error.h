#pragma once

#include <QString>
#include <stdexcept>

namespace kestrel {

// The one failure type of the program: it carries the text the user will read.
// Every layer throws it; the application's one catch point shows message().
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);

    // The text as the user reads it, whole (what() is cut at a zero character).
    QString message() const;

private:
    QString message_;
};

// The text the user reads for any failure: an Error's message, or another exception's what().
QString messageOf(const std::exception& error);

} // namespace kestrel
