/*
 * Translates a grantee's kind into the server's number, the SQL word and the displayed label, and
 * writes the grantee as a statement names it. The numbers stand in one table, userTypeOf, which
 * granteeKindOfType searches backwards, so the two directions cannot disagree. statementGrantee
 * joins the word of granteeKeyword to the name written by statementGranteeName.
 */
#include "editor/Grantee.h"

#include "editor/SqlName.h"
#include <QCoreApplication>

namespace kestrel::editor {

int userTypeOf(GranteeKind kind) {
    switch (kind) {
    case GranteeKind::User:
        return 8;
    case GranteeKind::Role:
        return 13;
    case GranteeKind::Procedure:
        return 5;
    case GranteeKind::Function:
        return 15;
    case GranteeKind::Package:
        return 18;
    case GranteeKind::Trigger:
        return 2;
    case GranteeKind::View:
        return 1;
    }
    // Reached by a value outside the enumeration, which then counts as a user.
    return 8;
}

std::optional<GranteeKind> granteeKindOfType(int userType) {
    // For 13 the loop passes User (8) and stops at Role; 20 matches no kind and falls through to
    // nullopt.
    for (GranteeKind kind : GranteeKinds)
        if (userTypeOf(kind) == userType)
            return kind;
    return std::nullopt;
}

QString granteeKeyword(GranteeKind kind) {
    switch (kind) {
    case GranteeKind::User:
        return QStringLiteral("user");
    case GranteeKind::Role:
        return QStringLiteral("role");
    case GranteeKind::Procedure:
        return QStringLiteral("procedure");
    case GranteeKind::Function:
        return QStringLiteral("function");
    case GranteeKind::Package:
        return QStringLiteral("package");
    case GranteeKind::Trigger:
        return QStringLiteral("trigger");
    case GranteeKind::View:
        return QStringLiteral("view");
    }
    return {};
}

QString granteeKindLabel(GranteeKind kind) {
    switch (kind) {
    case GranteeKind::User:
        return QCoreApplication::translate("Grantee", "пользователь");
    case GranteeKind::Role:
        return QCoreApplication::translate("Grantee", "роль");
    case GranteeKind::Procedure:
        return QCoreApplication::translate("Grantee", "процедура");
    case GranteeKind::Function:
        return QCoreApplication::translate("Grantee", "функция");
    case GranteeKind::Package:
        return QCoreApplication::translate("Grantee", "пакет");
    case GranteeKind::Trigger:
        return QCoreApplication::translate("Grantee", "триггер");
    case GranteeKind::View:
        return QCoreApplication::translate("Grantee", "представление");
    }
    return {};
}

bool takesRoleMembership(GranteeKind kind) {
    return kind == GranteeKind::User || kind == GranteeKind::Role;
}

QString statementGrantee(const Grantee& grantee, int dialect) {
    const QString name = statementGranteeName(grantee.name, dialect);
    const bool named = grantee.kind != GranteeKind::User && grantee.kind != GranteeKind::Role;
    // The PUBLIC exception applies to users and roles alone: a procedure called PUBLIC still gets
    // its word, because `named` decides first. A user JOHN gives "JOHN", or "user JOHN" once
    // sharedName is set.
    if (named || (grantee.sharedName && grantee.name != QLatin1String("PUBLIC")))
        return granteeKeyword(grantee.kind) + QLatin1Char(' ') + name;
    return name;
}

} // namespace kestrel::editor
