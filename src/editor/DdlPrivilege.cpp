/*
 * Translates between the way the server records a DDL privilege, a relation name with a letter,
 * and the caption its row carries. Both directions search the same two tables and build captions
 * with captionOf, so they cannot drift apart.
 */
#include "editor/DdlPrivilege.h"

#include "editor/CatalogQueries.h"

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

QString captionOf(const DdlOperation& operation, const DdlObject& object) {
    return QLatin1String(operation.words) + QLatin1String(object.words);
}

} // namespace

QStringList ddlPrivilegeCaptions(int odsMajor) {
    QStringList captions;
    if (odsMajor < Firebird3Ods)
        return captions;
    for (const DdlObject& object : ddlObjects)
        for (const DdlOperation& operation : ddlOperations)
            captions << captionOf(operation, object);
    return captions;
}

// The relation must come without padding. A known relation with an unknown letter ends the search
// at once, since no relation is listed twice.
std::optional<QString> ddlCaptionOf(QByteArrayView relation, QChar letter) {
    for (const DdlObject& object : ddlObjects) {
        if (relation != QByteArrayView(object.relation))
            continue;
        for (const DdlOperation& operation : ddlOperations)
            if (letter == QLatin1Char(operation.letter))
                return captionOf(operation, object);
        return std::nullopt;
    }
    return std::nullopt;
}

// Compares with each built caption instead of splitting at blanks, as both parts can hold one, as
// in "ALTER ANY CHARACTER SET". The match is case-sensitive, so the lower-case words of
// ddlStatementWords find nothing; an unknown caption gives an empty string.
QString ddlRelationOf(const QString& caption) {
    for (const DdlObject& object : ddlObjects)
        for (const DdlOperation& operation : ddlOperations)
            if (caption == captionOf(operation, object))
                return QLatin1String(object.relation);
    return {};
}

QString ddlStatementWords(const QString& caption) {
    return caption.toLower();
}

} // namespace kestrel::editor
