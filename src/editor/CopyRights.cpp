/*
 * Works out which GRANTs would give one grantee what another, the template, already holds. The
 * template's records are read into HeldPrivilege values without touching the rows, then matched to
 * rows by kind and name and compared with the boxes. The rows must therefore already show the
 * receiving grantee's rights when copyStatements runs, since a checked box is what suppresses a
 * statement. Nothing is sent from here; the last functions only word the preview, the script and
 * the messages.
 */
#include "editor/CopyRights.h"

#include "db/Query.h"
#include "editor/CatalogQueries.h"
#include "editor/DdlPrivilege.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/PrivilegeReader.h"
#include "editor/PrivilegeStatement.h"
#include "editor/RowList.h"

#include <QCoreApplication>
#include <QHash>

namespace kestrel::editor {

QStringList templatePrivilegesQueryText(int odsMajor) {
    QStringList text =
        hasFirebird3Objects(odsMajor) ? objectPrivilegesQueryText() : privilegesQueryText();
    // The line begins with "and", so it must stay last, behind a finished condition.
    text << QStringLiteral("  and (RDB$Field_Name is null)");
    return text;
}

std::vector<HeldPrivilege> readHeldPrivileges(db::Query& query, const QString& granteeName,
                                              int odsMajor) {
    return readHeldPrivileges(query, Grantee{granteeName}, odsMajor);
}

std::vector<HeldPrivilege> readHeldPrivileges(db::Query& query, const Grantee& grantee,
                                              int odsMajor) {
    const QString& granteeName = grantee.name;
    const bool firebird3 = hasFirebird3Objects(odsMajor);
    const QString relationColumn = QLatin1String(PrivilegeRelationColumn);
    const QString privilegeColumn = QLatin1String(PrivilegeColumn);
    const QString typeColumn = QLatin1String(PrivilegeObjectTypeColumn);
    std::vector<HeldPrivilege> held;
    query.setParam(QStringLiteral("User"), granteeName);
    // The parameter belongs to the query text used from ODS 12, so odsMajor must be the same value
    // the query was prepared with. It keeps apart grantees of different kinds that share a name.
    if (firebird3)
        query.setParam(QStringLiteral("UserType"), QString::number(userTypeOf(grantee.kind)));
    db::forEachRecord(query, [&] {
        const QString privilege = query.field(privilegeColumn);
        // Taking front() of an empty string is not allowed, so such a record is skipped here. Each
        // return inside the lambda skips one record and the reading goes on.
        if (privilege.isEmpty())
            return;
        HeldPrivilege record;
        record.name = query.field(relationColumn);
        std::optional<Box> box;
        if (firebird3) {
            const int type = query.field(typeColumn).trimmed().toInt();
            const auto kind = objectKindOfType(type);
            // DDL privileges have no object kind of their own, so they are recognised by type
            // number and translated to a row caption. The blanks must be cut first, because
            // ddlCaptionOf compares whole names: "SQL$TABLES" padded with blanks and the letter C
            // becomes "CREATE TABLE".
            if (!kind && type >= FirstDdlObjectType) {
                const auto caption =
                    ddlCaptionOf(withoutTrailingBlanks(record.name).toUtf8(), privilege.front());
                if (!caption)
                    return;
                record.kind = ObjectKind::Ddl;
                record.name = *caption;
                record.box = Box::X;
                held.push_back(record);
                return;
            }
            if (!kind)
                return;
            record.kind = *kind;
            box = boxForObjectPrivilege(*kind, privilege.front());
        } else {
            // Without an object type the kind follows from the letter: one that maps to box X
            // means a procedure, the others a table or view. An unknown letter leaves box empty,
            // and the check below drops the record.
            box = boxForPrivilege(privilege.front());
            record.kind = box == Box::X ? ObjectKind::Procedure : ObjectKind::TableOrView;
        }
        if (!box)
            return;
        record.box = *box;
        held.push_back(record);
    });
    return held;
}

QStringList copyStatements(const RowList& rows, const std::vector<HeldPrivilege>& held,
                           const QString& granteeName, int dialect) {
    return copyStatements(rows, held, Grantee{granteeName}, dialect);
}

QStringList copyStatements(const RowList& rows, const std::vector<HeldPrivilege>& held,
                           const Grantee& granteeName, int dialect) {
    // Per row index, the boxes the template holds there, as bits of Box.
    QHash<int, unsigned> wanted;
    // Collecting bits first means that repeated records of one privilege, say from two grantors,
    // give a single GRANT. A record with no matching row, on a row that is not shown, or for a box
    // the row does not display is dropped silently.
    for (const HeldPrivilege& record : held) {
        const TfrTable* row = rows.findLast(record.kind, record.name);
        if (row && rows.isShown(row->index()) && row->visible(record.box))
            wanted[row->index()] |= 1u << int(record.box);
    }
    QStringList statements;
    // Walking the shown rows, and not the hash, gives a stable row order. If the template holds S
    // and U on a table whose S is already checked, only the GRANT for U is added.
    for (int index : rows.shown()) {
        const auto found = wanted.constFind(index);
        if (found == wanted.constEnd())
            continue;
        const TfrTable& row = rows.at(index);
        for (Box box : PrivilegeBoxes) {
            if ((*found & (1u << int(box))) && !row.checked(box))
                statements << objectPrivilegeStatement(true, box, row.Kind, row.laTableName.caption,
                                                       granteeName, dialect);
        }
    }
    return statements;
}

QString copyPreviewText(const QString& templateName, const QString& grantee, int count) {
    return QCoreApplication::translate("CopyRights",
                                       "Права %1 будут даны %2: операторов %3, все или ни одного.")
        .arg(templateName.trimmed(), grantee.trimmed())
        .arg(count);
}

QString scriptText(const QStringList& statements) {
    // The last statement gets its ";" and line break too, and an empty list gives an empty text.
    QString text;
    for (const QString& sql : statements)
        text += sql + QStringLiteral(";\n");
    return text;
}

QString copyNothingText(const QString& templateName, const QString& grantee) {
    return QCoreApplication::translate(
               "CopyRights", "У %1 нет на показанных объектах прав, которых нет у %2: отправлять "
                             "нечего.")
        .arg(templateName.trimmed(), grantee.trimmed());
}

QString copyRefusedText(const QString& statement, const QString& failure) {
    // Both texts go into one arg call, so a "%2" inside the statement, for instance in a quoted
    // name, is not taken for a placeholder.
    return QCoreApplication::translate(
               "CopyRights",
               "Сервер отказал в операторе\n%1;\n\n%2\n\nКопирование отменено: ни одно "
               "право не дано.")
        .arg(statement, failure);
}

} // namespace kestrel::editor
