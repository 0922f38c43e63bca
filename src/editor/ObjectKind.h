#pragma once

namespace kestrel::editor {

// What an object row stands for. The values are the row's Kind numbers.
enum class ObjectKind : unsigned char {
    None = 0,        // a row not yet given a kind: it shows no box
    TableOrView = 1, // Select, Update, Insert, Delete, References and All
    Procedure = 2,   // Execute
};

} // namespace kestrel::editor
