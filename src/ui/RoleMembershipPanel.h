#pragma once

#include "session/RoleMembershipEditor.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

namespace kestrel::session {
class Session;
}

namespace kestrel::ui {

// The chosen user's role memberships, in the main window's button column: the caption
// laRoles "Роли пользователя" over lbRoles, one check box per role of the working database
// (ticked: a member; "(admin)" after the name: with admin option; "(по умолчанию)": a default
// role; the system role RDB$ADMIN marked "(системная)"; the hint, which is also the entry's
// accessible description, names the role's system privileges too). A click on a box sends "grant R
// to U" or "revoke R from U" through the session's statement host, then the memberships are read
// again, so the boxes show what the server holds; a refused statement puts the box back and its
// failure goes to the error box "Kestrel". With no connection, for a role, or for a name no
// statement can name, lbRoles is hidden and laRolesNote says why.
//
// The readings and the statements are operations of the client library's thread: while one is
// out, the panel's window is locked by its work rule (WindowWork), and the panel shows what it
// showed until the answer comes.
class RoleMembershipPanel : public QWidget {
    Q_OBJECT
public:
    // How the panel's window takes an operation of the panel: `begin` locks the window by its
    // work rule (and offers Отмена), `end` unlocks it; `working` tells whether other work of the
    // window is out (the panel's operation then goes out under that work's lock, after it).
    struct WindowWork {
        std::function<void()> begin;
        std::function<void()> end;
        std::function<bool()> working;
    };

    // `session` must outlive the panel. Starts with no connection.
    RoleMembershipPanel(session::Session& session, WindowWork work, QWidget* parent);

    QLabel* laRoles;
    QListWidget* lbRoles; // item data Qt::UserRole: the role's server name
    QLabel* laRolesNote;

    // The context menu of role `index` (a right click or the menu key on an item): "Роль по
    // умолчанию", ticked for a default role, makes the membership a default role or a plain
    // one (enabled for a member, from ODS 13); then the memberships are read again.
    QMenu* roleMenu(int index);

    // Reads and shows the memberships of the grantee `userText` stands for (nothing but the
    // note when dbMain is not connected), by an operation when the session has not read them
    // with the rows (RoleMembershipEditor::readThen). A failing reading leaves the panel empty,
    // with the note, and its Error goes to the application's catch point. A reading still out
    // when the next refresh or clear comes shows nothing.
    void refresh(const QString& userText);
    // refresh() for the text last given.
    void refresh();
    // Shows nothing but the note, until the next refresh; the text is kept.
    void clear();

    const session::RoleMembershipEditor& editor() const { return editor_; }

    // Places the panel in the space of its parent between `above` and `below` (children of the
    // parent; `below` keeps its distance from the parent's bottom): Margin from the parent's
    // sides, Gap under `above`, Share of the space's height (rounded); again each time the
    // parent is resized, so the rest of the space stays free below it.
    static constexpr int Margin = 9;
    static constexpr int Gap = 15;
    static constexpr double Share = 0.3;
    void placeBetween(QWidget* above, QWidget* below, QWidget* follower = nullptr);
    // The room between this panel and `below` that a follower of placeBetween fills: the same
    // sides, from Spacing under this panel down to Spacing above `below`.
    static constexpr int Spacing = 6;

    // The texts of laRolesNote.
    static QString noConnectionText();
    static QString notReadText();
    static QString roleText(const QString& role);
    // The note for a procedure, function, package, trigger or view: roles are not granted to it.
    static QString codeText(const editor::Grantee& grantee);

signals:
    // A click changed the memberships of `grantee` (sent and read again).
    void membershipChanged(const QString& grantee);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows what the editor holds; false (and nothing changed) when the roles differ from the
    // items and `rebuild` is false.
    bool fill(bool rebuild);
    // A click on a role's box: sends the membership change (see the class); a refused one
    // goes to the catch point, with the boxes put back as the server holds them.
    void itemChanged(QListWidgetItem* item);
    // Sends a membership change that `start` puts out (setMemberThen, setDefaultThen: false
    // when nothing is to be sent), the window locked until it is answered; then the boxes show
    // what the server holds and membershipChanged follows, unless it was refused.
    void sendChange(const std::function<bool(std::function<void(std::exception_ptr)>)>& start);
    // An operation of the panel goes out, and one has come back: the window locked while any is
    // out (unless other work of it was out when the first went).
    void operationOut();
    void operationBack();
    void place();

    session::Session& session_;
    session::RoleMembershipEditor editor_;
    WindowWork work_;
    int out_ = 0;          // the panel's operations out
    bool locked_ = false;  // the window locked for them
    quint64 readings_ = 0; // the last reading or change started (or clear): its answer shows
    QString userText_;
    QWidget* above_ = nullptr;
    QWidget* follower_ = nullptr;
    int belowDistance_ = 0; // from the top of `below` to the parent's bottom
};

} // namespace kestrel::ui
