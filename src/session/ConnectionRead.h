#pragma once

#include "editor/Grantee.h"
#include "editor/ObjectKind.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::session {

// What one connection attempt read from the server (Session::connectThen, Session::connect), for
// the window to show.
struct ConnectionRead {
    // One object row: its kind and its name as the server gave it (blank-padded), or the caption
    // of a DDL privilege's row.
    struct Object {
        editor::ObjectKind kind;
        QString name;
    };

    // The grantee list's entries in the order read: the users of the security database's USERS
    // table, or, with no security database, the working database's own users, roles and other
    // holders of privileges of any kind (editor::readGrantees), each of its kind.
    std::vector<editor::Grantee> listed;
    // Whether `listed` is whole (an attempt that failed may have read it before the failure).
    bool listRead = false;
    // The security database's user names that could be no grantee (longer than userNameLimit),
    // left out of `listed`, in the order read.
    QStringList skippedUsers;
    // The bound applied to the security database's user names (Session::maxUserNameLength of
    // its ODS); 31 without a security database.
    int userNameLimit = 31;
    // The working database's SQL dialect (1 or 3) and ODS major version.
    int dialect = 1;
    int ods = 0;
    // The rows, in the queries' order: tables and views, procedures, then (ODS 12 and later)
    // stand-alone functions, packages, sequences and exceptions, then the DDL privileges' rows.
    std::vector<Object> objects;

    // What the session keeps of it: the login as the working database tells it (ODS 12 and
    // later; else empty), and the grantees read at connecting, sorted by name (from the working
    // database: `listed`; with a security database: the roles only).
    QString currentUser;
    std::vector<editor::Grantee> grantees;
};

} // namespace kestrel::session
