#pragma once

#include "editor/TfrTable.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace kestrel::editor {

// The object rows of the scroll box, in creation order (index i is the row whose label Tag
// is i), with a lookup from the label caption (as held, blank-padded) to the last row of that
// caption.
class RowList {
public:
    int count() const { return int(rows_.size()); }
    TfrTable& at(int index) const { return *rows_[size_t(index)]; }

    // Appends a row whose caption is already set; it becomes index count() - 1.
    TfrTable& add(std::unique_ptr<TfrTable> row);
    // Frees every row.
    void clear();

    // The last row whose caption equals `caption` character for character (case and
    // trailing blanks included), or nullptr. Constant time.
    TfrTable* findLast(const QString& caption) const;

private:
    std::vector<std::unique_ptr<TfrTable>> rows_;
    QHash<QString, int> lastByCaption_;
};

} // namespace kestrel::editor
