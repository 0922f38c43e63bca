#pragma once

#include "db/Sqlda.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace kestrel::db {

// Storage for one row of a described result: every column of the XSQLDA gets a data buffer
// and a null indicator of its own, which each fetch overwrites.
class ColumnBuffers {
public:
    // Points every described column of `sqlda` at storage owned by this object. Call it after
    // every describe; the storage lives until the next bind or destruction.
    void bind(const Sqlda& sqlda);

    // The fetched value of a column as text of `width` characters. CHAR: the bytes decoded as
    // UTF-8, then cut or blank-padded to exactly `width` characters. VARCHAR: the stored bytes
    // decoded, cut at `width`. Integers (with their scale) and floating-point numbers in
    // decimal. NULL: the empty string. Throws Error for other types.
    static QString text(const XSQLVAR& column, int width);
    // The fetched bytes of a CHAR (its blank padding left out) or VARCHAR column, as the server
    // sent them (UTF-8); empty for NULL. Throws Error for other types.
    static QByteArrayView bytes(const XSQLVAR& column);
    // The fetched value of an integer column (SMALLINT, INTEGER, BIGINT) of scale 0; nullopt
    // for NULL. Throws Error for other types.
    static std::optional<qint64> integer(const XSQLVAR& column);

    // Rows fetched ahead. keep() appends a copy of the row in the storage; takeKept() puts the
    // next kept row, in the order kept, into the storage and returns false when none is left;
    // dropKept() forgets them all.
    void keep();
    bool takeKept();
    void dropKept();

private:
    std::vector<ISC_INT64> data_;
    std::vector<short> nulls_;
    std::vector<ISC_INT64> keptData_;
    std::vector<short> keptNulls_;
    size_t keptRows_ = 0;
    size_t taken_ = 0;
};

} // namespace kestrel::db
