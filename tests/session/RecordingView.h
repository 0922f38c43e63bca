#pragma once

#include "editor/RowHost.h"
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

// The rows' view of a session with no window, which connects it as the window would (the whole
// sequence at once, Session::connect) and keeps what the connection read.
class RecordingView : public editor::RowView {
public:
    // Also the rows' view: the statements name `user`.
    explicit RecordingView(session::Session& session) : session_(session) {
        session_.host().setView(this);
    }
    ~RecordingView() override { session_.host().setView(nullptr); }

    // RowView
    void setBusyCursor(bool) override {}
    void rowChanged(int) override {}

    // Connects the session with `parameters`, the rows' privileges read for `chosen` (the first
    // grantee read when empty); then `read`, `users` and `user` tell what it read. Throws what
    // the connection threw, `users` and `user` as before it.
    void connect(const session::ConnectionParameters& parameters, settings::RegistryStore& store) {
        read = session_.connect(parameters, store, chosen);
        users.clear();
        for (const editor::Grantee& grantee : read.listed)
            users << (grantee.kind == editor::GranteeKind::User
                          ? grantee.name
                          : editor::granteeKeyword(grantee.kind) + QLatin1Char(' ') + grantee.name);
        user = session_.granteeText();
    }

    QString chosen; // the name the list shows first; the first one read when empty
    QString user;   // the user list's text
    session::ConnectionRead read;
    QStringList users; // the grantees read, in order ("role R" for a role, and so on)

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
