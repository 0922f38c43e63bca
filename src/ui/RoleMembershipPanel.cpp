/*
 * Shows a grantee's role memberships as check boxes and turns a click on a box into a change at
 * the server. Each reading or change takes a number from readings_, and if it goes out,
 * operationOut counts it in out_ and operationBack takes it off when the answer comes. An answer
 * is shown only if its number is still the latest. fill() alone copies the editor's state into the
 * list and the note, with the list's signals blocked, so that showing a state does not send it
 * back as a change.
 */
#include "ui/RoleMembershipPanel.h"

#include "session/Session.h"
#include "ui/Guarded.h"

#include "core/Layout.h"

#include <QEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <memory>

namespace kestrel::ui {

namespace {

using Subject = session::RoleMembershipEditor::Subject;

constexpr int CaptionHeight = 16;

// Puts the marks that apply after the name, in a fixed order: a role R1 with admin option that is
// also a default role gives "R1 (admin, по умолчанию)", a role with no marks just "R1".
QString itemText(const editor::RoleMembership& role) {
    QStringList marks;
    if (role.system)
        marks << QCoreApplication::translate("kestrel::ui::RoleMembershipPanel", "системная");
    if (role.admin)
        marks << QStringLiteral("admin");
    if (role.defaultRole)
        marks << QCoreApplication::translate("kestrel::ui::RoleMembershipPanel", "по умолчанию");
    return marks.isEmpty() ? role.role
                           : role.role + QStringLiteral(" (") + marks.join(QStringLiteral(", ")) +
                                 QLatin1Char(')');
}

// One line for each fact that applies; empty for a role with none of them, which leaves its entry
// without a tool tip.
QString itemHint(const editor::RoleMembership& role) {
    QStringList lines;
    if (role.system)
        lines << QCoreApplication::translate("kestrel::ui::RoleMembershipPanel",
                                             "Системная роль: все права в этой базе данных");
    if (role.admin)
        lines << QCoreApplication::translate("kestrel::ui::RoleMembershipPanel",
                                             "Член роли с правом передачи (with admin option)");
    if (role.defaultRole)
        lines << QCoreApplication::translate(
            "kestrel::ui::RoleMembershipPanel",
            "Роль по умолчанию: действует при каждом подключении, без "
            "указания роли (default)");
    if (!role.systemPrivileges.isEmpty())
        lines << QCoreApplication::translate("kestrel::ui::RoleMembershipPanel",
                                             "Системные привилегии роли: ") +
                     role.systemPrivileges.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

RoleMembershipPanel::RoleMembershipPanel(session::Session& session, WindowWork work,
                                         QWidget* parent)
    : QWidget(parent), session_(session), editor_(session), work_(std::move(work)) {
    laRoles = new QLabel(tr("Роли пользователя"), this);
    laRoles->setObjectName(QStringLiteral("laRoles"));
    lbRoles = new QListWidget(this);
    lbRoles->setAccessibleName(laRoles->text());
    lbRoles->setObjectName(QStringLiteral("lbRoles"));
    lbRoles->setSelectionMode(QAbstractItemView::NoSelection);
    lbRoles->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbRoles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbRoles->setTextElideMode(Qt::ElideMiddle);
    laRoles->setBuddy(lbRoles);
    laRolesNote = new QLabel(this);
    laRolesNote->setObjectName(QStringLiteral("laRolesNote"));
    laRolesNote->setWordWrap(true);
    laRolesNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(lbRoles, &QListWidget::itemChanged, this,
            guarded([this](QListWidgetItem* item) { itemChanged(item); }));
    lbRoles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbRoles, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QListWidgetItem* item = lbRoles->itemAt(at);
        if (!item)
            item = lbRoles->currentItem(); // the menu key
        if (!item)
            return;
        // roleMenu makes the panel the menu's parent, so without this pointer every request would
        // leave one more menu in the panel until the panel is destroyed.
        std::unique_ptr<QMenu> menu(roleMenu(lbRoles->row(item)));
        menu->exec(lbRoles->viewport()->mapToGlobal(lbRoles->visualItemRect(item).center()));
    });
    // Without this call the list and the note would both be visible until the first refresh.
    fill(true);
}

// `index` must be a row of the editor's current roles; at() throws for any other.
QMenu* RoleMembershipPanel::roleMenu(int index) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmRole"));
    const editor::RoleMembership& role = editor_.roles().at(size_t(index));
    QAction* makeDefault = menu->addAction(tr("Роль по умолчанию"));
    makeDefault->setObjectName(QStringLiteral("miDefaultRole"));
    makeDefault->setCheckable(true);
    makeDefault->setChecked(role.defaultRole);
    // A default role is a kind of membership, and only a server of ODS 13 or later has it.
    makeDefault->setEnabled(role.member && editor_.defaultRoles());
    // The state to ask for is fixed when the menu is built, as the opposite of the one just read.
    // It is captured by value with the index, so the action does not depend on the reference
    // `role`.
    const bool wanted = !role.defaultRole;
    connect(makeDefault, &QAction::triggered, this, guarded([this, index, wanted] {
                sendChange([&](std::function<void(std::exception_ptr)> done) {
                    return editor_.setDefaultThen(this, index, wanted, std::move(done));
                });
            }));
    return menu;
}

QString RoleMembershipPanel::noConnectionText() {
    return tr("Нет подключения к базе данных");
}

QString RoleMembershipPanel::notReadText() {
    return tr("Роли не прочитаны");
}

QString RoleMembershipPanel::roleText(const QString& role) {
    return tr("«%1» — роль: роли назначаются только пользователям").arg(role);
}

// One arg() call replaces %1 and %2 in a single pass, so a name that itself contains "%2" is shown
// as it is; with two chained calls the label would be put into the name.
QString RoleMembershipPanel::codeText(const editor::Grantee& grantee) {
    return tr("«%1» — %2: роли назначаются только пользователям и ролям")
        .arg(grantee.name, editor::granteeKindLabel(grantee.kind));
}

void RoleMembershipPanel::refresh(const QString& userText) {
    userText_ = userText;
    refresh();
}

// The new number is taken first, which makes the answer of any earlier reading or change stale.
// When readThen returns false nothing went out, so the panel is filled at once and no lock is
// taken.
void RoleMembershipPanel::refresh() {
    const quint64 reading = ++readings_;
    const bool out =
        editor_.readThen(this, userText_, guarded([this, reading](std::exception_ptr failure) {
                             // Comes before the check for a stale answer: this operation was
                             // counted when it went out, and returning without taking it off would
                             // leave the window locked.
                             operationBack();
                             if (reading != readings_)
                                 return; // a later reading shows
                             // Shown before the failure is thrown on, so that the boxes of the
                             // previous reading do not stay behind the error.
                             fill(true);
                             if (failure)
                                 std::rethrow_exception(failure);
                         }));
    if (out)
        operationOut();
    else
        fill(true);
}

// The new number keeps an answer still out from filling the panel again after the clearing. Its
// operationBack runs all the same, so the lock ends as usual.
void RoleMembershipPanel::clear() {
    ++readings_;
    editor_.clear();
    fill(true);
}

// Only the step from 0 to 1 can take the lock, and not while other work of the window is out;
// locked_ remembers whether it was taken. With two operations overlapping, out_ goes 1, 2, 1, 0:
// begin is called at the first step and end at the last.
void RoleMembershipPanel::operationOut() {
    if (out_++ == 0 && !(work_.working && work_.working())) {
        locked_ = true;
        if (work_.begin)
            work_.begin();
    }
}

// Unlocks only when the last operation is back and operationOut had taken the lock; a lock held by
// other work is left to that work.
void RoleMembershipPanel::operationBack() {
    if (--out_ == 0 && std::exchange(locked_, false) && work_.end)
        work_.end();
}

// The items are compared with the roles by count, order and name. Where they agree the items are
// kept and only updated, so the list does not lose its scroll position; otherwise they are made
// anew.
bool RoleMembershipPanel::fill(bool rebuild) {
    const std::vector<editor::RoleMembership>& roles = editor_.roles();
    bool same = lbRoles->count() == int(roles.size());
    for (int i = 0; same && i < lbRoles->count(); ++i)
        same = lbRoles->item(i)->data(Qt::UserRole).toString() == roles[size_t(i)].role;
    if (!same && !rebuild)
        return false;

    // The setters below emit itemChanged when they alter an item; unblocked, that would reach
    // itemChanged() and send grants and revokes for what is merely being shown.
    const QSignalBlocker blocker(lbRoles);
    if (!same) {
        lbRoles->clear();
        for (const editor::RoleMembership& role : roles) {
            auto* item = new QListWidgetItem(lbRoles);
            item->setData(Qt::UserRole, role.role);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < lbRoles->count(); ++i) {
        const editor::RoleMembership& role = roles[size_t(i)];
        QListWidgetItem* item = lbRoles->item(i);
        item->setText(itemText(role));
        // A screen reader says what the hint says (the system privileges appear nowhere else).
        const QString hint = itemHint(role);
        item->setToolTip(hint);
        item->setData(Qt::AccessibleDescriptionRole,
                      QString(hint).replace(QLatin1Char('\n'), QStringLiteral("; ")));
        item->setCheckState(role.member ? Qt::Checked : Qt::Unchecked);
    }

    switch (editor_.subject()) {
    case Subject::None:
        // No subject can mean two things, and the connection tells them apart.
        laRolesNote->setText(session_.dbMain().connected() ? notReadText() : noConnectionText());
        break;
    case Subject::Role:
        laRolesNote->setText(roleText(editor_.grantee()));
        break;
    case Subject::Code:
        laRolesNote->setText(codeText(editor_.granteeOfKind()));
        break;
    case Subject::Unnamed:
        laRolesNote->setText(editor_.reason());
        break;
    case Subject::Grantee:
        if (!laRolesNote->text().isEmpty()) // clearing an empty label would lay it out again
            laRolesNote->clear();
        break;
    }
    // The list and the note share one rectangle (resizeEvent), so exactly one of them is shown.
    const bool applies = editor_.subject() == Subject::Grantee;
    lbRoles->setVisible(applies);
    laRolesNote->setVisible(!applies);
    return true;
}

// The box has already changed when the signal comes, so its check state is the membership wanted,
// not the one the server holds.
void RoleMembershipPanel::itemChanged(QListWidgetItem* item) {
    const int index = lbRoles->row(item);
    const bool member = item->checkState() == Qt::Checked;
    sendChange([&](std::function<void(std::exception_ptr)> done) {
        return editor_.setMemberThen(this, index, member, std::move(done));
    });
}

// Changes share the counter of the readings, so a refresh or clear that comes after a change
// supersedes it: its answer then neither fills the panel nor emits membershipChanged. `start` runs
// before this method returns, which is why callers may capture by reference.
void RoleMembershipPanel::sendChange(
    const std::function<bool(std::function<void(std::exception_ptr)>)>& start) {
    const quint64 change = ++readings_;
    const bool out = start(guarded([this, change](std::exception_ptr failure) {
        operationBack();
        if (change != readings_)
            return;
        fill(true);
        if (failure)
            std::rethrow_exception(failure);
        emit membershipChanged(editor_.grantee());
    }));
    if (out) {
        operationOut();
        // A rebuild deletes the items, possibly the very one whose itemChanged is being handled,
        // so it waits for the event loop; updating the existing items can be done here.
        return;
    }
    // Nothing to send: the boxes as they were. Not from inside the list's own signal.
    if (!fill(false))
        QTimer::singleShot(0, this, [this] { fill(true); });
}

void RoleMembershipPanel::resizeEvent(QResizeEvent*) {
    laRoles->setGeometry(0, 0, width(), CaptionHeight);
    const QRect list(0, CaptionHeight, width(), height() - CaptionHeight);
    lbRoles->setGeometry(list);
    laRolesNote->setGeometry(list);
}

// above_ also marks that the event filter is installed, so `above` must not be null. `below` must
// already be in its place: its distance from the parent's bottom is measured here once, and the
// widget itself is not kept.
void RoleMembershipPanel::placeBetween(QWidget* above, QWidget* below, QWidget* follower) {
    if (!above_)
        parentWidget()->installEventFilter(this);
    above_ = above;
    follower_ = follower;
    belowDistance_ = parentWidget()->height() - below->y();
    place();
}

// Example: the parent is 400 high, belowDistance_ is 40 and `above` ends so that top is 100. The
// space is 260, and the panel gets 0.3 of it, 78 pixels, starting at 115.
void RoleMembershipPanel::place() {
    const int top = above_->geometry().bottom() + 1;
    const int space = parentWidget()->height() - belowDistance_ - top;
    setGeometry(Margin, top + Gap, parentWidget()->width() - 2 * Margin,
                std::max(0, roundHalfEven(Share * space)));
    if (follower_) {
        // QRect::bottom() is the last row inside, hence the + 1. In the example above the follower
        // runs from 199 to 354, 155 pixels high.
        const int followerTop = geometry().bottom() + 1 + Spacing;
        const int followerBottom = parentWidget()->height() - belowDistance_ - Spacing;
        follower_->setGeometry(Margin, followerTop, width(),
                               std::max(0, followerBottom - followerTop));
    }
}

// Returning false lets the parent handle its own resize too.
bool RoleMembershipPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && above_)
        place();
    return false;
}

} // namespace kestrel::ui
