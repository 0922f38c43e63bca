#include "editor/DdlPrivilege.h"

#include "editor/CatalogQueries.h"

#include <vector>

namespace kestrel::editor {

namespace {

struct DdlObject {
    const char* relation; // as RDB$RELATION_NAME holds it
    const char* words;    // as a GRANT names the kind
};

// The order here, with the operations inside it, is the order of the captions: CREATE TABLE, ALTER
// ANY TABLE, DROP ANY TABLE, CREATE VIEW and so on, 12 times 3 in all.
constexpr DdlObject ddlObjects[] = {
    {"SQL$TABLES", "TABLE"},         {"SQL$VIEWS", "VIEW"},
    {"SQL$PROCEDURES", "PROCEDURE"}, {"SQL$FUNCTIONS", "FUNCTION"},
    {"SQL$PACKAGES", "PACKAGE"},     {"SQL$GENERATORS", "GENERATOR"},
    {"SQL$DOMAINS", "DOMAIN"},       {"SQL$EXCEPTIONS", "EXCEPTION"},
    {"SQL$ROLES", "ROLE"},           {"SQL$CHARSETS", "CHARACTER SET"},
    {"SQL$COLLATIONS", "COLLATION"}, {"SQL$FILTERS", "FILTER"},
};

struct DdlOperation {
    char letter;
    const char* words;
};

// The trailing blank is needed, because captionOf joins the two parts without a separator.
constexpr DdlOperation ddlOperations[] = {
    {'C', "CREATE "},
    {'L', "ALTER ANY "},
    {'O', "DROP ANY "},
};

// The database's own privileges: no kind of object and no ANY in their words, and no CREATE
// (CREATE DATABASE is kept in the security database, not in the database it would make).
struct DatabasePrivilege {
    char letter;
    const char* caption;
};

constexpr DatabasePrivilege databasePrivileges[] = {
    {'L', "ALTER DATABASE"},
    {'O', "DROP DATABASE"},
};

constexpr const char* DatabaseRelation = "SQL$DATABASE";

struct DdlRow {
    QLatin1String relation;
    QChar letter;
    QString caption;
};

// Every DDL privilege's row, in row order: the kinds of object, then the database's.
const std::vector<DdlRow>& ddlRows() {
    static const std::vector<DdlRow> rows = [] {
        std::vector<DdlRow> all;
        for (const DdlObject& object : ddlObjects)
            for (const DdlOperation& operation : ddlOperations)
                all.push_back({QLatin1String(object.relation), QLatin1Char(operation.letter),
                               QLatin1String(operation.words) + QLatin1String(object.words)});
        for (const DatabasePrivilege& privilege : databasePrivileges)
            all.push_back({QLatin1String(DatabaseRelation), QLatin1Char(privilege.letter),
                           QLatin1String(privilege.caption)});
        return all;
    }();
    return rows;
}

} // namespace

QStringList ddlPrivilegeCaptions(int odsMajor) {
    QStringList captions;
    if (odsMajor < Firebird3Ods)
        return captions;
    for (const DdlRow& row : ddlRows())
        captions << row.caption;
    return captions;
}

std::optional<QString> ddlCaptionOf(QByteArrayView relation, QChar letter) {
    for (const DdlRow& row : ddlRows())
        if (letter == row.letter &&
            relation == QByteArrayView(row.relation.data(), row.relation.size()))
            return row.caption;
    return std::nullopt;
}

QString ddlRelationOf(const QString& caption) {
    for (const DdlRow& row : ddlRows())
        if (caption == row.caption)
            return row.relation;
    return {};
}

QString ddlStatementWords(const QString& caption) {
    return caption.toLower();
}

} // namespace kestrel::editor
