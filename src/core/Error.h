#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace kestrel {

// The engine's codes of a failure from the client library's status vector; none for a failure
// of Kestrel's own.
struct EngineCodes {
    // The vector's error codes (isc_arg_gds), in its order: the first says what failed
    // (isc_no_meta_update, isc_att_shutdown...), a later one often why (isc_lock_conflict).
    QList<long> engine;
    long sql = 0; // its SQL code (isc_sqlcode: -902 for a lost connection, -607 ...); 0: none
    // The text the server gave with an internal consistency check (isc_bug_check): "bad ACL
    // (293), file: grant.cpp line: 2519", "can't continue after bugcheck" ...; empty: none.
    QString bugCheck;

    bool has(long code) const { return engine.contains(code); }
};

// The one failure type of the program: it carries the text the user will read, and what the
// code that must tell failures apart asks instead of the text: their kind and, for a failure
// the server or the client library reported, the engine's codes. Every layer throws it; the
// application's one catch point shows message().
class Error : public std::runtime_error {
public:
    // What kind of failure it is, for the code that must tell them apart (never by the text).
    enum class Kind {
        Other,
        ConnectionLost, // the connection to the server is gone: its work is rolled back
        LockConflict,   // another transaction holds what the statement changes (lock time-out,
                        // deadlock, update conflict)
        Cancelled,      // the call was cancelled at the user's asking (the server's "operation
                        // was cancelled", or an attach abandoned): the connection stays
        ServerStopped,  // the server stopped the database after an internal consistency check
                        // (isc_bug_check, also "can't continue after bugcheck"): the connection
                        // is dropped and its work rolled back; the database takes no attachment
                        // while any other program's attachment to it stays open
    };

    using Codes = EngineCodes;

    // `reason`: what failed, in one or more lines (CR LF); `note`: Kestrel's own last line that
    // tells the user what follows from it (a lost connection's), or empty.
    explicit Error(const QString& reason, Kind kind = Kind::Other, Codes codes = {},
                   const QString& note = QString());

    // The text as the user reads it, whole: the reason, then the note on a line of its own
    // (what() is the same, cut at a zero character).
    QString message() const;
    // The reason alone, without the note (what a record of the failure keeps).
    QString reason() const { return reason_; }
    QString note() const { return note_; }
    Kind kind() const { return kind_; }
    Codes codes() const { return codes_; }

private:
    QString reason_;
    QString note_;
    Kind kind_;
    Codes codes_;
};

// The kind of any failure: an Error's, else Other.
Error::Kind kindOf(const std::exception& error);

// The text the user reads for any failure: an Error's message, or another exception's what().
QString messageOf(const std::exception& error);

// The reason of any failure: an Error's reason (its message without the note), or another
// exception's what().
QString reasonOf(const std::exception& error);

} // namespace kestrel
