#pragma once

#include "session/RoleMembershipEditor.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QString>
#include <QWidget>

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
class RoleMembershipPanel : public QWidget {
    Q_OBJECT
public:
    // `session` must outlive the panel. Starts with no connection.
    RoleMembershipPanel(session::Session& session, QWidget* parent);

    QLabel* laRoles;
    QListWidget* lbRoles; // item data Qt::UserRole: the role's server name
    QLabel* laRolesNote;

    // The context menu of role `index` (a right click or the menu key on an item): "Роль по
    // умолчанию", ticked for a default role, makes the membership a default role or a plain
    // one (enabled for a member, from ODS 13); then the memberships are read again.
    QMenu* roleMenu(int index);

    // Reads and shows the memberships of the grantee `userText` stands for (nothing but the
    // note when dbMain is not connected). A failing reading leaves the panel empty, with the
    // note, and throws its Error.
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
    // throws, with the boxes put back as the server holds them.
    void itemChanged(QListWidgetItem* item);
    void place();

    session::Session& session_;
    session::RoleMembershipEditor editor_;
    QString userText_;
    QWidget* above_ = nullptr;
    QWidget* follower_ = nullptr;
    int belowDistance_ = 0; // from the top of `below` to the parent's bottom
};

} // namespace kestrel::ui
