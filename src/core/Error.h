#pragma once

#include <QString>
#include <stdexcept>

namespace kestrel {

// The one failure type of the program: it carries the text the user will read.
// Every layer throws it; the application's one catch point shows message().
class Error : public std::runtime_error {
public:
    // What kind of failure it is, for the code that must tell them apart (never by the text).
    enum class Kind {
        Other,
        ConnectionLost, // the connection to the server is gone: its work is rolled back
        LockConflict,   // another transaction holds what the statement changes (lock time-out,
                        // deadlock, update conflict)
    };

    explicit Error(const QString& message, Kind kind = Kind::Other);

    // The text as the user reads it, whole (what() is cut at a zero character).
    QString message() const;
    Kind kind() const { return kind_; }

private:
    QString message_;
    Kind kind_;
};

// The kind of any failure: an Error's, else Other.
Error::Kind kindOf(const std::exception& error);

// The text the user reads for any failure: an Error's message, or another exception's what().
QString messageOf(const std::exception& error);

} // namespace kestrel
