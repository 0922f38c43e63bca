#pragma once

#include "editor/Grantee.h"
#include "editor/SqlName.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace kestrel::editor {

// A reading of rows after a change, in two steps for an operation: `read` runs where the client
// library's calls are made (touching nothing the rows' thread changes meanwhile), then `apply`
// on the rows' thread takes what it read into the rows. Either may be empty; both throw Error.
struct RowReading {
    std::function<void()> read;
    std::function<void()> apply;
};

// Makes `reading` at once: read, then apply.
inline void readNow(const RowReading& reading) {
    if (reading.read)
        reading.read();
    if (reading.apply)
        reading.apply();
}

// `first` and then `second` as one reading: both read, then both applied in that order.
inline RowReading bothReadings(RowReading first, RowReading second) {
    return {[first = first.read, second = second.read] {
                if (first)
                    first();
                if (second)
                    second();
            },
            [first = first.apply, second = second.apply] {
                if (first)
                    first();
                if (second)
                    second();
            }};
}

// What became of a change sent (RowHost::sendChange): `refused` holds the failure of its
// statements (then none took effect), else null; `readFailure` that of the reading after it
// (the statements took effect).
using ChangeDone = std::function<void(std::exception_ptr refused, std::exception_ptr readFailure)>;

// What a row needs from outside: a way to send its statement, the grantee's text and the
// screen cursor. StatementHost is the program's; tests have their own.
class RowHost {
public:
    virtual ~RowHost() = default;
    // Runs one GRANT or REVOKE in the working transaction. Throws Error.
    virtual void execStatement(const QString& sql) = 0;
    // Runs the statements of one change as one: all of them take effect or none (by default
    // one after another). Throws the Error of the first that fails.
    virtual void execStatements(const QStringList& statements) {
        for (const QString& sql : statements)
            execStatement(sql);
    }
    // Sends `statements` as one change (execStatements) and, once they took effect, makes
    // `after`; then `done` gets what became of them. By default all of it at once, before this
    // returns; a host that sends by an operation answers later, on the rows' thread. A host
    // sends one change at a time: the next waits for `done`.
    virtual void sendChange(const QStringList& statements, RowReading after, ChangeDone done) {
        try {
            execStatements(statements);
        } catch (...) {
            done(std::current_exception(), {});
            return;
        }
        std::exception_ptr readFailure;
        try {
            if (after.read)
                after.read();
            if (after.apply)
                after.apply();
        } catch (...) {
            readFailure = std::current_exception();
        }
        done({}, readFailure);
    }
    // The reading a change of row `index` asks for: by default rowWritten(index), applied.
    virtual RowReading readingAfter(int index) {
        return {{}, [this, index] { rowWritten(index); }};
    }
    // The login the statements are sent as, as the server names a grantor; empty when unknown.
    virtual QString currentUser() const { return QString(); }
    // A change of row `index` has been sent: the host may read the row again from the server.
    virtual void rowWritten(int) {}
    // Runs `block`, an EXECUTE BLOCK that runs `statements` in order, in the working
    // transaction. Throws Error; none of the statements has then taken effect. By default the
    // block goes through execStatement like one statement.
    virtual void execBlock(const QString& block, const QStringList& statements) {
        Q_UNUSED(statements);
        execStatement(block);
    }
    // The text of the grantee the rows show, unchanged (as the user gave it).
    virtual QString userText() const = 0;
    // The SQL dialect statements are written in: 1 unless the working database is of dialect 3.
    virtual int dialect() const { return 1; }
    // The grantee's server name that the statements name: by default what the user text
    // stands for (granteeNameFromText). Throws Error when no statement can name the text.
    virtual QString granteeName() const { return granteeNameFromText(userText(), dialect()); }
    // The grantee the statements name, of its kind: by default a user or role of granteeName()
    // named by that bare name. Throws Error as granteeName does.
    virtual Grantee grantee() const { return Grantee{granteeName()}; }
    // The grantee the statements of row `index` name: by default grantee(), every row's the
    // same. The rows of one object's grantees name a grantee each.
    virtual Grantee granteeOf(int index) const {
        Q_UNUSED(index);
        return grantee();
    }
    // The object the statements and readings of row `index`, captioned `caption`, name: by
    // default the caption itself, each row its own object. The rows of one object's grantees
    // all name that object, their captions naming the grantees.
    virtual const QString& objectOf(int index, const QString& caption) const {
        Q_UNUSED(index);
        return caption;
    }
    // The hourglass cursor on (true) and back to normal (false).
    virtual void setBusyCursor(bool busy) = 0;
    // A box state or the selection of a row changed (the view repaints it).
    virtual void rowChanged(int) {}
};

// What the window shows of the rows: the cursor and the repaint of a row, and a change that
// is out at the server (from its sending until it is answered: the window takes no other).
class RowView {
public:
    virtual ~RowView() = default;
    virtual void setBusyCursor(bool busy) = 0;
    virtual void rowChanged(int index) = 0;
    virtual void changeSent() {}
    virtual void changeAnswered() {}
};

} // namespace kestrel::editor
