// The player's decoders under random, mutated and truncated input: the
// player record through the robustness harness, and every player message
// code, whole and cut, from a client to a host (whose state the host-only
// codes never change), looped back in a world without a peer, to a server
// world from its client and to a client from its server.
#include <cstring>

#include "controllers/ControllerRegistry.h"
#include "entities/Player.h"
#include "serial/RobustnessHarness.h"
#include "support/EntityFixtures.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace {

testutil::EntityWorld& recordWorld() {
    static testutil::EntityWorld world;
    return world;
}

// A player as its record.
struct PlayerRecord {
    std::shared_ptr<Player> player = std::make_shared<Player>(recordWorld(), "main:player", 1);
};

} // namespace

template<>
struct SerialCodec<PlayerRecord> {
    static constexpr size_t minSize = 48;
    static void encode(std::vector<uint8_t>& out, const PlayerRecord& value) { value.player->serializeState(out); }
    static size_t decode(const uint8_t* data, size_t length, PlayerRecord& value) {
        return value.player->deserializeState(data, length);
    }
};

namespace robustness {

// Stores fill in the slots and stores the bytes left out; stacks of unknown
// kinds read as empty.
template<>
struct Canonical<PlayerRecord> : std::false_type {};
template<>
struct MayGrow<PlayerRecord> : std::true_type {};

template<>
struct Gen<PlayerRecord> {
    static void fill(Rng& rng, PlayerRecord& value) {
        static const char* const names[] = {"main:stick", "main:ironIngot", "main:pickaxe", "test:shoes"};
        Player& p = *value.player;
        auto anyFixed = [&rng] { return fixed::fromRaw(static_cast<long long>(rng.next())); };
        fixed3 position{anyFixed(), anyFixed(), anyFixed()};
        p.setPosition(position);
        p.setVelocity({fixed::fromRaw(static_cast<long long>(rng.next())), fixed(), fixed()});
        float yaw;
        robustness::fill(rng, yaw);
        p.setYaw(yaw);
        for (int n = int(rng.below(4)); n > 0; --n) {
            ItemStack stack(names[rng.below(std::size(names))], 1);
            if (stack.getItemAs<IEquipment>()) p.equipment().setStackInSlot(int(rng.below(7)), stack);
            else p.inventory().setStackInSlot(int(rng.below(50)), stack);
        }
        if (rng.chance(50)) {
            p.getSkin().clear({int(rng.below(3)), int(rng.below(3)), int(rng.below(3))});
        }
        for (int n = int(rng.below(3)); n > 0; --n) {
            std::string milestone;
            robustness::fill(rng, milestone);
            p.achieve(milestone, int(rng.below(64)));
        }
        robustness::fill(rng, p.getMapPins());
        robustness::fill(rng, p.getStomach());
        if (rng.chance(30)) p.getCursorStack() = ItemStack(names[rng.below(3)], 1 + int(rng.below(9)));
    }
};

} // namespace robustness

namespace serial_player_robustness_test {

TEST(SerialPlayerRobustnessTest, PlayerRecord) {
    testutil::playerItems();
    robustness::exercise<PlayerRecord>(2501);
}

using Bytes = std::vector<uint8_t>;

// Whole messages of every code, as the senders build them.
std::vector<Bytes> sampleMessages() {
    std::vector<Bytes> out;
    auto plain = [&out](const auto& record) {
        Bytes b(sizeof(record));
        std::memcpy(b.data(), &record, sizeof(record));
        out.push_back(b);
    };
    Player::RightClickMessage click;
    click.direction[1] = 1LL << 32;
    plain(click);
    Player::SetSelectedSlotMessage slot;
    slot.slot = 3;
    plain(slot);
    Player::StateUpdateMessage state;
    state.position[2] = 1LL << 32;
    plain(state);
    plain(Player::UpdateDigStateMessage());
    for (uint32_t code : {2u, 4u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u}) {
        Bytes b(4);
        std::memcpy(b.data(), &code, 4);
        if (code == 2) serializeInto(b, std::string("inventory"), uint32_t(1), ItemStack("main:stick", 2));
        if (code == 6) b.insert(b.end(), {'h', 'i'});
        if (code == 8) serializeInto(b, std::string("main:X"), uint8_t(2));
        if (code == 10) serializeInto(b, std::vector<Player::MapPin>{{"a", 1, 2, true, {}, {}}});
        if (code == 11) b.push_back(1);
        if (code == 12) serializeInto(b, std::vector<std::string>{"main:apple"}, uint32_t(7));
        out.push_back(b);
    }
    return out;
}

// What a client can see of the host's player, dig state and flags included.
Bytes hostState(Player& player) {
    Bytes out;
    player.serializeState(out);
    out.push_back(player.getDigState().digging);
    out.push_back(uint8_t(player.getSelectedSlot()));
    return out;
}

bool hostOnly(const Bytes& bytes) {
    if (bytes.size() < 4) return true;
    uint32_t code;
    std::memcpy(&code, bytes.data(), 4);
    return code == 2 || code == 5 || code == 8 || code == 10 || code == 12;
}

TEST(SerialPlayerRobustnessTest, PlayerMessages) {
    testutil::playerItems();
    robustness::Rng rng{std::mt19937_64(2502)};
    std::vector<Bytes> samples = sampleMessages();
    std::vector<Bytes> inputs;
    for (const Bytes& sample : samples) {
        for (size_t cut = 0; cut <= sample.size(); ++cut) inputs.emplace_back(sample.begin(), sample.begin() + cut);
        Bytes longer = sample;
        longer.push_back(0);
        inputs.push_back(longer);
    }
    for (int n = 0; n < 1500; ++n) inputs.push_back(robustness::mutate(rng, samples[rng.below(samples.size())]));
    for (int n = 0; n < 300; ++n) inputs.push_back(robustness::randomBytes(rng));

    controllerRegistry.registerAllControllers();
    testutil::EntityWorld host, single;
    host.hasPeer = true;
    for (auto* world : {&host, &single}) world->addChunks({-32, -32, -32}, {31, 31, 31});
    auto hosted = host.addPlayer();
    auto alone = single.addPlayer();
    testutil::ServerBlockWorld server;
    server.addChunks({-32, -32, -32}, {31, 31, 31});
    auto connected = server.addPlayer("tester", {});
    testutil::RecordingMessenger connection;
    connected->setMessenger(connection.messenger);
    testutil::RemoteBlockWorld client({1, "tester", {}}, nullptr);
    client.addChunks({-32, -32, -32}, {31, 31, 31});
    auto other = std::make_shared<Player>(client, "main:player", 2, "other");
    client.addEntity(other);
    for (const Bytes& input : inputs) {
        // Each input in a heap block of its own size, so that a read past it is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
        if (!input.empty()) std::memcpy(exact.get(), input.data(), input.size());
        Bytes before = hostState(*hosted);
        host.deliverPeerEntityMessage(hosted->getId(), exact.get(), input.size());
        if (hostOnly(input)) {
            ASSERT_EQ(hostState(*hosted), before) << robustness::hex(input);
        }
        single.deliverEntityMessage(alone->getId(), exact.get(), input.size());
        hosted->onClientStateUpdate(exact.get(), input.size());
        server.deliverPeerEntityMessage(connected->getId(), exact.get(), input.size());
        connection.sent.clear();
        for (uint64_t id : {1, 2}) client.deliverEntityMessage(id, exact.get(), input.size());
    }
}

} // namespace serial_player_robustness_test
