// The rules for the names that go into a GRANT or REVOKE. The input gives the flags (first
// byte), then the user text and the object name separated by a zero byte, as UTF-8. Whatever
// passes checkStatementNames must give a statement that is exactly one grant or revoke of that
// privilege, on that object, to or from that user; whatever fails it must be refused with the
// message naming the offending text.
#include "FuzzCheck.h"
#include "core/Error.h"
#include "editor/PrivilegeStatement.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace kestrel;
using namespace kestrel::editor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool grant = data[0] & 1;
    const unsigned char kind = (data[0] & 2) ? 2 : 1;
    const Box box = Box((data[0] >> 2) % BoxCount);
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QString user = QString::fromUtf8(zero < 0 ? rest : rest.first(zero));
    // Names come blank-padded to 31 characters from the server.
    QString name = zero < 0 ? QString() : QString::fromUtf8(rest.sliced(zero + 1));
    if (data[0] & 0x80)
        name = name.leftJustified(31, u' ');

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
                ? QStringLiteral("Недопустимое имя объекта «%1»: ").arg(bare)
                : QStringLiteral("Недопустимое имя пользователя «%1»: ").arg(user);
        FUZZ_CHECK(error.message().startsWith(prefix), error.message());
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
    if (kind == 2)
        expected << QStringLiteral("procedure");
    expected << bare << (grant ? QStringLiteral("to") : QStringLiteral("from")) << user;
    FUZZ_CHECK(sql.split(u' ', Qt::SkipEmptyParts) == expected, sql);
    FUZZ_CHECK(sql.endsWith(u' ' + user), sql);
    return 0;
}
