#include "db/ParameterBlock.h"

#include "core/Error.h"
#include "db/ClientLibrary.h"

namespace kestrel::db {

ParameterBlock::ParameterBlock(const QString& userName, const QString& password) {
    bytes_.append(char(isc_dpb_version1));
    add(char(isc_dpb_user_name), userName, QStringLiteral("user_name"));
    add(char(isc_dpb_password), password, QStringLiteral("password"));
}

void ParameterBlock::add(char tag, const QString& value, const QString& name) {
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > 255)
        throw Error(QStringLiteral("The %1 is longer than 255 bytes").arg(name));
    bytes_.append(tag);
    bytes_.append(char(bytes.size()));
    bytes_.append(bytes);
}

} // namespace kestrel::db
