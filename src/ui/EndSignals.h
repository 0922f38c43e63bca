#pragma once

#include <QObject>
#include <csignal>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace kestrel::ui {

// The signals that ask a desktop program to end (SIGTERM at logout or from kill, SIGINT from
// Ctrl+C in a terminal, SIGHUP when the terminal or the session goes), turned into a Qt signal:
// the handlers only write the signal's number into a pipe, and received() is emitted from the
// event loop when it next runs, so the program ends the way it does when its window is closed
// (KestrelApplication::run, which then asks nothing at the end).
//
// The handlers replace whatever was installed before, the Firebird client library's among them
// (it shuts down every attachment on SIGINT and SIGTERM and lets the process go on, which loses
// the uncommitted work); so create this after the client library has been loaded. They stay in
// place while the object lives, also after the first signal (a session sends SIGTERM and SIGHUP
// one after the other), and the previous handlers come back when it is destroyed.
// At most one object at a time. Throws std::system_error when the pipe cannot be made.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    static constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

signals:
    // One of the Handled signals arrived (once per signal; several that arrive before the loop
    // runs come as several emissions).
    void received(int signal);

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    struct sigaction previous_[std::size(Handled)];
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kestrel::ui
