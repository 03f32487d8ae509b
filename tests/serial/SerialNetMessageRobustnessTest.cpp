// Every network message reader under random, mutated and truncated payloads:
// the catalogue's readers (each payload in a heap block of exactly its size,
// with the bytes they allocate counted), the server's handling of every
// message type from a client, and the client world's handling of what a
// server sends. Well-formed payloads read back as they were written.
#include <cstring>

#include "World/Chunk.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "entities/Player.h"
#include "net/NetMessages.h"
#include "net/PlayerConnection.h"
#include "serial/RobustnessHarness.h"
#include "serial/SerialGlm.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace serial_net_message_robustness_test {

using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;
namespace M = NetMessages;

// The id is copied as eight raw bytes and the body follows with no length in between, so an empty
// body still makes a payload of eight bytes.
Bytes entityBytes(uint64_t id, const Bytes& body) {
    Bytes out(8);
    std::memcpy(out.data(), &id, 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A well-formed payload of every message type, as the senders write them.
std::vector<std::pair<Type, Bytes>> samplePayloads() {
    // Several types occur more than once, KeepAlive, RemoteCall and RemoteReturn among them, and
    // sampleOf hands out the first, so the order of these entries matters. Stacks here name item
    // kinds, which is why both tests call testutil::playerItems() before asking for samples.
    std::vector<std::pair<Type, Bytes>> out;
    M::KeepAliveStatus status{1234, {"alice", "bob"}, {"bob"}, -5};
    out.push_back({Type::KeepAlive, M::writeKeepAliveStatus(status)});
    out.push_back({Type::KeepAlive, {1}});
    out.push_back({Type::VisibleChunkBox, serialize(int32_t(-16), int32_t(-16), int32_t(0), int32_t(16), int32_t(16),
                                                    int32_t(32))});
    // Three bytes stand ahead of the chunk's own data; readAll relies on that when it expects the
    // chunk part to be size - 3.
    Bytes chunk = {1, 2, 0};
    Chunk(nullptr, {0, 0, 0}).toNetworkPayload(chunk);
    out.push_back({Type::ChunkData, chunk});
    out.push_back({Type::ProtocolError, {'o', 'o', 'p', 's'}});
    out.push_back({Type::Logout, {}});
    out.push_back({Type::EntityMessage, entityBytes(1, {1, 0, 0, 0, 3, 0, 0, 0})});
    Protocol::BlockUpdate update{1, 2, 3, 4, 5, {}};
    // Two records of 20 bytes each, so readAll expects 40 / 20 = 2 of them.
    out.push_back({Type::BlockUpdates, serialize(update, update)});
    out.push_back({Type::CreateEntity, serialize(uint64_t(7), std::string("main:player"))});
    out.push_back({Type::DeleteEntity, serialize(uint64_t(7))});
    out.push_back({Type::Chat, {255, 0, 0, 'h', 'i'}});
    out.push_back({Type::PlaySound, serialize(std::string("dig"), glm::ivec3(1, 2, 3), glm::vec3(0.5f))});
    BeltView view;
    view.belt.id = 3;
    view.belt.items.push_back({5, ItemStack("main:stick", 2)});
    view.running = true;
    out.push_back({Type::BeltViewUpdated, serialize(uint64_t(3), view)});
    out.push_back({Type::BeltViewRemoved, serialize(uint64_t(3))});
    out.push_back({Type::KickedFromServer, {'b', 'y', 'e'}});
    out.push_back({Type::AttachController, serialize(uint8_t(0), uint16_t(9), std::string("main:InventoryController"))});
    out.push_back({Type::DetachController, {0}});
    // The header is 1 + 1 + 2 + 8 = 12 bytes, and one byte of arguments follows it. The return
    // below has no operation byte, so its header is 11.
    out.push_back({Type::RemoteCall, serialize(uint8_t(0), uint8_t(1), uint16_t(2), uint64_t(3), uint8_t(4))});
    out.push_back({Type::RemoteReturn, serialize(uint8_t(0), uint16_t(2), uint64_t(3), uint8_t(4))});
    // Calls and returns for an inventory panel open under stamp 2, one per
    // operation with arguments of its own signature.
    auto call = [](uint8_t index, const Bytes& args) {
        // The stamp must equal the one reopen attaches the inventory controller under, or the
        // calls would not be for the open panel. The call id is index + 1, which gives each
        // operation an id of its own.
        Bytes out = serialize(uint8_t(0), index, uint16_t(2), uint64_t(index + 1));
        out.insert(out.end(), args.begin(), args.end());
        return out;
    };
    ItemStack sticks("main:stick", 5);
    // The place in this list is the operation number sent, so an entry added in the middle shifts
    // the operations after it. Empty entries are calls without arguments.
    const std::vector<Bytes> args = {
        serialize(RGBABytes{1, 2, 3, 4}),
        {},
        serialize(std::string("player.inventory"), uint32_t(3)),
        serialize(std::string("player.trash"), uint32_t(0)),
        serialize(std::string("player.equipment"), uint32_t(6)),
        serialize(uint32_t(0)),
        serialize(std::string("player.bag2"), uint32_t(20)),
        serialize(std::string("player.inventory"), uint32_t(1), sticks),
        {},
        serialize(uint32_t(2), std::string("setLabel"), Bytes{'x', 0}),
        serialize(sticks),
    };
    // Each call is paired with a return of the same call id. The returns all carry the stack of
    // sticks, whichever operation they answer.
    for (size_t index = 0; index < args.size(); ++index) {
        out.push_back({Type::RemoteCall, call(uint8_t(index), args[index])});
        out.push_back({Type::RemoteReturn, serialize(uint8_t(0), uint16_t(2), uint64_t(index + 1), sticks)});
    }
    // The bytes are stamp 2, low byte first: the same panel the calls above are for.
    out.push_back({Type::GuiClosed, {2, 0}});
    out.push_back({Type::SetClientPrefs, {8, 4}});
    out.push_back({Type::RequestModPanel, {}});
    return out;
}

// Builds the whole list anew and copies out the first payload of the type. A type without a sample
// gives an empty payload, just as Logout's real sample does.
Bytes sampleOf(Type wanted) {
    for (const auto& [type, payload] : samplePayloads())
        if (type == wanted) return payload;
    return {};
}

// Runs every catalogue reader on the payload; the bytes they allocate.
size_t readAll(const uint8_t* data, size_t size) {
    M::Bytes bytes(data, size);
    // The counter is cleared before counting starts, so that building the view and earlier inputs
    // add nothing. Every reader gets the same bytes whatever type they were made for, so each one
    // also meets payloads meant for the others.
    robustness::allocatedBytes = 0;
    robustness::counting = true;
    M::readClientKeepAlive(bytes);
    M::KeepAliveStatus status = M::readKeepAliveStatus(bytes);
    M::readVisibleChunkBox(bytes);
    M::ChunkData chunk;
    if (M::readChunkData(bytes, chunk)) {
        // Checked only once the reader has accepted the payload: below three bytes, size - 3 would
        // wrap around to a huge number.
        EXPECT_EQ(chunk.chunk.size(), size - 3);
    }
    M::readText(bytes);
    M::EntityMessage entity;
    if (M::readEntityMessage(bytes, entity)) {
        EXPECT_EQ(entity.body.size(), size - 8);
    }
    // The division drops a partial record at the end: 39 bytes count as one record and 19 as none.
    EXPECT_EQ(M::readBlockUpdates(bytes).size(), size / 20);
    M::CreateEntity create;
    M::readCreateEntity(bytes, create);
    uint64_t id;
    EXPECT_EQ(M::readDeleteEntity(bytes, id), size == 8);
    M::Chat chat;
    EXPECT_EQ(M::readChat(bytes, chat), size >= 4);
    M::PlaySound sound;
    M::readPlaySound(bytes, sound);
    BeltView view;
    M::readBeltViewUpdated(bytes, id, view);
    M::readBeltViewRemoved(bytes, id);
    M::AttachController attach;
    M::readAttachController(bytes, attach);
    uint8_t channel;
    M::readDetachController(bytes, channel);
    M::RemoteCall call;
    // A call is accepted from its bare header of 12 bytes on, since arguments may be empty.
    // Message kinds of fixed length, such as GuiClosed, must instead match their size exactly.
    EXPECT_EQ(M::readRemoteCall(bytes, call), size >= 12);
    M::RemoteReturn ret;
    EXPECT_EQ(M::readRemoteReturn(bytes, ret), size >= 11);
    uint16_t stamp;
    EXPECT_EQ(M::readGuiClosed(bytes, stamp), size == 2);
    Protocol::ClientPrefs prefs;
    EXPECT_EQ(M::readClientPrefs(bytes, prefs), size == 2);
    robustness::counting = false;
    // The sum covers all the readers together, so the caller's limit holds for the whole run and
    // not for each reader alone.
    return robustness::allocatedBytes.load();
}

TEST(SerialNetMessageRobustnessTest, WellFormedPayloadsReadBackAsWritten) {
    testutil::playerItems();
    M::KeepAliveStatus status{1234, {"alice", "bob"}, {"bob"}, -5};
    M::KeepAliveStatus back = M::readKeepAliveStatus(M::writeKeepAliveStatus(status));
    EXPECT_EQ(back.timeOfDay, 1234u);
    EXPECT_EQ(back.playerNames, status.playerNames);
    EXPECT_EQ(back.typingNames, status.typingNames);
    EXPECT_EQ(back.worldTime, -5);
    // Each part only after the one before: a cut list leaves the rest empty.
    Bytes cut = M::writeKeepAliveStatus(status);
    // Ten bytes hold the time but end inside the first name list, so the time survives and no
    // half-read name is kept.
    cut.resize(10);
    back = M::readKeepAliveStatus(cut);
    EXPECT_EQ(back.timeOfDay, 1234u);
    EXPECT_TRUE(back.playerNames.empty());
    EXPECT_EQ(M::readKeepAliveStatus(Bytes{1, 2, 3}).timeOfDay, 0u);
    // A short box fills in zeros; 45 bytes of block updates are two records.
    M::VisibleChunkBox box = M::readVisibleChunkBox(serialize(int32_t(5), int32_t(6)));
    EXPECT_EQ(box.min[0], 5);
    EXPECT_EQ(box.min[1], 6);
    EXPECT_EQ(box.min[2], 0);
    EXPECT_EQ(M::readBlockUpdates(Bytes(45, 1)).size(), 2u);
    M::ChunkData chunk;
    // Three bytes are a header with no chunk data, which is refused; a fourth byte is enough for
    // the reader, which does not unpack the chunk.
    EXPECT_FALSE(M::readChunkData(Bytes(3, 0), chunk));
    EXPECT_TRUE(M::readChunkData(Bytes(4, 0), chunk));
    M::EntityMessage entity;
    ASSERT_TRUE(M::readEntityMessage(entityBytes(9, {}), entity));
    EXPECT_EQ(entity.id, 9u);
    EXPECT_TRUE(entity.body.empty());
    uint64_t beltId = 0;
    BeltView view;
    ASSERT_TRUE(M::readBeltViewUpdated(sampleOf(Type::BeltViewUpdated), beltId, view));
    EXPECT_EQ(beltId, 3u);
    EXPECT_EQ(view.belt.id, 3u);
    EXPECT_TRUE(view.running);
    // This has to stop the test on failure, as front() on an empty list is undefined.
    ASSERT_EQ(view.belt.items.size(), 1u);
    EXPECT_EQ(view.belt.items.front().stack.getStackSize(), 2);
    M::PlaySound sound;
    ASSERT_TRUE(M::readPlaySound(sampleOf(Type::PlaySound), sound));
    EXPECT_EQ(sound.soundName, "dig");
    EXPECT_EQ(sound.position, glm::ivec3(1, 2, 3));
}

TEST(SerialNetMessageRobustnessTest, EveryReaderStaysInsideItsPayload) {
    testutil::playerItems();
    controllerRegistry.registerAllControllers();
    // The fixed seed makes a run repeatable, so an input printed by a failure comes up again.
    robustness::Rng rng{std::mt19937_64(4401)};
    std::vector<std::pair<Type, Bytes>> samples = samplePayloads();
    std::vector<std::pair<Type, Bytes>> inputs;
    for (const auto& [type, sample] : samples) {
        // The cut runs up to and including the full size, so a sample of n bytes gives n + 1
        // inputs, from empty to whole.
        for (size_t cut = 0; cut <= sample.size(); ++cut) inputs.push_back({type, Bytes(sample.begin(), sample.begin() + cut)});
        // The largest unsigned and the largest signed value are written over every offset, since
        // nothing here says where a payload keeps its counts. Writing at + 4 <= size instead of
        // subtracting keeps samples shorter than four bytes from wrapping around.
        for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu})
            for (size_t at = 0; at + 4 <= sample.size(); ++at) {
                Bytes hostile = sample;
                std::memcpy(hostile.data() + at, &count, 4);
                inputs.push_back({type, hostile});
            }
    }
    for (int n = 0; n < 3000; ++n) {
        const auto& [type, sample] = samples[rng.below(samples.size())];
        inputs.push_back({type, robustness::mutate(rng, sample)});
    }
    // The type is drawn apart from the bytes, so the payload need not resemble that message at
    // all.
    for (int n = 0; n < 1000; ++n) inputs.push_back({Type(rng.below(128)), robustness::randomBytes(rng)});

    // Both ends as they stand after a login.
    testutil::ServerBlockWorld server;
    server.addChunks({-32, -32, -32}, {31, 31, 31});
    auto player = server.addPlayer("tester", {});
    auto other = server.addPlayer("other", {});
    testutil::RecordingMessenger toClient, toOther;
    player->setMessenger(toClient.messenger);
    other->setMessenger(toOther.messenger);
    // The two worlds are not joined: this callback discards what it is given, and the loop below
    // hands each input to both ends directly.
    testutil::RemoteBlockWorld client({1, "tester", {}}, [](Type, Bytes) {});
    client.addChunks({-32, -32, -32}, {31, 31, 31});
    // The inventory open on both ends, so that calls and returns reach it.
    player->inventory().setStackInSlot(3, ItemStack("main:stick", 7));
    // An input may close or detach the panel, and later calls would then find no controller. A
    // controller that is still there is left alone, and only the server's side runs onConnect.
    auto reopen = [&] {
        if (!player->getControllerChannel(0)->getController())
            static_cast<InventoryController&>(
                player->getControllerChannel(0)->attach("main:PlayerInventoryController", 2))
                .onConnect();
        if (!client.getOurPlayer()->getControllerChannel(0)->getController())
            client.getOurPlayer()->getControllerChannel(0)->attach("main:PlayerInventoryController", 2);
    };

    for (const auto& [type, input] : inputs) {
        // An empty input gets a block of one byte, and the copy is skipped for it because data()
        // of an empty vector may be null.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
        if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
        size_t allocated = readAll(exact.get(), input.size());
        // The limit grows with the input's size, so a huge count in a short payload must not lead
        // to a matching allocation.
        EXPECT_LE(allocated, robustness::allowedAllocation(input.size())) << robustness::hex(input);
        // The server's handling of a client's message, and the client's of the server's.
        reopen();
        // Both ends get every input, including types that normally travel only the other way.
        handlePlayerMessage(server, player, *toClient.messenger, type, input);
        client.onMessage(type, exact.get(), static_cast<uint32_t>(input.size()));
        // Replies are dropped after each input, or they would pile up over thousands of rounds.
        toClient.sent.clear();
        toOther.sent.clear();
    }
    // Nothing the first player sent may have removed or replaced the second one.
    EXPECT_EQ(server.getPlayer("other"), other);
}

} // namespace serial_net_message_robustness_test
