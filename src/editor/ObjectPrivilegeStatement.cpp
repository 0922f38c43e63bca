/*
 * Composes the text of GRANT and REVOKE statements and sends nothing itself. Names are written by
 * the dialect's rules first, so a refused name throws before any text exists; objectPrivilegeText
 * then joins the parts. The grant option and "granted by" forms edit a finished statement, so they
 * depend on its opening verb and on the grantee coming last. Column statements are put together
 * separately, in the same order of words.
 */
#include "editor/ObjectPrivilegeStatement.h"

#include "core/Error.h"
#include "editor/DdlPrivilege.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RowLayout.h"
#include "editor/SqlName.h"
#include <QCoreApplication>

namespace kestrel::editor {

namespace {

// Each word carries its own trailing blank, so the caller appends the object name directly and a
// table, with no word, gets no double blank.
QString objectWord(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::None:
    case ObjectKind::TableOrView:
    case ObjectKind::Ddl:
        return {};
    case ObjectKind::Procedure:
        return QStringLiteral("procedure ");
    case ObjectKind::Function:
        return QStringLiteral("function ");
    case ObjectKind::Package:
        return QStringLiteral("package ");
    case ObjectKind::Sequence:
        return QStringLiteral("sequence ");
    case ObjectKind::Exception:
        return QStringLiteral("exception ");
    }
    return {};
}

} // namespace

// Sequences and exceptions share Box::X with procedures, so the kind has to be looked at before
// the box's caption.
QString privilegeKeyword(Box box, ObjectKind kind) {
    if (kind == ObjectKind::Sequence || kind == ObjectKind::Exception)
        return QStringLiteral("Usage");
    return RowLayout::caption(box);
}

// With grant true, Box::S, a table T and grantee U the parts join to "grant Select on T to U". The
// names go in unchanged, so they must already be in their SQL form.
QString objectPrivilegeText(bool grant, Box box, ObjectKind kind, const QString& objectSql,
                            const QString& granteeSql) {
    QString sql;
    sql += grant ? QStringLiteral("grant ") : QStringLiteral("revoke ");
    // The privilege words take the place of keyword, "on" and object, so the box is not read here.
    if (kind == ObjectKind::Ddl) {
        sql += objectSql;
        sql += grant ? QStringLiteral(" to ") : QStringLiteral(" from ");
        sql += granteeSql;
        return sql;
    }
    sql += privilegeKeyword(box, kind);
    sql += QStringLiteral(" on ");
    sql += objectWord(kind);
    sql += objectSql;
    sql += QLatin1Char(' ');
    sql += grant ? QStringLiteral("to ") : QStringLiteral("from ");
    sql += granteeSql;
    return sql;
}

namespace {

// The object as the statement of a row of `kind` names it: a DDL privilege by its words.
QString statementObject(ObjectKind kind, const QString& heldName, int dialect) {
    if (kind != ObjectKind::Ddl)
        return statementObjectName(heldName, dialect);
    // An empty relation marks a caption that is no known DDL privilege; stopping here keeps such
    // words out of a statement.
    if (ddlRelationOf(heldName).isEmpty())
        throw Error(
            QCoreApplication::translate("ObjectPrivilegeStatement",
                                        "Неизвестное право DDL «%1». Оператор не отправлен.")
                .arg(heldName));
    return ddlStatementWords(heldName);
}

} // namespace

QString objectPrivilegeStatement(bool grant, Box box, ObjectKind kind, const QString& heldName,
                                 const QString& granteeName, int dialect) {
    return objectPrivilegeStatement(grant, box, kind, heldName, Grantee{granteeName}, dialect);
}

QString objectPrivilegeStatement(bool grant, Box box, ObjectKind kind, const QString& heldName,
                                 const Grantee& grantee, int dialect) {
    // Written in a statement of its own because C++ leaves the order of evaluating arguments open:
    // when both names would be refused, the error is the grantee's.
    const QString written = statementGrantee(grantee, dialect);
    return objectPrivilegeText(grant, box, kind, statementObject(kind, heldName, dialect), written);
}

// The clause is only appended, so `revoke` must be a complete revoke statement with nothing after
// its grantee.
QString revokeGrantedBy(const QString& revoke, const QString& grantor, int dialect) {
    return revoke + QStringLiteral(" granted by ") + statementGranteeName(grantor, dialect);
}

QString grantWithOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                                 const Grantee& grantee, int dialect) {
    return objectPrivilegeStatement(true, box, kind, heldName, grantee, dialect) +
           QStringLiteral(" with grant option");
}

QString revokeOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                              const Grantee& grantee, int dialect) {
    const QString revoke = objectPrivilegeStatement(false, box, kind, heldName, grantee, dialect);
    // Cuts the 7 characters of "revoke " and puts the longer opening in their place: "revoke
    // Select on T from U" becomes "revoke grant option for Select on T from U". A change to the
    // verb in objectPrivilegeText must be matched here.
    return QStringLiteral("revoke grant option for ") + revoke.mid(int(qstrlen("revoke ")));
}

QString columnPrivilegeStatement(bool grant, Box box, const QString& heldName,
                                 const QStringList& columns, const Grantee& granteeOf,
                                 int dialect) {
    // Checked before any name is written, since an empty list would leave bare parentheses after
    // the keyword.
    if (columns.isEmpty())
        throw Error(
            QCoreApplication::translate("ObjectPrivilegeStatement", "Не выбран ни один столбец"));
    const QString grantee = statementGrantee(granteeOf, dialect);
    const QString object = statementObjectName(heldName, dialect);
    QStringList written;
    // Held names can be blank-padded; trimming each written column keeps the padding from standing
    // before the commas and the closing parenthesis.
    for (const QString& column : columns)
        written << withoutTrailingBlanks(statementObjectName(column, dialect));
    QString sql = grant ? QStringLiteral("grant ") : QStringLiteral("revoke ");
    sql += RowLayout::caption(box) + QStringLiteral(" (") + written.join(QStringLiteral(", ")) +
           QStringLiteral(") on ") + object + QLatin1Char(' ');
    sql += (grant ? QStringLiteral("to ") : QStringLiteral("from ")) + grantee;
    return sql;
}

// `option` also serves as the grant flag: true extends a column grant, false rewrites a column
// revoke.
QString columnGrantOptionStatement(bool option, Box box, const QString& heldName,
                                   const QStringList& columns, const Grantee& granteeName,
                                   int dialect) {
    const QString statement =
        columnPrivilegeStatement(option, box, heldName, columns, granteeName, dialect);
    // Relies on columnPrivilegeStatement opening with exactly "revoke ", as revokeOptionStatement
    // does with objectPrivilegeText.
    return option ? statement + QStringLiteral(" with grant option")
                  : QStringLiteral("revoke grant option for ") +
                        statement.mid(int(qstrlen("revoke ")));
}

} // namespace kestrel::editor
