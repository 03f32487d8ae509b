// What players learn of each other on the real server program, read byte
// for byte off real sockets. The administrator alice carries a filled
// backpack at hand, wears another, and has a full inventory, map pins, a
// milestone and a set stomach; bob stands next to her, carol far off. Her
// own client gets all of it and every change once; the others get what
// they draw her by: her held and worn items without their stores and
// labels, and of her hot bar only the changes they draw. A teleport out of
// bob's view does not show him where she went.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "entities/Player.h"
#include "entities/PlayerVectors.h"
#include "items/Backpack.h"
#include "net/ClientLogin.h"
#include "net/Frame.h"
#include "net/PasswordAuthenticator.h"
#include "net/Socket.h"
#include "storage/AtomicDataStore.h"
#include "support/ServerFolder.h"

namespace server_other_players_test {

using Bytes = std::vector<uint8_t>;
using Type = Protocol::MessageType;
using Code = Player::MessageType;

struct Received {
    Type type;
    Bytes payload;
};

// A client logged in over a real socket: a thread of its own reads every
// frame the server sends it; the test sends chat lines as the player's.
class RawClient {
public:
    RawClient(const std::string& address, const std::string& name, const std::string& password) {
        PasswordAuthenticator authenticator(name, password);
        outcome = connectToServer(address, authenticator);
        if (outcome.kind != LoginOutcome::Kind::Connected) return;
        socket = outcome.connection.socket;
        id = outcome.connection.playerId;
        reader = std::thread([this] {
            Type type;
            Bytes payload;
            while (Frame::read(socket, type, payload) == Frame::ReadResult::Ok) {
                std::lock_guard<std::mutex> guard(lock);
                received.push_back({type, payload});
            }
            ended.store(true);
        });
    }
    ~RawClient() {
        if (socket == invalidSocket) return;
        shutdownSocket(socket);
        reader.join();
        closeSocket(socket);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return socket != invalidSocket && !ended.load(); }
    void say(const std::string& line) {
        Bytes payload(8);
        std::memcpy(payload.data(), &id, 8);
        serializeInto(payload, static_cast<uint32_t>(Code::Chat));
        payload.insert(payload.end(), line.begin(), line.end());
        uint8_t typeByte;
        ASSERT_TRUE(Frame::prepare(Type::EntityMessage, payload, typeByte));
        Bytes frame;
        Frame::append(frame, typeByte, payload.data(), static_cast<uint16_t>(payload.size()));
        ASSERT_TRUE(writeSocket(socket, reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size())));
        // Within the server's rate of lines (3 a second past a burst).
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
    }
    std::vector<Received> messages() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }
    // Waits until a chat line holding the text has come; false after the time.
    bool waitForChat(const std::string& text, int seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline && connected()) {
            for (const Received& m : messages())
                if (m.type == Type::Chat && std::string(m.payload.begin(), m.payload.end()).find(text) != std::string::npos)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    LoginOutcome outcome;
    uint64_t socket = invalidSocket;
    uint64_t id = 0;

private:
    std::thread reader;
    std::mutex lock;
    std::atomic<bool> ended{false};
    std::vector<Received> received;
};

// The player messages of one player a client got, each as its code and the
// bytes after it.
std::vector<std::pair<uint32_t, Bytes>> messagesOf(const std::vector<Received>& all, uint64_t id) {
    std::vector<std::pair<uint32_t, Bytes>> found;
    for (const Received& m : all) {
        if (m.type != Type::EntityMessage || m.payload.size() < 12) continue;
        uint64_t of;
        uint32_t code;
        std::memcpy(&of, m.payload.data(), 8);
        std::memcpy(&code, m.payload.data() + 8, 4);
        if (of == id) found.emplace_back(code, Bytes(m.payload.begin() + 12, m.payload.end()));
    }
    return found;
}

// The record of the player in the client's create-entity messages (the last one).
std::optional<Bytes> recordOf(const std::vector<Received>& all, uint64_t id) {
    std::optional<Bytes> record;
    for (const Received& m : all) {
        if (m.type != Type::CreateEntity) continue;
        uint64_t of;
        std::string type;
        const size_t used = deserialize(m.payload.data(), m.payload.size(), of, type);
        if (used != 0 && of == id) record = Bytes(m.payload.begin() + long(used), m.payload.end());
    }
    return record;
}

bool holdsText(const std::vector<Received>& all, const std::string& text) {
    for (const Received& m : all)
        if (std::search(m.payload.begin(), m.payload.end(), text.begin(), text.end()) != m.payload.end()) return true;
    return false;
}

// A scratch world for reading and writing records.
struct Scratch {
    RemoteWorld world{RemoteWorld::ConnectionData{1, "scratch", {}}, [](Protocol::MessageType, std::vector<uint8_t>) {}};
};

const Backpack& backpackKind() {
    return *dynamic_cast<const Backpack*>(itemRegistry.getItemByName("main:backpack"));
}

ItemStack backpack(const std::string& label, int diamondStacks, int each) {
    ItemStack pack("main:backpack", 1);
    Backpack& kind = *pack.getItemAs<Backpack>();
    kind.ownExtra(pack).label = label;
    for (int slot = 0; slot < diamondStacks; ++slot)
        kind.bagStore(pack).setStackInSlot(slot, ItemStack("main:diamond", each));
    return pack;
}

int bagItems(const ItemStack& stack) {
    int total = 0;
    if (const auto* kind = stack.getItemAs<Backpack>())
        for (const ItemStack& held : kind->bagStore(stack)) total += held.getStackSize();
    return total;
}

constexpr int firstFullSlot = 10, lastFullSlot = 44;
const std::vector<std::string> given = {"main:stick",      "main:brick",     "main:ironIngot", "main:copperIngot",
                                        "main:leadIngot",  "main:tinIngot",  "main:silverIngot", "main:nickelIngot",
                                        "main:goldIngot",  "main:steelIngot", "main:brassIngot", "main:bronzeIngot",
                                        "main:siliconIngot"};

// Alice's record: a filled backpack at slot 0, apples at slot 1, the hot
// bar's other slots empty, dirt in slots 10 to 44, a worn backpack, a pin,
// a milestone's achievement and two foods.
Bytes aliceRecord() {
    Scratch scratch;
    Player alice(scratch.world, "main:player", 1, "alice");
    alice.setPosition({fixed(0.5), fixed(0.5), fixed(0)});
    alice.inventory().setStackInSlot(0, backpack("alice's stash", 3, 64));
    alice.inventory().setStackInSlot(1, ItemStack("main:apple", 5));
    for (int slot = firstFullSlot; slot <= lastFullSlot; ++slot)
        alice.inventory().setStackInSlot(slot, ItemStack("main:coal", 64));
    alice.equipment().setStackInSlot(0, backpack("worn bag", 5, 7));
    alice.getMapPins().push_back({"secret base", 1234, -5678});
    alice.achieve("main:DiggingDeeper", 4);
    alice.getStomach() = {"main:apple", "main:bread"};
    Bytes record;
    alice.serializeState(record);
    return record;
}

Bytes standingAt(const std::string& name, double x) {
    Scratch scratch;
    Player player(scratch.world, "main:player", 1, name);
    player.setPosition({fixed(x), fixed(0.5), fixed(0)});
    Bytes record;
    player.serializeState(record);
    return record;
}

TEST(ServerOtherPlayersTest, OthersGetWhatTheyDrawAPlayerByAndHisOwnClientGetsAll) {
    testutil::ClientCatalogue catalogue;
    testutil::ServerFolder folder;
    {
        AtomicDataStore store;
        ASSERT_TRUE(store.open(folder.worldPath())) << store.getError();
        ASSERT_TRUE(store.update({{"players/alice.dat", aliceRecord()},
                                  {"players/bob.dat", standingAt("bob", 2.5)},
                                  {"players/carol.dat", standingAt("carol", 3000.5)}},
                                 0)
                        .empty());
    }
    testutil::ServerProcess server(folder.path);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    for (const char* name : {"bob", "carol"}) ASSERT_TRUE(registerOnServer(folder.address(), name, "pw").accepted);

    RawClient alice(folder.address(), "alice", "secret");
    ASSERT_TRUE(alice.connected()) << alice.outcome.text;
    RawClient bob(folder.address(), "bob", "pw");
    ASSERT_TRUE(bob.connected()) << bob.outcome.text;
    RawClient carol(folder.address(), "carol", "pw");
    ASSERT_TRUE(carol.connected()) << carol.outcome.text;
    const uint64_t a = alice.id;
    // Bob has her in his view once her states reach him.
    const auto inView = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < inView) {
        bool state = false;
        for (const auto& [code, bytes] : messagesOf(bob.messages(), a)) state |= code == uint32_t(Code::StateUpdate);
        if (state) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Thirteen stacks given, the stomach set, then a line every client gets
    // after all of it.
    const std::vector<std::string> lines = {"/grant alice GiveSelfItems", "/grant alice SetFood"};
    for (const std::string& line : lines) alice.say(line);
    for (const std::string& name : given) alice.say("/giveme " + name);
    alice.say("/setfood main:apple 4");
    alice.say("all given");
    for (RawClient* client : {&alice, &bob, &carol})
        ASSERT_TRUE(client->waitForChat("<alice> all given")) << server.log();

    Scratch scratch;
    const struct {
        const char* name;
        RawClient& client;
        bool near;
    } others[] = {{"next to her", bob, true}, {"far off", carol, false}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        const std::vector<Received> got = other.client.messages();
        const std::optional<Bytes> record = recordOf(got, a);
        ASSERT_TRUE(record.has_value());
        Player seen(scratch.world, "main:player", 2, "");
        ASSERT_EQ(seen.deserializeState(record->data(), record->size()), record->size());
        EXPECT_EQ(seen.getName(), "alice");
        const ItemStack held = seen.inventory().getStackInSlot(0);
        ASSERT_EQ(held.getItem(), itemRegistry.getItemByName("main:backpack")) << "at hand";
        EXPECT_EQ(bagItems(held), 0) << "its store stays hers";
        EXPECT_NE(backpackKind().extra(held).label, "alice's stash");
        EXPECT_EQ(seen.inventory().getStackInSlot(1).getStackSize(), 5) << "apples at hand";
        const ItemStack worn = seen.equipment().getStackInSlot(0);
        ASSERT_EQ(worn.getItem(), itemRegistry.getItemByName("main:backpack")) << "worn";
        EXPECT_EQ(bagItems(worn), 0);
        for (int slot = Player::hotBarSlots; slot < Player::inventorySlots; ++slot)
            EXPECT_TRUE(seen.inventory().getStackInSlot(slot).isEmpty()) << "carried, slot " << slot;
        EXPECT_TRUE(seen.getMapPins().empty());
        EXPECT_TRUE(seen.getMilestoneProgress().empty());
        EXPECT_TRUE(seen.getStomach().empty());
        if (!other.near) {
            EXPECT_GT(lengthOf(seen.getPosition() - fixed3(fixed(0.5), fixed(0.5), fixed(0))), 1000.0);
        }
        for (const char* text : {"alice's stash", "worn bag", "secret base", "main:DiggingDeeper", "main:bread"})
            EXPECT_FALSE(holdsText(got, text)) << text;

        // Of her changes, only the hot-bar slots the stacks went to, once each.
        std::multiset<std::pair<std::string, uint32_t>> slots;
        for (const auto& [code, bytes] : messagesOf(got, a)) {
            EXPECT_NE(code, uint32_t(Code::Stomach));
            EXPECT_NE(code, uint32_t(Code::MapPins));
            EXPECT_NE(code, uint32_t(Code::AchievementCompleted));
            if (code != uint32_t(Code::SlotUpdate)) continue;
            std::string store;
            uint32_t slot = 0;
            ItemStack stack;
            ASSERT_EQ(deserialize(bytes.data(), bytes.size(), store, slot, stack), bytes.size());
            slots.insert({store, slot});
        }
        std::multiset<std::pair<std::string, uint32_t>> drawn;
        if (other.near)
            for (uint32_t slot = 2; slot < uint32_t(Player::hotBarSlots); ++slot) drawn.insert({"inventory", slot});
        EXPECT_EQ(slots, drawn);
    }

    // Her own client: the whole record at login, and each change once.
    {
        SCOPED_TRACE("her own client");
        const Bytes& own = alice.outcome.connection.playerData;
        Player self(scratch.world, "main:player", 3, "");
        ASSERT_EQ(self.deserializeState(own.data(), own.size()), own.size());
        EXPECT_EQ(bagItems(self.inventory().getStackInSlot(0)), 3 * 64);
        EXPECT_EQ(backpackKind().extra(self.inventory().getStackInSlot(0)).label, "alice's stash");
        EXPECT_EQ(bagItems(self.equipment().getStackInSlot(0)), 5 * 7);
        EXPECT_EQ(self.inventory().getStackInSlot(lastFullSlot).getStackSize(), 64);
        EXPECT_EQ(self.getMapPins().size(), 1u);
        EXPECT_EQ(self.getStomach(), (std::vector<std::string>{"main:apple", "main:bread"}));
        EXPECT_FALSE(self.getMilestoneProgress().empty());
        std::multiset<uint32_t> slots;
        int stomachs = 0;
        for (const auto& [code, bytes] : messagesOf(alice.messages(), a)) {
            if (code == uint32_t(Code::Stomach)) ++stomachs;
            if (code != uint32_t(Code::SlotUpdate)) continue;
            std::string store;
            uint32_t slot = 0;
            ItemStack stack;
            ASSERT_EQ(deserialize(bytes.data(), bytes.size(), store, slot, stack), bytes.size());
            EXPECT_EQ(store, "inventory");
            slots.insert(slot);
        }
        std::multiset<uint32_t> changed;
        for (uint32_t slot = 2; slot < uint32_t(Player::hotBarSlots); ++slot) changed.insert(slot);
        for (uint32_t slot = lastFullSlot + 1; slot < uint32_t(Player::inventorySlots); ++slot) changed.insert(slot);
        EXPECT_EQ(slots, changed) << "each of the 13 stacks' slots once";
        EXPECT_EQ(stomachs, 1);
    }

    // She teleports out of bob's view: he is not shown where she went.
    const size_t before = messagesOf(bob.messages(), a).size();
    alice.say("/grant alice Teleport");
    alice.say("/tp 2500 -2500 90");
    alice.say("gone");
    ASSERT_TRUE(bob.waitForChat("<alice> gone")) << server.log();
    ASSERT_TRUE(alice.waitForChat("Teleported to")) << server.log();
    const auto after = messagesOf(bob.messages(), a);
    const fixed3 destination(fixed(2500), fixed(-2500), fixed(90));
    size_t states = 0;
    for (size_t k = before; k < after.size(); ++k) {
        if (after[k].first != uint32_t(Code::StateUpdate)) continue;
        ++states;
        Player::StateUpdateMessage state;
        ASSERT_EQ(after[k].second.size() + 4, sizeof state);
        std::memcpy(reinterpret_cast<uint8_t*>(&state) + 4, after[k].second.data(), sizeof state - 4);
        const fixed3 at(fixed::fromRaw(state.position[0]), fixed::fromRaw(state.position[1]),
                        fixed::fromRaw(state.position[2]));
        EXPECT_GT(lengthOf(at - destination), 1000.0) << "shown at her destination";
    }
    EXPECT_GE(states, 1u) << "the state that takes her out of his view";
    EXPECT_EQ(server.stop(), 0);
}

} // namespace server_other_players_test
