#pragma once

#include "editor/RowHost.h"

#include <QSet>
#include <QStringList>
#include <exception>
#include <functional>

namespace kestrel::db {
class Statement;
}

namespace kestrel::editor {

// The line added to the server's text when a statement finds what it changes held by another
// transaction (Error::Kind::LockConflict): the statement, and that another session holds it.
QString lockConflictNote(const QString& sql);

// The rows' host in the program: a statement goes straight to the statement component sqExec
// of the working connection, in the working database's dialect, naming the grantee the rows
// were last read for (setGranteeText); the cursor and the repaint come from the view (none
// until setView: no cursor, no repaint).
class StatementHost final : public RowHost {
public:
    explicit StatementHost(db::Statement& sqExec) : sqExec_(sqExec) {}

    // `view` is not owned and must outlive its use here (nullptr: none).
    void setView(RowView* view) { view_ = view; }

    // Replaces sqExec's text with `sql` as its one line and executes it. Throws Error.
    // A statement that ran is kept in sent() until forgetSent(). The listener hears of every
    // statement, after it ran or failed.
    void execStatement(const QString& sql) override;
    // The same for an EXECUTE BLOCK; when it ran, its `statements` (not the block) are kept in
    // sent().
    void execBlock(const QString& block, const QStringList& statements) override;

    // Runs `sql` once on `statement` in `dialect` (execImmediate), as the host runs every
    // statement: a lock conflict's failure gains lockConflictNote. Touches nothing of a host, so
    // an operation on another thread may send through it; it tells the host what it sent then
    // (noteSent, noteRefused). Throws Error.
    static void execute(db::Statement& statement, const QString& sql, int dialect);
    // What an operation that sent through execute() did, for the host's record and listener:
    // `statements` ran (in order, as one change); `sql` was refused with `failure`. Each counts
    // as one statement executed.
    void noteSent(const QStringList& statements);
    void noteRefused(const QString& sql, const std::exception& failure);
    // The statement every statement of the host goes to (for execute()).
    db::Statement& statement() const { return sqExec_; }

    // Hears of the statements sent, in order: those that ran (`failure` null; the statements of
    // one block or one all-or-none change together), or the one that failed with what it
    // throws. It must not throw.
    using Listener =
        std::function<void(const QStringList& statements, const std::exception* failure)>;
    void setListener(Listener listener) { listener_ = std::move(listener); }

    // The statements that ran since the last forgetSent(), in order: the work of the working
    // transaction, lost if its commit fails.
    const QStringList& sent() const { return sent_; }
    void forgetSent() { sent_.clear(); }
    // How many statements the host has executed (or tried to) so far, savepoints and blocks
    // among them: what was read before is still what the server holds while this stays.
    quint64 executedCount() const { return executed_; }

    // Several statements as one change (execAllOrNone); one statement alone is sent as
    // execStatement sends it.
    void execStatements(const QStringList& statements) override;
    // `statements` inside a savepoint, rolled back to it when one fails (whose Error is then
    // thrown, and whose text goes to `refused` when given), so that all take effect or none
    // and sent() holds them only when they did; the listener hears of each when all took
    // effect, of the refused one alone otherwise.
    void execAllOrNone(const QStringList& statements, QString* refused = nullptr);

    // What refuses statements before any of them is sent (the session's checkAccessLists on the
    // working transaction; it throws Error), asked by every way the host sends: with the
    // statements of one change (sendChange, execStatements, execAllOrNone) or of a block
    // (execBlock), or one statement (execStatement). None by default. It runs where the statements
    // are sent, so it may make client-library calls.
    using AccessCheck = std::function<void(const QStringList& statements)>;
    void setAccessCheck(AccessCheck check) { accessCheck_ = std::move(check); }
    const AccessCheck& accessCheck() const { return accessCheck_; }

    // The login the session sends as (CURRENT_USER), for the grantors' rule.
    QString currentUser() const override { return currentUser_; }
    void setCurrentUser(const QString& name) { currentUser_ = name; }

    // How the host's changes reach the server: `work` runs where the client library's calls
    // are made, then `then` on the rows' thread. None by default: both at once, on the calling
    // thread (sendChange then answers before it returns).
    using Runner = std::function<void(std::function<void()> work, std::function<void()> then)>;
    void setRunner(Runner runner) { runner_ = std::move(runner); }
    // One change through the runner: the statements (one as execStatement sends it, several as
    // execAllOrNone), then `after`'s reading, are one piece of work; the record, the listener
    // and `after`'s apply then take what it did on the rows' thread, and `done` last. The view
    // hears of the change as sent first and as answered before `done`.
    void sendChange(const QStringList& statements, RowReading after, ChangeDone done) override;

    // What a written row asks for: `reread`'s reading of it (none by default); rowWritten makes
    // it at once.
    RowReading readingAfter(int index) override;
    void rowWritten(int index) override;
    void setReread(std::function<RowReading(int)> reread) { reread_ = std::move(reread); }

    // The text of the grantee the rows were last read for (empty until set), which the
    // statements name (granteeName).
    QString userText() const override { return granteeText_; }
    void setGranteeText(const QString& text) { granteeText_ = text; }
    // The kind of that grantee (a user until set), and whether a user and a role share its name
    // (Grantee::sharedName): the statements name granteeName() as a grantee of that kind.
    void setGranteeKind(GranteeKind kind, bool sharedName) {
        granteeKind_ = kind;
        sharedName_ = sharedName;
    }
    Grantee grantee() const override { return {granteeName(), granteeKind_, sharedName_}; }

    // The dialect of the working database (1 until set).
    int dialect() const override { return dialect_; }
    void setDialect(int dialect) { dialect_ = dialect; }
    // The names read from the server itself (its users, roles and holders), which a user text
    // equal to one of them stands for exactly as it is; none by default.
    void setServerNames(const QSet<QString>& names) { serverNames_ = names; }
    // The server name `text` stands for: a server name as it is, else granteeNameFromText.
    // Throws Error when no statement can name it.
    QString granteeNameOf(const QString& text) const;
    QString granteeName() const override { return granteeNameOf(userText()); }
    void setBusyCursor(bool busy) override;
    void rowChanged(int index) override;

private:
    void run(const QString& sql);

    db::Statement& sqExec_;
    RowView* view_ = nullptr;
    QString granteeText_;
    GranteeKind granteeKind_ = GranteeKind::User;
    bool sharedName_ = false;
    int dialect_ = 1;
    QSet<QString> serverNames_;
    QStringList sent_;
    quint64 executed_ = 0;
    QString currentUser_;
    std::function<RowReading(int)> reread_;
    Listener listener_;
    Runner runner_;
    AccessCheck accessCheck_;
};

} // namespace kestrel::editor
