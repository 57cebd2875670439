// The lowest rate a socket can be held to, against a peer at the other end of a socket
// pair: no network, no stand-in.
#include "platform/TcpSocket.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// At least 2000 bytes in every 300 ms.
constexpr qint64 kLeastBytes = 2000;
constexpr int kWindowMs = 300;

} // namespace

// A peer that trickles, or reads a trickle of what is sent to it, fails the transfer within
// about a window; one silent for longer than a window before its first byte, or steady
// above the rate, does not.
TEST(TcpSocketRate, ATrickleFailsWithinAWindowASilenceBeforeTheFirstByteDoesNot)
{
    const struct {
        const char* why;
        bool reading;    // else writing to the peer
        int piece;       // bytes the peer moves at each step
        int everyMs;     // between steps
        int silenceMs;   // before the first step
        int steps;
        bool tooSlow;
    } cases[] = {
        {"reading a byte every 20 ms", true, 1, 20, 0, 100, true},
        {"writing to a peer that reads 8 bytes every 20 ms", false, 8, 20, 0, 100, true},
        {"reading 400 bytes every 20 ms", true, 400, 20, 0, 30, false},
        {"reading after a silence of two windows", true, 400, 20, 2 * kWindowMs, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const int small = 4096;
        ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        std::atomic<bool> stop{false};
        std::thread peer([&, peerFd = fds[1]] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.silenceMs));
            std::vector<char> buffer(size_t(c.piece), 'x');
            for (int step = 0; step < c.steps && !stop; ++step) {
                const ssize_t n = c.reading ? ::send(peerFd, buffer.data(), buffer.size(), MSG_NOSIGNAL)
                                            : ::recv(peerFd, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(c.everyMs));
            }
            ::close(peerFd);
        });
        std::optional<TcpSocket::Failure> failure;
        QElapsedTimer clock;
        clock.start();
        {
            TcpSocket socket(fds[0]);
            socket.requireRate(kLeastBytes, kWindowMs);
            try {
                if (c.reading) {
                    char buffer[4096];
                    while (socket.readSome(buffer, sizeof buffer, 5000) > 0) {
                    }
                } else {
                    socket.writeAll(QByteArray(1 << 20, 'y'), 5000);
                }
            } catch (const TcpSocket::Error& e) {
                failure = e.failure();
            }
            stop = true;
        }
        peer.join();
        if (c.tooSlow) {
            EXPECT_EQ(failure, TcpSocket::Failure::TooSlow);
            EXPECT_LT(clock.elapsed(), 3 * kWindowMs + 500) << "within about a window, not the whole trickle";
        } else if (c.reading) {
            EXPECT_FALSE(failure.has_value());
        }
    }
}
