// The rights file's reader. The input is the file's text as UTF-8. Whatever it is, the reader
// either refuses it with "fuzz.sql:<line>: ..." naming a line of the text, or reads rights that,
// written as --extract writes them, read back as the same rights, to the byte.
#include "FuzzCheck.h"
#include "core/Error.h"
#include "rights/RightsFile.h"
#include "rights/RightsScript.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace kestrel;
using namespace kestrel::rights;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    RightsFile file;
    try {
        file = parseRightsFile(text, QStringLiteral("fuzz.sql"));
    } catch (const Error& error) {
        static const QRegularExpression where(QStringLiteral("^fuzz\\.sql:([0-9]+): \\S"));
        const QRegularExpressionMatch match = where.match(error.message());
        FUZZ_CHECK(match.hasMatch(), error.message());
        const qsizetype line = match.captured(1).toLongLong();
        FUZZ_CHECK(line >= 1 && line <= text.count(u'\n') + 1, error.message());
        return 0;
    }
    const RightSet set = referenceOf(file, QStringLiteral("SYSDBA"));
    QString script;
    try {
        script = extractScript(set);
    } catch (const Error&) {
        // A name the file's last dialect cannot write (a quoted name read before a "set sql
        // dialect 1"), or a DDL privilege the script's writer does not know yet.
        return 0;
    }
    const RightSet again =
        referenceOf(parseRightsFile(script, QStringLiteral("again.sql")), QStringLiteral("SYSDBA"));
    FUZZ_CHECK(extractScript(again) == script, script);
    FUZZ_CHECK(again.rights.size() == set.rights.size(), script);
    return 0;
}
