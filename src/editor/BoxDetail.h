#pragma once

#include <QString>
#include <QStringList>

namespace kestrel::editor {

// What the server holds behind one box of a row for the chosen grantee, beyond its tick.
struct BoxDetail {
    QStringList grantors;      // who granted the privilege on the whole object, in the order read
    bool grantOption = false;  // some grantor gave it with the grant option
    QStringList columns;       // the columns of an UPDATE or REFERENCES held on columns only
    QStringList optionColumns; // those of them held with the grant option
    QStringList sources;       // where it comes from when not held directly: PUBLIC, roles

    bool empty() const { return grantors.isEmpty() && columns.isEmpty() && sources.isEmpty(); }
};

} // namespace kestrel::editor
