// A TCP relay that makes a server on this machine look far away: every byte is passed on after
// half the round-trip time given, in each direction, in the order it came. It counts the round
// trips the clients make: one each time a client sends after the server has answered it (or sends
// its first bytes), which is what a client waits for once per trip. No Qt, none of Kestrel's code.
//
//     bench_relay LISTEN_PORT TARGET_PORT ROUND_TRIP_MS COUNT_FILE
//
// listens on 127.0.0.1:LISTEN_PORT, connects each client to 127.0.0.1:TARGET_PORT, and keeps the
// total of round trips of all clients so far in COUNT_FILE (one number, written at each trip).
// Runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds oneWay{25000};
std::string countFile;
std::atomic<long> trips{0};
std::mutex countMutex;

void writeCount(long total) {
    const std::lock_guard lock(countMutex);
    const std::string temporary = countFile + ".tmp";
    if (FILE* file = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(file, "%ld\n", total);
        std::fclose(file);
        std::rename(temporary.c_str(), countFile.c_str());
    }
}

// One direction of one connection: what is read is written to the other side once its time
// has come.
class Pipe {
public:
    Pipe(int from, int to) : from_(from), to_(to) {}

    // Reads until the end of `from`, queueing each chunk with the time it is due.
    void read(const std::function<void()>& onData) {
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t got = ::recv(from_, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            onData();
            const std::lock_guard lock(mutex_);
            queue_.push_back({Clock::now() + oneWay, std::string(buffer.data(), size_t(got))});
            ready_.notify_one();
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        ready_.notify_one();
    }

    // Writes each chunk when it is due, until the reading has ended and the queue is empty.
    void write() {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty() || ended_; });
                if (queue_.empty())
                    break;
                chunk = std::move(queue_.front());
                queue_.pop_front();
            }
            std::this_thread::sleep_until(chunk.due);
            size_t sent = 0;
            while (sent < chunk.data.size()) {
                const ssize_t put =
                    ::send(to_, chunk.data.data() + sent, chunk.data.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    return;
                sent += size_t(put);
            }
        }
        ::shutdown(to_, SHUT_WR);
    }

private:
    struct Chunk {
        Clock::time_point due;
        std::string data;
    };
    int from_;
    int to_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
    bool ended_ = false;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void noDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void serve(int client, int targetPort) {
    const int server = connectTo(targetPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    noDelay(client);
    noDelay(server);
    Pipe up(client, server);
    Pipe down(server, client);
    // A trip: the client speaks (first, or again after the server has spoken).
    std::atomic<bool> answered{true};
    std::thread upWriter([&] { up.write(); });
    std::thread downWriter([&] { down.write(); });
    std::thread downReader([&] { down.read([&] { answered = true; }); });
    up.read([&] {
        if (answered.exchange(false))
            writeCount(++trips);
    });
    upWriter.join();
    downReader.join();
    downWriter.join();
    ::close(client);
    ::close(server);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT TARGET_PORT ROUND_TRIP_MS COUNT_FILE\n",
                     argv[0]);
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int targetPort = std::atoi(argv[2]);
    oneWay = std::chrono::microseconds(std::atol(argv[3]) * 1000 / 2);
    countFile = argv[4];
    std::signal(SIGPIPE, SIG_IGN);
    writeCount(0);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(listenPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror("bench_relay: listen");
        return 1;
    }
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::thread(serve, client, targetPort).detach();
    }
}
