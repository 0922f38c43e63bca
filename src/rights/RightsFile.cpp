/*
 * Reads a script of create role, grant, set sql dialect and commit statements into roles and
 * rights, and turns these into a RightSet. readRightsFile checks the bytes and passes the text to
 * parseRightsFile, whose Parser takes tokens from one Lexer, chooses a method by a statement's
 * first words and gathers the results in a RightsFile. Nothing is half accepted: the first fault
 * ends the reading with a message. Two things stay open until later: whether a grantee written
 * without a kind is a role, settled after the last statement, and who an unnamed grantor is,
 * settled by referenceOf.
 */
#include "rights/RightsFile.h"

#include "core/Error.h"
#include "rights/RightsFileLexer.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace kestrel::rights {

namespace {

using namespace lexing;

// The longest name any Firebird server holds (ODS 13: 63 characters).
constexpr qsizetype LongestName = 63;

// A character no one sees as part of a name (as the window's rule for typed names).
bool invisible(char32_t c) {
    // Decides by Unicode category. Categories not listed count as visible, among them letters,
    // marks, punctuation and private-use characters.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    // Only an unpaired surrogate gets here: checkDelimited joins a proper pair into one code point
    // before asking.
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // Of the space characters only the plain blank U+0020 passes. A no-break space (U+00A0) looks
    // the same but makes a different name, so it is refused.
    case QChar::Separator_Space:
        return c != U' ';
    default:
        return false;
    }
}

// The DDL privileges' objects, by the words that name their kind.
const QHash<QString, QString>& ddlObjects() {
    // Built once, on the first call, which may come from the thread that RightsCommand starts for
    // reading the file. The keys are lower case, so ddlObject lowers the word before looking it
    // up. "sequence" and "generator" lead to the same object and thus give equal records.
    static const QHash<QString, QString> objects = {
        {QStringLiteral("table"), QStringLiteral("SQL$TABLES")},
        {QStringLiteral("view"), QStringLiteral("SQL$VIEWS")},
        {QStringLiteral("procedure"), QStringLiteral("SQL$PROCEDURES")},
        {QStringLiteral("function"), QStringLiteral("SQL$FUNCTIONS")},
        {QStringLiteral("package"), QStringLiteral("SQL$PACKAGES")},
        {QStringLiteral("sequence"), QStringLiteral("SQL$GENERATORS")},
        {QStringLiteral("generator"), QStringLiteral("SQL$GENERATORS")},
        {QStringLiteral("domain"), QStringLiteral("SQL$DOMAINS")},
        {QStringLiteral("exception"), QStringLiteral("SQL$EXCEPTIONS")},
        {QStringLiteral("role"), QStringLiteral("SQL$ROLES")},
        {QStringLiteral("character set"), QStringLiteral("SQL$CHARSETS")},
        {QStringLiteral("collation"), QStringLiteral("SQL$COLLATIONS")},
        {QStringLiteral("filter"), QStringLiteral("SQL$FILTERS")},
    };
    return objects;
}

// Kept out of ddlObjects because the database takes no "any": "alter database" is read, while
// "alter any database" finds no entry in that table and is refused.
const QString DatabaseObject = QStringLiteral("SQL$DATABASE");

// A word that may stand before a grantee's name, and the kind it gives. PUBLIC is not among them,
// as grantee() handles it before looking here.
struct GranteeWords {
    const char* word;
    GranteeKind kind;
};
constexpr GranteeWords granteeWords[] = {
    {"user", GranteeKind::User},           {"role", GranteeKind::Role},
    {"procedure", GranteeKind::Procedure}, {"function", GranteeKind::Function},
    {"package", GranteeKind::Package},     {"trigger", GranteeKind::Trigger},
    {"view", GranteeKind::View},
};

// A word that may stand before the object's name after "on", and the kind it gives.
struct ObjectWords {
    const char* word;
    ObjectKind kind;
};
// "view" has no entry: a view is written like a table, with "table" or with no kind word, and both
// give Relation.
constexpr ObjectWords objectWords[] = {
    {"table", ObjectKind::Relation},      {"procedure", ObjectKind::Procedure},
    {"function", ObjectKind::Function},   {"package", ObjectKind::Package},
    {"sequence", ObjectKind::Generator},  {"generator", ObjectKind::Generator},
    {"exception", ObjectKind::Exception},
};

// The kind in words, with its article, for the message that a privilege does not fit the object.
QString objectKindWord(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Relation:
        return QStringLiteral("a table or view");
    case ObjectKind::Procedure:
        return QStringLiteral("a procedure");
    case ObjectKind::Function:
        return QStringLiteral("a function");
    case ObjectKind::Package:
        return QStringLiteral("a package");
    case ObjectKind::Generator:
        return QStringLiteral("a sequence");
    case ObjectKind::Exception:
        return QStringLiteral("an exception");
    // grantOnObject passes only kinds from objectWords or Relation, so this branch merely keeps
    // the function total.
    default:
        return QStringLiteral("that object");
    }
}

// The privileges that go with each kind of object.
bool fits(char privilege, ObjectKind kind) {
    // Letters are those of Right::privilege. Memberships and DDL privileges do not come through
    // here: grantRoles and grantDdl set their letters themselves.
    switch (kind) {
    case ObjectKind::Relation:
        return QByteArrayView("SIUDR").contains(privilege);
    case ObjectKind::Procedure:
    case ObjectKind::Function:
    case ObjectKind::Package:
        return privilege == 'X';
    case ObjectKind::Generator:
    case ObjectKind::Exception:
        return privilege == 'G';
    default:
        return false;
    }
}

// One privilege as written: its letter, the word, its columns.
struct Privilege {
    char letter;
    // Kept for messages only. After "all" each of the five letters carries "all", so a refusal
    // quotes what the file says and not a privilege it never names.
    QString word;
    // Empty means the whole object. Only update and references are read with columns.
    QStringList columns;
};

// One name after "to", before it is combined with the statement's privileges and options.
struct Grantee {
    GranteeKind kind = GranteeKind::User;
    QString name;
    bool bare = false; // no kind written: a role when the file creates one of that name
};

// A recursive descent parser that looks one token ahead. Each method takes exactly the tokens of
// its own part, so the order of calls is the grammar. One object reads one text: parse() uses up
// the lexer and fills roleLines_ and bare_, which are not reset.
class Parser {
public:
    // file_ refers to the caller's string and does not copy it, so the string must outlive the
    // parser.
    Parser(const QString& text, const QString& file) : lexer_(text, file), file_(file) {}

    // Reads statements until the text ends. A text without statements gives no roles, no rights
    // and dialect 1.
    RightsFile parse() {
        RightsFile result;
        result.name = file_;
        for (;;) {
            const Token first = lexer_.next();
            // The end is accepted only here, between statements. Inside one it reaches failAt as
            // an unexpected token.
            if (first.kind == Token::Kind::End)
                break;
            // Set before the statement is read, since failAt and trailer() name this line when the
            // trouble shows further down.
            start_ = first.line;
            statement(first, result);
        }
        // Done after the last statement because a role may be created below its grants: with
        // "grant select on T to CLERK;" followed by "create role CLERK;", the grantee CLERK
        // becomes a role. Written as "to user CLERK" it stays a user, for then it is not bare.
        QSet<QString> roles;
        for (const Role& role : result.roles)
            roles.insert(role.name);
        // bare_[i] belongs to rights[i], so nothing may sort, drop or insert rights before this
        // loop.
        for (std::size_t i = 0; i < result.rights.size(); ++i)
            if (bare_[i] && roles.contains(result.rights[i].grantee))
                result.rights[i].granteeKind = GranteeKind::Role;
        // The last "set sql dialect" counts for the whole result, though each one governs the
        // reading of names only from its place on.
        result.dialect = dialect_;
        return result;
    }

private:
    // Never returns, and callers rely on that: the code after a failed check goes on as if the
    // token were the right one.
    [[noreturn]] void failAt(const Token& token, const QString& what) const {
        // A statement cut short by the end of the file is told where it begins.
        if (token.kind == Token::Kind::End)
            fail(file_, start_,
                 QStringLiteral("the statement that begins here is cut short: %1, and the file "
                                "ends before it does")
                     .arg(what));
        fail(file_, token.line, what);
    }

    // Takes the next token and insists on `word`. `after` is used only in the message, to show
    // where in the statement the word is missing.
    Token expectWord(const char* word, const char* after) {
        const Token token = lexer_.next();
        if (!isWord(token, word))
            failAt(token, QStringLiteral("\"%1\" is wanted after \"%2\", not %3")
                              .arg(QLatin1String(word), QLatin1String(after), shown(token)));
        return token;
    }

    // Closes the statements that have no grantees. Grants end in trailer(), which takes their ';'
    // itself.
    void expectEnd(const char* what) {
        const Token token = lexer_.next();
        if (!isMark(token, ';'))
            failAt(
                token,
                QStringLiteral("%1 ends with ';', not %2").arg(QLatin1String(what), shown(token)));
    }

    // A name as the server holds it: a plain word in upper case, a delimited one as it stands.
    QString name(const QString& wanted, const QString& after) {
        const Token token = lexer_.next();
        return nameOf(token, wanted, after);
    }

    // For a token already taken, as grantee() must take one before it knows whether that is a kind
    // or a name. Plain clerk and delimited "CLERK" both give CLERK, while delimited "clerk" stays
    // a name of its own.
    QString nameOf(const Token& token, const QString& wanted, const QString& after) {
        if (token.kind == Token::Kind::Word) {
            if (token.text.size() > LongestName)
                failAt(token, QStringLiteral("the name %1 is longer than a Firebird name can be "
                                             "(%2 characters)")
                                  .arg(token.text)
                                  .arg(LongestName));
            return token.text.toUpper();
        }
        if (token.kind != Token::Kind::Delimited)
            failAt(token, QStringLiteral("%1 is wanted after \"%2\", not %3")
                              .arg(wanted, after, shown(token)));
        // dialect_ starts at 1, so a file with delimited names needs its "set sql dialect 3;"
        // above the first of them, not just anywhere.
        if (dialect_ < 3)
            failAt(token, QStringLiteral("the name \"%1\" is in double quotes, which dialect 1 "
                                         "reads as a string: write \"set sql dialect 3;\" first")
                              .arg(token.text));
        checkDelimited(token);
        return token.text;
    }

    // Refuses delimited names that could not come back from the server as written. Such a name
    // would never equal the one read from a database, and the two would go on looking different.
    void checkDelimited(const Token& token) const {
        const QString& name = token.text;
        if (name.isEmpty())
            failAt(token, QStringLiteral("the name \"\" is empty: no object has it"));
        // Counts characters, not UTF-16 units: 62 letters and one surrogate pair are 64 units but
        // 63 characters, which is still allowed.
        qsizetype characters = 0;
        for (qsizetype i = 0; i < name.size(); ++i, ++characters) {
            char32_t c = name[i].unicode();
            // Printable ASCII needs no look at its category. DEL (0x7F) is left out of the range
            // on purpose and is refused below as a control character.
            if (c >= 0x20 && c < 0x7F)
                continue;
            if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(name[i], name[i + 1]);
                // Steps over the low half, so that the pair adds one to `characters` and its
                // second unit is not judged alone.
                ++i;
            }
            // In the message a NUL is replaced by its visible symbol U+2400, and the code point is
            // given too, since the character itself could not be seen there.
            if (invisible(c))
                failAt(token,
                       QStringLiteral("the name \"%1\" holds a character no one sees (%2): "
                                      "Kestrel cannot write it back as it stands")
                           .arg(QString(name).replace(QChar(0), QChar(0x2400)), codePoint(c)));
        }
        if (characters > LongestName)
            failAt(token, QStringLiteral("the name \"%1\" is longer than a Firebird name can be "
                                         "(%2 characters)")
                              .arg(name)
                              .arg(LongestName));
        // Only blanks at the end are refused: "MY TABLE" passes, while "AB  " fails with the hint
        // that the server would hold "AB".
        if (name.endsWith(u' ')) {
            QString kept = name;
            while (kept.endsWith(u' '))
                kept.chop(1);
            failAt(token, QStringLiteral("the name \"%1\" ends in a blank, which the server drops: "
                                         "it would hold the name \"%2\"")
                              .arg(name, kept));
        }
    }

    // Chooses the method by the first word, which is already taken. A file states which rights
    // there are, not steps to run, so a revoke is refused like any other unknown statement.
    void statement(const Token& first, RightsFile& result) {
        if (isMark(first, ';'))
            return; // an empty statement says nothing
        if (isWord(first, "set"))
            return setDialect();
        // Accepted so that a script meant for isql can be read, but it leaves no trace in the
        // result.
        if (isWord(first, "commit")) {
            if (isWord(lexer_.peek(), "work"))
                lexer_.next();
            return expectEnd("\"commit\"");
        }
        // The second word is only peeked at. With "create table" it is therefore still there for
        // the message below, which quotes both words.
        if (isWord(first, "create") && isWord(lexer_.peek(), "role"))
            return createRole(result);
        if (isWord(first, "grant"))
            return grant(result);
        QString words = first.text;
        if (first.kind == Token::Kind::Word && lexer_.peek().kind == Token::Kind::Word)
            words += u' ' + lexer_.peek().text;
        failAt(first, QStringLiteral("\"%1\" is not a statement of a rights file (it holds only "
                                     "create role, grant, set sql dialect and commit)")
                          .arg(words));
    }

    // The new dialect is in force from the next statement on, for nameOf.
    void setDialect() {
        expectWord("sql", "set");
        expectWord("dialect", "sql");
        const Token number = lexer_.next();
        if (number.kind != Token::Kind::Number ||
            (number.text != QLatin1String("1") && number.text != QLatin1String("3")))
            failAt(number, QStringLiteral("the dialect is 1 or 3, not %1").arg(shown(number)));
        dialect_ = number.text.toInt();
        expectEnd("\"set sql dialect\"");
    }

    void createRole(RightsFile& result) {
        // Takes the word "role", which statement() has only peeked at.
        lexer_.next(); // role
        // Noted before name() takes the token, so that a repeated role is reported at the line of
        // its name even when the statement runs over several lines.
        const int line = lexer_.peek().line;
        Role role;
        role.name = name(QStringLiteral("the role's name"), QStringLiteral("create role"));
        if (isWord(lexer_.peek(), "set")) {
            lexer_.next();
            expectWord("system", "set");
            expectWord("privileges", "system");
            expectWord("to", "privileges");
            // At least one name is needed, and a comma must be followed by another. Names are
            // upper-cased and kept in the order written.
            for (;;) {
                const Token privilege = lexer_.next();
                if (privilege.kind != Token::Kind::Word)
                    failAt(privilege, QStringLiteral("a system privilege's name is wanted, not %1")
                                          .arg(shown(privilege)));
                role.systemPrivileges << privilege.text.toUpper();
                if (!isMark(lexer_.peek(), ','))
                    break;
                lexer_.next();
            }
        }
        expectEnd("\"create role\"");
        // Compared as the server holds the names, so clerk and CLERK are the same role. Refusing
        // the repeat here is what lets referenceOf sort the roles without dropping any.
        const auto same = roleLines_.constFind(role.name);
        if (same != roleLines_.cend())
            fail(file_, line,
                 QStringLiteral("the role %1 is created twice (first on line %2)")
                     .arg(role.name)
                     .arg(*same));
        // Remembers the line for the message about a second creation.
        roleLines_.insert(role.name, line);
        result.roles.push_back(role);
    }

    // Tells the three forms of grant apart by one peeked word and leaves it for the chosen method
    // to read.
    void grant(RightsFile& result) {
        const Token first = lexer_.peek();
        static const char* const objectPrivileges[] = {"all",    "select",     "insert",  "update",
                                                       "delete", "references", "execute", "usage"};
        for (const char* word : objectPrivileges)
            if (isWord(first, word))
                return grantOnObject(result);
        if (isWord(first, "create") || isWord(first, "alter") || isWord(first, "drop"))
            return grantDdl(result);
        // Any other word counts as a role's name, so a misspelt privilege ends up here: "grant
        // slect on T to X" fails at "on", where "to" or ',' is wanted.
        return grantRoles(result);
    }

    // No parenthesis gives an empty list, meaning the whole object. "()" is refused, because
    // name() wants a name right after '(', so an empty list has that one meaning.
    QStringList columns(const QString& privilege) {
        QStringList names;
        if (!isMark(lexer_.peek(), '('))
            return names;
        lexer_.next();
        for (;;) {
            names << name(QStringLiteral("a column's name"), privilege + QStringLiteral(" ("));
            const Token token = lexer_.next();
            if (isMark(token, ')'))
                return names;
            if (!isMark(token, ','))
                failAt(token, QStringLiteral("the columns of %1 go between '(' and ')', "
                                             "separated by ',', not %2")
                                  .arg(privilege, shown(token)));
        }
    }

    // Reads the whole statement before adding anything, then makes one record for each grantee,
    // privilege and column. "grant select, update (A, B) on T to X, Y" gives S, U on A and U on B
    // for each of X and Y: six records.
    void grantOnObject(RightsFile& result) {
        std::vector<Privilege> privileges;
        for (;;) {
            const Token word = lexer_.next();
            const QString lower = word.text.toLower();
            if (isWord(word, "all")) {
                if (isWord(lexer_.peek(), "privileges"))
                    lexer_.next();
                // Stands for the five table privileges, each on the whole object. On a procedure
                // the check below then fails at 'S' and quotes "all".
                for (const char letter : {'S', 'I', 'U', 'D', 'R'})
                    privileges.push_back({letter, QStringLiteral("all"), {}});
            } else if (isWord(word, "select") || isWord(word, "insert") || isWord(word, "delete") ||
                       isWord(word, "execute") || isWord(word, "usage")) {
                const char letter = isWord(word, "select")    ? 'S'
                                    : isWord(word, "insert")  ? 'I'
                                    : isWord(word, "delete")  ? 'D'
                                    : isWord(word, "execute") ? 'X'
                                                              : 'G';
                privileges.push_back({letter, lower, {}});
            } else if (isWord(word, "update") || isWord(word, "references")) {
                privileges.push_back({isWord(word, "update") ? 'U' : 'R', lower, columns(lower)});
            } else {
                failAt(word, QStringLiteral("a privilege (select, insert, update, delete, "
                                            "references, execute, usage or all) is wanted, not %1")
                                 .arg(shown(word)));
            }
            const Token next = lexer_.next();
            if (isWord(next, "on"))
                break;
            if (!isMark(next, ','))
                failAt(next, QStringLiteral("\"on\" or ',' is wanted after \"%1\", not %2")
                                 .arg(lower, shown(next)));
        }
        // Without a kind word the object is a table or view.
        ObjectKind kind = ObjectKind::Relation;
        for (const ObjectWords& words : objectWords)
            if (isWord(lexer_.peek(), words.word)) {
                // The loop must stop once the word is taken, or the object's own name would be
                // compared with the remaining kinds.
                lexer_.next();
                kind = words.kind;
                break;
            }
        // Peeked before name() takes it, so that a privilege that does not fit is reported at the
        // object. The check has to wait until here because the privileges are written before the
        // kind is known.
        const Token objectToken = lexer_.peek();
        const QString object = name(QStringLiteral("the object's name"), QStringLiteral("on"));
        for (const Privilege& privilege : privileges)
            if (!fits(privilege.letter, kind))
                failAt(objectToken, QStringLiteral("\"%1\" is not a privilege on %2")
                                        .arg(privilege.word, objectKindWord(kind)));
        const std::vector<Grantee> grantees = granteeList(true);
        const Options options = trailer(false);
        for (const Grantee& grantee : grantees)
            for (const Privilege& privilege : privileges) {
                Right right = rightOf(grantee, options);
                right.objectKind = kind;
                right.object = object;
                right.privilege = privilege.letter;
                if (privilege.columns.isEmpty())
                    add(result, right, grantee);
                // Runs only when columns were written. The same record is added again with just
                // the column changed, and without a whole-object record beside it.
                for (const QString& column : privilege.columns) {
                    right.column = column;
                    add(result, right, grantee);
                }
            }
    }

    // Reads a list such as "create table, alter any view, drop database to X" into pairs of letter
    // and object, then makes one record for each grantee and pair.
    void grantDdl(RightsFile& result) {
        std::vector<std::pair<char, QString>> privileges;
        for (;;) {
            const Token verb = lexer_.next();
            char letter = 'C';
            if (isWord(verb, "alter") || isWord(verb, "drop")) {
                letter = isWord(verb, "alter") ? 'L' : 'O';
                if (isWord(lexer_.peek(), "database")) {
                    lexer_.next();
                    privileges.emplace_back(letter, DatabaseObject);
                } else {
                    // "any" is required after alter and drop but not after create: "create table"
                    // and "alter any table" are right, "alter table" is not.
                    expectWord("any", isWord(verb, "alter") ? "alter" : "drop");
                    privileges.emplace_back(letter, ddlObject());
                }
            } else if (isWord(verb, "create")) {
                // "create database": held in a security database.
                const bool database = isWord(lexer_.peek(), "database");
                if (database)
                    lexer_.next();
                privileges.emplace_back(letter, database ? DatabaseObject : ddlObject());
            } else {
                failAt(verb, QStringLiteral("a DDL privilege (create, alter any, drop any) is "
                                            "wanted, not %1")
                                 .arg(shown(verb)));
            }
            const Token next = lexer_.next();
            if (isWord(next, "to"))
                break;
            if (!isMark(next, ','))
                failAt(next, QStringLiteral("\"to\" or ',' is wanted after a DDL privilege, not %1")
                                 .arg(shown(next)));
        }
        const std::vector<Grantee> grantees = granteeListAfterTo(true);
        const Options options = trailer(false);
        for (const Grantee& grantee : grantees)
            for (const auto& [letter, object] : privileges) {
                Right right = rightOf(grantee, options);
                right.objectKind = ObjectKind::Ddl;
                right.object = object;
                right.privilege = letter;
                add(result, right, grantee);
            }
    }

    // Reads the kind of object after a DDL verb and gives the stored name. "character" is the one
    // kind of two words and is joined to its "set" before the lookup.
    QString ddlObject() {
        const Token kind = lexer_.next();
        QString word = kind.kind == Token::Kind::Word ? kind.text.toLower() : QString();
        if (word == QLatin1String("character")) {
            expectWord("set", "character");
            word += QStringLiteral(" set");
        }
        const QString object = ddlObjects().value(word);
        // The table gives an empty string for a word it does not hold, and for a token that is no
        // word at all.
        if (object.isEmpty())
            failAt(kind, QStringLiteral("a kind of object (table, view, procedure, function, "
                                        "package, sequence, domain, exception, role, character "
                                        "set, collation, filter) is wanted, not %1")
                             .arg(shown(kind)));
        return object;
    }

    void grantRoles(RightsFile& result) {
        // "default" stands once, before the first role, and holds for every role of the statement.
        const bool defaultRole = isWord(lexer_.peek(), "default");
        if (defaultRole)
            lexer_.next();
        QStringList roles;
        for (;;) {
            // The wanted text mentions a privilege as well, since a grant that begins with
            // something unreadable ends up here too.
            roles << name(QStringLiteral("a privilege or a role's name"),
                          defaultRole ? QStringLiteral("grant default") : QStringLiteral("grant"));
            const Token next = lexer_.next();
            if (isWord(next, "to"))
                break;
            if (!isMark(next, ','))
                failAt(next, QStringLiteral("\"to\" or ',' is wanted after a role's name, not %1")
                                 .arg(shown(next)));
        }
        const std::vector<Grantee> grantees = granteeListAfterTo(false);
        const Options options = trailer(true);
        for (const Grantee& grantee : grantees)
            for (const QString& role : roles) {
                // The option of the record is here the admin option: trailer(true) accepts no
                // "with grant option".
                Right right = rightOf(grantee, options);
                right.objectKind = ObjectKind::Role;
                right.object = role;
                right.privilege = 'M';
                right.defaultRole = defaultRole;
                add(result, right, grantee);
            }
    }

    // For object grants, where "to" has not been taken yet. The other two forms take it while
    // looking for the end of their lists and call granteeListAfterTo directly.
    std::vector<Grantee> granteeList(bool anyKind) {
        expectWord("to", "the object's name");
        return granteeListAfterTo(anyKind);
    }

    // After "to": grantees separated by ','. Only users and roles when not `anyKind`.
    std::vector<Grantee> granteeListAfterTo(bool anyKind) {
        std::vector<Grantee> grantees;
        for (;;) {
            grantees.push_back(grantee(anyKind));
            if (!isMark(lexer_.peek(), ','))
                return grantees;
            lexer_.next();
        }
    }

    // Reads one grantee: PUBLIC, a kind and a name, or a name alone.
    Grantee grantee(bool anyKind) {
        const Token first = lexer_.next();
        Grantee result;
        if (isWord(first, "public")) {
            // Left as a user and not bare, so a role created under the name PUBLIC does not change
            // it.
            result.name = QStringLiteral("PUBLIC");
            return result;
        }
        const Token& after = lexer_.peek();
        // A kind word is itself a name when no name follows it. "to role clerk" is the role CLERK,
        // but in "to role with grant option" or "to role;" the grantee is called ROLE. A grantee
        // named WITH or GRANTED has to be delimited after its kind.
        const bool nameFollows = after.kind == Token::Kind::Delimited ||
                                 (after.kind == Token::Kind::Word && !isWord(after, "with") &&
                                  !isWord(after, "granted"));
        // A first word that is no kind falls through and becomes the name. In "to clerk bob" the
        // grantee is CLERK, and trailer() then refuses "bob".
        if (first.kind == Token::Kind::Word && nameFollows)
            for (const GranteeWords& words : granteeWords)
                if (isWord(first, words.word)) {
                    if (!anyKind && words.kind != GranteeKind::User &&
                        words.kind != GranteeKind::Role)
                        failAt(first, QStringLiteral("a role is granted to a user or a role, not "
                                                     "to a %1")
                                          .arg(first.text.toLower()));
                    result.kind = words.kind;
                    result.name = name(QStringLiteral("the grantee's name"), first.text);
                    return result;
                }
        result.name = nameOf(first, QStringLiteral("a grantee"), QStringLiteral("to"));
        result.bare = true;
        return result;
    }

    // What trailer() found after the grantees. It holds for every record of the statement.
    struct Options {
        bool option = false;
        QString grantor; // empty: whoever applies the file
    };

    // [with grant option | with admin option] [granted by [user] NAME], then ';'.
    Options trailer(bool membership) {
        // Takes the two clauses in either order, each at most once: a second "with" or "granted"
        // falls to the last branch and is refused.
        Options options;
        bool withSeen = false;
        bool grantedSeen = false;
        for (;;) {
            const Token token = lexer_.next();
            if (isMark(token, ';'))
                return options;
            if (isWord(token, "with") && !withSeen) {
                withSeen = true;
                const Token kind = lexer_.next();
                const char* wanted = membership ? "admin" : "grant";
                if (!isWord(kind, wanted))
                    failAt(kind, QStringLiteral("\"with %1 option\" is wanted here (%2), not %3")
                                     .arg(QLatin1String(wanted),
                                          membership ? QStringLiteral("a role's membership")
                                                     : QStringLiteral("a privilege"),
                                          shown(kind)));
                expectWord("option", wanted);
                options.option = true;
            } else if (isWord(token, "granted") && !grantedSeen) {
                grantedSeen = true;
                expectWord("by", "granted");
                if (isWord(lexer_.peek(), "user")) {
                    lexer_.next();
                }
                options.grantor =
                    name(QStringLiteral("the grantor's name"), QStringLiteral("granted by"));
            } else {
                // A forgotten ';' shows only at the first word of the next statement. If that is
                // on another line, the message also names the line where the unfinished statement
                // begins.
                failAt(token, QStringLiteral("the statement %1ends with ';' after its grantees "
                                             "(or after \"with ... option\" and \"granted by\"), "
                                             "not %2")
                                  .arg(token.line != start_
                                           ? QStringLiteral("that begins on line %1 ").arg(start_)
                                           : QString(),
                                       shown(token)));
            }
        }
    }

    // Fills what all three forms of grant share. The caller sets the object, the privilege and,
    // where there is one, the column or the default mark.
    static Right rightOf(const Grantee& grantee, const Options& options) {
        Right right;
        right.granteeKind = grantee.kind;
        right.grantee = grantee.name;
        right.grantOption = options.option;
        right.grantor = options.grantor;
        return right;
    }

    // The one place that adds a right, so that bare_ grows in step with result.rights. Repeated
    // records are kept here and merged in referenceOf.
    void add(RightsFile& result, const Right& right, const Grantee& grantee) {
        result.rights.push_back(right);
        bare_.push_back(grantee.bare);
    }

    Lexer lexer_;
    const QString& file_;
    // Dialect 1 until the file says otherwise.
    int dialect_ = 1;
    int start_ = 1; // the line the statement being read begins on
    // Each created role's name and the line it stands on.
    QHash<QString, int> roleLines_;
    std::vector<bool> bare_; // of each right: its grantee written without a kind
};

} // namespace

// Parses text already decoded, so no file need exist: fileName serves for messages and as the
// result's name.
RightsFile parseRightsFile(const QString& text, const QString& fileName) {
    return Parser(text, fileName).parse();
}

// Reads the file whole and checks it before parsing. The path is the name used in every message.
RightsFile readRightsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off. Without this check a shortened file
    // that happens to end after a ';' would pass as a complete one with fewer rights.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const qsizetype invalid = firstInvalidUtf8(bytes);
    if (invalid >= 0)
        throw Error(QStringLiteral("%1:%2: the file is not UTF-8 text")
                        .arg(path)
                        .arg(bytes.left(invalid).count('\n') + 1));
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1); // a byte order mark
    return parseRightsFile(text, path);
}

// Makes the file comparable with a set read from a database. `runner` is the login that applies
// the file, and it becomes the grantor wherever the file names none.
RightSet referenceOf(const RightsFile& file, const QString& runner) {
    RightSet set;
    set.dialect = file.dialect;
    set.login = runner;
    set.roles = file.roles;
    set.rights = file.rights;
    // Must come before sorting and merging, since the grantor is part of key(). With runner ANN,
    // the same grant written once plainly and once with "granted by ANN" becomes one record.
    for (Right& right : set.rights)
        if (right.grantor.isEmpty())
            right.grantor = runner;
    // scriptOrder orders by key(), so records with equal keys end up side by side, and the loop
    // below need only compare each with the last one kept.
    std::stable_sort(set.rights.begin(), set.rights.end(), scriptOrder);
    // One record of each key, holding every option any of its grants gave.
    std::vector<Right> merged;
    for (const Right& right : set.rights) {
        if (!merged.empty() && merged.back().key() == right.key()) {
            // "grant select on T to X" and the same "with grant option" give one record that has
            // the option, whichever comes first.
            merged.back().grantOption = merged.back().grantOption || right.grantOption;
            merged.back().defaultRole = merged.back().defaultRole || right.defaultRole;
            continue;
        }
        merged.push_back(right);
    }
    set.rights = std::move(merged);
    // The rights are in order now, one of each key; the roles are put in theirs.
    std::stable_sort(set.roles.begin(), set.roles.end(),
                     [](const Role& a, const Role& b) { return a.name < b.name; });
    return set;
}

} // namespace kestrel::rights
