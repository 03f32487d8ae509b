/*
 * Opens, reads, writes and closes TCP sockets through poll and the system's own calls. Handles are
 * descriptors widened to 64 bits, and the helpers in socket_detail turn them back and do the
 * waiting. Reads poll first and then receive; writes try to send first and wait only when the
 * socket is full. Both take their time-out from one shared wait limit. A read or write that fails
 * may have moved part of its bytes, so the stream is then no longer at a message boundary.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Format.h"

namespace socket_detail {

// Atomic because a thread may change the limit while others wait. It is loaded anew for each poll,
// so a change reaches a running read at its next wait and a stalled write within one drain check.
std::atomic<uint32_t> waitLimit{20000};

// The invalid handle, all bits set, becomes -1 here, so a system call made with it fails instead
// of reaching some other descriptor.
int fdOf(uint64_t socket) { return static_cast<int>(socket); }

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point noDeadline = Clock::time_point::max();

// Waits until the socket is ready for `events`; false on a time-out, an
// error, or when the deadline has come.
bool waitFor(int fd, short events, Clock::time_point deadline = noDeadline) {
    pollfd entry{fd, events, 0};
    while (true) {
        int64_t wait = waitLimit.load();
        if (deadline != noDeadline) {
            // Rounded up, so that 0.4 ms left polls for 1 ms; rounded down it would be 0 and the
            // wait would end before its deadline. The remainder is worked out again on each turn,
            // so interruptions do not push the deadline back.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait = std::min<int64_t>(wait, left);
        }
        int ready = poll(&entry, 1, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR) continue;
        // One ready entry also covers an error or a hang-up on the socket. The caller's next call
        // on the descriptor then finds out which it was.
        return ready == 1;
    }
}

// Shared by readSocket and readSocketBefore. Each wait gets the full wait limit again, so only the
// deadline bounds the time of the whole read. A count of 0 succeeds without touching the socket.
bool readBefore(int fd, char* buffer, uint32_t count, Clock::time_point deadline) {
    while (count > 0) {
        if (!waitFor(fd, POLLIN, deadline)) return false;
        ssize_t got = recv(fd, buffer, count, 0);
        if (got < 0) {
            // Poll can report a socket readable and recv still find nothing, so this goes back to
            // waiting instead of failing.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        // Zero bytes means the peer ended its direction. With bytes still owed, that is a failure,
        // even if part of the buffer is already filled.
        if (got == 0) return false;
        buffer += got;
        count -= static_cast<uint32_t>(got);
    }
    return true;
}

void setOption(int fd, int level, int name, int value) {
    setsockopt(fd, level, name, &value, sizeof value);
}

bool setNonBlocking(int fd, bool nonBlocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Connects one resolved address within the wait limit; -1 on failure.
int connectOne(const addrinfo& info) {
    int fd = ::socket(info.ai_family, info.ai_socktype | SOCK_CLOEXEC, info.ai_protocol);
    if (fd < 0) return -1;
    // Without this an IPv6 socket may refuse the IPv4-mapped addresses that connectSocket's lookup
    // can return.
    if (info.ai_family == AF_INET6) setOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, 0);
    setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    // Set before connecting, so that connect returns at once and waitFor limits the time. The
    // socket stays non-blocking when it is handed to the caller.
    if (!setNonBlocking(fd, true)) {
        close(fd);
        return -1;
    }
    int result;
    do result = ::connect(fd, info.ai_addr, info.ai_addrlen);
    while (result < 0 && errno == EINTR);
    if (result == 0 || errno == EINPROGRESS || errno == EAGAIN) {
        int pending = 0;
        socklen_t size = sizeof pending;
        // Writable only means that the attempt is over. SO_ERROR tells whether it succeeded; a
        // refused connection shows up here as a non-zero value.
        if (waitFor(fd, POLLOUT) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending == 0)
            return fd;
    }
    close(fd);
    return -1;
}

// Bytes in the socket's send queue (with `unsentOnly`, only those not yet
// sent); -1 when the system cannot tell.
int64_t sendQueueBytes(int fd, bool unsentOnly) {
    int queued = 0;
    if (ioctl(fd, unsentOnly ? SIOCOUTQNSD : SIOCOUTQ, &queued) != 0 || queued < 0) return -1;
    return queued;
}

// How often a wait for a full socket looks whether its queue drained.
constexpr int64_t drainCheckMillis = 250;

// Waits until the full socket is writable. A system's send buffer turns
// writable only once a good part of it drained, which for a slow peer takes
// far longer than one wait limit although bytes leave all the time: so the
// wait lasts while the queue keeps draining and gives up (`stalled`) only
// when nothing drained for the wait limit.
bool waitWritable(int fd, bool& stalled) {
    pollfd entry{fd, POLLOUT, 0};
    int64_t queued = sendQueueBytes(fd, false);
    Clock::time_point drained = Clock::now();
    while (true) {
        // Idle time counts from the last moment the queue was seen shrinking, not from the start
        // of the wait. With a limit of 20000 ms and 19900 ms idle, the next poll lasts 100 ms
        // instead of 250.
        const int64_t idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - drained).count();
        const int64_t left = int64_t(waitLimit.load()) - idle;
        if (left <= 0) {
            stalled = true;
            return false;
        }
        int ready = poll(&entry, 1, static_cast<int>(std::min(left, drainCheckMillis)));
        if (ready < 0 && errno == EINTR) continue;
        // A failed poll returns false with `stalled` left alone, so that a caller can tell an
        // error from a peer that takes nothing in.
        if (ready != 0) return ready == 1;
        const int64_t now = sendQueueBytes(fd, false);
        // Only a known drop counts as progress: a queue going from 500000 to 499000 bytes starts
        // the limit afresh, while -1 on either side does not.
        if (now >= 0 && queued >= 0 && now < queued) drained = Clock::now();
        queued = now;
    }
}

// After a send that failed: whether to send again (interrupted, or the
// full socket became writable).
bool retryAfterSendError(int fd, bool& stalled) {
    if (errno == EINTR) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    return waitWritable(fd, stalled);
}

} // namespace socket_detail


// With brackets around the whole text there is no port to look for. Otherwise the last colon
// splits it: "[v6]:80" gives port "80" and then loses its brackets. A bare IPv6 address does not
// work here, as its last group would be taken for the port.
void parseNetAddr(std::string address, std::string& host, std::string& port) {
    port = defaultServerPort;
    auto bracketed = [](const std::string& text) {
        return text.size() > 1 && text.front() == '[' && text.back() == ']';
    };
    if (bracketed(address)) {
        host = address.substr(1, address.size() - 2);
        return;
    }
    size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
        port = address.substr(colon + 1);
        address.resize(colon);
    }
    host = bracketed(address) ? address.substr(1, address.size() - 2) : address;
}

uint64_t connectSocket(std::string address, std::string& error) {
    std::string host, port;
    parseNetAddr(std::move(address), host, port);
    // An address ending in a colon, such as "host:", leaves the port empty and is refused before
    // any lookup.
    if (port.empty()) {
        error = "Failed to resolve the server address.";
        return invalidSocket;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // Asks for IPv6 addresses together with the IPv4 ones in mapped form, so one IPv6 socket type
    // serves both.
    hints.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG | AI_ALL;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) {
        // Without IPv6 on the machine, plain IPv4.
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_ADDRCONFIG;
        if (list) freeaddrinfo(list);
        list = nullptr;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) {
            error = "Failed to resolve the server address.";
            return invalidSocket;
        }
    }
    // Tries the addresses in the order of the lookup and keeps the first that connects. Each may
    // use up the whole wait limit, so three silent addresses take about 60 seconds at a limit of
    // 20.
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        int fd = socket_detail::connectOne(*entry);
        if (fd >= 0) {
            freeaddrinfo(list);
            return static_cast<uint64_t>(fd);
        }
    }
    freeaddrinfo(list);
    error = "Connection failed.";
    return invalidSocket;
}

std::string getSocketRemoteAddr(uint64_t socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char text[INET6_ADDRSTRLEN + 8] = {};
    if (getpeername(socket_detail::fdOf(socket), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        if (address.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
            if (inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text))
                return formatString("[$+]:$+", text, ntohs(v6.sin6_port));
        } else if (address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            // An IPv4 socket's peer is written in the mapped form too, so the text looks the same
            // whichever family the socket has.
            if (inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text))
                return formatString("[::ffff:$+]:$+", text, ntohs(v4.sin_port));
        }
    }
    // A peer that reset the connection meanwhile has no address any more.
    return "[unknown]:0";
}

bool readSocket(uint64_t socket, char* buffer, uint32_t count) {
    return socket_detail::readBefore(socket_detail::fdOf(socket), buffer, count, socket_detail::noDeadline);
}

bool readSocketBefore(uint64_t socket, char* buffer, uint32_t count, std::chrono::steady_clock::time_point deadline) {
    return socket_detail::readBefore(socket_detail::fdOf(socket), buffer, count, deadline);
}

bool writeSocket(uint64_t socket, const char* data, uint32_t count) {
    int fd = socket_detail::fdOf(socket);
    bool stalled = false;
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default ends the process. MSG_DONTWAIT keeps even a blocking socket from
        // waiting inside send, where the wait limit would not apply.
        ssize_t sent = send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (!socket_detail::retryAfterSendError(fd, stalled)) return false;
            continue;
        }
        if (sent == 0) return false;
        data += sent;
        count -= static_cast<uint32_t>(sent);
    }
    return true;
}

bool writeSocketPieces(uint64_t socket, const SocketPiece* pieces, size_t count, SocketWriteReport* report) {
    int fd = socket_detail::fdOf(socket);
    SocketWriteReport ignored;
    // The report is updated as the bytes go out, so after a failure `written` still tells how many
    // the socket took.
    SocketWriteReport& out = report ? *report : ignored;
    out = {};
    // The system takes a bounded number of pieces a call.
    constexpr size_t maxVector = 64;
    iovec vector[maxVector];
    // The piece being written and how much of it is written.
    size_t at = 0, offset = 0;
    while (at < count) {
        // Steps over finished and empty pieces. If only empty pieces were left to send, sendmsg
        // would return 0, which is treated as a failure below.
        if (offset == pieces[at].size) {
            ++at;
            offset = 0;
            continue;
        }
        size_t used = 0;
        for (size_t i = at; i < count && used < maxVector; ++i) {
            // Only the first piece of a call can be partly written; the others start at their
            // beginning.
            const size_t skip = i == at ? offset : 0;
            vector[used].iov_base = const_cast<uint8_t*>(static_cast<const uint8_t*>(pieces[i].data) + skip);
            vector[used].iov_len = pieces[i].size - skip;
            ++used;
        }
        msghdr message{};
        message.msg_iov = vector;
        message.msg_iovlen = used;
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (!socket_detail::retryAfterSendError(fd, out.stalled)) return false;
            continue;
        }
        if (sent == 0) return false;
        out.written += size_t(sent);
        // Moves the position past what was taken, which may end inside a piece. With pieces of 10,
        // 20 and 5 bytes and 25 sent, the first is used up and 15 remain for the second: `at` is 1
        // and `offset` 15. The next call sends its last 5 bytes and then the third piece.
        for (size_t left = size_t(sent); left > 0;) {
            const size_t rest = pieces[at].size - offset;
            if (left < rest) {
                offset += left;
                break;
            }
            left -= rest;
            ++at;
            offset = 0;
        }
    }
    return true;
}

bool sendSocketAtOnce(uint64_t socket, const void* data, size_t size) {
    // The bound of 1 MiB also keeps the sum for the buffer size below small.
    if (socket == invalidSocket || size > (1u << 20)) return false;
    const int fd = socket_detail::fdOf(socket);
    auto sendAll = [&] {
        ssize_t sent;
        do sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        return sent;
    };
    ssize_t sent = sendAll();
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A low limit on unsent bytes, as limitUnsentSocketBytes sets, would keep the socket full
        // however large its buffer is, so it is lifted first.
        socket_detail::setOption(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, INT32_MAX);
        // The system reports twice the size it was given, and counts each
        // byte queued with its bookkeeping: room for about twice the message.
        int buffer = 0;
        socklen_t length = sizeof buffer;
        if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, &length) == 0 && buffer > 0) {
            // Halved because the system doubles what it is given. With 87040 reported and a
            // message of 1000 bytes this is (87040 + 4000 + 16384) / 2 = 53712, which the system
            // then counts as 107424.
            const int64_t wider = std::min<int64_t>((int64_t(buffer) + 4 * int64_t(size) + 16384) / 2, INT32_MAX / 2);
            if (wider > buffer / 2) socket_detail::setOption(fd, SOL_SOCKET, SO_SNDBUF, static_cast<int>(wider));
        }
        sent = sendAll();
    }
    // A partial send counts as failure, though its bytes are already queued and will still go out.
    return sent >= 0 && size_t(sent) == size;
}

bool setSocketBlocking(uint64_t socket, bool blocking) { return socket_detail::setNonBlocking(socket_detail::fdOf(socket), !blocking); }

void shutdownSocket(uint64_t socket) {
    if (socket != invalidSocket) shutdown(socket_detail::fdOf(socket), SHUT_RDWR);
}

void finishSocketWrites(uint64_t socket) {
    if (socket != invalidSocket) shutdown(socket_detail::fdOf(socket), SHUT_WR);
}

uint32_t unacknowledgedSocketBytes(uint64_t socket) {
    int queued = 0;
    if (socket == invalidSocket || ioctl(socket_detail::fdOf(socket), SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<uint32_t>(queued);
}

void limitUnsentSocketBytes(uint64_t socket, uint32_t bytes) {
    if (socket != invalidSocket)
        socket_detail::setOption(socket_detail::fdOf(socket), IPPROTO_TCP, TCP_NOTSENT_LOWAT,
                                 static_cast<int>(std::min<uint32_t>(bytes, INT32_MAX)));
}

uint32_t unsentSocketBytes(uint64_t socket) {
    if (socket == invalidSocket) return 0;
    const int64_t unsent = socket_detail::sendQueueBytes(socket_detail::fdOf(socket), true);
    return unsent < 0 ? 0 : static_cast<uint32_t>(unsent);
}

void closeSocket(uint64_t socket) {
    if (socket != invalidSocket) close(socket_detail::fdOf(socket));
}

uint64_t openListeningSocket(const std::string& host, uint16_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    std::string service = std::to_string(port);
    // IPv4 is tried only when no IPv6 address or socket can be had. Once a socket exists, a
    // failure to bind or listen ends the attempt with that error.
    for (int family : {AF_INET6, AF_INET}) {
        hints.ai_family = family;
        // Mapping lets an IPv4 host be bound through the IPv6 socket.
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | (family == AF_INET6 ? AI_V4MAPPED : 0);
        addrinfo* list = nullptr;
        if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
            continue;
        int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) {
            freeaddrinfo(list);
            continue;
        }
        if (family == AF_INET6) socket_detail::setOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, 0);
        socket_detail::setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        // Has to be set before bind. It lets a restarted server take its port again while old
        // connections on it are still winding down.
        socket_detail::setOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
        // The order matters: each step runs only if the one before it succeeded. The address list
        // is freed after this line because bind reads from it.
        bool ok = socket_detail::setNonBlocking(fd, true) && bind(fd, list->ai_addr, list->ai_addrlen) == 0 && listen(fd, 5) == 0;
        freeaddrinfo(list);
        if (ok) return static_cast<uint64_t>(fd);
        error = std::strerror(errno);
        close(fd);
        return invalidSocket;
    }
    error = "no address to listen on";
    return invalidSocket;
}

uint16_t getSocketLocalPort(uint64_t socket) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getsockname(socket_detail::fdOf(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return 0;
}

uint64_t acceptConnection(uint64_t listening, int* failure) {
    int fd;
    // Linux does not pass the listening socket's non-blocking mode on to accepted ones, so it is
    // asked for here.
    do fd = accept4(socket_detail::fdOf(listening), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (failure) *failure = fd < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : 0;
    if (fd < 0) return invalidSocket;
    socket_detail::setOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    return static_cast<uint64_t>(fd);
}

uint32_t getSocketWaitLimit() { return socket_detail::waitLimit.load(); }

void setSocketWaitLimit(uint32_t milliseconds) { socket_detail::waitLimit.store(milliseconds); }

std::string describeSocketWaitLimit() {
    const uint32_t limit = getSocketWaitLimit();
    // 20000 gives "20 s", while 1500 stays "1500 ms" because the division would drop the half
    // second.
    return limit % 1000 == 0 ? formatString("$+ s", limit / 1000) : formatString("$+ ms", limit);
}
