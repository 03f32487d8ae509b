#include "net/Messenger.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "World/BeltView.h"
#include "World/Chunk.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Entity.h"
#include "net/Frame.h"
#include "net/MessengerWaker.h"
#include "net/SharedChunkPayload.h"
#include "net/Socket.h"
#include "serial/SerialGlm.h"

namespace messenger_detail {

// The sender thread hands the socket about this many bytes a write.
constexpr size_t writeBatchBytes = 256 * 1024;
// The spare blocks a connection keeps once it has been quiet for a while. A
// busy one keeps as many as its largest write of the last while took, so
// that a flood's callers fill written blocks again instead of fresh memory.
constexpr size_t quietSpareBlocks = 2;
constexpr std::chrono::milliseconds quietTime{500};
// How often a waiting sender thread looks whether its peer takes in what the socket holds.
constexpr std::chrono::milliseconds drainCheck{250};
// How long a connection closed after its queued writes waits for the peer to take them in.
constexpr std::chrono::milliseconds deliveryTime{5000};

} // namespace messenger_detail

Messenger::Messenger(Output output) : output(std::move(output)), socket(invalidSocket) {}

Messenger::Messenger(uint64_t socket) : socket(socket) {
    limitUnsentSocketBytes(socket, maxUnsentSocketBytes);
    thread = std::thread([this] { threadMain(); });
}

Messenger::~Messenger() {
    if (thread.joinable()) {
        if (active) crash("Messenger deleted while still connected! This is a resource leak!");
        thread.join();
    }
}

void Messenger::disconnect() {
    stopping.store(true);
    {
        std::lock_guard<SendLock> guard(lock);
        if (!active) return;
        active = false;
    }
    wakeUp.notify_all();
    // A write in progress to a peer that does not read ends at once, so the
    // caller (the world's thread) never waits on the network here.
    shutdownSocket(socket);
    if (thread.joinable()) thread.join();
    connected.store(false);
    closeSocket(socket);
    socket = invalidSocket;
    {
        std::lock_guard<SendLock> guard(lock);
        pending.clear();
    }
    pool.trim(0);
}

bool Messenger::refuse(uint64_t length) {
    // One message a frame cannot carry is dropped; the connection goes on.
    Log::error(formatString("sendRaw: message too big ($+ bytes)", length));
    return false;
}

bool Messenger::sendRaw(Protocol::MessageType type, const void* data, uint64_t length) {
    if (length > Protocol::maxPayloadLength) return refuse(length);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!output) {
        // Queued from the caller's bytes: no payload of its own to make.
        queueMessage(type, bytes, static_cast<size_t>(length));
        return true;
    }
    std::vector<uint8_t> payload;
    if (length) payload.assign(bytes, bytes + length);
    return send(type, std::move(payload));
}

void Messenger::queueMessage(Protocol::MessageType type, const uint8_t* payload, size_t size) {
    if (stopping.load() || !connected.load()) return;
    if (size > Protocol::compressionThreshold)
        queueDeferred(type, payload, size);
    else
        queue(static_cast<uint8_t>(type) & 0x7F, true, payload, size);
}

bool Messenger::send(Protocol::MessageType type, std::vector<uint8_t>&& payload) {
    if (payload.size() > Protocol::maxPayloadLength) return refuse(payload.size());
    if (output) {
        output(type, std::move(payload));
        return true;
    }
    queueMessage(type, payload.data(), payload.size());
    return true;
}

bool Messenger::sendShared(Protocol::MessageType type, const std::vector<uint8_t>& payload) {
    if (payload.size() > Protocol::maxPayloadLength) return refuse(payload.size());
    if (output) return send(type, std::vector<uint8_t>(payload));
    queueMessage(type, payload.data(), payload.size());
    return true;
}

void Messenger::sendFrames(const uint8_t* frames, size_t size) {
    if (output) {
        for (size_t at = 0; at + Protocol::frameHeaderSize <= size;) {
            const uint8_t typeByte = frames[at];
            const size_t length = frames[at + 1] | size_t(frames[at + 2]) << 8;
            const uint8_t* payload = frames + at + Protocol::frameHeaderSize;
            if (at + Protocol::frameHeaderSize + length > size) break;
            output(static_cast<Protocol::MessageType>(typeByte & 0x7F), std::vector<uint8_t>(payload, payload + length));
            at += Protocol::frameHeaderSize + length;
        }
        return;
    }
    if (stopping.load() || !connected.load()) return;
    queue(0, false, frames, size);
}

void Messenger::sendUnframed(std::vector<uint8_t> bytes) {
    if (output || stopping.load() || !connected.load()) return;
    unframedQueued.fetch_add(bytes.size());
    queue(0, false, bytes.data(), bytes.size());
}

void Messenger::closeAfterQueuedWrites() {
    if (output) return;
    {
        std::lock_guard<SendLock> guard(lock);
        if (!active || closeRequested) return;
        // What this thread sent while corked goes out before the end.
        if (corkedHere()) flushCorkedLocked();
        closeRequested = true;
    }
    wakeUp.notify_all();
}

void Messenger::cork() {
    if (output) return;
    corkOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void Messenger::uncork() {
    if (uncorkWithoutWaking()) wakeUp.notify_one();
}

bool Messenger::uncorkWithoutWaking() {
    if (!corkedHere()) return false;
    corkOwner.store(std::thread::id(), std::memory_order_relaxed);
    if (corked.empty()) return false;
    std::lock_guard<SendLock> guard(lock);
    return flushCorkedLocked();
}

void Messenger::uncorkAll(const std::vector<std::shared_ptr<Messenger>>& messengers, MessengerWaker& waker) {
    std::vector<std::shared_ptr<Messenger>> sleeping;
    for (const std::shared_ptr<Messenger>& messenger : messengers)
        if (messenger->uncorkWithoutWaking()) sleeping.push_back(messenger);
    waker.wake(std::move(sleeping));
}

size_t Messenger::getQueuedBytes() {
    if (output) return 0;
    const size_t gathered = corkedHere() ? corked.size() : 0;
    std::lock_guard<SendLock> guard(lock);
    return gathered + pending.size();
}

void Messenger::wakeSender() {
    // The queue changed under the lock before: a thread about to wait sees it.
    wakeUp.notify_one();
}

bool Messenger::flushCorkedLocked() {
    if (corked.empty()) return false;
    if (!active || !connected.load() || closeRequested) {
        corked.clear();
        return false;
    }
    if (overLimitLocked(corked.size())) {
        corked.clear();
        return false;
    }
    const bool wasEmpty = pending.empty();
    pending.splice(corked);
    return threadWaiting && wasEmpty;
}

bool Messenger::giveUpOverLimitLocked() {
    // The peer reads slower than it is sent to: give the connection up.
    Log::error(formatString("Connection to $+ closed: more than $+ bytes waited to be sent.",
                            getSocketRemoteAddr(socket), pendingLimit));
    connected.store(false);
    pending.clear();
    shutdownSocket(socket);
    if (threadWaiting) wakeUp.notify_one();
    return true;
}

bool Messenger::dropCorkedOverLimit(size_t more) {
    if (corked.size() + more <= pendingLimit) return false;
    std::lock_guard<SendLock> guard(lock);
    if (active) overLimitLocked(corked.size() + more);
    corked.clear();
    return true;
}

void Messenger::queue(uint8_t typeByte, bool framed, const uint8_t* payload, size_t size) {
    queue(typeByte, framed, payload, size, nullptr, 0);
}

void Messenger::queue(uint8_t typeByte, bool framed, const std::vector<uint8_t>& payload) {
    queue(typeByte, framed, payload.data(), payload.size(), nullptr, 0);
}

void Messenger::queue(uint8_t typeByte, bool framed, const uint8_t* head, size_t headLength, const uint8_t* rest,
                      size_t restLength) {
    const size_t more = headLength + restLength + (framed ? Protocol::frameHeaderSize : 0);
    auto put = [&](SendQueue& out) {
        if (framed) {
            out.appendFrame(typeByte, head, headLength, rest, restLength);
        } else {
            out.append(head, headLength);
            if (restLength) out.append(rest, restLength);
        }
    };
    queueInto(more, put);
}

template <typename Put>
void Messenger::queueInto(size_t more, Put&& put) {
    if (corkedHere()) {
        if (dropCorkedOverLimit(more)) return;
        put(corked);
        return;
    }
    bool wake;
    {
        std::lock_guard<SendLock> guard(lock);
        if (!active || !connected.load() || closeRequested) return;
        if (overLimitLocked(more)) return;
        // Only the first bytes after the thread emptied the queue need a wake-up.
        const bool wasEmpty = pending.empty();
        put(pending);
        wake = threadWaiting && wasEmpty;
    }
    if (wake) wakeUp.notify_one();
}

void Messenger::queueDeferred(Protocol::MessageType type, const uint8_t* payload, size_t size) {
    queueInto(size + Protocol::frameHeaderSize, [&](SendQueue& out) { out.appendDeferred(type, payload, size); });
}

void Messenger::queueSharedChunk(std::shared_ptr<SharedChunkPayload> payload,
                                 const uint8_t offsets[SharedChunkPayload::offsetBytes]) {
    const size_t more = payload->payloadSize() + Protocol::frameHeaderSize;
    queueInto(more, [&](SendQueue& out) { out.appendSharedChunk(std::move(payload), offsets); });
}

void Messenger::threadMain() {
    SendQueue batch(pool);
    // The most blocks a write took since `since`.
    size_t peakBlocks = 0;
    auto since = std::chrono::steady_clock::now();
    while (true) {
        // Spares beyond what the last while's largest write took go back.
        if (const auto now = std::chrono::steady_clock::now(); now - since >= messenger_detail::quietTime) {
            pool.trim(std::max(messenger_detail::quietSpareBlocks, peakBlocks));
            peakBlocks = 0;
            since = now;
        }
        {
            std::unique_lock<SendLock> guard(lock);
            threadWaiting = true;
            auto ready = [this] { return !active || !pending.empty() || closeRequested; };
            // Every so often, however often work comes, and while the socket
            // holds bytes the peer has not taken in: whether it still takes
            // any. A socket with room for all that is sent never blocks a
            // write, and a peer sent a little all the time never lets the
            // thread wait long.
            const auto quietAt = std::chrono::steady_clock::now() + messenger_detail::quietTime;
            bool trimmed = false, stalled = false, watching = true;
            while (true) {
                if (const auto now = std::chrono::steady_clock::now(); now >= nextDrainCheck) {
                    nextDrainCheck = now + messenger_detail::drainCheck;
                    if (peerStoppedReading()) {
                        stalled = true;
                        break;
                    }
                    watching = unacknowledgedSocketBytes(socket) > 0;
                }
                if (ready()) break;
                if (trimmed && !watching) {
                    wakeUp.wait(guard, ready);
                    break;
                }
                auto until = trimmed ? std::chrono::steady_clock::time_point::max() : quietAt;
                if (watching) until = std::min(until, nextDrainCheck);
                if (wakeUp.wait_until(guard, until, ready)) break;
                if (!trimmed && std::chrono::steady_clock::now() >= quietAt) {
                    // Quiet for a while: most spare blocks are given back.
                    guard.unlock();
                    pool.trim(messenger_detail::quietSpareBlocks);
                    guard.lock();
                    trimmed = true;
                }
            }
            threadWaiting = false;
            if (!active || !connected.load()) return;
            if (stalled) {
                guard.unlock();
                onStalled(nullptr, 0, 0);
                return;
            }
            if (pending.empty() && closeRequested) {
                guard.unlock();
                closeAfterDelivery();
                return;
            }
            // Callers go on appending to the emptied queue while this is written.
            batch.swap(pending);
        }
        peakBlocks = std::max(peakBlocks, batch.blockCount());
        // In order, compressing here, off the callers' threads; each block
        // is given back for reuse once written.
        bool stopped = false, stalled = false;
        const bool written = batch.drain(
            [&](const SocketPiece* pieces, size_t count) {
                if (stopping.load()) {
                    stopped = true;
                    return false;
                }
                SocketWriteReport report;
                const bool whole = writeSocketPieces(socket, pieces, count, &report);
                writtenTotal += report.written;
                followFrames(pieces, count, 0, report.written, false, nullptr);
                if (report.stalled && !stopping.load()) {
                    stalled = true;
                    onStalled(pieces, count, report.written);
                }
                return whole;
            },
            messenger_detail::writeBatchBytes);
        if (!written) {
            if (!stopped && !stalled) onBroken();
            return;
        }
    }
}

size_t Messenger::followFrames(const SocketPiece* pieces, size_t count, size_t skip, size_t limit, bool toFrameEnd,
                               std::vector<uint8_t>* copy) {
    const size_t unframed = unframedQueued.load();
    size_t passed = 0;
    for (size_t i = 0; i < count && passed < limit; ++i) {
        const auto* at = static_cast<const uint8_t*>(pieces[i].data);
        size_t size = pieces[i].size;
        if (skip >= size) {
            skip -= size;
            continue;
        }
        at += skip;
        size = std::min(size - skip, limit - passed);
        skip = 0;
        while (size > 0) {
            if (toFrameEnd && passed > 0 && writtenToFrameEnd()) return passed;
            size_t step;
            if (unframedWritten < unframed) {
                step = std::min(size, unframed - unframedWritten);
                unframedWritten += step;
            } else if (frameLeft > 0) {
                step = std::min(size, frameLeft);
                frameLeft -= step;
            } else {
                step = 1;
                frameHeader[frameHeaderSeen++] = *at;
                if (frameHeaderSeen == Protocol::frameHeaderSize) {
                    frameLeft = frameHeader[1] | size_t(frameHeader[2]) << 8;
                    frameHeaderSeen = 0;
                }
            }
            if (copy) copy->insert(copy->end(), at, at + step);
            at += step;
            size -= step;
            passed += step;
        }
    }
    return passed;
}

bool Messenger::peerStoppedReading() {
    // What was written less what the socket still holds: the bytes the peer took in, whatever was written since.
    const uint32_t held = unacknowledgedSocketBytes(socket);
    const int64_t taken = int64_t(writtenTotal) - int64_t(held);
    const auto now = std::chrono::steady_clock::now();
    if (held == 0 || taken != lastTaken) {
        lastTaken = taken;
        lastTakenAt = now;
        return false;
    }
    return now - lastTakenAt >= std::chrono::milliseconds(getSocketWaitLimit());
}

std::string Messenger::notReadingReason() {
    return formatString("Your client did not read for $+ and has been disconnected.", describeSocketWaitLimit());
}

void Messenger::onStalled(const SocketPiece* pieces, size_t count, size_t written) {
    notReading.store(true);
    // The rest of the frame the stall cut (when this write holds it), then the reason.
    std::vector<uint8_t> last;
    if (!writtenToFrameEnd()) followFrames(pieces, count, written, SIZE_MAX, true, &last);
    bool told = false;
    if (writtenToFrameEnd()) {
        const std::string reason = notReadingReason();
        Frame::append(last, static_cast<uint8_t>(Protocol::MessageType::KickedFromServer),
                      reinterpret_cast<const uint8_t*>(reason.data()), static_cast<uint16_t>(reason.size()));
        told = sendSocketAtOnce(socket, last.data(), last.size());
    }
    if (!told) {
        onBroken();
        return;
    }
    connected.store(false);
    {
        std::lock_guard<SendLock> guard(lock);
        pending.clear();
    }
    closeAfterDelivery();
}

void Messenger::closeAfterDelivery() {
    // Our end first, then both ways once the peer has everything: the
    // receiving thread, blocked in a read, ends then instead of waiting for
    // the peer to close. Ending the reads at once made the system reset the
    // connection when the peer sent more, dropping what it had not taken in
    // yet (a kick's reason, say). A peer that takes nothing is given up on.
    finishSocketWrites(socket);
    const auto deadline = std::chrono::steady_clock::now() + messenger_detail::deliveryTime;
    while (!stopping.load() && unacknowledgedSocketBytes(socket) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    shutdownSocket(socket);
}

void Messenger::onBroken() {
    connected.store(false);
    {
        std::lock_guard<SendLock> guard(lock);
        pending.clear();
    }
    shutdownSocket(socket);
}

void Messenger::sendClientKeepAlive(bool typing) {
    uint8_t byte = typing ? 1 : 0;
    sendRaw(Protocol::MessageType::KeepAlive, &byte, 1);
}

void Messenger::setVisibleChunkBox(const BoundingBox<cint<int>>& box) {
    if (box == visibleBox) return;
    visibleBox = box;
    sendSerial(Protocol::MessageType::VisibleChunkBox, int32_t(box.minX), int32_t(box.minY), int32_t(box.minZ),
               int32_t(box.maxX), int32_t(box.maxY), int32_t(box.maxZ));
}

bool Messenger::boxHoldsChunk(const BoundingBox<cint<int>>& box, const Chunk& chunk) {
    if (box.getVolume() == 0) return false;
    const Chunk::Position& origin = chunk.getPosition();
    // Outside on an axis: origin at or past the maximum, or 16 or more below the minimum.
    auto outside = [](cint<int> c, cint<int> low, cint<int> high) {
        return int(c - high) >= 0 || int(low - c - 16) >= 0;
    };
    return !outside(origin.x, box.minX, box.maxX) && !outside(origin.y, box.minY, box.maxY) &&
           !outside(origin.z, box.minZ, box.maxZ);
}

size_t Messenger::sendChunk(const Chunk& chunk) {
    const BoundingBox<cint<int>>& box = visibleBox;
    if (!boxHoldsChunk(box, chunk)) return 0;
    const Chunk::Position& origin = chunk.getPosition();
    const uint8_t offsets[SharedChunkPayload::offsetBytes] = {static_cast<uint8_t>(int(origin.x - box.minX) >> 4),
                                                              static_cast<uint8_t>(int(origin.y - box.minY) >> 4),
                                                              static_cast<uint8_t>(int(origin.z - box.minZ) >> 4)};
    if (output) {
        std::vector<uint8_t> payload(offsets, offsets + SharedChunkPayload::offsetBytes);
        chunk.toNetworkPayload(payload);
        const size_t size = payload.size();
        return send(Protocol::MessageType::ChunkData, std::move(payload)) ? size : 0;
    }
    // Every connection that sends the chunk as it is now shares its form,
    // and the one compression of it.
    std::shared_ptr<SharedChunkPayload> shared = chunk.getSharedNetworkPayload();
    const size_t size = shared->payloadSize();
    if (size > Protocol::maxPayloadLength) return refuse(size) ? size : 0;
    if (stopping.load() || !connected.load()) return size;
    if (size <= Protocol::compressionThreshold) {
        const std::span<const uint8_t> form = shared->getForm();
        queue(static_cast<uint8_t>(Protocol::MessageType::ChunkData) & 0x7F, true, offsets,
              SharedChunkPayload::offsetBytes, form.data(), form.size());
    } else {
        queueSharedChunk(std::move(shared), offsets);
    }
    return size;
}

void Messenger::sendProtocolError(const std::string& text) {
    sendRaw(Protocol::MessageType::ProtocolError, text.data(), text.size());
}

bool Messenger::sendEntityMessage(uint64_t id, const void* bytes, uint64_t length) {
    if (length > Protocol::maxPayloadLength - 8) return refuse(length + 8);
    // Like the codec's little-endian id then the bytes.
    static_assert(std::endian::native == std::endian::little);
    uint8_t idBytes[8];
    std::memcpy(idBytes, &id, 8);
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (!output && 8 + length <= Protocol::compressionThreshold) {
        // Never compressed: framed straight from the caller's bytes.
        if (stopping.load() || !connected.load()) return true;
        queue(static_cast<uint8_t>(Protocol::MessageType::EntityMessage) & 0x7F, true, idBytes, 8, data,
              static_cast<size_t>(length));
        return true;
    }
    std::vector<uint8_t> payload(8 + length);
    std::memcpy(payload.data(), idBytes, 8);
    if (length) std::memcpy(payload.data() + 8, data, length);
    return send(Protocol::MessageType::EntityMessage, std::move(payload));
}

void Messenger::sendBlockUpdates(const Protocol::BlockUpdate* records, uint64_t count) {
    while (count > 0) {
        uint64_t k = std::min<uint64_t>(count, Protocol::maxBlockUpdatesPerMessage);
        sendRaw(Protocol::MessageType::BlockUpdates, records, k * sizeof(Protocol::BlockUpdate));
        records += k;
        count -= k;
    }
}

bool Messenger::sendCreateEntityMessage(const Entity& entity) {
    std::vector<uint8_t> state;
    entity.serializeState(state);
    return sendCreateEntityMessage(entity, state);
}

bool Messenger::sendCreateEntityMessage(const Entity& entity, const std::vector<uint8_t>& state) {
    std::vector<uint8_t> payload;
    serializeInto(payload, entity.getId(), entity.getTypeName());
    payload.insert(payload.end(), state.begin(), state.end());
    return send(Protocol::MessageType::CreateEntity, std::move(payload));
}

std::vector<uint8_t> Messenger::chatPayload(const std::string& text, glm::vec3 colour) {
    if (text.size() > Protocol::maxPayloadLength - 3) return {};
    std::vector<uint8_t> payload(3 + text.size());
    for (int c = 0; c < 3; ++c) payload[c] = static_cast<uint8_t>(static_cast<int>(colour[c] * 255.0f));
    if (!text.empty()) std::memcpy(payload.data() + 3, text.data(), text.size());
    return payload;
}

bool Messenger::sendChat(const std::string& text, glm::vec3 colour) {
    if (text.size() > Protocol::maxPayloadLength - 3) return refuse(text.size() + 3);
    return send(Protocol::MessageType::Chat, chatPayload(text, colour));
}

void Messenger::sendPlaySoundMessage(const std::string& soundName, glm::ivec3 position, glm::vec3 velocity) {
    sendSerial(Protocol::MessageType::PlaySound, soundName, position, velocity);
}

void Messenger::sendBeltViewUpdatedMessage(const BeltView& view) {
    sendSerial(Protocol::MessageType::BeltViewUpdated, view.belt.id, view);
}

void Messenger::sendBeltViewRemovedMessage(uint64_t beltId) {
    sendSerial(Protocol::MessageType::BeltViewRemoved, beltId);
}

void Messenger::sendKickedFromServerMessage(const std::string& reason) {
    sendRaw(Protocol::MessageType::KickedFromServer, reason.data(), reason.size());
}

void Messenger::sendSetClientPrefs(const Protocol::ClientPrefs& prefs) {
    sendPlain(Protocol::MessageType::SetClientPrefs, prefs);
}
