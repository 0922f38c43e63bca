/*
 * Turns Right and Role values into the text of Firebird statements. Grants and revokes are put
 * together from the same parts: what() gives the privilege and its object, grantee() the holder,
 * option() and grantedBy() the clauses that depend on the object's kind and on who runs the
 * statement. scriptOf() joins finished statements into a script, and extractScript() does this for
 * a whole set, roles first. No database is touched here, and a privilege without a known wording
 * throws Error before any of its statement is returned.
 */
#include "rights/RightsScript.h"

#include "core/Error.h"
#include "editor/SqlName.h"

#include <QHash>

namespace kestrel::rights {

namespace {

QString objectName(const QString& name, int dialect) {
    return editor::statementObjectName(name, dialect);
}

QString grantee(const Right& right, int dialect) {
    // PUBLIC is written as a keyword, without a kind word and without going through the name's
    // quoting. Only a grantee recorded as a user matches, so a role of that name would still be
    // written with "role ".
    if (right.granteeKind == GranteeKind::User && right.grantee == QLatin1String("PUBLIC"))
        return QStringLiteral("PUBLIC");
    const QString name = editor::statementGranteeName(right.grantee, dialect);
    switch (right.granteeKind) {
    case GranteeKind::View:
        return QStringLiteral("view ") + name;
    case GranteeKind::Trigger:
        return QStringLiteral("trigger ") + name;
    case GranteeKind::Procedure:
        return QStringLiteral("procedure ") + name;
    case GranteeKind::User:
        return QStringLiteral("user ") + name;
    case GranteeKind::Role:
        return QStringLiteral("role ") + name;
    case GranteeKind::Function:
        return QStringLiteral("function ") + name;
    case GranteeKind::Package:
        return QStringLiteral("package ") + name;
    }
    // Reached only when granteeKind holds a value outside the cases above, which the reader's
    // granteeKindOf does not produce.
    return name;
}

// The kind of object a DDL privilege's stored name stands for, as the statements name it.
QString ddlKind(const Right& right) {
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("SQL$TABLES"), QStringLiteral("table")},
        {QStringLiteral("SQL$VIEWS"), QStringLiteral("view")},
        {QStringLiteral("SQL$PROCEDURES"), QStringLiteral("procedure")},
        {QStringLiteral("SQL$FUNCTIONS"), QStringLiteral("function")},
        {QStringLiteral("SQL$PACKAGES"), QStringLiteral("package")},
        {QStringLiteral("SQL$GENERATORS"), QStringLiteral("sequence")},
        {QStringLiteral("SQL$DOMAINS"), QStringLiteral("domain")},
        {QStringLiteral("SQL$EXCEPTIONS"), QStringLiteral("exception")},
        {QStringLiteral("SQL$ROLES"), QStringLiteral("role")},
        {QStringLiteral("SQL$CHARSETS"), QStringLiteral("character set")},
        {QStringLiteral("SQL$COLLATIONS"), QStringLiteral("collation")},
        {QStringLiteral("SQL$FILTERS"), QStringLiteral("filter")},
    };
    // value() gives an empty string for a name not in the table, which is how an unknown kind is
    // noticed. SQL$DATABASE is not in the table, as privilegeWord deals with its create, alter and
    // drop before coming here.
    const QString kind = kinds.value(right.object);
    if (kind.isEmpty())
        throw Error(QStringLiteral("The DDL privilege %1 on %2 held by %3 cannot be written: "
                                   "Kestrel does not know that kind of object.")
                        .arg(QChar::fromLatin1(right.privilege), right.object, right.grantee));
    return kind;
}

// The database's own DDL privileges name no kind and have no ANY: "alter database", "drop
// database" (and "create database", which a security database holds).
bool onTheDatabase(const Right& right) {
    return right.objectKind == ObjectKind::Ddl && right.object == QLatin1String("SQL$DATABASE");
}

// The database's own privileges are tried first because the same letters read differently there: L
// is "alter database" on SQL$DATABASE, but "alter any table" on SQL$TABLES.
QString privilegeWord(const Right& right) {
    if (onTheDatabase(right)) {
        switch (right.privilege) {
        case 'C':
            return QStringLiteral("create database");
        case 'L':
            return QStringLiteral("alter database");
        case 'O':
            return QStringLiteral("drop database");
        default:
            break; // the message below
        }
    }
    switch (right.privilege) {
    case 'S':
        return QStringLiteral("select");
    case 'I':
        return QStringLiteral("insert");
    case 'U':
        return QStringLiteral("update");
    case 'D':
        return QStringLiteral("delete");
    case 'R':
        return QStringLiteral("references");
    case 'X':
        return QStringLiteral("execute");
    case 'G':
        return QStringLiteral("usage");
    // Only alter and drop take ANY: on SQL$VIEWS, C gives "create view" and O gives "drop any
    // view".
    case 'C':
        return QStringLiteral("create ") + ddlKind(right);
    case 'L':
        return QStringLiteral("alter any ") + ddlKind(right);
    case 'O':
        return QStringLiteral("drop any ") + ddlKind(right);
    default:
        throw Error(QStringLiteral("The privilege %1 on %2 held by %3 cannot be written: Kestrel "
                                   "does not know it.")
                        .arg(QChar::fromLatin1(right.privilege), right.object, right.grantee));
    }
}

// What a statement grants or revokes: "select on "T"", "update ("C") on "T"", "create table",
// ""R"" (a membership).
QString what(const Right& right, int dialect) {
    // Memberships and DDL privileges return early because neither has an "on" clause; a membership
    // has no privilege word either, just the role's name.
    if (right.objectKind == ObjectKind::Role)
        return objectName(right.object, dialect);
    if (right.objectKind == ObjectKind::Ddl)
        return privilegeWord(right);
    QString text = privilegeWord(right);
    // An empty column means the right covers the whole object, so no list is written.
    if (!right.column.isEmpty())
        text += QStringLiteral(" (%1)").arg(objectName(right.column, dialect));
    text += QStringLiteral(" on ");
    switch (right.objectKind) {
    case ObjectKind::Procedure:
        text += QStringLiteral("procedure ");
        break;
    case ObjectKind::Function:
        text += QStringLiteral("function ");
        break;
    case ObjectKind::Package:
        text += QStringLiteral("package ");
        break;
    case ObjectKind::Generator:
        text += QStringLiteral("sequence ");
        break;
    case ObjectKind::Exception:
        text += QStringLiteral("exception ");
        break;
    // Relations come here: a table or view follows "on" without a kind word. Role and Ddl have
    // returned above.
    default:
        break;
    }
    return text + objectName(right.object, dialect);
}

// Empty when the runner is the grantor, since the server records the user running the statement as
// grantor by default. The comparison is exact, so `runner` must be spelled as the server stores
// it. The clause brings its own leading space, so callers append the result in either case.
QString grantedBy(const Right& right, int dialect, const QString& runner) {
    if (right.grantor == runner)
        return {};
    return QStringLiteral(" granted by ") + editor::statementGranteeName(right.grantor, dialect);
}

// Both options are kept in the one flag grantOption; the object's kind alone decides the wording.
QString option(const Right& right) {
    return right.objectKind == ObjectKind::Role ? QStringLiteral("admin option")
                                                : QStringLiteral("grant option");
}

} // namespace

// The order of the clauses is fixed by the grammar, the option before "granted by". On dialect 3,
// a default membership in R with its option, held by user U, granted by G and run by someone else,
// gives: grant default "R" to user "U" with admin option granted by "G".
QString grantStatement(const Right& right, int dialect, const QString& runner) {
    QString text = QStringLiteral("grant ");
    if (right.objectKind == ObjectKind::Role && right.defaultRole)
        text += QStringLiteral("default ");
    text += what(right, dialect) + QStringLiteral(" to ") + grantee(right, dialect);
    if (right.grantOption)
        text += QStringLiteral(" with ") + option(right);
    return text + grantedBy(right, dialect, runner);
}

// The grantor matters here too: Firebird keeps a separate record for each grantor, and the revoke
// has to name the one whose grant it takes back. The option and the default mark are not
// mentioned, as they go with the record.
QString revokeStatement(const Right& right, int dialect, const QString& runner) {
    return QStringLiteral("revoke ") + what(right, dialect) + QStringLiteral(" from ") +
           grantee(right, dialect) + grantedBy(right, dialect, runner);
}

// Whether the right has the option is not looked at; the caller decides that. A select on T held
// by user U gives: revoke grant option for select on "T" from user "U".
QString revokeOptionStatement(const Right& right, int dialect, const QString& runner) {
    return QStringLiteral("revoke ") + option(right) + QStringLiteral(" for ") +
           what(right, dialect) + QStringLiteral(" from ") + grantee(right, dialect) +
           grantedBy(right, dialect, runner);
}

// The object's kind is not checked, so the caller must pass a membership.
QString revokeDefaultStatement(const Right& right, int dialect, const QString& runner) {
    return QStringLiteral("revoke default ") + what(right, dialect) + QStringLiteral(" from ") +
           grantee(right, dialect) + grantedBy(right, dialect, runner);
}

namespace {

// A leading # marks a privilege Kestrel has no name for. One such entry stops the whole statement,
// so that a role is not written with only some of its privileges.
QString systemPrivileges(const Role& role) {
    for (const QString& name : role.systemPrivileges)
        if (name.startsWith(u'#'))
            throw Error(QStringLiteral("The system privilege %1 of role %2 cannot be written: "
                                       "Kestrel does not know its name.")
                            .arg(name, role.name));
    // The names are keywords and are joined without quotes. The list must not be empty, or the
    // clause would end after "to"; both callers test for that first.
    return QStringLiteral(" set system privileges to ") + role.systemPrivileges.join(u", ");
}

} // namespace

QString createRoleStatement(const Role& role, int dialect) {
    QString text = QStringLiteral("create role ") + objectName(role.name, dialect);
    if (!role.systemPrivileges.isEmpty())
        text += systemPrivileges(role);
    return text;
}

// SET replaces the privileges the role had and does not add to them, so `role` must carry the full
// list it is to end up with. An empty list cannot be written after "to" and becomes the drop form.
QString alterRoleStatement(const Role& role, int dialect) {
    const QString text = QStringLiteral("alter role ") + objectName(role.name, dialect);
    if (role.systemPrivileges.isEmpty())
        return text + QStringLiteral(" drop system privileges");
    return text + systemPrivileges(role);
}

QString dropRoleStatement(const QString& role, int dialect) {
    return QStringLiteral("drop role ") + objectName(role, dialect);
}

QString scriptOf(const QStringList& statements, int dialect) {
    QString script;
    // Has to come before the first statement: in dialect 1 double quotes enclose strings, not
    // names.
    if (dialect >= 3)
        script += QStringLiteral("set sql dialect 3;\n");
    // The statements come without their ';' and get it here. An empty list still gives a valid
    // script that only commits.
    for (const QString& statement : statements)
        script += statement + QStringLiteral(";\n");
    return script + QStringLiteral("commit;\n");
}

QString extractScript(const RightSet& set) {
    QStringList statements;
    statements.reserve(set.roles.size() + qsizetype(set.rights.size()));
    // The roles come first, since a grant of a role, or to one, fails while the role does not
    // exist.
    for (const Role& role : set.roles)
        statements << createRoleStatement(role, set.dialect);
    // Passing set.login as the runner leaves "granted by" to the rights someone else granted. The
    // rights are written in the order the set has them; nothing is sorted here.
    for (const Right& right : set.rights)
        statements << grantStatement(right, set.dialect, set.login);
    return scriptOf(statements, set.dialect);
}

} // namespace kestrel::rights
