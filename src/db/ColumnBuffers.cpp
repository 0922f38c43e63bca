/*
 * Gives every column of a described row a slot in one block of memory for fetches to fill, and
 * turns the raw bytes there into strings, byte views or integers. bind() lays out the slots and
 * has to run before a fetch; the static readers then need just the XSQLVAR, whose sqldata and
 * sqlind point into that storage. Rows fetched ahead are copied out of the storage and later back
 * into it, so those pointers stay valid and a kept row is read just like a fetched one.
 */
#include "db/ColumnBuffers.h"

#include <algorithm>

#include "core/Error.h"

#include <cstring>

namespace kestrel::db {

namespace {

// Copies the bytes out because `data` need not be aligned for Value: unpaddedLength() reads eight
// bytes at arbitrary offsets.
template <typename Value> Value read(const char* data) {
    Value value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// A negative scale is the number of decimals. Padding to one digit more than that leaves a zero
// before the point: -5 at scale -2 becomes 005, then 0.05, then -0.05.
QString scaled(ISC_INT64 value, int scale) {
    if (scale >= 0)
        return QString::number(value);
    QString digits =
        QString::number(value < 0 ? -value : value).rightJustified(-scale + 1, QLatin1Char('0'));
    digits.insert(digits.size() + scale, QLatin1Char('.'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

QString columnLabel(const XSQLVAR& column) {
    return QString::fromUtf8(column.aliasname, column.aliasname_length);
}

// The length of a CHAR value without the blanks the server pads it with: eight bytes at a time
// while they are all blanks (a name's padding is most of its bytes), then byte by byte.
qsizetype unpaddedLength(const char* data, qsizetype length) {
    constexpr quint64 Blanks = 0x2020202020202020ULL;
    // With 2 letters and 18 blanks, the length goes 20, 12, 4 here and the byte loop takes it down
    // to 2; an all-blank value ends at 0.
    while (length >= 8 && read<quint64>(data + length - 8) == Blanks)
        length -= 8;
    while (length > 0 && data[length - 1] == ' ')
        --length;
    return length;
}

} // namespace

void ColumnBuffers::bind(const Sqlda& sqlda) {
    size_t words = 0;
    // sqllen leaves out the two-byte length in front of a VARCHAR, so each slot has room for a
    // short more and is rounded up to whole eight-byte words: a sqllen of 10 takes 2 words. The
    // pointer step in the second loop must use the same formula.
    for (int i = 0; i < sqlda.count(); ++i)
        words += (size_t(sqlda[i].sqllen) + sizeof(short) + 7) / 8;
    // Kept rows are cut up by the current row size, so they cannot be taken once the layout
    // changes.
    dropKept();
    data_.assign(words, 0);
    nulls_.assign(size_t(sqlda.count()), 0);
    char* next = reinterpret_cast<char*>(data_.data());
    for (int i = 0; i < sqlda.count(); ++i) {
        XSQLVAR& column = sqlda[i];
        column.sqldata = next;
        column.sqlind = &nulls_[size_t(i)];
        next += (size_t(column.sqllen) + sizeof(short) + 7) / 8 * 8;
    }
}

void ColumnBuffers::keep() {
    keptData_.insert(keptData_.end(), data_.begin(), data_.end());
    keptNulls_.insert(keptNulls_.end(), nulls_.begin(), nulls_.end());
    ++keptRows_;
}

bool ColumnBuffers::takeKept() {
    if (taken_ >= keptRows_)
        return false;
    // Kept row n starts at n times the row size; rows already taken stay in the vector until
    // dropKept().
    std::copy_n(keptData_.begin() + std::ptrdiff_t(taken_ * data_.size()), data_.size(),
                data_.begin());
    std::copy_n(keptNulls_.begin() + std::ptrdiff_t(taken_ * nulls_.size()), nulls_.size(),
                nulls_.begin());
    ++taken_;
    return true;
}

void ColumnBuffers::dropKept() {
    keptData_.clear();
    keptNulls_.clear();
    keptRows_ = 0;
    taken_ = 0;
}

QString ColumnBuffers::text(const XSQLVAR& column, int width) {
    // The low bit of sqltype marks a nullable column; only then is the indicator looked at, and a
    // negative one means NULL.
    if ((column.sqltype & 1) && *column.sqlind < 0)
        return {};
    switch (column.sqltype & ~1) {
    case SQL_TEXT: {
        // The server pads with blanks to the column's length in bytes; only the characters
        // before them are decoded, and the text is padded to `width` characters again (a blank
        // never ends a multi-byte character, so this decodes as the whole buffer would).
        const qsizetype length = unpaddedLength(column.sqldata, column.sqllen);
        QString value = QString::fromUtf8(column.sqldata, length);
        if (value.size() >= width)
            value.truncate(width);
        else
            value.resize(width, QLatin1Char(' '));
        return value;
    }
    case SQL_VARYING: {
        QString value =
            QString::fromUtf8(column.sqldata + sizeof(short), read<unsigned short>(column.sqldata));
        value.truncate(width);
        return value;
    }
    case SQL_SHORT:
        return scaled(read<short>(column.sqldata), column.sqlscale);
    case SQL_LONG:
        return scaled(read<ISC_LONG>(column.sqldata), column.sqlscale);
    case SQL_INT64:
        return scaled(read<ISC_INT64>(column.sqldata), column.sqlscale);
    case SQL_FLOAT:
        return QString::number(read<float>(column.sqldata));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QString::number(read<double>(column.sqldata));
    default:
        throw Error(QStringLiteral("Column %1 has a type (%2) that cannot be read as a string")
                        .arg(columnLabel(column))
                        .arg(column.sqltype & ~1));
    }
}

QByteArrayView ColumnBuffers::bytes(const XSQLVAR& column) {
    const bool null = (column.sqltype & 1) && *column.sqlind < 0;
    // NULL is tested inside the string cases, so a column of another type throws even when it is
    // NULL, whereas text() returns before it looks at the type. The view returned points into the
    // column's storage, so the next fetch or takeKept() changes what it shows.
    switch (column.sqltype & ~1) {
    case SQL_TEXT: {
        if (null)
            return {};
        return {column.sqldata, unpaddedLength(column.sqldata, column.sqllen)};
    }
    case SQL_VARYING:
        if (null)
            return {};
        return {column.sqldata + sizeof(short), read<unsigned short>(column.sqldata)};
    default:
        throw Error(QStringLiteral("Column %1 has a type (%2) that is not a string")
                        .arg(columnLabel(column))
                        .arg(column.sqltype & ~1));
    }
}

std::optional<qint64> ColumnBuffers::integer(const XSQLVAR& column) {
    const int type = column.sqltype & ~1;
    if (column.sqlscale == 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64)) {
        if ((column.sqltype & 1) && *column.sqlind < 0)
            return std::nullopt;
        if (type == SQL_SHORT)
            return read<short>(column.sqldata);
        if (type == SQL_LONG)
            return read<ISC_LONG>(column.sqldata);
        return read<ISC_INT64>(column.sqldata);
    }
    throw Error(QStringLiteral("Column %1 has a type (%2, scale %3) that is not an integer")
                    .arg(columnLabel(column))
                    .arg(column.sqltype & ~1)
                    .arg(column.sqlscale));
}

} // namespace kestrel::db
