/*
 * Sends a list of statements in as few calls as its limits allow, by wrapping several into one
 * EXECUTE BLOCK. send() cuts a batch by count and bytes, runs it, and falls back to single
 * statements when the block fails for a reason other than cancelling or a lost connection. With a
 * time budget it also measures each block and adjusts the size of the next. What the execute
 * callbacks throw is kept in the BatchResult, where failureMessage() and rethrowFailure() read it.
 */
#include "editor/BatchSender.h"

#include "core/Error.h"

#include <algorithm>
#include <vector>

namespace kestrel::editor {

namespace {

const QString BlockHead = QStringLiteral("execute block as begin\n");
const QString BlockTail = QStringLiteral("end");

// The statement travels as a string literal inside the block, so its own quotes are doubled and
// the line is longer than the statement.
QString blockLine(const QString& statement) {
    return QStringLiteral("execute statement ") + sqlStringLiteral(statement) +
           QStringLiteral(";\n");
}

// Limits are in bytes, and a character may take several: a Cyrillic letter counts as two.
qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// An exception_ptr can only be inspected by throwing it again; anything not derived from
// std::exception counts as Other.
Error::Kind kindOfFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return kindOf(error);
    } catch (...) {
        return Error::Kind::Other;
    }
}

} // namespace

QString sqlStringLiteral(const QString& text) {
    QString literal = text;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + literal + QLatin1Char('\'');
}

// Applies no limit on count or size; send() builds its blocks itself so that it can stop at its
// limits.
QString executeBlock(const QStringList& statements) {
    QString block = BlockHead;
    for (const QString& statement : statements)
        block += blockLine(statement);
    return block + BlockTail;
}

QString BatchResult::failureMessage() const {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return messageOf(error);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

void BatchResult::rethrowFailure() const {
    if (failure)
        std::rethrow_exception(failure);
}

// executeBlock may be empty, and blocks then go through execute, which must always be set.
BatchSender::BatchSender(Execute execute, ExecuteBlock executeBlock)
    : execute_(std::move(execute)), executeBlock_(std::move(executeBlock)) {}

// Values below one are raised to one, so that each round of send() takes at least one statement.
void BatchSender::setLimits(int statements, int bytes) {
    maxStatements_ = std::max(1, statements);
    maxBytes_ = std::max(1, bytes);
}

void BatchSender::setStopCheck(StopCheck stop) {
    stop_ = std::move(stop);
}

void BatchSender::setProgress(Progress progress) {
    progress_ = std::move(progress);
}

// A budget of zero turns the adjusting off, and the count limit then stays at its maximum.
void BatchSender::setTimeBudget(std::chrono::milliseconds budget, int fewest) {
    budget_ = budget;
    fewest_ = std::max(1, fewest);
}

BatchResult BatchSender::send(const QStringList& statements) const {
    BatchResult result;
    result.total = int(statements.size());

    // Each statement's line in a block and its size, so that a batch is cut by bytes too.
    const qsizetype fixedBytes = utf8Size(BlockHead) + utf8Size(BlockTail);
    int first = 0;
    int limit = maxStatements_;
    // The last block's size and time, and what a block costs whatever its size.
    using Duration = std::chrono::steady_clock::duration;
    int lastSize = 0;
    Duration lastTook{};
    Duration fixed{};
    while (first < result.total) {
        if (stop_ && stop_()) {
            result.cancelled = true;
            return result;
        }
        QString block = BlockHead;
        qsizetype bytes = fixedBytes;
        int end = first;
        while (end < result.total && end - first < limit) {
            const QString line = blockLine(statements[end]);
            const qsizetype lineBytes = utf8Size(line);
            // The first statement is taken whatever its size; otherwise one above the byte limit
            // would never be sent and the loop would not end.
            if (end > first && bytes + lineBytes > maxBytes_)
                break;
            bytes += lineBytes;
            block += line;
            ++end;
        }

        // Ends the sending with the failure of the batch [batchFirst, batchEnd).
        const auto failWith = [&](std::exception_ptr failure, int batchFirst, int batchEnd) {
            // For a block of statements 10 to 19 that is cancelled, sent is 10 and attempted is
            // 20: the first ten are done, the next ten were tried.
            result.failure = std::move(failure);
            result.sent = batchFirst;
            result.attempted = batchEnd;
            result.cancelled = kindOfFailure(result.failure) == Error::Kind::Cancelled;
        };
        const auto sendAlone = [&](int index) {
            try {
                execute_(statements[index]);
                return true;
            } catch (...) {
                failWith(std::current_exception(), index, index + 1);
                return false;
            }
        };
        if (end - first == 1 || bytes > maxBytes_) {
            // One statement, or one too long for a block: as it stands.
            end = first + 1;
            if (!sendAlone(first))
                return result;
        } else {
            bool blockFailed = false;
            const auto started = clock_();
            try {
                block += BlockTail;
                if (executeBlock_)
                    executeBlock_(block, statements.mid(first, end - first));
                else
                    execute_(block);
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                // After a cancel or a lost connection, sending the statements singly would go
                // against the user's wish or fail again, so the sending ends here.
                if (const Error::Kind kind = kindOfFailure(failure);
                    kind == Error::Kind::Cancelled || kind == Error::Kind::ConnectionLost) {
                    failWith(failure, first, end);
                    return result;
                }
                blockFailed = true;
            }
            // Measured before any statement is repeated singly, so the time covers the block call
            // alone.
            if (budget_.count() > 0) {
                const Duration took = clock_() - started;
                const int size = end - first;
                // Two different sizes are needed to separate the fixed cost, and equal ones would
                // divide by zero. If 100 statements took 300 ms and 200 took 500 ms, each costs 2
                // ms and the fixed part is 100 ms.
                if (lastSize > 0 && size != lastSize) {
                    // took = fixed + size x (per statement), from this block and the last.
                    const Duration perStatement = (took - lastTook) / (size - lastSize);
                    fixed = std::max(Duration{}, took - perStatement * size);
                }
                lastSize = size;
                lastTook = took;
                // The fixed part may come from an earlier, slower block, so it is capped at this
                // block's time to keep the result from going negative.
                const Duration statementsTook = took - std::min(fixed, took);
                // With a budget of 900 ms, more than 900 halves the limit, less than 300 doubles
                // it, and anything between leaves it alone. The gap keeps the size from swinging
                // back and forth.
                if (statementsTook > budget_)
                    limit = std::max(std::min(fewest_, maxStatements_), limit / 2);
                else if (statementsTook * 3 < budget_)
                    limit = std::min(maxStatements_, limit * 2);
            }
            // The server undid the whole block: the statements again, one at a time.
            if (blockFailed) {
                // Repeating them singly finds the statement at fault: those before it take effect,
                // and sendAlone records its index as sent.
                for (int index = first; index < end; ++index)
                    if (!sendAlone(index))
                        return result;
            }
        }
        first = end;
        result.sent = first;
        if (progress_)
            progress_(result.sent, result.total);
    }
    return result;
}

} // namespace kestrel::editor
