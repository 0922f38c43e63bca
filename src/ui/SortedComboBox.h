#pragma once

#include <QComboBox>
#include <array>

class QStandardItem;

namespace kestrel::ui {

// A combo box whose list stays sorted alphabetically without regard to case, however its
// entries are added (addItem, insertItem, the model). Entries that compare equal keep the
// order in which they came. Each insertion costs a binary search and one move. Text typed
// into the edit field never joins the list.
//
// Changing the list (adding, removing, clearing entries) leaves the edit text and the current
// entry as they were (none stays none) and emits no signal of the combo box; only choosing an
// entry (setCurrentIndex, or the user) or setting the text changes them.
class SortedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SortedComboBox(QWidget* parent = nullptr);

    // Adds `item` (owned from then on) as one entry with all its data (text, icon, hint, every
    // role), moved as one to its sorted place; returns that place. Where data belongs to one
    // entry, add it so: after addItem, the last index is the greatest entry, not the added one.
    // With a model set in place of the combo box's own, adds nothing and returns -1.
    int addEntry(QStandardItem* item);

private:
    void placeInserted(int first, int last);
    void holdText();
    void releaseText();

    bool placing_ = false;
    int holding_ = 0;
    bool wasBlocked_ = false;
    QString heldText_;
    bool heldNone_ = false;
    std::array<QMetaObject::Connection, 3> releases_; // while holding: the ends of a change
};

} // namespace kestrel::ui
