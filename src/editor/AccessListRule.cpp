/*
 * Decides which servers and which sets of records the access list guard must refuse, and words the
 * refusal. serverHasBadAcl leans towards refusing, while accessListFault looks for the two sorts
 * of record that must not meet on one object.
 */
#include "editor/AccessListRule.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>

namespace kestrel::editor {

namespace {

// The first release of each line that mends the fault; none yet (Firebird's issue #7722 is
// open). A version of a line listed here at or after its release is not refused.
struct Mended {
    int major;
    int minor;
    int patch;
};
constexpr std::array<Mended, 0> MendedReleases{};

} // namespace

bool serverHasBadAcl(const QString& engineVersion) {
    const QStringList parts = engineVersion.trimmed().split(u'.');
    if (parts.size() < 3)
        return true;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return true;
    }
    for (const Mended& mended : MendedReleases)
        if (numbers[0] == mended.major && numbers[1] == mended.minor && numbers[2] >= mended.patch)
            return false;
    return true;
}

// The pointers refer into `records` and only live until the names are copied into the result. A
// package's own column grant fills both roles by itself.
std::optional<AccessListFault> accessListFault(const QString& object,
                                               const std::vector<AccessRecord>& records) {
    const AccessRecord* package = nullptr;
    const AccessRecord* column = nullptr;
    for (const AccessRecord& record : records) {
        if (!package && record.isPackage())
            package = &record;
        if (!column && record.isPrivateColumnGrant())
            column = &record;
    }
    if (!package || !column)
        return std::nullopt;
    return AccessListFault{object, package->grantee, column->grantee, column->column};
}

// The four names go in with one arg() call, so a name that itself contains "%2" is not filled in
// again.
QString accessListRefusal(const AccessListFault& fault) {
    return QCoreApplication::translate(
               "AccessListRule",
               "Изменение не отправлено: у «%1» были бы права пакета %2 рядом с правом на "
               "столбец %3 у %4. Сервер не может построить такой список доступа и "
               "останавливает базу данных для всех пользователей (внутренняя ошибка "
               "«bad ACL»). Вместо права на столбец дайте право на всю таблицу или дайте "
               "право процедуре, которую вызывает пакет.")
        .arg(fault.object, fault.package, fault.column, fault.columnGrantee);
}

} // namespace kestrel::editor
