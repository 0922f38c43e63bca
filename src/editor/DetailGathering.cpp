/*
 * Gathers what single records say about the boxes, one entry per row and box, and writes it to a
 * RowList in one go. note and noteSource fill details_ and whole_ in whatever order records
 * arrive, leaving the rows untouched. apply then ticks, sorts and hands over, and empties both
 * members.
 */
#include "editor/DetailGathering.h"

#include "editor/RowList.h"
#include "editor/SqlName.h"

#include <algorithm>

namespace kestrel::editor {

namespace {

void addOnce(QStringList& list, const QString& value) {
    if (!list.contains(value))
        list << value;
}

// Names in the order the server sorts them.
void sortNames(QStringList& names) {
    if (names.size() > 1)
        std::sort(names.begin(), names.end(), serverNameLess);
}

} // namespace

void DetailGathering::note(int index, Box box, const QString& grantor, bool grantOption,
                           const QString& column) {
    const quint32 key = RowList::detailKey(index, box);
    BoxDetail& detail = details_[key];
    if (column.isEmpty()) {
        // No grantor yet means the box's first whole-object record, so its key enters whole_ once:
        // records from two grantors still tick one box and call step once.
        if (detail.grantors.isEmpty())
            whole_.push_back(key);
        addOnce(detail.grantors, grantor);
        if (grantOption)
            detail.grantOption = true;
    } else {
        addOnce(detail.columns, column);
        addOnce(detail.columnGrantors, grantor);
        if (grantOption)
            addOnce(detail.optionColumns, column);
    }
}

void DetailGathering::noteSource(int index, Box box, const RightSource& source) {
    // A source alone never reaches whole_, so it leaves the box unticked.
    std::vector<RightSource>& sources = details_[RowList::detailKey(index, box)].sources;
    if (std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void DetailGathering::apply(RowList& rows, const std::function<void()>& step) {
    for (quint32 key : whole_) {
        // Undoes RowList::detailKey by quotient and remainder.
        rows.at(int(key / BoxCount)).setChecked(Box(key % BoxCount), true);
        if (step)
            step();
    }
    whole_.clear();
    for (BoxDetail& detail : details_) {
        sortNames(detail.grantors);
        sortNames(detail.columnGrantors);
    }
    rows.setDetails(std::move(details_));
    details_.clear();
}

} // namespace kestrel::editor
