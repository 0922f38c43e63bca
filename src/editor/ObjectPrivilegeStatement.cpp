#include "editor/ObjectPrivilegeStatement.h"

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

} // namespace kestrel::editor
