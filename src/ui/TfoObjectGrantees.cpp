/*
 * Runs a dialog that lists who holds rights on one object and lets the user change them or add a
 * grantee. The rows live in the editor; SBox shows them, and the dialog is the view of the
 * editor's host until it is destroyed. Adding a grantee and reading columns run between
 * beginWork() and endWork(), with the answer arriving in a callback; meanwhile eventFilter() holds
 * back input that would change rows. changeSent() and changeAnswered() put the same bracket round
 * a change. Candidate names for the completer are read outside it, so typing can go on.
 */
#include "ui/TfoObjectGrantees.h"

#include "editor/ObjectGrantees.h"
#include "editor/RowLayout.h"
#include "ui/BoxMenu.h"
#include "ui/ConnectionLostNote.h"
#include "ui/Guarded.h"
#include "ui/KestrelApplication.h"
#include "ui/MainFont.h"
#include "ui/rows/BoxFocus.h"
#include "ui/rows/RowScrollBox.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <initializer_list>
#include <memory>
#include <utility>

namespace kestrel::ui {

namespace {

constexpr int Margin = 8;
constexpr int ListWidth = editor::RowLayout::DesignWidth + 22; // the rows and the scroll bar
constexpr int ColumnsTop = Margin + 20;

} // namespace

// Keeps a reference to the editor, which must outlive the dialog because the destructor still uses
// it.
TfoObjectGrantees::TfoObjectGrantees(QWidget* parent, session::ObjectGranteesEditor& editor)
    : WorkDialog(parent), editor_(editor) {
    setObjectName(QStringLiteral("foObjectGrantees"));
    setWindowTitle(tr("Получатели прав на объект"));
    setFont(designFont());
    const int width = ListWidth + 2 * Margin;
    // On a hidden widget resize() puts the resize event off until the dialog is shown, so
    // resizeEvent() does not reach placeControls() before the controls exist.
    resize(width, 420);
    setMinimumSize(width, 240);

    laObject = new QLabel(this);
    laObject->setObjectName(QStringLiteral("laObject"));
    laObject->setText(
        tr("Права на %1 (%2)").arg(editor.objectName(), editor::kindDescription(editor.kind())));
    // Plain text keeps an object name with markup-like characters from being rendered as rich text
    // in the label.
    laObject->setTextFormat(Qt::PlainText);
    laObject->setToolTip(laObject->text());
    laObject->setGeometry(Margin, Margin, ListWidth, 16);

    SBox = new RowScrollBox(this);
    SBox->setAccessibleName(tr("Получатели прав"));
    SBox->setRows(&editor.rows());
    editor.host().setView(this);
    SBox->setFailureHandler(&KestrelApplication::showException);
    SBox->setLabelHint([this](int index) {
        const editor::Grantee& grantee = editor_.granteeOf(index);
        return editor::objectGranteeCaption(grantee);
    });
    // A screen reader hears the grantee's kind, not the object's that every row shares.
    SBox->setRowDescription(
        [this](int index) { return editor::objectGranteeKind(editor_.granteeOf(index)); });

    // The column letters over the boxes, as the main window's column buttons stand.
    {
        using editor::Box;
        const std::pair<Box, const char*> columns[] = {
            {Box::S, "S"}, {Box::U, "U"},   {Box::I, "I"}, {Box::D, "D"},
            {Box::R, "R"}, {Box::All, "A"}, {Box::X, "X"}};
        const bool table = editor.kind() == editor::ObjectKind::TableOrView;
        for (const auto& [box, letter] : columns) {
            // Skips a column when both sides agree. For a table or view, X gives true == true and
            // is skipped, while S gives false == true and stays; for another kind, X alone stays.
            if ((box == Box::X) == table)
                continue;
            auto* label = new QLabel(QString::fromLatin1(letter), this);
            label->setObjectName(QStringLiteral("laColumn") + QString::fromLatin1(letter));
            label->setAlignment(Qt::AlignCenter);
            label->setToolTip(editor::boxHint(editor.kind(), box));
            label->setGeometry(Margin + 2 + editor::RowLayout::designLeft(box), ColumnsTop,
                               editor::RowLayout::BoxWidth, 16);
            laColumns << label;
        }
    }

    laAdd = new QLabel(tr("Добавить получателя прав:"), this);
    laAdd->setObjectName(QStringLiteral("laAdd"));
    edGrantee = new QLineEdit(this);
    edGrantee->setObjectName(QStringLiteral("edGrantee"));
    edGrantee->setPlaceholderText(tr("имя"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    for (editor::GranteeKind kind : editor::GranteeKinds)
        cbKind->addItem(editor::granteeKindLabel(kind), int(kind));
    buAdd = new QPushButton(tr("Добавить"), this);
    buAdd->setObjectName(QStringLiteral("buAdd"));
    buClose = new QPushButton(tr("Закрыть"), this);
    buClose->setObjectName(QStringLiteral("buClose"));
    // With autoDefault on, Return in edGrantee would also press one of the dialog's buttons,
    // besides adding the grantee through returnPressed.
    buAdd->setAutoDefault(false);
    buClose->setAutoDefault(false);
    laConnectionLost = makeConnectionLostNote(QString(), this);
    laConnectionLost->setObjectName(QStringLiteral("laConnectionLost"));

    granteeCompleter = new QCompleter(this);
    granteeCompleter->setObjectName(QStringLiteral("granteeCompleter"));
    granteeCompleter->setCompletionMode(QCompleter::PopupCompletion);
    granteeCompleter->setFilterMode(Qt::MatchContains);
    granteeCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches what is typed against the bare name, not against the displayed text, which also
    // carries the kind.
    granteeCompleter->setCompletionRole(GranteeNameRole);
    granteeCompleter->setMaxVisibleItems(12);
    edGrantee->setCompleter(granteeCompleter);
    // The popup is as wide as edGrantee, the 6 pixel gap and cbKind together: the list width less
    // buAdd (85) and its gap (6).
    granteeCompleter->popup()->setMinimumWidth(ListWidth - 85 - 6); // the names whole, with kinds
    placeControls();

    connect(SBox, &RowScrollBox::boxMenuRequested, this,
            guarded([this](int index, editor::Box box, QPoint at) {
                // exec() returns once the menu is closed, and the pointer then frees it. The
                // action keeps its own copies of index and box for chooseColumns().
                std::unique_ptr<QMenu> menu(
                    boxMenu(this, editor_.rows(), index, box,
                            [this, index, box] { chooseColumns(index, box); }));
                menu->exec(at);
            }));
    // textEdited comes from the user's typing only, so the clear() after a successful add does not
    // start the completion.
    connect(edGrantee, &QLineEdit::textEdited, this, [this] { makeCompletion(); });
    // The kind follows the entry highlighted too: Return on it adds it (returnPressed) at once.
    const auto takeKind = [this](const QModelIndex& index) {
        // findData() gives -1 for a kind that is not in the list; the present choice then stays.
        const int kind = cbKind->findData(index.data(GranteeKindRole));
        if (kind >= 0)
            cbKind->setCurrentIndex(kind);
    };
    connect(granteeCompleter, qOverload<const QModelIndex&>(&QCompleter::highlighted), this,
            takeKind);
    connect(granteeCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            takeKind);
    connect(buAdd, &QPushButton::clicked, this, guarded([this] { buAddClick(buAdd); }));
    connect(edGrantee, &QLineEdit::returnPressed, this, guarded([this] { buAddClick(edGrantee); }));
    connect(buClose, &QPushButton::clicked, this, &QDialog::accept);
    // Both are watched because keys go to the focused box itself while mouse events go to its
    // viewport.
    SBox->installEventFilter(this);
    SBox->viewport()->installEventFilter(this);
    SBox->setFocus();
}

TfoObjectGrantees::~TfoObjectGrantees() {
    // The host is told first that its view is gone. SBox, a child, is deleted only by the base
    // class after this body, so it can still be detached from the editor's rows here.
    editor_.host().setView(nullptr);
    SBox->setRows(nullptr);
}

// Lays the controls out from the bottom up and gives SBox the height left over. At height 420,
// bottom is 412, addTop 357 and laAdd stands at 339; the list starts at 46 and is 339 - 6 - 46 =
// 287 high. At the minimum height of 240 it is 107 high.
void TfoObjectGrantees::placeControls() {
    const int bottom = height() - Margin;
    buClose->setGeometry(width() - Margin - 85, bottom - 25, 85, 25);
    const int addTop = bottom - 25 - 8 - 22;
    buAdd->setGeometry(width() - Margin - 85, addTop, 85, 22);
    cbKind->setGeometry(buAdd->x() - 6 - 120, addTop, 120, 22);
    edGrantee->setGeometry(Margin, addTop, cbKind->x() - 6 - Margin, 22);
    laAdd->setGeometry(Margin, addTop - 18, ListWidth, 16);
    const int listTop = ColumnsTop + 18;
    SBox->setGeometry(Margin, listTop, ListWidth, laAdd->y() - 6 - listTop);
    // isVisibleTo() asks whether the note would show along with the dialog, so it also works
    // before the dialog itself is on screen.
    if (laConnectionLost->isVisibleTo(this))
        placeConnectionLostNote(laConnectionLost, SBox);
}

// Leaves buClose as the one button still enabled and gives it the focus, since the disabled
// controls can no longer hold it.
void TfoObjectGrantees::showConnectionLost(const QString& note) {
    for (QWidget* control : std::initializer_list<QWidget*>{SBox, laAdd, edGrantee, cbKind, buAdd})
        control->setEnabled(false);
    laConnectionLost->setText(note);
    placeConnectionLostNote(laConnectionLost, SBox);
    buClose->setFocus();
}

void TfoObjectGrantees::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void TfoObjectGrantees::buAddClick(QObject*) {
    // Reached by both the button and Return, so a second request is refused here while one is
    // still out, as is a name of blanks only.
    if (working() || edGrantee->text().trimmed().isEmpty())
        return;
    const auto kind = editor::GranteeKind(cbKind->currentData().toInt());
    beginWork();
    editor_.addThen(this, edGrantee->text(), kind, guarded([this](session::Outcome<int>& added) {
                        // Ends the work before added.get(): if get() throws, the dialog is not
                        // left busy, and the typed name stays because clear() comes later.
                        endWork();
                        // The rows may be made anew.
                        SBox->setRows(&editor_.rows());
                        const int row = added.get();
                        edGrantee->clear();
                        // A negative row leaves the focus box where it was. Otherwise the row is
                        // turned into its position in the list, and the search for a box to focus
                        // starts there.
                        if (row >= 0)
                            SBox->setFocusBox(BoxFocus::firstFrom(editor_.rows(),
                                                                  editor_.rows().positionOf(row)));
                        SBox->setFocus();
                    }));
}

void TfoObjectGrantees::chooseColumns(int index, editor::Box box) {
    if (working())
        return;
    beginWork();
    editor_.columnsThen(this, guarded([this, index, box](session::Outcome<QStringList>& columns) {
                            endWork();
                            // The ui:: is needed: inside this class the plain name means the
                            // member function, which hides the free one. The last argument joins
                            // object and grantee, so T and U give "T, U".
                            ui::chooseColumns(this, editor_.rows(), index, box, columns.get(),
                                              editor_.objectName() + QStringLiteral(", ") +
                                                  editor_.granteeOf(index).name);
                        }));
}

// Swallows an event only when work is out, it is aimed at the list and it would change rows. Other
// events, such as those that merely scroll, take the normal path.
bool TfoObjectGrantees::eventFilter(QObject* watched, QEvent* event) {
    if (working() && (watched == SBox || watched == SBox->viewport()) &&
        RowScrollBox::changesRows(*event))
        return true;
    return WorkDialog::eventFilter(watched, event);
}

void TfoObjectGrantees::makeCompletion() {
    // Only the first edit gets past this line; later edits use the model already set.
    if (std::exchange(completionMade_, true))
        return;
    // Offers the names known so far at once, then again in full when the reading has ended.
    fillCompletion();
    if (editor_.candidatesRead())
        return;
    // A help only: when the reading fails, a name can still be typed, and adding it tells what
    // fails.
    editor_.readCandidatesThen(this, [this](std::exception_ptr) {
        fillCompletion();
        // The keystroke that began the reading was handled with the earlier list, so the popup is
        // opened again for the text as it is now, unless the user has left the field or emptied
        // it.
        if (edGrantee->hasFocus() && !edGrantee->text().isEmpty()) {
            granteeCompleter->setCompletionPrefix(edGrantee->text());
            granteeCompleter->complete();
        }
    });
}

void TfoObjectGrantees::fillCompletion() {
    const std::vector<editor::Grantee> grantees = editor_.knownCandidates();
    auto* model = new QStandardItemModel(granteeCompleter);
    for (const editor::Grantee& grantee : grantees) {
        // The shown text joins name and kind; the two roles hold them apart, for matching and for
        // setting cbKind.
        auto* item = new QStandardItem(grantee.name + QStringLiteral("  — ") +
                                       editor::granteeKindLabel(grantee.kind));
        item->setData(grantee.name, GranteeNameRole);
        item->setData(int(grantee.kind), GranteeKindRole);
        model->appendRow(item);
    }
    QAbstractItemModel* old = granteeCompleter->model();
    granteeCompleter->setModel(model);
    if (old && old->parent() == granteeCompleter)
        old->deleteLater();
}

void TfoObjectGrantees::changeSent() {
    // When other work is already out, changeOut_ stays false, so changeAnswered() will not end
    // work that this change did not begin.
    if (working())
        return;
    beginWork();
    changeOut_ = true;
}

void TfoObjectGrantees::changeAnswered() {
    // Resets the flag as it reads it, so a repeated answer, or one without a matching
    // changeSent(), does nothing.
    if (std::exchange(changeOut_, false))
        endWork();
}

// Override cursors form a stack for the whole application: each call with true needs one with
// false, or the wait cursor stays.
void TfoObjectGrantees::setBusyCursor(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TfoObjectGrantees::rowChanged(int index) {
    SBox->rowChanged(index);
}

} // namespace kestrel::ui
