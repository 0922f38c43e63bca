#include "ui/SortedComboBox.h"

#include <QStandardItemModel>

namespace kestrel::ui {

SortedComboBox::SortedComboBox(QWidget* parent) : QComboBox(parent) {
    setInsertPolicy(QComboBox::NoInsert); // typed text never joins the list
    QAbstractItemModel* m = model();
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, &SortedComboBox::holdText);
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                if (!parentIndex.isValid())
                    placeInserted(first, last);
            });
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, &SortedComboBox::holdText);
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, &SortedComboBox::holdText);
}

int SortedComboBox::addEntry(QStandardItem* item) {
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!items) {
        delete item;
        return -1;
    }
    items->appendRow(item); // placeInserted moves the item itself, so it stays the entry
    return item->row();
}

void SortedComboBox::holdText() {
    if (holding_++ > 0)
        return;
    heldText_ = currentText();
    heldNone_ = currentIndex() < 0;
    wasBlocked_ = blockSignals(true);
    // Connected now, these run after every other handler of the change's end, the combo box's
    // own among them (it picks the first entry of a list that was empty): with Qt 6.8 that one
    // runs after handlers connected in the constructor, with Qt 6.4 before them. Each end of a
    // change (the moves of placeInserted too) takes one hold back.
    QAbstractItemModel* m = model();
    releases_ = {connect(m, &QAbstractItemModel::rowsInserted, this, &SortedComboBox::releaseText),
                 connect(m, &QAbstractItemModel::rowsRemoved, this, &SortedComboBox::releaseText),
                 connect(m, &QAbstractItemModel::modelReset, this, &SortedComboBox::releaseText)};
}

void SortedComboBox::releaseText() {
    if (holding_ == 0 || --holding_ > 0)
        return;
    for (const QMetaObject::Connection& release : releases_)
        disconnect(release);
    if (heldNone_ && currentIndex() >= 0)
        setCurrentIndex(-1);
    if (isEditable() && currentText() != heldText_)
        setEditText(heldText_);
    blockSignals(wasBlocked_);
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
