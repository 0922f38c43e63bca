#pragma once

#include "editor/RowHost.h"
#include "session/ConnectionView.h"
#include "session/Session.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace kestrel::test {

// The rows' ticked shown boxes, "OBJECT:LETTERS" (S U I D R X) for a row that has any, sorted.
inline QStringList tickedBoxes(const editor::RowList& rows) {
    const std::pair<editor::Box, char> boxes[] = {{editor::Box::S, 'S'}, {editor::Box::U, 'U'},
                                                  {editor::Box::I, 'I'}, {editor::Box::D, 'D'},
                                                  {editor::Box::R, 'R'}, {editor::Box::X, 'X'}};
    QStringList result;
    for (int i = 0; i < rows.count(); ++i) {
        const editor::TfrTable& row = rows.at(i);
        QString letters;
        for (const auto& [box, letter] : boxes)
            if (row.visible(box) && row.checked(box))
                letters += QLatin1Char(letter);
        if (!letters.isEmpty())
            result << row.laTableName.caption.trimmed() + QLatin1Char(':') + letters;
    }
    result.sort();
    return result;
}

// Records each step of the sequence; reads the chosen user's privileges as a window would.
class RecordingView : public session::ConnectionView, public editor::RowView {
public:
    // Also the rows' view: the statements name `user`.
    explicit RecordingView(session::Session& session) : session_(session) {
        session_.host.setView(this);
    }
    ~RecordingView() override { session_.host.setView(nullptr); }

    // RowView
    void setBusyCursor(bool) override {}
    void rowChanged(int) override {}

    void stepStarted(const QString& text) override { steps << QStringLiteral("step ") + text; }
    void userRead(const editor::Grantee& grantee) override {
        users << (grantee.kind == editor::GranteeKind::User
                      ? grantee.name
                      : editor::granteeKeyword(grantee.kind) + QLatin1Char(' ') + grantee.name);
    }
    QString chooseFirstUser() override {
        steps << QStringLiteral("choose");
        return chosen.isEmpty() ? users.value(0) : chosen;
    }
    int rowWidth() const override { return 272; }
    void rowsAdded() override { ++added; }
    void rowsMade() override { steps << QStringLiteral("rows %1").arg(session_.rows.count()); }
    void readFirstUser(const QString& chosenUser) override {
        steps << QStringLiteral("read ") + chosenUser;
        user = chosenUser;
        session_.readPrivileges(chosenUser);
    }

    QString chosen; // the name the view's list shows first; the first one read when empty
    QString user;   // the user list's text
    QStringList steps;
    QStringList users;
    int added = 0;

private:
    session::Session& session_;
};

// The row's checked boxes as letters, "-" for none.
inline QString boxesOf(const editor::TfrTable& row) {
    QString letters;
    const std::pair<editor::Box, char> boxes[] = {
        {editor::Box::S, 'S'}, {editor::Box::U, 'U'}, {editor::Box::I, 'I'},  {editor::Box::D, 'D'},
        {editor::Box::R, 'R'}, {editor::Box::X, 'X'}, {editor::Box::All, 'A'}};
    for (const auto& [box, letter] : boxes)
        if (row.checked(box))
            letters += QLatin1Char(letter);
    return letters.isEmpty() ? QStringLiteral("-") : letters;
}

} // namespace kestrel::test
