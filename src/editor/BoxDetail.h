#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrel::editor {

// One way a right reaches a grantee that does not hold it itself: through PUBLIC, or through a
// role the grantee is a member of, directly or through roles granted to roles (Firebird 4).
struct RightSource {
    QString holder; // PUBLIC, or the role that holds the right
    // The roles before the holder, from the grantee's own membership on ("R_AUDITOR" for the
    // chain R_AUDITOR → R_READONLY); empty for PUBLIC and a role the grantee is a member of.
    QStringList via;
    // In effect at every connection: PUBLIC, and a chain of default roles all the way. Else
    // only at a connection with the role `connectRole`.
    bool everyConnection = false;
    QString connectRole;

    // The roles from the grantee's membership to the holder, the holder last.
    QStringList chain() const { return via + QStringList{holder}; }

    friend bool operator==(const RightSource& a, const RightSource& b) {
        return a.holder == b.holder && a.via == b.via && a.everyConnection == b.everyConnection &&
               a.connectRole == b.connectRole;
    }
};

// What the server holds behind one box of a row for the chosen grantee, beyond its tick.
struct BoxDetail {
    QStringList grantors;             // who granted the privilege on the whole object, by name
    bool grantOption = false;         // some grantor gave it with the grant option
    QStringList columns;              // the columns of an UPDATE or REFERENCES held on columns
    QStringList optionColumns;        // those of them held with the grant option
    QStringList columnGrantors;       // who granted those columns, by name
    std::vector<RightSource> sources; // where it comes from when not held directly

    // The holders of the sources (PUBLIC, roles), each once, in the order of the sources.
    QStringList holders() const {
        QStringList names;
        for (const RightSource& source : sources)
            if (!names.contains(source.holder))
                names << source.holder;
        return names;
    }

    bool empty() const { return grantors.isEmpty() && columns.isEmpty() && sources.empty(); }
};

} // namespace kestrel::editor
