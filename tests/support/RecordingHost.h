#pragma once

#include "core/Error.h"
#include "editor/RowHost.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

namespace kestrel::test {

// The rows' host of the tests: records everything the rows ask of it. A statement is recorded
// in `sent` (also one that is then refused) and then, by `mode`: accepted, refused with
// Error(refusal), a test failure (nothing may be sent), or handed on to `next` (the program's
// StatementHost, which runs it on the server).
class RecordingHost : public editor::RowHost {
public:
    enum class Mode { Accept, Refuse, Forbid, PassOn };

    explicit RecordingHost(Mode sending = Mode::Accept) : mode(sending) {}
    explicit RecordingHost(editor::RowHost& next) : mode(Mode::PassOn), next_(&next) {}

    void execStatement(const QString& sql) override {
        sent << sql;
        handle(sql, [&] { next_->execStatement(sql); });
    }
    // A block is recorded in `blocks` and handled by `mode` like a statement; its statements
    // join `sent` once it has been accepted, so that `sent` lists the statements that were
    // handed over alone or took effect inside a block.
    void execBlock(const QString& block, const QStringList& statements) override {
        blocks << block;
        handle(block, [&] { next_->execBlock(block, statements); });
        sent << statements;
    }
    QString userText() const override { return user; }
    void setBusyCursor(bool on) override {
        cursor << on;
        busy = on;
    }
    void rowChanged(int index) override {
        changed << index;
        if (onRowChanged)
            onRowChanged(index);
    }

    Mode mode = Mode::Accept;
    QString refusal = QStringLiteral("refused"); // the text of a refusal
    QString user = QStringLiteral("JOHN");
    QStringList sent;                      // every statement handed over, in order (see execBlock)
    QStringList blocks;                    // every EXECUTE BLOCK handed over
    QList<bool> cursor;                    // every setBusyCursor call
    bool busy = false;                     // the cursor as it is now
    QList<int> changed;                    // rowChanged calls
    std::function<void(int)> onRowChanged; // e.g. a scroll box's repaint

private:
    // What `mode` does with a text handed over: nothing, a refusal, a test failure, or
    // `passOn`.
    template <class PassOn> void handle(const QString& text, const PassOn& passOn) {
        switch (mode) {
        case Mode::Accept:
            break;
        case Mode::Refuse:
            throw Error(refusal);
        case Mode::Forbid:
            QFAIL(qPrintable(QStringLiteral("unexpected statement: ") + text));
            break;
        case Mode::PassOn:
            passOn();
            break;
        }
    }

    editor::RowHost* next_ = nullptr;
};

} // namespace kestrel::test
