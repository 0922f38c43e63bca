#include "editor/ObjectPrivilegeStatement.h"

#include "core/Error.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RowLayout.h"
#include "editor/SqlName.h"

namespace kestrel::editor {

namespace {

QString objectWord(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::None:
    case ObjectKind::TableOrView:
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

QString privilegeKeyword(Box box, ObjectKind kind) {
    if (kind == ObjectKind::Sequence || kind == ObjectKind::Exception)
        return QStringLiteral("Usage");
    return RowLayout::caption(box);
}

QString objectPrivilegeText(bool grant, Box box, ObjectKind kind, const QString& objectSql,
                            const QString& granteeSql) {
    QString sql;
    sql += grant ? QStringLiteral("grant ") : QStringLiteral("revoke ");
    sql += privilegeKeyword(box, kind);
    sql += QStringLiteral(" on ");
    sql += objectWord(kind);
    sql += objectSql;
    sql += QLatin1Char(' ');
    sql += grant ? QStringLiteral("to ") : QStringLiteral("from ");
    sql += granteeSql;
    return sql;
}

QString objectPrivilegeStatement(bool grant, Box box, ObjectKind kind, const QString& heldName,
                                 const QString& granteeName, int dialect) {
    const QString grantee = statementGranteeName(granteeName, dialect);
    return objectPrivilegeText(grant, box, kind, statementObjectName(heldName, dialect), grantee);
}

QString revokeGrantedBy(const QString& revoke, const QString& grantor, int dialect) {
    return revoke + QStringLiteral(" granted by ") + statementGranteeName(grantor, dialect);
}

QString grantWithOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                                 const QString& granteeName, int dialect) {
    return objectPrivilegeStatement(true, box, kind, heldName, granteeName, dialect) +
           QStringLiteral(" with grant option");
}

QString revokeOptionStatement(Box box, ObjectKind kind, const QString& heldName,
                              const QString& granteeName, int dialect) {
    const QString revoke =
        objectPrivilegeStatement(false, box, kind, heldName, granteeName, dialect);
    return QStringLiteral("revoke grant option for ") + revoke.mid(int(qstrlen("revoke ")));
}

QString columnPrivilegeStatement(bool grant, Box box, const QString& heldName,
                                 const QStringList& columns, const QString& granteeName,
                                 int dialect) {
    if (columns.isEmpty())
        throw Error(QStringLiteral("Не выбран ни один столбец"));
    const QString grantee = statementGranteeName(granteeName, dialect);
    const QString object = statementObjectName(heldName, dialect);
    QStringList written;
    for (const QString& column : columns)
        written << withoutTrailingBlanks(statementObjectName(column, dialect));
    QString sql = grant ? QStringLiteral("grant ") : QStringLiteral("revoke ");
    sql += RowLayout::caption(box) + QStringLiteral(" (") + written.join(QStringLiteral(", ")) +
           QStringLiteral(") on ") + object + QLatin1Char(' ');
    sql += (grant ? QStringLiteral("to ") : QStringLiteral("from ")) + grantee;
    return sql;
}

QString columnGrantOptionStatement(bool option, Box box, const QString& heldName,
                                   const QStringList& columns, const QString& granteeName,
                                   int dialect) {
    const QString statement =
        columnPrivilegeStatement(option, box, heldName, columns, granteeName, dialect);
    return option ? statement + QStringLiteral(" with grant option")
                  : QStringLiteral("revoke grant option for ") +
                        statement.mid(int(qstrlen("revoke ")));
}

} // namespace kestrel::editor
