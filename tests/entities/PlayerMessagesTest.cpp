// Player messages: the fixed layouts, the client's senders, what the player
// and the local world do with each code, and what a host does with hostile
// input from a client (host-only codes, cut records, a ray from elsewhere,
// positions legal movement cannot reach).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/ISoundOutput.h"
#include "core/ISoundVoice.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/Jetpack.h"
#include "items/Shoes.h"
#include "progression/MilestoneRegistry.h"
#include "support/EntityFixtures.h"
#include "support/MessageBytes.h"
#include "support/PlayerFixtures.h"

namespace player_messages_test {

using testutil::codeBytes;
using testutil::EntityWorld;
using testutil::testBlocks;
using Flag = Player::ControlFlag;
using Bytes = std::vector<uint8_t>;

template <typename R>
Bytes bytesOf(const R& record) {
    Bytes out(sizeof(R));
    std::memcpy(out.data(), &record, sizeof(R));
    return out;
}

template <typename R>
R recordOf(const Bytes& bytes) {
    R record;
    EXPECT_EQ(bytes.size(), sizeof(R));
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(R)));
    return record;
}

using testutil::at;

// A floor at z = 0 with the player standing on it at (0.5, 0.5, 1) looking
// north, and a marked block 3 cells north of it at eye height.
struct Scene {
    EntityWorld world;
    std::shared_ptr<Player> player;
    World::Position target{0, 3, 3};

    explicit Scene(bool hasPeer = false) {
        testutil::playerItems();
        world.hasPeer = hasPeer;
        world.addChunks({-32, -32, -32}, {31, 31, 31});
        world.fill({-8, -8, 0}, {8, 8, 0}, testBlocks().stone);
        world.set(target, testBlocks().slab);
        testBlocks().slab.interactions.clear();
        player = world.addPlayer();
        player->teleport(at(0.5, 0.5, 1));
        player->setControlFlags({});
        world.sent.clear();
        world.toWorld.clear();
    }
    // Everything a client can see of the host's player.
    Bytes state() const {
        Bytes out;
        player->serializeState(out);
        const Player::DigState& dig = player->getDigState();
        out.push_back(dig.digging);
        out.push_back(uint8_t(player->getSelectedSlot()));
        uint32_t flags = player->getControlFlags().unpack();
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&flags), reinterpret_cast<uint8_t*>(&flags) + 4);
        return out;
    }
    void fromClient(const Bytes& bytes) {
        world.deliverPeerEntityMessage(player->getId(), bytes.data(), bytes.size());
    }
};

TEST(PlayerMessagesTest, FixedLayouts) {
    EXPECT_EQ(offsetof(Player::RightClickMessage, origin), 8u);
    EXPECT_EQ(offsetof(Player::RightClickMessage, direction), 32u);
    EXPECT_EQ(offsetof(Player::SetSelectedSlotMessage, slot), 4u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, position), 8u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, velocity), 32u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, yaw), 56u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, pitch), 60u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, flags), 64u);
    EXPECT_EQ(offsetof(Player::StateUpdateMessage, noclip), 68u);
    EXPECT_EQ(offsetof(Player::UpdateDigStateMessage, digging), 4u);
    EXPECT_EQ(offsetof(Player::UpdateDigStateMessage, block), 8u);
    EXPECT_EQ(offsetof(Player::UpdateDigStateMessage, progress), 20u);
    EXPECT_EQ(offsetof(Player::UpdateDigStateMessage, power), 24u);
    EXPECT_EQ(offsetof(Player::UpdateDigStateMessage, hardness), 28u);
    EXPECT_EQ(Player::RightClickMessage().type, 0u);
    EXPECT_EQ(Player::StateUpdateMessage().type, 3u);
    EXPECT_EQ(Player::UpdateDigStateMessage().type, 5u);
}

TEST(PlayerMessagesTest, HotBarKeysSelectSlots) {
    const struct {
        int key, slot;
    } cases[] = {{0, 9}, {1, 0}, {5, 4}, {9, 8}};
    for (const auto& c : cases) {
        Scene s;
        s.player->onSetHUD(c.key);
        EXPECT_EQ(s.player->getSelectedSlot(), c.slot) << c.key;
        ASSERT_EQ(s.world.sent.size(), 1u);
        auto message = recordOf<Player::SetSelectedSlotMessage>(s.world.sent[0].bytes);
        EXPECT_EQ(message.type, 1u);
        EXPECT_EQ(message.slot, uint32_t(c.slot));
    }
}

TEST(PlayerMessagesTest, SlotSelectionTakesOnlyWholeMessagesOfInventorySlots) {
    const struct {
        Bytes bytes;
        int selected;
        bool toWorld;
    } cases[] = {
        {codeBytes(1, {5, 0, 0, 0}), 5, false},
        {codeBytes(1, {49, 0, 0, 0}), 49, false},
        {codeBytes(1, {50, 0, 0, 0}), 0, false},
        {codeBytes(1, {0xFF, 0xFF, 0xFF, 0xFF}), 0, false},
        {codeBytes(1, {5, 0, 0}), 0, true},
        {codeBytes(1, {5, 0, 0, 0, 0}), 0, true},
        {Bytes{1, 0, 0}, 0, false},
    };
    for (const auto& c : cases) {
        Scene s;
        s.world.deliverEntityMessage(s.player->getId(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(s.player->getSelectedSlot(), c.selected) << c.bytes.size();
        EXPECT_EQ(s.world.toWorld.size(), c.toWorld ? 1u : 0u) << c.bytes.size();
    }
}

TEST(PlayerMessagesTest, RightClickInteractsWithTheBlockInView) {
    auto& recorder = *testutil::playerItems().recorder;
    const struct {
        const char* name;
        bool crouch;
        bool holding;
        size_t interactions;
        size_t uses;
    } cases[] = {
        {"plain click", false, false, 1, 0},
        {"plain click holding an item", false, true, 1, 0},
        {"crouching, empty hand", true, false, 0, 0},
        {"crouching with an item", true, true, 0, 1},
    };
    for (const auto& c : cases) {
        Scene s;
        recorder.uses.clear();
        if (c.holding) s.player->selectedStack() = ItemStack(&recorder, 1);
        if (c.crouch) s.player->setControlFlags(Player::ControlFlags::fromRepr(1u << 6));
        // The eye is at z 3.25, inside the slab's height (3 to 3.5).
        s.player->onRightClick();
        ASSERT_EQ(s.world.sent.size(), 1u) << c.name;
        auto click = recordOf<Player::RightClickMessage>(s.world.sent[0].bytes);
        fixed3 eye = s.player->getEyePos();
        EXPECT_EQ(click.origin[2], static_cast<long long>(eye.z.getRaw())) << c.name;
        EXPECT_EQ(testBlocks().slab.interactions.size(), c.interactions) << c.name;
        EXPECT_EQ(recorder.uses.size(), c.uses) << c.name;
        if (c.uses) { EXPECT_EQ(recorder.uses[0], s.target); }
    }
}

TEST(PlayerMessagesTest, TheHostCastsFromItsOwnEye) {
    // The client names an origin beside another block and various
    // directions; the host uses the player's eye, the direction made a unit
    // vector, and reaches 8 blocks (eye at y = 0.5: y = 9 is entered at 8.5).
    auto click = [](glm::dvec3 direction, fixed3 origin) {
        Player::RightClickMessage m;
        for (int a = 0; a < 3; ++a) {
            m.origin[a] = static_cast<long long>(origin[a].getRaw());
            m.direction[a] = static_cast<long long>(fixed(direction[a]).getRaw());
        }
        return bytesOf(m);
    };
    const double down = -0.05;
    const struct {
        const char* name;
        glm::dvec3 direction;
        int targetDistance;
        size_t interactions;
    } cases[] = {
        {"unit direction", {0, 1, down}, 3, 1},
        {"long direction", {0, 1000, 1000 * down}, 3, 1},
        {"short direction", {0, 0.001, 0.001 * down}, 3, 1},
        {"zero direction", {0, 0, 0}, 3, 0},
        {"just in reach", {0, 1, 0}, 7, 1},
        // The ray also tests the first cell it enters past the reach.
        {"first cell past the reach", {0, 1, 0}, 9, 1},
        {"out of reach", {0, 1, 0}, 10, 0},
    };
    for (const auto& c : cases) {
        Scene s(true);
        World::Position target{0, c.targetDistance, 3};
        s.world.set(s.target, testBlocks().air);
        s.world.set(target, testBlocks().slab);
        testBlocks().slab.interactions.clear();
        // A block beside the claimed origin that must not be reached.
        s.world.set({5, 1, 3}, testBlocks().slab);
        s.fromClient(click(c.direction, at(5.5, 0.5, 3.25)));
        ASSERT_EQ(testBlocks().slab.interactions.size(), c.interactions) << c.name;
        if (c.interactions) {
            EXPECT_EQ(testBlocks().slab.interactions[0].first, target) << c.name;
        }
    }
    // Cut or padded interaction messages do nothing.
    for (size_t size : {55u, 57u}) {
        Scene s(true);
        Bytes bytes = click({0, 1, down}, s.player->getEyePos());
        bytes.resize(size);
        s.fromClient(bytes);
        EXPECT_TRUE(testBlocks().slab.interactions.empty()) << size;
    }
}

// Achievements 0, 1 and 2.
class ThreeMilestone : public Milestone {
public:
    static constexpr const char* ID = "test:Three";
    ThreeMilestone() : Milestone(Icon::material("apple"), Icon::material("apple"), "Three") {
        for (int index : {0, 1, 2}) addAchievement(index, Icon::material("apple"), Icon::material("apple"), "A", "");
    }
};

TEST(PlayerMessagesTest, TheHostIgnoresHostOnlyCodesFromAClient) {
    Player::UpdateDigStateMessage dig;
    dig.digging = 1;
    dig.block[0] = 7;
    dig.hardness = 4;
    milestoneRegistry.registerMilestone<ThreeMilestone>();
    Bytes achievement = codeBytes(8, {'t', 'e', 's', 't', ':', 'T', 'h', 'r', 'e', 'e', 0, 2});
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"dig state", bytesOf(dig)},
        {"achievement", achievement},
        {"slot update", codeBytes(2, {'t', 'r', 'a', 's', 'h', 0, 0, 0, 0, 0, 0})},
        {"map pins", codeBytes(10, {0, 0, 0, 0})},
        {"stomach", codeBytes(12, {0, 0, 0, 0, 0, 0, 0, 0})},
        {"too short for a code", Bytes{5, 0, 0}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        Scene s(true);
        Bytes before = s.state();
        s.fromClient(c.bytes);
        EXPECT_EQ(s.state(), before) << c.name;
        EXPECT_TRUE(s.world.toWorld.empty()) << c.name;
        EXPECT_TRUE(s.world.sent.empty()) << c.name;
    }
    // The same codes from the host itself (single player) are taken.
    Scene s;
    s.world.deliverEntityMessage(s.player->getId(), achievement.data(), achievement.size());
    EXPECT_EQ(s.player->getMilestoneProgress().at("test:Three"), 4u);
}

TEST(PlayerMessagesTest, RecordsAreTakenWholeOrNotAtAll) {
    // An achievement record cut short or followed by extra bytes, and dig
    // states of the wrong size, change nothing.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no terminator", codeBytes(8, {'m', 'a', 'i', 'n'})},
        {"no index", codeBytes(8, {'m', 0})},
        {"extra byte", codeBytes(8, {'m', 0, 3, 9})},
        {"dig state short", codeBytes(5, Bytes(27, 1))},
        {"dig state long", codeBytes(5, Bytes(29, 1))},
    };
    for (const auto& c : cases) {
        Scene s;
        Bytes before = s.state();
        s.world.deliverEntityMessage(s.player->getId(), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(s.state(), before) << c.name;
        EXPECT_TRUE(s.player->getMilestoneProgress().empty()) << c.name;
    }
}

// The client's audio as the player reaches it: its own voices, and the
// sounds heard at the listener.
class FakeAudio : public ISoundOutput {
public:
    struct Voice : ISoundVoice {
        void setSound(const Sound& sound) override { sounds.push_back(&sound); }
        void setPosition(glm::vec3 at) override { position = at; }
        std::vector<const Sound*> sounds;
        glm::vec3 position{-1.0f};
    };
    FakeAudio() { Sound::setOutput(this); }
    ~FakeAudio() { Sound::setOutput(nullptr); }
    uint32_t upload(uint16_t, uint16_t, int32_t, const std::vector<char>&) override { return 1; }
    void play(Sound& sound) override { heard.push_back(&sound); }
    void play(Sound&, glm::vec3, glm::vec3, float, float) override {}
    std::unique_ptr<ISoundVoice> openVoice() override {
        auto voice = std::make_unique<Voice>();
        voices.push_back(voice.get());
        return voice;
    }
    std::vector<Voice*> voices;
    std::vector<Sound*> heard;
};

// Dug by hand, with its own digging sound.
class SoftBlock : public testutil::ShapeBlock {
public:
    SoftBlock() : ShapeBlock("test:soft", 0.5f) {}
    Sound& getManualDiggingSound() override { return Sound::dirtDigging; }
};

class DigTool : public testitems::PlainItem, public ITool {
public:
    explicit DigTool(std::string name) : PlainItem(std::move(name), "Tool") {}
    bool canDig(const ItemStack&, const Block&) const override { return true; }
    float getPowerAgainst(const ItemStack&, const Block&) const override { return 1; }
    const Sound& getDigSoundFor(const ItemStack&, const Block&) const override { return Sound::pickaxe; }
    void harvest(ItemStack&, LocalWorld&, const glm::vec<3, cint<int>>&) const override {}
};

Bytes digState(bool digging, World::Position block) {
    Player::UpdateDigStateMessage m;
    m.digging = digging ? 1 : 0;
    for (int a = 0; a < 3; ++a) m.block[a] = static_cast<int>(block[a]);
    m.progress = 1;
    m.power = 1;
    m.hardness = 3;
    return bytesOf(m);
}

TEST(PlayerMessagesTest, DigStateSetsTheDiggingSoundAtTheBlock) {
    static SoftBlock soft;
    static auto* tool = itemRegistry.registerItem<DigTool>("test:digTool");
    auto& stone = testBlocks().stone; // not dug by hand: the tool's sound
    const World::Position at{-3, 2, 5};
    const glm::vec3 centre(-2.5f, 2.5f, 5.5f);
    const struct {
        const char* name;
        Block* block; // null: the chunk is not known
        bool holdingTool;
        bool digging;
        const Sound* expected;
    } cases[] = {
        {"hand on a soft block", &soft, false, true, &Sound::dirtDigging},
        {"tool on a soft block", &soft, true, true, &Sound::dirtDigging},
        {"tool on stone", &stone, true, true, &Sound::pickaxe},
        {"hand on stone", &stone, false, true, &Sound::NONE},
        {"stopped", &soft, true, false, &Sound::NONE},
    };
    stone.diggable = false;
    for (const auto& c : cases) {
        FakeAudio audio;
        Scene s;
        s.world.set(at, *c.block);
        if (c.holdingTool) s.player->selectedStack() = ItemStack(tool, 1);
        // Digging elsewhere first, so that the voice is open and each case
        // changes its sound or moves it.
        s.world.set({0, 1, 0}, soft);
        Bytes before = digState(true, {0, 1, 0});
        s.world.deliverEntityMessage(s.player->getId(), before.data(), before.size());
        Bytes message = digState(c.digging, at);
        s.world.deliverEntityMessage(s.player->getId(), message.data(), message.size());

        EXPECT_EQ(&s.player->getDigSound().getSound(), c.expected) << c.name;
        ASSERT_EQ(audio.voices.size(), 1u) << c.name;
        EXPECT_EQ(audio.voices[0]->sounds.back(), c.expected) << c.name;
        if (c.digging) { EXPECT_EQ(audio.voices[0]->position, centre) << c.name; }
        EXPECT_TRUE(s.world.toWorld.empty()) << c.name;
    }
    stone.diggable = true;

    // A dig in a chunk not known here leaves the sound as it was.
    {
        FakeAudio audio;
        Scene s;
        s.world.set({0, 1, 0}, soft);
        Bytes first = digState(true, {0, 1, 0});
        s.world.deliverEntityMessage(s.player->getId(), first.data(), first.size());
        Bytes far = digState(true, {500, 0, 0});
        s.world.deliverEntityMessage(s.player->getId(), far.data(), far.size());
        EXPECT_EQ(&s.player->getDigSound().getSound(), &Sound::dirtDigging);
        EXPECT_EQ(s.player->getDigSound().getPosition(), glm::vec3(0.5f, 1.5f, 0.5f));
        EXPECT_TRUE(s.player->getDigState().digging);
    }
    // Without an audio output (a server) the state is kept and nothing opens.
    {
        Scene s;
        s.world.set(at, soft);
        Bytes message = digState(true, at);
        s.world.deliverEntityMessage(s.player->getId(), message.data(), message.size());
        EXPECT_EQ(&s.player->getDigSound().getSound(), &Sound::dirtDigging);
        EXPECT_EQ(s.player->getDigSound().getPosition(), centre);
    }
}

TEST(PlayerMessagesTest, AchievementSoundsByMilestoneProgress) {
    milestoneRegistry.registerMilestone<ThreeMilestone>();
    auto achievement = [](const std::string& id, uint8_t index) {
        Bytes rest(id.begin(), id.end());
        rest.push_back(0);
        rest.push_back(index);
        return codeBytes(8, rest);
    };
    const struct {
        const char* name;
        std::string milestone;
        uint64_t before;
        uint8_t index;
        uint64_t after;
        const Sound* expected;
    } cases[] = {
        {"the first", "test:Three", 0, 0, 1, &Sound::achievement},
        {"all but one", "test:Three", 0b001, 1, 0b011, &Sound::achievement},
        {"the last one", "test:Three", 0b011, 2, 0b111, &Sound::milestoneCompleted},
        {"again once complete", "test:Three", 0b111, 1, 0b111, &Sound::milestoneCompleted},
        // What the content does not declare is not taken from a peer.
        {"an index past 63", "test:Three", 0b011, 66, 0b011, nullptr},
        {"a bit outside the mask", "test:Three", 0b101, 9, 0b101, nullptr},
        {"an unknown milestone", "test:Nowhere", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        FakeAudio audio;
        // The earlier achievements' messages go to the peer, not back here.
        Scene s(true);
        for (int bit = 0; bit < 64; ++bit)
            if (c.before >> bit & 1) s.player->achieve(c.milestone, bit);
        Bytes message = achievement(c.milestone, c.index);
        s.world.deliverEntityMessage(s.player->getId(), message.data(), message.size());
        auto found = s.player->getMilestoneProgress().find(c.milestone);
        EXPECT_EQ(found == s.player->getMilestoneProgress().end() ? 0 : found->second, c.after) << c.name;
        ASSERT_EQ(audio.heard.size(), c.expected ? 1u : 0u) << c.name;
        if (c.expected) {
            EXPECT_EQ(audio.heard[0], c.expected) << c.name;
        }
    }
    EXPECT_EQ(milestoneRegistry.findMilestone("test:Nowhere"), nullptr);
}

using testutil::stateUpdate;

constexpr uint32_t resync = 1u << 7;
constexpr uint32_t forward = 1u << 2;

TEST(PlayerMessagesTest, TheLegalDistanceBound) {
    // Without equipment: walking at most (0.06 x 1.5) / 0.3 = 0.3 per step
    // across, one block per step up or down (the fall's end speed and the
    // step-up), so sqrt(0.3^2 + 1) = 1.044; noclip 0.6 sqrt 3 = 1.039; plus
    // a belt's 1/48.
    Scene s;
    EXPECT_NEAR(s.player->getMaxLegalSpeed(), std::sqrt(0.09 + 1.0) + 1.0 / 48, 1e-9);
    EXPECT_NEAR(s.player->getMaxLegalDistance(3), 3 * s.player->getMaxLegalSpeed() + 1, 1e-9);
    EXPECT_NEAR(s.player->getMaxLegalDistance(0), s.player->getMaxLegalSpeed() + 1, 1e-9);
    // Steps beyond four are not credited.
    EXPECT_NEAR(s.player->getMaxLegalDistance(10), 4 * s.player->getMaxLegalSpeed() + 1, 1e-9);
    // Worn shoes that add 0.02 to sprinting raise it.
    s.player->equipment().setStackInSlot(0, ItemStack(testutil::playerItems().shoes, 1));
    double walk = (0.09 + double(0.02f)) / 0.3;
    EXPECT_NEAR(s.player->getMaxLegalSpeed(), std::sqrt(walk * walk + 1.0) + 1.0 / 48, 1e-6);
}

TEST(PlayerMessagesTest, ClientStatesTheHostTakesOrAnswersWithResync) {
    const double speed = std::sqrt(0.09 + 1.0) + 1.0 / 48;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        int stepsBefore;
        fixed3 position;
        fixed3 velocity;
        float yaw;
        bool taken;
    } cases[] = {
        {"standing still", 1, at(0.5, 0.5, 1), at(0, 0, 0), 0.5f, true},
        {"a step's walk", 1, at(0.8, 0.5, 1), at(0.3, 0, 0), 0, true},
        {"just within one step", 1, at(0.5 + speed + 0.99, 0.5, 1), at(0, 0, 0), 0, true},
        {"beyond one step", 1, at(0.5 + speed + 1.01, 0.5, 1), at(0, 0, 0), 0, false},
        {"within three steps", 3, at(0.5, 0.5 + 3 * speed + 0.9, 1), at(0, 0, 0), 0, true},
        {"just beyond three steps", 3, at(0.5, 0.5 + 1.01 * (3 * speed + 1), 1), at(0, 0, 0), 0, false},
        // A silent client banks no movement: its steps count up to four.
        {"within four steps after ten", 10, at(0.5, 0.5 + 4 * speed + 0.9, 1), at(0, 0, 0), 0, true},
        {"just beyond four steps after ten", 10, at(0.5, 0.5 + 1.01 * (4 * speed + 1), 1), at(0, 0, 0), 0, false},
        {"a second's jump after a second's silence", 63, at(0.5, 0.5 + 30, 1), at(0, 0, 0), 0, false},
        {"far away", 10, at(500.5, 0.5, 1), at(0, 0, 0), 0, false},
        {"inside the floor", 1, at(0.5, 0.5, 0.5), at(0, 0, 0), 0, false},
        {"in an unknown chunk", 1, at(0.5, 0.5, 40), at(0, 0, 0), 0, false},
        {"impossible speed", 1, at(0.5, 0.5, 1), at(50, 0, 0), 0, false},
        {"just under the legal speed", 1, at(0.5, 0.5, 1), at(0.99 * speed, 0, 0), 0, true},
        {"just over the legal speed", 1, at(0.5, 0.5, 1), at(1.01 * speed, 0, 0), 0, false},
        {"just over it, rising", 1, at(0.5, 0.5, 1), at(0, 0, 1.01 * speed), 0, false},
        {"yaw not a number", 1, at(0.5, 0.5, 1), at(0, 0, 0), nan, false},
    };
    for (const auto& c : cases) {
        Scene s(true);
        s.world.fill({-8, -8, 1}, {8, 8, 1}, testBlocks().air);
        // A client in step with the host: Resync confirmed first.
        ASSERT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), resync).data(), 72));
        s.player->setNoclip(false);
        s.world.removeChunk({0, 0, 32});
        s.world.sent.clear();
        // The steps the host ran since, without moving the player.
        for (int i = 0; i < c.stepsBefore; ++i) {
            s.player->setPosition(at(0.5, 0.5, 1));
            s.player->update();
        }
        s.player->setPosition(at(0.5, 0.5, 1));
        s.world.sent.clear();
        bool taken = s.player->onClientStateUpdate(
            stateUpdate(c.position, c.velocity, forward, c.yaw).data(), sizeof(Player::StateUpdateMessage));
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_TRUE(s.player->getControlFlags().contains(Flag::Forward)) << c.name;
        if (c.taken) {
            EXPECT_EQ(s.player->getPosition(), c.position) << c.name;
            EXPECT_EQ(s.player->getVelocity(), c.velocity) << c.name;
            EXPECT_FALSE(s.player->getControlFlags().contains(Flag::Resync)) << c.name;
            EXPECT_TRUE(s.world.sent.empty()) << c.name;
        } else {
            EXPECT_EQ(s.player->getPosition(), at(0.5, 0.5, 1)) << c.name;
            EXPECT_TRUE(s.player->getControlFlags().contains(Flag::Resync)) << c.name;
            ASSERT_EQ(s.world.sent.size(), 1u) << c.name;
            auto answer = recordOf<Player::StateUpdateMessage>(s.world.sent[0].bytes);
            EXPECT_EQ(answer.type, 3u);
            EXPECT_NE(answer.flags & resync, 0u) << c.name;
            EXPECT_EQ(answer.position[0], static_cast<long long>(fixed(0.5).getRaw())) << c.name;
        }
    }
}

// With noclip the host takes a client's state inside blocks, as the noclip
// movement goes there; not where a block is not known, and not beyond legal
// movement. Without noclip the same states are refused.
TEST(PlayerMessagesTest, ANoclipPlayersStateInsideBlocksIsTaken) {
    const struct {
        const char* name;
        fixed3 position;
        bool taken;
    } cases[] = {
        {"inside the floor", at(0.5, 0.5, 0.5), true},
        {"one step of noclip down", at(0.5, 0.5, 0.4), true},
        {"in an unknown chunk below", at(0.5, 0.5, -0.5), false},
        {"beyond a step's flight", at(0.5, 0.5, -2.5), false},
    };
    for (bool noclip : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (noclip ? " in noclip" : " without noclip"));
            Scene s(true);
            ASSERT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), resync).data(), 72));
            s.player->setNoclip(noclip);
            s.world.removeChunk({0, 0, -16});
            s.world.sent.clear();
            const bool taken = noclip && c.taken;
            EXPECT_EQ(s.player->onClientStateUpdate(stateUpdate(c.position, at(0, 0, 0), 1u << 6).data(), 72), taken);
            EXPECT_EQ(s.player->getPosition(), taken ? c.position : at(0.5, 0.5, 1));
            EXPECT_EQ(s.world.sent.size(), taken ? 0u : 1u);
            EXPECT_NE(s.player->getControlFlags().contains(Flag::Resync), taken);
        }
}

// A resync ends with the client's answer. An answer the host would refuse
// (the host put the player inside the floor, or the client claims another
// place) keeps the host's state and is not met with another resync: host
// and client would trade them for ever. The client's next states are judged
// from the host's state.
TEST(PlayerMessagesTest, ARefusedAnswerToAResyncStartsNoOtherRound) {
    const struct {
        const char* name;
        bool noclip;
        fixed3 imposed;  // where the host puts the player
        fixed3 answered;
        bool taken;
    } cases[] = {
        {"put inside the floor", false, at(0.5, 0.5, 0.5), at(0.5, 0.5, 0.5), false},
        {"put inside the floor in noclip", true, at(0.5, 0.5, 0.5), at(0.5, 0.5, 0.5), true},
        {"answered from elsewhere", false, at(0.5, 0.5, 1), at(0.5, 0.5, 0.5), false},
        {"answered from far away", false, at(0.5, 0.5, 1), at(40.5, 0.5, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(true);
        s.player->setNoclip(c.noclip);
        s.player->teleport(c.imposed);
        s.world.sent.clear();
        EXPECT_EQ(s.player->onClientStateUpdate(stateUpdate(c.answered, at(0, 0, 0), resync).data(), 72), c.taken);
        EXPECT_TRUE(s.world.sent.empty());
        EXPECT_FALSE(s.player->getControlFlags().contains(Flag::Resync));
        EXPECT_EQ(s.player->getPosition(), c.taken ? c.answered : c.imposed);
        // A second answer (the client confirms every state it is sent
        // under Resync) is judged as a state, and refused as quietly.
        EXPECT_EQ(s.player->onClientStateUpdate(stateUpdate(c.answered, at(0, 0, 0), resync).data(), 72), c.taken);
        EXPECT_TRUE(s.world.sent.empty());
        // A plain state is judged again, from the host's state: a step out
        // of the floor is taken, a state inside it refused under Resync.
        EXPECT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1.5), at(0, 0, 0), 0).data(), 72));
        EXPECT_EQ(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 0.8), at(0, 0, 0), 0).data(), 72),
                  c.noclip);
        EXPECT_EQ(s.world.sent.size(), c.noclip ? 0u : 1u);
    }
}

// However long a client stays silent, the steps since its last accepted
// state stop at the top and credit no more than four steps' movement.
TEST(PlayerMessagesTest, StepsSinceTheLastAcceptedStateStopAtTheTop) {
    constexpr int top = std::numeric_limits<int>::max();
    Scene s(true);
    s.world.fill({-8, -8, 1}, {8, 8, 1}, testBlocks().air);
    ASSERT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), resync).data(), 72));
    int& steps = PlayerTestAccess::stepsSinceAccepted(*s.player);
    steps = top - 2;
    for (int i = 0; i < 4; ++i) {
        s.player->setPosition(at(0.5, 0.5, 1));
        s.player->update();
    }
    EXPECT_EQ(steps, top);
    s.player->setPosition(at(0.5, 0.5, 1));
    EXPECT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 4.5, 1), at(0, 0, 0), forward).data(), 72));
    EXPECT_EQ(s.player->getPosition(), at(0.5, 4.5, 1));
    EXPECT_EQ(steps, 0);
}

// The host's check of a client's state reads what worn equipment gives
// without using it: however many states a standing client sends, the shoes
// keep their wear and the jetpack its fuel, and both still count.
TEST(PlayerMessagesTest, CheckingAClientsStateSpendsNoEquipment) {
    Scene s(true);
    s.world.fill({-8, -8, 1}, {8, 8, 1}, testBlocks().air);
    ItemStack shoes("main:runningShoes", 1);
    ItemStack pack("main:jetpack", 1);
    const auto* jetpack = pack.getItemAs<Jetpack>();
    ASSERT_NE(jetpack, nullptr);
    ASSERT_EQ(jetpack->pushFluid(pack, "main:petrol", 100), 100);
    s.player->equipment().setStackInSlot(0, shoes);
    s.player->equipment().setStackInSlot(1, pack);
    ASSERT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), resync).data(), 72));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), 0).data(), 72));
    const ItemStack worn = s.player->equipment().getStackInSlot(0);
    const ItemStack fuelled = s.player->equipment().getStackInSlot(1);
    EXPECT_EQ(worn.getItemAs<Shoes>()->getUsedSteps(worn), 0);
    EXPECT_EQ(jetpack->getFluidAmount(fuelled), 100);
    // Sprinting with the shoes' 0.03, (0.09 + 0.03) / 0.3 across; rising
    // with the jetpack's 0.013 against friction 0.01, 1.3 up.
    const double walk = (0.09 + double(0.03f)) / 0.3, rise = double(0.013f) / double(0.01f);
    EXPECT_NEAR(s.player->getMaxLegalSpeed(), std::sqrt(walk * walk + rise * rise) + 1.0 / 48, 1e-6);
}

TEST(PlayerMessagesTest, ATeleportedPlayerWaitsForResync) {
    Scene s(true);
    s.player->teleport(at(3.5, 2.5, 1));
    ASSERT_EQ(s.world.sent.size(), 1u);
    auto told = recordOf<Player::StateUpdateMessage>(s.world.sent[0].bytes);
    EXPECT_EQ(told.position[0], static_cast<long long>(fixed(3.5).getRaw()));
    EXPECT_NE(told.flags & resync, 0u);

    // Updates without Resync are ignored, also their flags.
    EXPECT_FALSE(s.player->onClientStateUpdate(stateUpdate(at(0.5, 0.5, 1), at(0, 0, 0), forward).data(), 72));
    EXPECT_EQ(s.player->getPosition(), at(3.5, 2.5, 1));
    EXPECT_FALSE(s.player->getControlFlags().contains(Flag::Forward));
    // A message of another size is ignored too.
    Bytes cut = stateUpdate(at(3.5, 2.5, 1), at(0, 0, 0), resync);
    cut.pop_back();
    EXPECT_FALSE(s.player->onClientStateUpdate(cut.data(), cut.size()));
    EXPECT_TRUE(s.player->getControlFlags().contains(Flag::Resync));
    // The confirming update clears it.
    EXPECT_TRUE(s.player->onClientStateUpdate(stateUpdate(at(3.5, 2.5, 1), at(0, 0, 0), resync | forward).data(), 72));
    EXPECT_FALSE(s.player->getControlFlags().contains(Flag::Resync));
    EXPECT_TRUE(s.player->getControlFlags().contains(Flag::Forward));
}

TEST(PlayerMessagesTest, OtherCodesGoToTheWorld) {
    // (Codes 4 and 9 open panels in the player itself.)
    for (uint32_t code : {0u, 3u, 6u, 7u, 11u, 13u}) {
        Scene s;
        Bytes bytes = codeBytes(code, {1});
        s.world.deliverEntityMessage(s.player->getId(), bytes.data(), bytes.size());
        EXPECT_EQ(s.world.toWorld.size(), 1u) << code;
    }
    Scene s;
    s.player->sendChat("hi");
    ASSERT_EQ(s.world.toWorld.size(), 1u);
    EXPECT_EQ(s.world.toWorld[0], codeBytes(6, {'h', 'i'}));
}

} // namespace player_messages_test
