#pragma once

#include "editor/Grantee.h"

#include <QString>
#include <optional>

namespace kestrel::session {

// What the connection sequence shows while it runs; the main window implements it. Each
// call may throw, which ends the sequence like a failure of its own.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    // A new step begins: `text` is its busy message.
    virtual void stepStarted(const QString& text) = 0;
    // One grantee, in the order read: a user of the security database's USERS table, or, read
    // from the working database itself, a user, a role or another holder of privileges of any
    // kind (editor::readGrantees), marked by its kind.
    virtual void userRead(const editor::Grantee& grantee) = 0;
    // All names are read: the view chooses the entry its list shows first and returns it.
    virtual QString chooseFirstUser() = 0;
    // The width the object rows are made with.
    virtual int rowWidth() const = 0;
    // Rows were appended to the session's rows (once per row, as it is made).
    virtual void rowsAdded() = 0;
    // Every row is made (the view aligns its columns over the first one).
    virtual void rowsMade() = 0;
    // The rows must show the privileges of the first user, `user`: the view reads them through
    // Session::readPrivileges under whatever it shows for that.
    virtual void readFirstUser(const QString& user) = 0;
};

} // namespace kestrel::session
