// The rules for the names that go into a GRANT or REVOKE. The input gives the flags (first
// byte), then the user text and the object name separated by a zero byte, as UTF-8. Whatever
// passes checkStatementNames must give a statement that is exactly one grant or revoke of that
// privilege, on that object, to or from that user; whatever fails it must be refused with the
// message naming the offending text. On dialect 3 every name is delimited: whatever the names,
// the statement read back token by token is that one grant or revoke, naming exactly them.
#include "FuzzCheck.h"
#include "core/Error.h"
#include "editor/ObjectPrivilegeStatement.h"
#include "editor/PrivilegeStatement.h"
#include "editor/SqlName.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

using namespace kestrel;
using namespace kestrel::editor;

namespace {

// Reads a delimited identifier at `at` (a '"', then any characters with '"' doubled, then '"');
// gives the name and moves `at` past it, or nothing when there is none.
std::optional<QString> delimited(const QString& sql, qsizetype& at) {
    if (at >= sql.size() || sql[at] != u'"')
        return std::nullopt;
    QString name;
    for (qsizetype i = at + 1; i < sql.size(); ++i) {
        if (sql[i] != u'"') {
            name += sql[i];
            continue;
        }
        if (i + 1 < sql.size() && sql[i + 1] == u'"') {
            name += u'"';
            ++i;
            continue;
        }
        at = i + 1;
        return name;
    }
    return std::nullopt;
}

bool take(const QString& sql, qsizetype& at, const QString& word) {
    if (!sql.mid(at).startsWith(word))
        return false;
    at += word.size();
    return true;
}

// The dialect-3 statement of `user` and `name`: one grant or revoke naming exactly them.
void checkDialect3(bool grant, Box box, ObjectKind kind, const QString& user, const QString& name) {
    QString grantee;
    QString sql;
    try {
        grantee = granteeNameFromText(user, 3);
        sql = objectPrivilegeStatement(grant, box, kind, name, grantee, 3);
    } catch (const Error&) {
        // Refused only for a name that is empty, holds a NUL or a character no one sees (a
        // control or format character, a separator but the blank), or is quoted (a delimited
        // name written wrong, or empty).
        const QString bareUser =
            withoutTrailingBlanks(user).remove(QRegularExpression(QStringLiteral("^ +")));
        const bool unseen = std::any_of(bareUser.cbegin(), bareUser.cend(), [](QChar c) {
            const QChar::Category category = c.category();
            return category == QChar::Other_Control || category == QChar::Other_Format ||
                   category == QChar::Other_NotAssigned || category == QChar::Separator_Line ||
                   category == QChar::Separator_Paragraph ||
                   (category == QChar::Separator_Space && c != QLatin1Char(' '));
        });
        FUZZ_CHECK(bareUser.isEmpty() || bareUser.contains(QChar(0)) || unseen ||
                       bareUser.startsWith(QLatin1Char('"')) ||
                       withoutTrailingBlanks(name).isEmpty() ||
                       withoutTrailingBlanks(name).contains(QChar(0)),
                   user + QStringLiteral(" / ") + name);
        return;
    }
    qsizetype at = 0;
    const QString keyword = privilegeKeyword(box, kind);
    FUZZ_CHECK(take(sql, at,
                    (grant ? QStringLiteral("grant ") : QStringLiteral("revoke ")) + keyword +
                        QStringLiteral(" on ") +
                        (kind == ObjectKind::Procedure ? QStringLiteral("procedure ") : QString())),
               sql);
    const auto object = delimited(sql, at);
    FUZZ_CHECK(object && *object == withoutTrailingBlanks(name), sql);
    FUZZ_CHECK(take(sql, at, grant ? QStringLiteral(" to ") : QStringLiteral(" from ")), sql);
    const auto to = delimited(sql, at);
    FUZZ_CHECK(to && *to == grantee && at == sql.size(), sql);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool grant = data[0] & 1;
    const ObjectKind kind = (data[0] & 2) ? ObjectKind::Procedure : ObjectKind::TableOrView;
    const Box box = Box((data[0] >> 2) % BoxCount);
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QString user = QString::fromUtf8(zero < 0 ? rest : rest.first(zero));
    // Names come blank-padded to 31 characters from the server.
    QString name = zero < 0 ? QString() : QString::fromUtf8(rest.sliced(zero + 1));
    if (data[0] & 0x80)
        name = name.leftJustified(31, u' ');

    checkDialect3(grant, box, kind, user, name);

    const QString bare = withoutTrailingBlanks(name);
    FUZZ_CHECK(!isPlainStoredName(bare) || isPlainIdentifier(bare), bare);
    FUZZ_CHECK(!isPlainStoredName(bare) || bare == bare.toUpper(), bare);
    const bool acceptable = isPlainIdentifier(user) && isPlainStoredName(bare);
    try {
        checkStatementNames(user, name);
    } catch (const Error& error) {
        FUZZ_CHECK(!acceptable, error.message());
        const QString prefix =
            isPlainIdentifier(user)
                ? QStringLiteral("Недопустимое имя объекта «%1»: ").arg(shownName(bare))
                : QStringLiteral("Недопустимое имя пользователя «%1»: ").arg(shownName(user));
        FUZZ_CHECK(error.message().startsWith(prefix), error.message());
        // No character of a name can change how the message reads (a bidi control, a line
        // break): each shows as a mark.
        for (QChar c : error.message())
            FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format,
                       error.message());
        return 0;
    }
    FUZZ_CHECK(acceptable, user + QStringLiteral(" / ") + name);

    const QString sql = privilegeStatement(grant, box, kind, name, user);
    for (QChar c : sql) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                           (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u' ';
        FUZZ_CHECK(plain, sql);
    }
    QStringList expected{grant ? QStringLiteral("grant") : QStringLiteral("revoke"),
                         RowLayout::caption(box), QStringLiteral("on")};
    if (kind == ObjectKind::Procedure)
        expected << QStringLiteral("procedure");
    expected << bare << (grant ? QStringLiteral("to") : QStringLiteral("from")) << user;
    FUZZ_CHECK(sql.split(u' ', Qt::SkipEmptyParts) == expected, sql);
    FUZZ_CHECK(sql.endsWith(u' ' + user), sql);
    return 0;
}
