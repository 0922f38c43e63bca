#include "ui/SortedComboBox.h"

#include <QStandardItemModel>

namespace kestrel::ui {

SortedComboBox::SortedComboBox(QWidget* parent) : QComboBox(parent) {
    setInsertPolicy(QComboBox::NoInsert); // typed text never joins the list
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                if (!parentIndex.isValid())
                    placeInserted(first, last);
            });
}

void SortedComboBox::placeInserted(int first, int last) {
    if (placing_)
        return;
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!items)
        return;
    placing_ = true;
    // Take the new rows out, then put each back at its place among the sorted rest.
    QList<QList<QStandardItem*>> taken;
    for (int row = last; row >= first; --row)
        taken.prepend(items->takeRow(row));
    for (auto& row : taken) {
        const QString text = row.first()->text();
        int lo = 0, hi = items->rowCount();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (QString::compare(items->item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        items->insertRow(lo, row);
    }
    placing_ = false;
}

} // namespace kestrel::ui
