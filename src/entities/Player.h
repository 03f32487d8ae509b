#pragma once
// A player: the entity a person controls, locally or through a server. It
// carries the stores "inventory" (50 slots), "equipment" (7) and "trash" (1),
// moves with the physics of its block, digs on the host and talks to its
// copy on the other end through the player messages below. The player
// record (serializeState) is what a world stores for it and what a client is
// sent when it learns of it.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "World/World.h"
#include "World/WorldView.h"
#include "controllers/ControllerChannel.h"
#include "core/BoundingBox.h"
#include "core/Flags.h"
#include "core/RGBABytes.h"
#include "core/SoundVoice.h"
#include "core/ValueCodecs.h"
#include "core/VoxelSprite.h"
#include "entities/CameraEntity.h"
#include "entities/IChunkInterestedEntity.h"
#include "items/ITool.h"
#include "items/ItemContainer.h"
#include "net/UserPermission.h"
#include "serial/SerialContainers.h"
#include "serial/SerialRecord.h"

class LocalWorld;
class Machine;
class Messenger;
class ServerWorld;

class Player : public CameraEntity, public IChunkInterestedEntity {
public:
    enum class ControlFlag : uint32_t {
        Left = 0,
        Right = 1,
        Forward = 2,
        Backwards = 3,
        Jump = 4,
        Dig = 5,
        Crouch = 6,
        Resync = 7,
        Sprint = 8,
        Thrust = 9,
    };
    using ControlFlags = Flags<ControlFlag, uint32_t>;

    // The u32 that opens every player message.
    enum class MessageType : uint32_t {
        RightClick = 0,
        SelectSlot = 1,
        SlotUpdate = 2,
        StateUpdate = 3,
        OpenInventory = 4,
        DigState = 5,
        Chat = 6,
        Drop = 7,
        AchievementCompleted = 8,
        OpenMap = 9,
        MapPins = 10,
        Typing = 11,
        Stomach = 12,
    };

    // Fixed-layout messages, sent as their bytes (little-endian; padding
    // carries nothing). Receivers take them only at exactly their size.
    struct RightClickMessage {
        uint32_t type = 0;
        uint32_t padding = 0;
        int64_t origin[3] = {0, 0, 0};    // raw fixed
        int64_t direction[3] = {0, 0, 0}; // raw fixed, a unit vector
    };
    struct SetSelectedSlotMessage {
        uint32_t type = 1;
        uint32_t slot = 0;
    };
    struct StateUpdateMessage {
        uint32_t type = 3;
        uint32_t padding = 0;
        int64_t position[3] = {0, 0, 0};
        int64_t velocity[3] = {0, 0, 0};
        float yaw = 0;
        float pitch = 0;
        uint32_t flags = 0;
        uint8_t noclip = 0;
        uint8_t padding2[3] = {0, 0, 0};
    };
    struct UpdateDigStateMessage {
        uint32_t type = 5;
        uint8_t digging = 0;
        uint8_t padding[3] = {0, 0, 0};
        int32_t block[3] = {0, 0, 0};
        float progress = 0;
        float power = 0;
        float hardness = 0;
    };

    struct MapPin {
        std::string name;
        int32_t x = 0;
        int32_t y = 0;
        bool flag = false;
        RGBABytes color{};
        std::array<uint8_t, 4> extra{};
        friend bool operator==(const MapPin&, const MapPin&) = default;
        SERIAL_FIELDS(name, x, y, flag, color, extra)
    };

    // A line of the chat box: its colour, text and when it was written
    // (milliseconds of the project clock).
    struct ChatEntry {
        glm::vec3 color{1.0f};
        std::string text;
        uint32_t time = 0;
    };

    struct DigState {
        bool digging = false;
        BlockPosition block{0, 0, 0};
        float progress = 0;
        float power = 0;
        float hardness = 0;
    };

    // The tool of a bare hand.
    class HandTool : public ITool {
    public:
        bool canDig(const ItemStack& stack, const Block& block) const override;
        float getPowerAgainst(const ItemStack& stack, const Block& block) const override;
        const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const override;
        void harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const override;
    };
    static HandTool handToolInstance;

    static constexpr int inventorySlots = 50;
    static constexpr int equipmentSlots = 7;
    static constexpr int trashSlots = 1;
    // The inventory's first slots, whose items the player holds at hand.
    static constexpr int hotBarSlots = 10;
    // Channel 0 holds the open panel, 1 to 7 the gadgets of equipment slots 0 to 6.
    static constexpr int numControllerChannels = 8;
    static constexpr size_t maxChatLines = 15;
    // The stomach's room.
    static constexpr size_t maxFoods = 8;
    // What a player record or a host's message may hold: more map pins, foods
    // or milestones, or longer names and ids, are refused.
    static constexpr size_t maxMapPins = 256;
    static constexpr size_t maxNameBytes = 64;
    static constexpr size_t maxMilestones = 64;
    // Reach of interaction and digging, blocks.
    static constexpr double reach = 8.0;
    // Player box half width (just under 0.4) and heights.
    static constexpr long long halfWidthRaw = 1717986918;
    static constexpr float standingHeight = 2.5f;
    static constexpr float crouchingHeight = 1.875f;
    // Moves per step while noclip is on, blocks per held direction.
    static constexpr float noclipSpeed = 0.6f;
    static constexpr float jumpVelocity = 0.21f;
    // Not pi/2: part of how movement has always turned.
    static constexpr float rightAngle = 1.57075f;

    // At (0, 0, 60), still, with three apples in the stomach.
    Player(World& world, std::string typeName, uint64_t id, std::string name = "");
    ~Player() override;

    // ---- Entity ----
    void update() override;
    void onMessage(const void* data, uint64_t size) override;
    void serializeState(std::vector<uint8_t>& out) const override;
    // The record as another player's client gets it: what it draws and
    // follows him by (name, looks, worn items and those at hand as they show
    // to others, crouching) and his angles, at `shownAt` with no velocity;
    // every other store, pin, milestone and food empty.
    void serializeStateForOthers(std::vector<uint8_t>& out, const fixed3& shownAt) const;
    uint64_t deserializeState(const uint8_t* data, uint64_t size) override;
    // Codes only a host sends (slot update, dig state, achievement, map
    // pins, stomach) are refused from a client, as is anything too short to
    // carry a code.
    bool acceptsFromClient(const void* data, uint64_t size) const override;

    // ---- Physics ----
    // A crouching player on the ground does not walk off an edge.
    std::optional<bool> canGoTo(const fixed3& position) override;
    // Whether the player may be at the position: with noclip anywhere its
    // blocks are known, otherwise where canGoTo lets it. The one rule of the
    // noclip movement, of a client's check of its own place and of the
    // host's check of a client's state.
    std::optional<bool> mayBeAt(const fixed3& position);
    BoundingBox<fixed> getBoundingBox(const fixed3& position) const override;
    // Climbs a step of up to one block while walking.
    bool onCollision() override;
    glm::vec3 getFrictionCoefficients() const override { return {30.0f, 30.0f, 1.0f}; }
    fixed3 getEyePos() const override;
    // How far before the eye the third-person camera may stand: 4 blocks
    // along the view, or 0.1 short of the first block the view meets.
    float getThirdPersonViewDistance();
    static constexpr float thirdPersonReach = 4.0f;

    // ---- World actor ----
    bool isUsingItemDirectly() const override { return controlFlags.contains(ControlFlag::Crouch); }
    // Sets the achievement's bit, announces it (and the milestone when now
    // complete) and tells the client; nothing when already completed.
    void achieve(const std::string& milestoneId, int achievementBit) override;
    // The block-placed trigger, and the placer of a machine recorded.
    void onBlockPlaced(const std::string& blockName, const glm::vec<3, cint<int>>& position) override;

    // ---- Progress ----
    // A join node is completed as soon as it is reachable.
    bool hasCompletedAchievement(const std::string& milestoneId, int index);
    bool hasCompletedMilestone(const std::string& milestoneId);
    // Every prerequisite completed.
    bool isAchievementReachable(const std::string& milestoneId, int index);
    bool isMilestoneReachable(const std::string& milestoneId);

    // ---- Food ----
    // False with a full stomach; otherwise the food goes in and the client is told.
    bool tryEat(const std::string& foodId);
    bool isStarving() const { return stomach.empty(); }
    // One step of digestion: the oldest food leaves once it has fed for its steps.
    void digestFood();
    void sendStomachUpdate();
    // The stomach holds these foods (at most maxFoods), digestion starts
    // over and the client is told.
    void setStomach(std::vector<std::string> foods);
    // Steps a food keeps the player fed: the food item's own; any other id 1.
    static uint32_t getFeedingSteps(const std::string& foodId);

    // ---- Equipment ----
    // Host: fluid drawn from the worn items in slot order until `amount` is
    // met; the amount drawn (nothing for an amount of 0 or less).
    int pullFluidFromEquipment(const std::string& fluidName, int amount);
    // The light the hot bar's stacks give off: each stack's glow times its count.
    glm::vec3 getGlowColor();
    // Client: the light the player carries, as its drawing works it out each frame.
    void setCarriedLight(const LightSource& light) { setEntityLight(light); }

    // ---- Map pins ----
    // The first pin of that name, or null.
    MapPin* findMapPin(const std::string& name);
    void onMapPinsUpdated();
    // The host's pin operations, each followed by onMapPinsUpdated. A name is
    // cut to maxNameBytes; a pin past maxMapPins or an index out of range
    // changes nothing.
    void addMapPin(const std::string& pinName, int32_t x, int32_t y, RGBABytes color);
    void renameMapPin(size_t index, const std::string& pinName);
    void setMapPinColor(size_t index, RGBABytes color);
    void toggleMapPin(size_t index);
    void setMapPinFlag(size_t index, bool shown);
    void deleteMapPin(size_t index);

    // ---- Chunk interest ----
    bool registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) override;
    // The 27 chunks around the player's chunk are ready.
    bool areChunksLoaded();
    // The chunk box the player keeps and sees, from the view distances.
    BoundingBox<cint<int>> getViewBox() const;

    // ---- Input and movement ----
    void onJumping();
    void playFootstepSounds();
    void updateNoclip();
    void updateCrouching();
    void wrapCamera();

    // ---- Client-side senders ----
    void onRightClick();
    // Hot-bar key 0 selects slot 9, keys 1 to 9 slots 0 to 8.
    void onSetHUD(int hud);
    void onOpenInventory();
    void onDrop();
    void onOpenMap();
    // On a remote world asks the server for the moderation panel; a local
    // world has none.
    void onRequestModPanel();
    void sendChat(const std::string& text);
    void sendPlayerMessage(MessageType type, const uint8_t* data, uint64_t size);

    // ---- Host ----
    // Moves the player and makes the client accept it.
    void teleport(const fixed3& position);
    void setNoclip(bool on);
    // A state update from the client (code 3). Taken only when the position
    // is free and legal movement could reach it since the last accepted
    // state, with finite angles and a reachable speed; otherwise the host
    // answers with its own state under Resync. True when taken.
    bool onClientStateUpdate(const void* data, uint64_t size);
    // A client's typing flag (code 11): taken and passed on to every client.
    void onClientTyping(const void* data, uint64_t size);
    // The farthest legal movement carries the player in that many steps,
    // counting at least 1 and at most maxCreditedSteps.
    double getMaxLegalDistance(int steps) const;
    static constexpr int maxCreditedSteps = 4;
    // Blocks per step: the fastest of walking (with this player's worn
    // equipment), falling, climbing, thrust and noclip.
    double getMaxLegalSpeed() const;
    void sendStateUpdate();
    // What sendStateUpdate sends.
    StateUpdateMessage getStateUpdate() const { return stateMessage(controlFlags); }
    void updateDiggingState(LocalWorld& world);
    bool canDig(const BlockPosition& block);
    // The first block within reach of the eye along the direction, which
    // need not be a unit vector; a zero or non-finite one hits nothing.
    World::BlockHit castReach(glm::dvec3 direction);
    const ITool* getTool() const;

    // ---- Client ----
    // A state update from the host (code 3), for the client's own player
    // (ours) or another one. False when it was not a whole record.
    bool onHostStateUpdate(const void* data, uint64_t size, bool ours);
    // Slot update (code 2), map pins (10) and stomach (12) from the host:
    // taken only when they decode as the host writes them.
    bool onHostSlotUpdate(const void* data, uint64_t size);
    bool onHostMapPins(const void* data, uint64_t size);
    bool onHostStomach(const void* data, uint64_t size);

    // ---- Panels and permissions ----
    // Null for an id of 8 or more.
    ControllerChannel* getControllerChannel(uint8_t id);
    // Opens a machine's panel: attaches the id on channel 0 with the next
    // stamp and hands the new controller (of class T) the machine.
    template <typename T>
    T& connectController(const std::string& controllerId, std::shared_ptr<Machine> machine) {
        Controller& attached = controllerChannels[0]->attach(controllerId, takeStamp());
        T* panel = dynamic_cast<T*>(&attached);
        if (!panel) crashWrongController(controllerId);
        panel->onConnect(std::move(machine));
        return *panel;
    }
    // The stamp for the next attach on any channel; counts up, wrapping at 2^16.
    uint16_t takeStamp() { return stampCounter++; }
    // Channel 0 holds a controller that is busy.
    bool isGuiBusy();
    // Detaches channel 0 and empties the cursor stack.
    void closeGui();
    // Detaches channels 0 to 7 in order.
    void detachAllControllers();
    // On the host, for equipment slot 0 to 6: when the kind of item worn
    // there is not the one last seen, channel slot + 1 gets the item's gadget
    // (with the next stamp, bound to the slot and given its stack), or is
    // emptied when the item has none. A gadget id no controller is
    // registered under counts as none.
    void reattachGadget(int slot);
    bool hasPermission(UserPermission permission) const { return permissions.contains(permission); }
    // Holds any of the administrator permissions.
    bool hasAnyAdminPerms() const;
    UserPermissions getPermissions() const { return permissions; }
    void setPermissions(UserPermissions set) { permissions = set; }
    // A server's connection to this player's client; null elsewhere.
    const std::shared_ptr<Messenger>& getMessenger() const { return messenger; }
    void setMessenger(std::shared_ptr<Messenger> connection) { messenger = std::move(connection); }
    // A line for the player's chat box; a server sends it to the client too.
    // The box keeps the newest 15.
    void writeChat(const std::string& text, glm::vec3 color);
    const std::deque<ChatEntry>& getChatLog() const { return chatLog; }

    // ---- State ----
    ItemContainer& getItemContainer() { return itemContainer; }
    ItemStore& inventory() { return *inventoryStore; }
    ItemStore& equipment() { return *equipmentStore; }
    ItemStore& trash() { return *trashStore; }
    ItemStack& selectedStack() { return *selected; }
    // The selected stack is the item "main:screwdriver".
    bool isHoldingScrewdriver();
    int getSelectedSlot() const { return selected.slotIndex(); }
    ItemStack& getCursorStack() { return cursorStack; }
    // A host puts what the cursor held back into the world.
    void onLoaded(LocalWorld& world);

    const std::string& getName() const { return name; }
    // A host's login name wins over the one in a stored record.
    void setName(std::string newName) { name = std::move(newName); }
    // The world ranks its chunk loading around the player anew.
    void markInterestMoved() { moved = true; }
    bool getNoclip() const { return noclip; }
    bool isCrouching() const { return crouching; }
    ControlFlags getControlFlags() const { return controlFlags; }
    void setControlFlags(ControlFlags flags) { controlFlags = flags; }
    const DigState& getDigState() const { return digState; }
    // The looping sound of this player's digging, at the dug block.
    const SoundVoice& getDigSound() const { return digSound; }
    // Keeps the chunks around the player loaded; made at the first use, so
    // that a player never stepped holds no view of its world.
    WorldView& getView();
    const std::unordered_map<std::string, uint64_t>& getMilestoneProgress() const { return milestoneProgress; }
    std::vector<MapPin>& getMapPins() { return mapPins; }
    std::vector<std::string>& getStomach() { return stomach; }
    uint32_t getDigestionCounter() const { return digestionCounter; }
    VoxelSprite& getSkin() { return skin; }
    // Counts the skins a record brought in: a client's model of this player
    // is made again when it changes.
    uint32_t getSkinStamp() const { return skinStamp; }
    bool isTyping() const { return typing; }
    // Whether the crosshair and the HUD are drawn (the client's own switch).
    bool isHudVisible() const { return hudVisible; }
    void setHudVisible(bool on) { hudVisible = on; }
    void setTyping(bool on) { typing = on; }
    float getFootstepDistance() const { return footstepDistance; }
    void setFootstepDistance(float value) { footstepDistance = value; }
    // Of the worn items, in slot order: the first sprint bonus (upward
    // thrust) above 0.0001, else the last one met, 0 with nothing worn.
    float getEquipmentAcceleration();
    float getEquipmentThrust();
    // The same bonuses as they stand, spending nothing.
    float readEquipmentAcceleration() const;
    float readEquipmentThrust() const;
    static constexpr size_t stomachSize = maxFoods;
    int getFootstepSide() const { return footstepSide; }
    uint8_t getPreferredHorizontal() const { return preferredHorizontal; }
    uint8_t getPreferredVertical() const { return preferredVertical; }
    void setViewDistancePreferences(uint8_t horizontal, uint8_t vertical) {
        preferredHorizontal = horizontal;
        preferredVertical = vertical;
    }

    // Client: the lines the player sent from the chat box, oldest first.
    std::vector<std::string> chatHistory;
    std::atomic<bool> kicked{false};

private:
    [[noreturn]] static void crashWrongController(const std::string& controllerId);
    void selectSlot(int slot);
    void stopDigging();
    void sendDigState();
    void onDigState(const UpdateDigStateMessage& message);
    // Our position, velocity, angles and noclip, under the given flags.
    StateUpdateMessage stateMessage(ControlFlags flags) const;
    void onAchievementCompleted(const std::string& milestoneId, uint8_t index);
    // A message of this player's that only his own client gets.
    template <typename... Args>
    void sendOwnSerialMessage(MessageType type, const Args&... args) {
        std::vector<uint8_t> bytes;
        SerialCodec<uint32_t>::encode(bytes, static_cast<uint32_t>(type));
        (SerialCodec<Args>::encode(bytes, args), ...);
        world.sendMessageToOwner(getId(), bytes.data(), bytes.size());
    }
    // Host: a changed slot to his own client whole, and to the clients that
    // see him as it shows there, when it is drawn and shows otherwise than
    // they were last told.
    void tellOfSlot(ServerWorld& server, const std::string& storeName, int slot, const ItemStack& stack);
    // The index into shownStacks of a drawn slot (the hot bar, then the
    // equipment), or -1.
    static int drawnSlotIndex(const std::string& storeName, int slot);
    static ItemStack shownToOthers(const ItemStack& stack);
    // Counts and lengths a record or a host message may carry.
    static bool withinRecordLimits(const std::unordered_map<std::string, uint64_t>& progress,
                                   const std::vector<MapPin>& pins, const std::vector<std::string>& foods);

    std::unique_ptr<WorldView> view;
    SoundVoice digSound;
    void openInventory();
    void openMap();

    UserPermissions permissions;
    std::vector<std::unique_ptr<ControllerChannel>> controllerChannels;
    std::string name;
    DigState digState;
    VoxelSprite skin;
    uint32_t skinStamp = 0;
    bool noclip = false;
    bool crouching = false;
    int footstepSide = -1;
    float footstepDistance = 4.0f;
    std::unordered_map<std::string, uint64_t> milestoneProgress;
    uint16_t stampCounter = 0;
    // The item kind last seen in each equipment slot (null: empty).
    std::array<const Item*, equipmentSlots> gadgetItems{};
    std::vector<MapPin> mapPins;
    bool typing = false;
    bool hudVisible = true;
    uint8_t preferredHorizontal = 0;
    uint8_t preferredVertical = 0;
    std::vector<std::string> stomach;
    uint32_t digestionCounter = 0;
    fixed3 interestPosition;
    bool moved = false;
    std::deque<ChatEntry> chatLog;
    ItemContainer itemContainer;
    // The container's stores stay where they were made.
    ItemStore* inventoryStore;
    ItemStore* equipmentStore;
    ItemStore* trashStore;
    ItemStore::iterator selected;
    std::shared_ptr<Messenger> messenger;
    ItemStack cursorStack;
    // Host: each drawn slot as the other players' clients were last told of it.
    std::array<ItemStack, hotBarSlots + equipmentSlots> shownStacks;
    ControlFlags controlFlags;
    // The host's reference for client positions: where and how many steps
    // ago (counting stops at the largest int) a client state was taken.
    fixed3 lastAcceptedPosition;
    int stepsSinceAccepted = 0;

    friend struct PlayerTestAccess;
};

template <>
struct SerialCodec<Player::MessageType> : EnumSerialCodec<Player::MessageType, uint32_t> {};
