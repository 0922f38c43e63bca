#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>

namespace kestrel::editor {

// The most statements one EXECUTE BLOCK of BatchSender holds. Measured with bench_floor on the
// private server (Firebird 3.0.11 SuperServer over TCP on 127.0.0.1; 12,000 "grant Select on
// T... to BENCH" in one transaction, median of 5): one by one 3.2 s; in blocks of 10: 2.14 s,
// 25: 1.78 s, 50: 1.68 s, 100: 1.67 s, 200: 1.49 s, 500: 1.46 s, 800: 1.51 s; through sqExec
// and this sender (median of 3) one by one 4.7 s, blocks of 50 to 800 1.5 to 1.8 s. From 200
// on the time falls no further, and a block of 200 takes about 25 ms, so the checks between
// blocks (Cancel, a repaint) come often enough for the window to answer within 100 ms.
inline constexpr int BatchStatements = 200;

// The most bytes (UTF-8) of one block's text: the old API's statement text limit when the
// length is given (64 KB). A text passed NUL-terminated, as Kestrel does, may be longer on
// Firebird 3, but a block never needs to be.
inline constexpr int BatchBytes = 65535;

// `text` as an SQL string literal: in single quotes, each ' doubled.
QString sqlStringLiteral(const QString& text);

// The EXECUTE BLOCK that runs `statements` in order: "execute block as begin\n", then for each
// statement "execute statement " + sqlStringLiteral(statement) + ";\n", then "end".
QString executeBlock(const QStringList& statements);

// What BatchSender::send did.
struct BatchResult {
    int total = 0;          // the statements handed over
    int sent = 0;           // the first `sent` statements took effect, in order; no other did
    bool cancelled = false; // the stop check, or a cancel of the batch in flight (then with its
                            // failure), ended the sending with statements left unsent
    // The failure that ended the sending, else null: of statement number `sent` sent alone; or,
    // cancelled or with the connection lost, of the batch of statements sent..attempted - 1.
    std::exception_ptr failure;
    int attempted = 0; // the end of the batch that failed (sent + 1 for one statement)

    bool failed() const { return bool(failure); }
    // The text the user reads for the failure (messageOf); empty when nothing failed.
    QString failureMessage() const;
    // Throws the failure again; does nothing when nothing failed.
    void rethrowFailure() const;
};

// Sends an ordered list of statements (GRANTs and REVOKEs) through `execute`, which runs one SQL
// text in the working transaction and throws when the server refuses it. The statements go in
// EXECUTE BLOCKs of at most BatchStatements statements and BatchBytes bytes; a batch of one
// statement (also one too long for a block) is sent as it stands.
//
// The outcome is that of sending them one at a time and stopping at the first failure: when a
// block fails, the server has undone all of it, and its statements are sent again one at a time
// up to the first that fails. That statement's own failure (not the block's, which names a block
// line) ends the sending; the statements before it stay sent, those after it are not sent.
// A block may also fail where its statements do not (a limit of the block itself): the
// statements sent again then all take effect and the sending goes on. A batch that fails as
// cancelled (Error::Kind::Cancelled) or with the connection lost is never sent again: its failure
// ends the sending at once (cancelled for the first), with none of its statements in effect.
//
// The server parses the statements inside a block in the database's own SQL dialect (seen with
// Firebird 3.0.11: a block prepared in dialect 1 on a dialect-3 database runs a grant on a
// delimited name that dialect 1 refuses). So `execute` must run a statement alone in that same
// dialect, or plain statements that mean the same in both dialects must be sent.
class BatchSender {
public:
    using Execute = std::function<void(const QString& sql)>;
    // Runs `block`, the EXECUTE BLOCK of `statements`; throws when the server refuses it (none
    // of them has then taken effect).
    using ExecuteBlock = std::function<void(const QString& block, const QStringList& statements)>;
    using StopCheck = std::function<bool()>;
    using Progress = std::function<void(int done, int total)>;

    // Blocks go through `executeBlock` when given, else through `execute` like a statement.
    explicit BatchSender(Execute execute, ExecuteBlock executeBlock = {});

    // Other bounds of a block (for tests and measurements); both at least 1.
    void setLimits(int statements, int bytes);
    // Asked before each batch (a block, or a statement sent alone), never while the statements
    // of a failed block are sent again: true ends the sending there (cancelled).
    void setStopCheck(StopCheck stop);
    // Told after each batch that took effect how many statements have (done of total).
    void setProgress(Progress progress);
    // A block whose statements take the server longer than `budget` halves the statements of
    // the next blocks (to no fewer than `fewest`); one whose statements take less than a third
    // of it doubles them again, up to the limit. So the pauses between the stop checks stay
    // short while the server slows down (a GRANT costs more the more its grantee holds). What a
    // block costs whatever its size (the round trip to a server far away) does not count: it is
    // told apart from the cost of its statements by two blocks of different sizes, and then
    // left out of each block's time. Off (zero) by default.
    void setTimeBudget(std::chrono::milliseconds budget, int fewest = 25);
    // The clock the blocks are timed by (steady_clock::now unless set; tests give their own).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Sends `statements` as described above. Never throws for a refused statement or block: the
    // result says how far it got. An exception from the stop check or the progress callback
    // leaves at once (the statements last reported done have taken effect).
    BatchResult send(const QStringList& statements) const;

private:
    Execute execute_;
    ExecuteBlock executeBlock_;
    StopCheck stop_;
    Progress progress_;
    int maxStatements_ = BatchStatements;
    std::chrono::milliseconds budget_{0};
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    int fewest_ = 1;
    int maxBytes_ = BatchBytes;
};

} // namespace kestrel::editor
