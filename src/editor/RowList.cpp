#include "editor/RowList.h"

namespace kestrel::editor {

TfrTable& RowList::add(std::unique_ptr<TfrTable> row) {
    TfrTable& added = *row;
    rows_.push_back(std::move(row));
    lastByCaption_.insert(added.laTableName.caption, count() - 1);
    return added;
}

void RowList::clear() {
    lastByCaption_.clear();
    rows_.clear();
}

TfrTable* RowList::findLast(const QString& caption) const {
    const auto found = lastByCaption_.constFind(caption);
    return found == lastByCaption_.constEnd() ? nullptr : rows_[size_t(*found)].get();
}

} // namespace kestrel::editor
