#pragma once
// The sending side of one connection after the login, the same on both
// ends: a server holds one per connected player, a client one in its remote
// world. Each sender builds a message's payload and hands it to sendRaw.
//
// Made on a socket, a messenger frames every message on the calling thread
// and queues it; its own sender thread compresses the payloads above 256
// bytes (when that pays) and writes the queue to the socket in order, so no
// caller ever waits on a slow peer or on compression. The queue is held in
// blocks of a fixed size that fill again once written. Made on an output
// function (tests, local hosts), it hands each message to that function
// instead.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glm/vec3.hpp>

#include "core/BoundingBox.h"
#include "core/cint.h"
#include "net/Protocol.h"
#include "net/SendLock.h"
#include "net/SendQueue.h"
#include "serial/SerialCodec.h"

class BeltView;
class Chunk;
class Entity;
class MessengerWaker;

class Messenger {
public:
    using Output = std::function<void(Protocol::MessageType type, std::vector<uint8_t> payload)>;

    explicit Messenger(Output output);
    // Owns the connected socket from here until disconnect.
    explicit Messenger(uint64_t socket);
    // A messenger on a socket must have been disconnected: otherwise the
    // process stops ("Messenger deleted while still connected! ...").
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Stops the sender thread (messages still queued are not written, a
    // write in progress is cut short) and closes the socket. Once; later
    // sends are dropped.
    void disconnect();
    // Once what is queued now has been written, the connection is shut
    // down both ways (the peer reads the end, our reads end at once); later
    // messages are dropped. For a kicked player, whose client should read why.
    void closeAfterQueuedWrites();
    // While corked, what the corking thread sends gathers on that thread,
    // without the queue's lock, and joins the queue at uncork with one
    // wake-up: a world step's many small messages leave in one write. Other
    // threads' messages are queued as ever; each thread's own stay in order.
    // Cork and uncork on the same thread.
    void cork();
    void uncork();
    // Uncorks each messenger; their sender threads are woken by the waker's
    // thread instead of this one.
    static void uncorkAll(const std::vector<std::shared_ptr<Messenger>>& messengers, MessengerWaker& waker);
    // Wakes the sender thread when it waits for work.
    void wakeSender();
    // Bytes waiting in the queue (and, on the corking thread, gathered by
    // the cork) that the sender thread has not yet taken up; the batch it
    // is writing is not counted, and the socket holds at most
    // maxUnsentSocketBytes of it unsent. Zero on an output function.
    size_t getQueuedBytes();
    // False once a write failed, and after disconnect.
    bool isConnected() const { return connected.load(); }
    // Whether the connection was given up because the peer took nothing in
    // for the socket's wait limit.
    bool stoppedReading() const { return notReading.load(); }
    // What a peer given up for not reading is told, when its socket still takes it.
    static std::string notReadingReason();
    uint64_t getSocket() const { return socket; }

    // Bytes written as they are, in order with the frames: the login reply
    // that precedes every frame. Only on a socket.
    void sendUnframed(std::vector<uint8_t> bytes);
    // One message. A payload longer than a frame carries (65535 bytes) is
    // not sent: it is logged and refused (false), and the connection goes on.
    bool sendRaw(Protocol::MessageType type, const void* data, uint64_t length);
    // A payload sent to many connections: framed from the caller's bytes
    // without a copy of its own when it travels uncompressed.
    bool sendShared(Protocol::MessageType type, const std::vector<uint8_t>& payload);
    // Whole uncompressed frames (as Frame::append makes them) made once for
    // many connections, appended as they are; on an output function each
    // frame is handed over on its own.
    void sendFrames(const uint8_t* frames, size_t size);
    // The values one after another in the binary codec, as one message.
    template<typename... Args>
    bool sendSerial(Protocol::MessageType type, const Args&... args) {
        std::vector<uint8_t> bytes;
        (SerialCodec<Args>::encode(bytes, args), ...);
        return send(type, std::move(bytes));
    }
    // The value's raw bytes.
    template<typename T>
    bool sendPlain(Protocol::MessageType type, const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return sendRaw(type, &value, sizeof value);
    }
    void sendEmpty(Protocol::MessageType type) { sendRaw(type, nullptr, 0); }

    // Message 0 from a client: one byte, 1 while typing.
    void sendClientKeepAlive(bool typing);
    // Message 1, only when the box differs from the last one sent. Runs on
    // the world's thread, as sendChunk does.
    void setVisibleChunkBox(const BoundingBox<cint<int>>& box);
    // Message 2 for a chunk inside the last box sent; nothing otherwise.
    // The payload's bytes (uncompressed), 0 when nothing was sent. On a
    // socket the payload is framed from the chunk's shared network form,
    // compressed once for every connection that sends the chunk as it is.
    size_t sendChunk(const Chunk& chunk);
    // Whether a chunk of that origin lies within the box (maximum
    // exclusive), compared as the wrapping coordinates compare.
    static bool boxHoldsChunk(const BoundingBox<cint<int>>& box, const Chunk& chunk);
    // Message 3: the text's bytes.
    void sendProtocolError(const std::string& text);
    // Message 5: the entity id, then the entity's message.
    bool sendEntityMessage(uint64_t id, const void* bytes, uint64_t length);
    // Message 6, as many as it takes: at most 3276 records each.
    void sendBlockUpdates(const Protocol::BlockUpdate* records, uint64_t count);
    // Message 7: id, type name, the entity's state. A state too large for a
    // frame is refused (false): the peer does not learn of that entity.
    bool sendCreateEntityMessage(const Entity& entity);
    // The same with the state's bytes given.
    bool sendCreateEntityMessage(const Entity& entity, const std::vector<uint8_t>& state);
    // Message 9: each colour component (0 to 1) as the low byte of
    // int(c x 255), then the text.
    bool sendChat(const std::string& text, glm::vec3 colour);
    // Message 9's payload, made once for many connections (sendShared); empty
    // when the text does not fit a frame.
    static std::vector<uint8_t> chatPayload(const std::string& text, glm::vec3 colour);
    // Message 10.
    void sendPlaySoundMessage(const std::string& soundName, glm::ivec3 position, glm::vec3 velocity);
    // Messages 11 and 12.
    void sendBeltViewUpdatedMessage(const BeltView& view);
    void sendBeltViewRemovedMessage(uint64_t beltId);
    // Message 13: the reason's bytes.
    void sendKickedFromServerMessage(const std::string& reason);
    // Message 19.
    void sendSetClientPrefs(const Protocol::ClientPrefs& prefs);

    const BoundingBox<cint<int>>& getVisibleBox() const { return visibleBox; }

    // The most bytes that may wait for a peer that does not read them: past
    // it the connection is given up (logged), so that one slow client never
    // holds memory without end.
    static constexpr size_t maxPendingBytes = 32u << 20;
    // The most the socket holds unsent (with about one write more): the
    // bytes for a slow peer wait in the queue, where the sender sees them,
    // not in a send buffer the system grows to megabytes.
    static constexpr uint32_t maxUnsentSocketBytes = 128u << 10;
    void setMaxPendingBytes(size_t bytes) { pendingLimit = bytes; }

private:
    // Frames and queues (or hands to the output); false when refused.
    bool send(Protocol::MessageType type, std::vector<uint8_t>&& payload);
    // Appends a frame (or, unframed, the bytes as they are) to the bytes the
    // sender thread writes next.
    void queue(uint8_t typeByte, bool framed, const uint8_t* payload, size_t size);
    void queue(uint8_t typeByte, bool framed, const std::vector<uint8_t>& payload);
    // The same for a payload in two parts (`rest` may be null when empty).
    void queue(uint8_t typeByte, bool framed, const uint8_t* head, size_t headLength, const uint8_t* rest,
               size_t restLength);
    // `more` bytes put by `put` into the cork of the calling thread, or into
    // the queue (the sender thread woken where it waits on an empty one),
    // unless the connection is gone or past its limit.
    template <typename Put>
    void queueInto(size_t more, Put&& put);
    // On a socket: frames and queues the caller's bytes, or queues them for
    // the sender thread to compress when they are long enough.
    void queueMessage(Protocol::MessageType type, const uint8_t* payload, size_t size);
    // Queues a payload that the sender thread compresses.
    void queueDeferred(Protocol::MessageType type, const uint8_t* payload, size_t size);
    // Queues a chunk's message 2 from its shared form with this client's offset bytes.
    void queueSharedChunk(std::shared_ptr<SharedChunkPayload> payload,
                          const uint8_t offsets[SharedChunkPayload::offsetBytes]);
    // Whether the calling thread has corked this messenger.
    bool corkedHere() const { return corkOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // Past the pending limit with `more` bytes: true, and the connection is
    // given up (logged). Under the lock.
    bool overLimitLocked(size_t more) { return pending.size() + more > pendingLimit && giveUpOverLimitLocked(); }
    // Gives the connection up as over its limit; true.
    bool giveUpOverLimitLocked();
    // On the corking thread: when `more` bytes would take what it gathered
    // past the limit, the connection is given up as over its limit, the
    // gathered bytes are dropped, and true is returned.
    bool dropCorkedOverLimit(size_t more);
    // The corked messages join the queue. Under the lock; true when the
    // sender thread needs a wake-up.
    bool flushCorkedLocked();
    // Ends the cork; true when the sender thread needs a wake-up.
    bool uncorkWithoutWaking();
    // Logs a payload of `length` bytes as too big; false.
    static bool refuse(uint64_t length);
    void threadMain();
    // Everything queued is written: ends the connection once the peer has taken it in.
    void closeAfterDelivery();
    // A write failed: nothing more is written or kept, and the socket is
    // shut down so that the connection's reader ends too and its owner
    // removes the connection.
    void onBroken();
    // The peer took nothing in for the wait limit, `written` bytes into the
    // pieces of the last write: when the socket takes the rest of the frame
    // cut there and a kick message after it, the peer is told why; then the
    // connection is given up as onBroken does.
    void onStalled(const SocketPiece* pieces, size_t count, size_t written);

    Output output;
    uint64_t socket;
    std::atomic<bool> connected{true};
    std::atomic<bool> stopping{false};
    std::atomic<bool> notReading{false};
    // The unframed bytes queued (the login reply, ahead of every frame).
    std::atomic<size_t> unframedQueued{0};
    // Where the bytes written so far stand among the frames, on the sender
    // thread: unframed bytes passed, payload bytes of the current frame
    // still to come, and the part of its header seen.
    size_t unframedWritten = 0;
    size_t frameLeft = 0;
    uint8_t frameHeader[Protocol::frameHeaderSize] = {};
    size_t frameHeaderSeen = 0;
    // Bytes handed to the socket, and the bytes the peer had taken in when
    // that count last changed, and when (on the sender thread).
    size_t writtenTotal = 0;
    int64_t lastTaken = 0;
    std::chrono::steady_clock::time_point lastTakenAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point nextDrainCheck{};
    // Whether the peer took in nothing of what the socket holds for the wait limit.
    bool peerStoppedReading();
    // Follows the pieces' bytes from `skip` through the frames, at most
    // `limit` of them, with `toFrameEnd` only up to where a frame ends; each
    // is appended to `copy` unless null. The count passed.
    size_t followFrames(const SocketPiece* pieces, size_t count, size_t skip, size_t limit, bool toFrameEnd,
                        std::vector<uint8_t>* copy);
    bool writtenToFrameEnd() const {
        return unframedWritten == unframedQueued.load() && frameLeft == 0 && frameHeaderSeen == 0;
    }
    // Held for each message queued; the sender thread's waits go through
    // `wakeUp`, which works with any lock.
    SendLock lock;
    std::condition_variable_any wakeUp;
    // The blocks every queue below takes and gives back; it keeps at most
    // as many spare as the default pending limit fills, and shares the rest
    // with other connections through the process's reserve.
    SendQueue::Pool pool{SendQueue::defaultBlockSize, maxPendingBytes / SendQueue::defaultBlockSize,
                         &SendQueue::Reserve::shared()};
    // Frames not yet written, in order; the sender thread takes them all at once.
    SendQueue pending{pool, SendQueue::Lines::ClaimedAhead};
    bool active = true;
    bool threadWaiting = false;
    bool closeRequested = false;
    // The thread that corked this messenger (none: not corked), and what it
    // sent meanwhile; only that thread touches `corked`.
    std::atomic<std::thread::id> corkOwner{};
    SendQueue corked{pool};
    size_t pendingLimit = maxPendingBytes;
    std::thread thread;
    BoundingBox<cint<int>> visibleBox{0, 0, 0, 0, 0, 0};
};
