/*
 * Walks an information reply cluster by cluster (item byte, two-byte length, value, low bytes
 * first) to the item asked for, and gives nothing when the reply ends first, is cut short or holds
 * a value that is not one to four bytes long.
 */
#include "db/InfoBuffer.h"

#include "db/ClientLibrary.h"

namespace kestrel::db {

std::optional<int> infoInteger(QByteArrayView answer, char item) {
    const auto byte = [&](qsizetype at) {
        return unsigned(static_cast<unsigned char>(answer[at]));
    };
    qsizetype at = 0;
    while (at < answer.size()) {
        const char cluster = answer[at];
        if (cluster == isc_info_end || cluster == isc_info_truncated || at + 3 > answer.size())
            return std::nullopt;
        const qsizetype length = qsizetype(byte(at + 1) | byte(at + 2) << 8);
        const qsizetype value = at + 3;
        if (value + length > answer.size())
            return std::nullopt;
        if (cluster == item) {
            if (length < 1 || length > 4)
                return std::nullopt;
            unsigned number = 0;
            // The bytes 0C 00 00 00 give 12; a shorter value is not sign-extended, so a single FF
            // gives 255.
            for (qsizetype i = 0; i < length; ++i)
                number |= byte(value + i) << (8 * i);
            return int(number);
        }
        at = value + length;
    }
    return std::nullopt;
}

} // namespace kestrel::db
