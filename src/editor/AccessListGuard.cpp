/*
 * Reads GRANT and REVOKE statements, replays them over the rights records already in the database,
 * and throws when the outcome would break the access list rule. checkAccessLists drives it:
 * accessChangeOf splits a text with tokensOf and walks its words left to right, and the changes
 * found are applied in order to an AccessRecordBook filled from RDB$USER_PRIVILEGES. The book then
 * judges the objects granted on through faultOf. Two early exits avoid reading the records: no
 * risky grant among the statements, or a server version without the fault.
 */
#include "editor/AccessListGuard.h"

#include "core/Error.h"
#include "db/Query.h"

#include <QSet>
#include <algorithm>

namespace kestrel::editor {

namespace {

constexpr int NameWidth = 252; // CHAR(63) in UTF-8: every name whole, on ODS 12 and 13

// A statement's words: names unquoted in upper case, "quoted" ones as written (quoted set), and
// the marks ( ) , alone.
struct Token {
    QString text;
    bool quoted = false;

    // A quoted word never matches, so a table named "ON" is not taken for the keyword.
    bool is(const char* word) const {
        return !quoted && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
};

// Gives nothing for a quoted name that is never closed and for a word that begins with a single
// quote. For example, update("a""b") becomes UPDATE, the opening mark, the quoted name a"b and the
// closing mark.
std::optional<std::vector<Token>> tokensOf(const QString& sql) {
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(' || c == u')' || c == u',') {
            tokens.push_back({QString(c), false});
            ++i;
        } else if (c == u'"') {
            QString name;
            for (++i;; ++i) {
                if (i >= sql.size())
                    return std::nullopt;
                if (sql[i] == u'"') {
                    // A doubled quote stands for one quote inside the name; a single one ends it.
                    if (i + 1 < sql.size() && sql[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i];
            }
            tokens.push_back({name, true});
        } else if (c == u'\'') {
            return std::nullopt; // no statement of a table's rights holds a string
        } else {
            const qsizetype start = i;
            while (i < sql.size() && !sql[i].isSpace() && sql[i] != u'(' && sql[i] != u')' &&
                   sql[i] != u',' && sql[i] != u'"')
                ++i;
            tokens.push_back({sql.mid(start, i - start).toUpper(), false});
        }
    }
    return tokens;
}

// The letters match those stored in RDB$PRIVILEGE. ALL is spelled out because records hold one
// letter each, so that revoking ALL takes back every one of the five. An empty result makes
// accessChangeOf give the statement up.
QString privilegeLetters(const Token& word) {
    if (word.is("select"))
        return QStringLiteral("S");
    if (word.is("insert"))
        return QStringLiteral("I");
    if (word.is("update"))
        return QStringLiteral("U");
    if (word.is("delete"))
        return QStringLiteral("D");
    if (word.is("references"))
        return QStringLiteral("R");
    if (word.is("all"))
        return QStringLiteral("SIUDR");
    return {};
}

// Nothing means the word is itself a name; the caller then keeps the kind User that an
// AccessRecord starts with.
std::optional<GranteeKind> granteeWord(const Token& word) {
    if (word.is("user"))
        return GranteeKind::User;
    if (word.is("role"))
        return GranteeKind::Role;
    if (word.is("procedure"))
        return GranteeKind::Procedure;
    if (word.is("function"))
        return GranteeKind::Function;
    if (word.is("package"))
        return GranteeKind::Package;
    if (word.is("trigger"))
        return GranteeKind::Trigger;
    if (word.is("view"))
        return GranteeKind::View;
    return std::nullopt;
}

} // namespace

// Walks the words with the single index `at`, giving up with nothing at the first word that does
// not fit. For example, grant update (A, B) on T to role R gives privileges "U", columns A and B,
// object T and grantee R of kind Role. Words after the grantee, such as WITH GRANT OPTION, are not
// read.
std::optional<AccessChange> accessChangeOf(const QString& sql) {
    const std::optional<std::vector<Token>> read = tokensOf(sql);
    if (!read || read->empty())
        return std::nullopt;
    const std::vector<Token>& t = *read;
    std::size_t at = 0;
    const auto more = [&] { return at < t.size(); };
    AccessChange change;
    if (t[at].is("grant"))
        change.grant = true;
    else if (t[at].is("revoke"))
        change.grant = false;
    else
        return std::nullopt;
    ++at;
    // The size test comes first because three words are read ahead; a shorter text must fail here
    // without reading past the end.
    if (!change.grant && at + 2 < t.size() && t[at].is("grant") && t[at + 1].is("option") &&
        t[at + 2].is("for")) {
        change.optionOnly = true;
        at += 3;
    }
    // The privileges, each maybe with its columns, up to "on".
    for (;;) {
        if (!more())
            return std::nullopt;
        const QString letters = privilegeLetters(t[at]);
        if (letters.isEmpty())
            return std::nullopt; // a role, a DDL privilege, execute, usage
        ++at;
        if (more() && t[at].is("privileges"))
            ++at;
        change.privileges += letters;
        if (more() && t[at].text == u'(' && !t[at].quoted) {
            // Starts after the opening mark and stops on the closing one, which the step after the
            // loop passes over. A text that ends inside the list gives nothing.
            for (++at;; ++at) {
                if (!more())
                    return std::nullopt;
                if (t[at].text == u')' && !t[at].quoted)
                    break;
                if (t[at].text == u',' && !t[at].quoted)
                    continue;
                change.columns << t[at].text;
            }
            ++at;
        }
        if (more() && t[at].text == u',' && !t[at].quoted) {
            ++at;
            continue;
        }
        break;
    }
    if (!more() || !t[at].is("on"))
        return std::nullopt;
    ++at;
    // The word TABLE or VIEW is optional: a bare name after ON is taken as a table or view, while
    // the other object kinds are turned away here.
    if (more() && (t[at].is("table") || t[at].is("view")))
        ++at;
    else if (more() && (t[at].is("procedure") || t[at].is("function") || t[at].is("package") ||
                        t[at].is("sequence") || t[at].is("generator") || t[at].is("exception")))
        return std::nullopt;
    if (!more())
        return std::nullopt;
    change.object = t[at++].text;
    if (!more() || !(t[at].is(change.grant ? "to" : "from")))
        return std::nullopt;
    ++at;
    if (!more())
        return std::nullopt;
    // A word of a kind is the kind only when a name follows it ("to user", a user named USER,
    // has none).
    if (const auto kind = granteeWord(t[at]);
        kind && at + 1 < t.size() && !t[at + 1].is("with") && !t[at + 1].is("granted")) {
        change.grantee.granteeKind = *kind;
        ++at;
    }
    // Without a kind word the kind stays User, so a grant to PUBLIC reads as the User named
    // PUBLIC, the one isPrivateColumnGrant exempts.
    change.grantee.grantee = t[at].text;
    return change;
}

// Changes must be applied in the order they will be sent, since a revoke erases only what is in
// the book by then.
void AccessRecordBook::apply(const AccessChange& change) {
    if (change.optionOnly)
        return;
    const auto same = [&](const Entry& entry) {
        return entry.object == change.object &&
               entry.record.granteeKind == change.grantee.granteeKind &&
               entry.record.grantee == change.grantee.grantee;
    };
    // An entry holds one privilege, so "SIUDR" goes through this loop five times.
    for (const QChar letter : change.privileges) {
        const QString privilege(letter);
        if (!change.grant) {
            // A revoke of a privilege takes back its column grants too; of some columns, those.
            std::erase_if(entries, [&](const Entry& entry) {
                // A whole-object entry has an empty column, so revoking UPDATE on column A leaves
                // a whole-object UPDATE entry in place.
                return same(entry) && entry.privilege == privilege &&
                       (change.columns.isEmpty() || change.columns.contains(entry.record.column));
            });
            continue;
        }
        // One empty column stands for the whole object, so that the loop below runs once for a
        // grant without columns.
        const QStringList columns =
            change.columns.isEmpty() ? QStringList{QString()} : change.columns;
        for (const QString& column : columns) {
            // Granting the same right twice adds two equal entries. That does not matter to the
            // rule, which needs just one of each sort, and a later revoke erases both.
            AccessRecord record = change.grantee;
            record.column = column;
            if (record.isPackage() || record.isPrivateColumnGrant())
                entries.push_back({change.object, privilege, record});
        }
    }
}

std::optional<AccessListFault> AccessRecordBook::faultOf(const QString& object) const {
    std::vector<AccessRecord> records;
    for (const Entry& entry : entries)
        if (entry.object == object)
            records.push_back(entry.record);
    return accessListFault(object, records);
}

QString engineVersion(db::Database& database, db::Transaction& transaction) {
    db::Query version(database, transaction);
    version.sql() << QStringLiteral(
        "select RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') as VERSION from RDB$DATABASE");
    version.addField(QStringLiteral("VERSION"), 255);
    // Stays empty when the query gives no record; serverHasBadAcl then counts the server as having
    // the fault.
    QString engine;
    db::forEachRecord(version, [&] { engine = version.field(0).trimmed(); });
    return engine;
}

void checkAccessLists(db::Database& database, db::Transaction& transaction,
                      const QStringList& statements) {
    std::vector<AccessChange> changes;
    // Becomes true once a grant could add a record the rule cares about. Granting SELECT on T to
    // PUBLIC does not, nor does a column grant to PUBLIC; a column grant to a role or any right
    // for a package does.
    bool risky = false;
    for (const QString& sql : statements) {
        std::optional<AccessChange> change = accessChangeOf(sql);
        if (!change)
            continue;
        if (change->grant &&
            (change->grantee.isPackage() ||
             (!change->columns.isEmpty() && !(change->grantee.granteeKind == GranteeKind::User &&
                                              change->grantee.grantee == QLatin1String("PUBLIC")))))
            risky = true;
        // Changes that are not risky are kept as well: a revoke among them may take away the very
        // record that would complete the fault.
        changes.push_back(std::move(*change));
    }
    if (!risky)
        return;

    if (!serverHasBadAcl(engineVersion(database, transaction)))
        return;

    db::Query query(database, transaction);
    // The condition selects the records that AccessRecordBook::apply would keep from a grant. Both
    // must follow the same rule, or the book would mix two different views of what matters.
    query.sql() << QStringLiteral("select RDB$RELATION_NAME, RDB$USER, RDB$USER_TYPE, "
                                  "RDB$PRIVILEGE, RDB$FIELD_NAME from RDB$USER_PRIVILEGES")
                << QStringLiteral("where RDB$OBJECT_TYPE = 0 and (RDB$USER_TYPE = 18 or "
                                  "(RDB$FIELD_NAME is not null and not (RDB$USER = 'PUBLIC' "
                                  "and RDB$USER_TYPE = 8)))");
    for (const char* column :
         {"RDB$RELATION_NAME", "RDB$USER", "RDB$USER_TYPE", "RDB$PRIVILEGE", "RDB$FIELD_NAME"})
        query.addField(QString::fromLatin1(column), NameWidth);
    AccessRecordBook book;
    db::forEachRecord(query, [&] {
        // A null type becomes -1, and a record whose type maps to no kind is left out of the book.
        const auto kind = granteeKindOfType(int(query.integer(2).value_or(-1)));
        if (!kind)
            return;
        AccessRecord record{*kind, QString::fromUtf8(query.bytes(1)),
                            QString::fromUtf8(query.bytes(4))};
        // The privilege is trimmed because apply compares it with a single letter, which a padded
        // value would never equal.
        book.entries.push_back({QString::fromUtf8(query.bytes(0)),
                                QString::fromUtf8(query.bytes(3)).trimmed(), record});
    });
    QSet<QString> granted;
    // All changes are applied before anything is judged, so only the final state counts: a column
    // grant that a later statement revokes causes no refusal.
    for (const AccessChange& change : changes) {
        book.apply(change);
        if (change.grant)
            granted.insert(change.object);
    }
    // remove() succeeds only the first time for an object, so each is judged once, in the order of
    // the statements. An object that is only revoked from is not judged, even if its records
    // already break the rule.
    for (const AccessChange& change : changes)
        if (change.grant && granted.remove(change.object))
            if (const auto fault = book.faultOf(change.object))
                throw Error(accessListRefusal(*fault));
}

} // namespace kestrel::editor
