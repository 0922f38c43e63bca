#pragma once

namespace kestrel::editor {

// The pressed states of the column buttons over the rows: sbS, sbU, sbI, sbD, sbR (table
// boxes), sbX (Execute on procedures) and sbA (All on tables).
struct ColumnButtons {
    bool S = false, U = false, I = false, D = false, R = false, X = false, A = false;

    // True when no button at all is pressed.
    bool none() const { return !(S || U || I || D || R || X || A); }

    // What a click on sbA does after it has pressed or raised A: S, U, I, D, R and X take A's
    // new state. A itself is never changed by the other buttons.
    void followAll() { S = U = I = D = R = X = A; }
};

} // namespace kestrel::editor
