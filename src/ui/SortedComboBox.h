#pragma once

#include <QComboBox>

namespace kestrel::ui {

// A combo box whose list stays sorted alphabetically without regard to case, however its
// entries are added (addItem, insertItem, the model). Entries that compare equal keep the
// order in which they came. Each insertion costs a binary search and one move. Text typed
// into the edit field never joins the list.
class SortedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SortedComboBox(QWidget* parent = nullptr);

private:
    void placeInserted(int first, int last);
    bool placing_ = false;
};

} // namespace kestrel::ui
