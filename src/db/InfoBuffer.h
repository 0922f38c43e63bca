#pragma once

#include <QByteArrayView>
#include <optional>

namespace kestrel::db {

// Reads the answer buffer of the client library's information calls (isc_database_info,
// isc_dsql_sql_info): clusters of an item byte, a two-byte little-endian length and that many
// bytes, up to isc_info_end. An item the server does not know comes back in an isc_info_error
// cluster instead of its own; an answer that did not fit ends with isc_info_truncated.
//
// Returns the integer value of `item`: its 1 to 4 bytes read as a little-endian number (four
// bytes as a signed one). Nothing when the item is not in the answer (also when the server did
// not know it), when the answer was cut before it (isc_info_truncated, or a cluster's length
// running past the end of `answer`), or when its value is not 1 to 4 bytes long. Reads no byte
// outside `answer`.
std::optional<int> infoInteger(QByteArrayView answer, char item);

} // namespace kestrel::db
