/*
 * Builds one BoxDetail per box from the records, then gives the rows their ticks and details in
 * one go. Calls to note() may come in any order; apply() ends the gathering and empties the
 * object.
 */
#include "editor/DetailGathering.h"

#include "editor/RowList.h"

namespace kestrel::editor {

namespace {

void addOnce(QStringList& list, const QString& value) {
    if (!list.contains(value))
        list << value;
}

} // namespace

void DetailGathering::note(int index, Box box, bool own, const QString& holder,
                           const QString& grantor, bool grantOption, const QString& column) {
    const quint32 key = RowList::detailKey(index, box);
    BoxDetail& detail = details_[key];
    if (!own) {
        addOnce(detail.sources, holder);
    } else if (column.isEmpty()) {
        // The list is empty just for the box's first whole-object record, since even an empty
        // grantor name is added to it. The key so enters whole_ once, however many grantors
        // follow.
        if (detail.grantors.isEmpty())
            whole_.push_back(key);
        addOnce(detail.grantors, grantor);
        if (grantOption)
            detail.grantOption = true;
    } else {
        addOnce(detail.columns, column);
        if (grantOption)
            addOnce(detail.optionColumns, column);
    }
}

void DetailGathering::apply(RowList& rows, const std::function<void()>& step) {
    for (quint32 key : whole_) {
        details_[key].columns.clear(); // the whole object holds it: no column is told apart
        details_[key].optionColumns.clear();
        // Quotient and remainder by BoxCount give back the row and the box.
        rows.at(int(key / BoxCount)).setChecked(Box(key % BoxCount), true);
        if (step)
            step();
    }
    whole_.clear();
    rows.setDetails(std::move(details_));
    details_.clear();
}

} // namespace kestrel::editor
