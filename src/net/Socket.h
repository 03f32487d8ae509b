#pragma once
// The socket functions every network path uses: TCP over IPv6 sockets that
// also carry IPv4 (IPv4 peers appear as IPv4-mapped addresses), exact reads
// and writes with a time-out on every wait, and the typed address syntax
// "host", "host:port", "[v6]" and "[v6]:port".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// A socket handle; all bits set is the invalid handle.
constexpr uint64_t invalidSocket = ~uint64_t(0);
// The protocol's port unless an address names one.
constexpr const char* defaultServerPort = "14201";

// Splits a typed address; the port is "14201" unless the address gives one.
void parseNetAddr(std::string address, std::string& host, std::string& port);
// A connected, non-blocking TCP socket, or the invalid handle with `error`
// set to "Failed to resolve the server address." or "Connection failed.".
uint64_t connectSocket(std::string address, std::string& error);
// "[address]:port" of the peer. A socket whose peer is already gone gives
// "[unknown]:0" instead of stopping the process.
std::string getSocketRemoteAddr(uint64_t socket);
// True when exactly `count` bytes were read; false when the peer closed, an
// error came, or one wait passed the time-out.
bool readSocket(uint64_t socket, char* buffer, uint32_t count);
// As readSocket, and false as well once the deadline has come, however
// often bytes trickle in.
bool readSocketBefore(uint64_t socket, char* buffer, uint32_t count, std::chrono::steady_clock::time_point deadline);
// True when exactly `count` bytes were written; false on an error or when
// the peer took nothing in for the wait limit. A full socket is waited for
// as long as its queue keeps draining, however slowly.
bool writeSocket(uint64_t socket, const char* data, uint32_t count);
// One part of a gathered write.
struct SocketPiece {
    const void* data;
    size_t size;
};
// How a gathered write went: the bytes the socket took, and whether it
// failed because nothing drained for the wait limit.
struct SocketWriteReport {
    size_t written = 0;
    bool stalled = false;
};
// Writes the pieces one after another as writeSocket writes one buffer, with
// one system call for many pieces.
bool writeSocketPieces(uint64_t socket, const SocketPiece* pieces, size_t count, SocketWriteReport* report = nullptr);
// Hands a last short message to a socket whose peer may have stopped
// reading, without waiting: a full socket's send buffer is widened for it
// first, as far as the system lets it. True when it took all of it.
bool sendSocketAtOnce(uint64_t socket, const void* data, size_t size);
// True when the mode was set.
bool setSocketBlocking(uint64_t socket, bool blocking);
// Ends both directions at once, so that a thread blocked on the socket
// returns; the descriptor stays valid until closeSocket.
void shutdownSocket(uint64_t socket);
// Ends our direction only, after what was written: the peer reads the end.
void finishSocketWrites(uint64_t socket);
// Bytes written to the socket that the peer has not acknowledged yet; 0 when it cannot be told.
uint32_t unacknowledgedSocketBytes(uint64_t socket);
// The socket takes more bytes only while it holds fewer than this many
// unsent (and waits count as writable only below half of it): what waits
// for a slow peer stays with the writer, not in a send buffer the system
// grows to megabytes. No effect on a socket other than TCP.
void limitUnsentSocketBytes(uint64_t socket, uint32_t bytes);
// Bytes written to the socket that the system has not sent yet; 0 when it cannot be told.
uint32_t unsentSocketBytes(uint64_t socket);
void closeSocket(uint64_t socket);

// A non-blocking listening socket on the port (0: one the system picks) of
// `host` ("" for every address, dual stack; "127.0.0.1" for the loopback
// only); the invalid handle with `error` set when that fails.
uint64_t openListeningSocket(const std::string& host, uint16_t port, std::string& error);
// The local port of a bound socket; 0 when it cannot be told.
uint16_t getSocketLocalPort(uint64_t socket);
// A waiting connection of a listening socket, non-blocking and without
// Nagle's delay; the invalid handle when none waits or accepting failed.
// `failure`, when given, is then the system's error (0 when none waited).
uint64_t acceptConnection(uint64_t listening, int* failure = nullptr);

// The longest single wait of a read or connect, and the longest a write
// waits without the peer taking anything in, in milliseconds: 20 seconds.
// Tests shorten it to see time-outs happen.
uint32_t getSocketWaitLimit();
void setSocketWaitLimit(uint32_t milliseconds);
// The wait limit as a message gives it: "20 s" ("300 ms" below a second or
// between whole seconds).
std::string describeSocketWaitLimit();
