#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace kestrel::ui {

// The column chooser of a box: the columns of a table or view, each with a check box, ticked
// where the grantee holds the privilege on it; OK and Cancel. Named "foColumns".
class ColumnChooser : public QDialog {
    Q_OBJECT
public:
    // `title` names the privilege and the object; `columns` in their order; `held` ticked.
    ColumnChooser(const QString& title, const QStringList& columns, const QStringList& held,
                  QWidget* parent = nullptr);

    // The columns ticked now, in the columns' order.
    QStringList chosen() const;
    // Ticks exactly `columns` (for tests and for a keyboard user's "all"/"none").
    void setChosen(const QStringList& columns);

    QListWidget* lbColumns;
};

} // namespace kestrel::ui
