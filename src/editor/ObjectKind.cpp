/*
 * Maps the server's numeric object types and privilege letters to the editor's row kinds and
 * boxes, and builds the Russian hint texts for those boxes. The mapping half is stateless: a
 * record's type number gives a kind, and kind plus letter gives the box to tick. The text half
 * works in layers: kind names feed the one-line hint, and the full hint adds one line per known
 * detail, with indirect rights worded separately. An empty optional or empty string means "nothing
 * to show", and callers branch on it.
 */
#include "editor/ObjectKind.h"

#include "editor/BoxDetail.h"
#include "editor/ObjectPrivilegeStatement.h"
#include <QCoreApplication>

namespace kestrel::editor {

// An empty result does not end the lookup: the privilege reader then tests the number against
// FirstDdlObjectType, so a number added here no longer reaches that DDL path. Keep the pairs in
// step with objectTypeOf.
std::optional<ObjectKind> objectKindOfType(int objectType) {
    switch (objectType) {
    case 0:
        return ObjectKind::TableOrView;
    case 5:
        return ObjectKind::Procedure;
    case 7:
        return ObjectKind::Exception;
    case 14:
        return ObjectKind::Sequence;
    case 15:
        return ObjectKind::Function;
    case 18:
        return ObjectKind::Package;
    default:
        return std::nullopt;
    }
}

int objectTypeOf(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::TableOrView:
        return 0;
    case ObjectKind::Procedure:
        return 5;
    case ObjectKind::Exception:
        return 7;
    case ObjectKind::Sequence:
        return 14;
    case ObjectKind::Function:
        return 15;
    case ObjectKind::Package:
        return 18;
    case ObjectKind::None:
    case ObjectKind::Ddl:
        break;
    }
    // For a Ddl row this -1 is bound as :ObjectType, and the query's other condition, a type of at
    // least FirstDdlObjectType, finds the records.
    return -1;
}

bool isOneBoxKind(ObjectKind kind) {
    return kind != ObjectKind::TableOrView && kind != ObjectKind::None;
}

// Letter and kind must agree: 'X' on a sequence or 'G' on a procedure ticks nothing.
std::optional<Box> boxForObjectPrivilege(ObjectKind kind, QChar letter) {
    switch (kind) {
    case ObjectKind::None:
        return std::nullopt;
    case ObjectKind::TableOrView:
        switch (letter.unicode()) {
        case 'S':
            return Box::S;
        case 'U':
            return Box::U;
        case 'I':
            return Box::I;
        case 'D':
            return Box::D;
        case 'R':
            return Box::R;
        }
        return std::nullopt;
    case ObjectKind::Procedure:
    case ObjectKind::Function:
    case ObjectKind::Package:
        // The explicit std::optional gives both branches of the conditional a common type; a bare
        // Box::X beside std::nullopt would not compile.
        return letter == QLatin1Char('X') ? std::optional(Box::X) : std::nullopt;
    case ObjectKind::Sequence:
    case ObjectKind::Exception:
        return letter == QLatin1Char('G') ? std::optional(Box::X) : std::nullopt;
    case ObjectKind::Ddl:
        // Three letters can share one box because the reader has already used the letter, through
        // ddlCaptionOf, to pick the row.
        return letter == QLatin1Char('C') || letter == QLatin1Char('L') ||
                       letter == QLatin1Char('O')
                   ? std::optional(Box::X)
                   : std::nullopt;
    }
    return std::nullopt;
}

// The empty result for procedures, tables and views is what makes boxHint leave out the
// parentheses.
QString kindLabel(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Function:
        return QCoreApplication::translate("ObjectKind", "функция");
    case ObjectKind::Package:
        return QCoreApplication::translate("ObjectKind", "пакет");
    case ObjectKind::Sequence:
        return QCoreApplication::translate("ObjectKind", "генератор");
    case ObjectKind::Exception:
        return QCoreApplication::translate("ObjectKind", "исключение");
    case ObjectKind::Ddl:
        return QCoreApplication::translate("ObjectKind", "право DDL");
    case ObjectKind::None:
    case ObjectKind::TableOrView:
    case ObjectKind::Procedure:
        break;
    }
    return QString();
}

QString kindDescription(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::TableOrView:
        return QCoreApplication::translate("ObjectKind", "таблица или представление");
    case ObjectKind::Procedure:
        return QCoreApplication::translate("ObjectKind", "процедура");
    case ObjectKind::None:
        break;
    // Only tables, views and procedures need words of their own here; the rest reuse kindLabel, so
    // the two texts cannot drift apart.
    default:
        return kindLabel(kind);
    }
    return QString();
}

QString boxHint(ObjectKind kind, Box box) {
    const QString label = kindLabel(kind);
    const QString keyword = privilegeKeyword(box, kind);
    return label.isEmpty() ? keyword : keyword + QStringLiteral(" (") + label + QLatin1Char(')');
}

// The caption is read for Ddl alone; other kinds ignore it.
QString boxHint(ObjectKind kind, Box box, const QString& caption) {
    if (kind != ObjectKind::Ddl)
        return boxHint(kind, box);
    return caption + QStringLiteral(" (") + kindLabel(kind) + QLatin1Char(')');
}

QString boxDetailHint(ObjectKind kind, Box box, const BoxDetail* detail, bool checked) {
    return boxDetailHint(kind, box, detail, checked, QString());
}

QString rightSourceText(const RightSource& source) {
    // Tested first, since the later wordings would call PUBLIC a role. With a non-empty via,
    // PUBLIC falls through to the chain wordings.
    if (source.holder == QLatin1String("PUBLIC") && source.via.isEmpty())
        return QCoreApplication::translate("ObjectKind", "Через PUBLIC");
    const QString chain = source.chain().join(QStringLiteral(" → "));
    const bool one = source.via.isEmpty();
    // Must precede the connectRole tests: a right in force at every connection needs no role
    // named.
    if (source.everyConnection)
        return (one ? QCoreApplication::translate(
                          "ObjectKind",
                          "Через роль по умолчанию %1 (действует при каждом подключении)")
                    : QCoreApplication::translate(
                          "ObjectKind",
                          "Через роли по умолчанию %1 (действует при каждом подключении)"))
            .arg(chain);
    if (one && source.connectRole == source.holder)
        return QCoreApplication::translate("ObjectKind",
                                           "Через роль %1 (действует при подключении с этой ролью)")
            .arg(chain);
    // Both values go into one arg call, so a "%2" inside a role name is not taken for a
    // placeholder, as chained calls would.
    return (one ? QCoreApplication::translate(
                      "ObjectKind", "Через роль %1 (действует при подключении с ролью %2)")
                : QCoreApplication::translate(
                      "ObjectKind", "Через роли %1 (действует при подключении с ролью %2)"))
        .arg(chain, source.connectRole);
}

// For example, an unticked Update box of a table with columns A and B and PUBLIC as its one source
// gives "Update", "Только столбцы: A, B" and "Через PUBLIC". A null detail leaves the first line
// alone.
QString boxDetailHint(ObjectKind kind, Box box, const BoxDetail* detail, bool checked,
                      const QString& caption) {
    QStringList lines{boxHint(kind, box, caption)};
    if (detail) {
        const QString comma = QStringLiteral(", ");
        if (!detail->grantors.isEmpty())
            lines << QCoreApplication::translate("ObjectKind", "Предоставил: ") +
                         detail->grantors.join(comma);
        // Speaks of the whole-object grant only, hence the need for a tick; options on single
        // columns are listed from optionColumns below.
        if (checked && detail->grantOption)
            lines << QCoreApplication::translate("ObjectKind", "с правом передачи");
        if (!detail->columns.isEmpty()) {
            lines << (checked ? QCoreApplication::translate("ObjectKind", "Также столбцы: ")
                              : QCoreApplication::translate("ObjectKind", "Только столбцы: ")) +
                         detail->columns.join(comma);
            if (!detail->columnGrantors.isEmpty())
                lines << QCoreApplication::translate("ObjectKind", "Столбцы предоставил: ") +
                             detail->columnGrantors.join(comma);
            if (!detail->optionColumns.isEmpty())
                lines << QCoreApplication::translate("ObjectKind", "С правом передачи столбцы: ") +
                             detail->optionColumns.join(comma);
        }
        // Added whether or not the box is ticked, so an empty box can still explain a right that
        // arrives through a role.
        for (const RightSource& source : detail->sources)
            lines << rightSourceText(source);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrel::editor
