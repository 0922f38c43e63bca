#pragma once

#include "editor/RowHost.h"
#include "session/ObjectGranteesEditor.h"
#include "ui/WorkDialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

namespace kestrel::ui {

class RowScrollBox;

// The window "Получатели прав на объект": every grantee that holds something on one object, a
// row each (SBox, drawn as the main window's rows: the object's boxes with every mark, a box's
// hint and context menu; told to screen readers as "Получатели прав", each row described by its
// grantee's kind), over a line that adds a grantee holding nothing yet (edGrantee, its
// kind in cbKind, buAdd "Добавить") and buClose "Закрыть". laObject names the object and its
// kind; the column letters over the boxes name the privileges. It shows the editor it is given
// (read by the caller): a click sends at once through the session (its log and its working
// transaction) and the row is read back, as is the main window's row of the object. Shown
// modally, so the main rows do not change under it. A failure goes to the application's catch
// point; the window stays (once the connection is lost, taking nothing more). Adding a grantee
// (the rows read again) and a box's columns are operations the window does not wait for
// (WorkDialog: locked until they are answered, the rows taking no click or key that changes
// them meanwhile).
class TfoObjectGrantees : public WorkDialog, public editor::RowView {
    Q_OBJECT
public:
    // `editor` must outlive the window.
    TfoObjectGrantees(QWidget* parent, session::ObjectGranteesEditor& editor);
    ~TfoObjectGrantees() override;

    QLabel* laObject;
    QList<QLabel*> laColumns; // a letter over each shown box, its privilege as the hint
    RowScrollBox* SBox;
    QLabel* laAdd;
    QLineEdit* edGrantee;
    QComboBox* cbKind; // the grantee kinds, in the order of editor::GranteeKinds
    QPushButton* buAdd;
    // edGrantee's completion over every grantee the database knows (the main window's list, and
    // every routine, trigger and view), each shown with its kind, matched anywhere in the name
    // without regard to case; made at the first edit. Choosing one sets its kind in cbKind.
    QCompleter* granteeCompleter;
    static constexpr int GranteeKindRole = Qt::UserRole + 1;
    static constexpr int GranteeNameRole = Qt::UserRole + 2;
    QPushButton* buClose;
    // Over the foot of the rows once the connection is known lost (showConnectionLost).
    QLabel* laConnectionLost;

    // The working connection is known lost: the rows and the adding line take nothing more
    // (disabled), under laConnectionLost saying `note`; buClose stays.
    void showConnectionLost(const QString& note);

    // Adds the grantee of edGrantee's text and cbKind's kind (ObjectGranteesEditor::addThen) and
    // gives its row's first box the focus; an empty text adds nothing.
    void buAddClick(QObject*);
    // The column chooser of box `box` of row `index`, shown once the object's columns are read
    // (ObjectGranteesEditor::columnsThen); OK sends the change (TfrTable::chooseColumns).
    void chooseColumns(int index, editor::Box box);

    // RowView: the hourglass cursor; SBox repaints a changed row.
    void setBusyCursor(bool busy) override;
    void rowChanged(int index) override;
    // A box's change out at the server: the window locked as for its own work until it is
    // answered (a close asked for meanwhile waits for it).
    void changeSent() override;
    void changeAnswered() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // While working: keeps presses and box keys from the rows (scrolling still works).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list takes the height; the adding line and buClose stay at the bottom.
    void placeControls();
    // Fills granteeCompleter's entries at the first edit, with the candidates known then, and
    // again once the routines, triggers and views are read (the popup then shows them while the
    // user types).
    void makeCompletion();
    void fillCompletion();
    bool completionMade_ = false;
    bool changeOut_ = false; // changeSent began the work

    session::ObjectGranteesEditor& editor_;
};

} // namespace kestrel::ui
