#pragma once
// The dedicated server's world: a local world that serves every logged-in
// player over that player's connection. It keeps the connected players by
// name and their records ("players/<name>.dat") in the world file, streams
// each player the chunks of its view box nearest first, turns block changes,
// entity messages, sounds and belt views into messages for the players who
// can see them, handles the player messages only a server treats specially
// (chat, movement, typing) and carries out the user administration (kick,
// ban, unban, grant, revoke, user information).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec4.hpp>

#include "World/LocalWorld.h"
#include "core/TokenBucket.h"
#include "net/ChunkStream.h"
#include "net/IServerAdministration.h"
#include "net/MessengerWaker.h"
#include "net/Protocol.h"
#include "net/RefusalLog.h"
#include "net/UserPermission.h"
#include "serial/SerialCodec.h"

class Material;
class Messenger;
class Player;

class ServerWorld : public LocalWorld, public IServerAdministration {
public:
    // The longest chat line a client's message yields; longer ones are cut.
    // It leaves room in one frame for the broadcast's colour bytes, the
    // longest name and "<> ", and for the answers that repeat a command.
    static constexpr size_t maxChatLineLength = 65000;
    // Each player's chat and command lines: a burst of so many, then so many
    // a second; lines past that are refused with a message to the player.
    static constexpr double chatBurst = 10;
    static constexpr double chatLinesPerSecond = 3;
    // Each connection's refused requests: a burst of so many, then so many a
    // second; a client that sends more is disconnected. An honest client's
    // requests are refused only when its view lags the host's.
    static constexpr double refusalBurst = 100;
    static constexpr double refusalsPerSecond = 1;
    // How often a client is sent the state of another player in its view:
    // one that moves every so many steps, one that stands (its state shows
    // as what the client last got) every so many as a refresh. A change of
    // the control flags (Resync among them) or noclip and coming into view
    // go at once; a client's own player's state goes every step. A player
    // out of a client's view is not sent to it, but for one state as he
    // leaves it, which places him far off its view box, as the record of a
    // player out of view does, and not where he went.
    static constexpr uint64_t movingStateSteps = 4;
    static constexpr uint64_t standingStateSteps = 64;
    // The chunks a player's retained box may take in per step: a view that
    // grows (a login, a larger view preference, a teleport) is retained a
    // slab at a time, nearest first, so that no step walks a whole view and
    // a view that keeps changing never holds more than its box. One slab
    // always goes while the step's budget for all players lasts, so that a
    // walking player's view keeps up; the players that update first in a
    // step are served first, and a crowd logging in at once grows its views
    // over more steps instead of stopping one.
    static constexpr size_t retainChunksPerStep = 512;
    static constexpr size_t retainChunksPerStepForAll = 2048;

    // Runs a function later on the server's main thread, with the world.
    using Poster = std::function<void(std::function<void(ServerWorld&)>)>;

    enum class PlayerStatus : uint8_t { Online = 0, Offline = 1, Banned = 2, AwaitingApproval = 3 };
    struct PlayerInfo {
        PlayerStatus status = PlayerStatus::Online;
        UserPermissions permissions;
        friend bool operator==(const PlayerInfo&, const PlayerInfo&) = default;
    };
    // How the moderation panel shows a user's status. Icons and colours
    // are the client's: the table is defined in the client library.
    struct StatusInfo {
        Material& icon;
        std::string label;
        const glm::vec4& colour;
    };
    static const std::map<PlayerStatus, StatusInfo> statusInfos;

    // Opens the world file; without a poster, main-thread work goes to the
    // server's command queue.
    explicit ServerWorld(const std::string& path, Poster poster = {});
    ~ServerWorld() override;

    // A new player of that name holding the permissions, with its stored
    // record when there is one; empty when the name is already connected.
    // Its connection is set by the login.
    std::shared_ptr<Player> addPlayer(const std::string& name, UserPermissions permissions);
    std::shared_ptr<Player> getPlayer(const std::string& name) const;
    // Takes a connected player out of the world: its panels close, its
    // record is staged, the others are told to delete it, and its connection
    // is closed.
    void removePlayer(const std::string& name);
    std::vector<std::string> getPlayerNames() const;
    size_t getNumPlayers() const { return players.size(); }
    // The connected players who are typing, without `leaveOut`.
    std::vector<std::string> getTypingPlayerNames(const std::string& leaveOut) const;
    // Message 7 (create) and 8 (delete) to every connected player.
    void sendCreateEntityMessageToClients(std::shared_ptr<Entity> entity) override;
    void sendDeleteEntityMessageToClients(uint64_t id) override;
    // The belt-view table as a new client receives it: a u32 count, then
    // each view's 64-bit id and record.
    void serializeBeltViews(std::vector<uint8_t>& out) const;
    // A chat line for every connected player.
    void sendChatToAllPlayers(const std::string& text, glm::vec3 colour);
    // The line rate of players who send their first line from now on
    // (chatBurst and chatLinesPerSecond unless set).
    void setChatRate(double burst, double linesPerSecond);
    // The refusal rate of players refused from now on (refusalBurst and
    // refusalsPerSecond unless set).
    void setRefusalRate(double burst, double perSecond);

    // User administration through the user database; a connected player's
    // permissions change at once.
    bool kick(const std::string& name, const std::string& reason) override;
    // Empty on success, else the database's reason.
    std::string ban(const std::string& name) override;
    std::string unban(const std::string& name) override;
    bool grantPermission(const std::string& name, UserPermission permission) override;
    bool revokePermission(const std::string& name, UserPermission permission) override;
    std::optional<PlayerInfo> getPlayerInfo(const std::string& name);

    // Kicks every player ("The server is shutting down."), then the local
    // world's final save.
    void close() override;
    // The local world's step, then the block changes of the step to the
    // players who see them.
    void update() override;
    // Once no player is connected.
    bool isShutdownReady() override { return players.empty(); }
    // The chunk-loading priorities follow the players once after each step
    // and when a player joins or leaves, not on every pass of the loop.
    void fastUpdate() override;
    void onBlockGridUpdated(const Position& position, int blockId, uint8_t meta) override;
    // To the client of every connected player whose view box holds the
    // entity (its own player's always); a player's state that takes him out
    // of a view also to that client, once, placed far off its view box. A
    // client not sent an entity's message gets the entity whole (message 7)
    // once it is in its view again.
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override;
    // To the connected player's own client only; nothing for another entity.
    void sendMessageToOwner(uint64_t id, const void* data, uint64_t size) override;
    // As sendMessageToEntity, but not to the entity's own client.
    void sendMessageToOthers(uint64_t id, const void* data, uint64_t size);
    void forEachPlayer(const std::function<void(Player&)>& function) override;
    // The view box announced; what the view retains cut to it at once and
    // grown towards it by retainChunksPerStep; the chunks entering the
    // retained box sent nearest first; digging.
    void onPlayerUpdateBegins(Player& player) override;
    // The player's state sent; within a step, once the step's players have
    // all moved.
    void onPlayerUpdateOver(Player& player) override;
    // Chat (6), state updates (3) and typing (11); the rest as every local world.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // The line goes to the log within its player's share; a player past the
    // refusal rate is disconnected.
    void onRefusedRequest(Player& player, const std::string& line) override;
    void playSound(Sound& sound, const Position& position, glm::vec3 velocity) override;
    void onBeltViewUpdated(const BeltView& view) override;
    void onBeltViewRemoved(uint64_t id) override;
    // On a worker: the chunk goes to the players on the main thread.
    void onChunkLoaded(std::shared_ptr<Chunk> chunk) override;

    // The bytes each connection may have waiting before its view's chunks
    // wait for it to drain (ChunkStream::defaultWindow unless set).
    void setChunkWindow(size_t bytes) { chunkWindow = bytes; }
    // The chunks a connected player's view still needs (null for none).
    const ChunkStream* getChunkStream(uint64_t playerId) const {
        auto found = backlogs.find(playerId);
        return found == backlogs.end() ? nullptr : &found->second.chunks;
    }
    // Every entity of the world but the player itself goes to its client
    // (message 7), ahead of its view's chunks and at the same pace.
    void sendEntitiesOnLogin(const Player& player);

    static std::string recordName(const std::string& playerName);
    const std::vector<Protocol::BlockUpdate>& getPendingBlockUpdates() const { return pendingUpdates; }

protected:
    // For worlds of the tests' own that set the store and generator themselves.
    ServerWorld();
    // Every connected player's record, at the start of each save.
    void stageHostState() override;

private:
    void onChat(Player& player, const uint8_t* text, uint64_t length);
    // The step's block changes to the players who see them.
    void sendBlockUpdates();
    // The state of every player updated in the step, each framed once, to
    // its own client and to the clients that see it and need it.
    void sendStepStates();
    // A connected player's slot in the sent-state tables.
    void takeStateSlot(uint64_t id);
    void freeStateSlot(uint64_t id);
    bool kickSilently(const std::string& name, const std::string& reason);
    void stageRecord(const Player& player);
    void post(std::function<void(ServerWorld&)> work);
    // Calls `send` for every connected player that has a messenger. Outside
    // a step the messengers are corked meanwhile, so that each connection's
    // sender thread is woken once, by the waker.
    void broadcast(const std::function<void(Player&, Messenger&)>& send);

    std::map<std::string, std::shared_ptr<Player>> players;
    // The chat line rate of each player, by name, kept across logins until
    // the burst is whole again.
    std::map<std::string, TokenBucket> chatRates;
    // The refusal rate of each connected player, by name.
    std::map<std::string, TokenBucket> refusalRates;
    RefusalLog refusedRequests{"refused requests"};
    double newChatBurst = chatBurst, newChatLinesPerSecond = chatLinesPerSecond;
    double newRefusalBurst = refusalBurst, newRefusalsPerSecond = refusalsPerSecond;
    std::vector<Protocol::BlockUpdate> pendingUpdates;
    // What a connected player's client is still to be sent as its
    // connection drains: the entities the world held at its login (those
    // gone meanwhile are skipped), then the chunks its view needs; and the
    // box its view retains, kept for every player.
    struct Backlog {
        std::vector<uint64_t> entities;
        size_t nextEntity = 0;
        ChunkStream chunks;
        // What the player's view retains, within its view box; empty until its first step.
        Box retained;
    };
    // The entity's message to the clients whose view holds it, its own
    // client among them or not.
    void sendToViewers(uint64_t id, const void* data, uint64_t size, bool toOwner);
    // Message 7 of the entity to a client. Of another player it holds what
    // the client draws him by, his position only while he is in its view,
    // and his state follows in the next step.
    void sendCreateEntity(const Player& to, Messenger& messenger, const Entity& entity);
    // Sends from the backlog while the connection's queued bytes stay under the window.
    void sendBacklog(const Player& player, Backlog& backlog, Messenger& messenger);
    // By player id.
    std::unordered_map<uint64_t, Backlog> backlogs;
    // The entities whose messages a client was not sent while they stood out
    // of its view: each goes to it whole (message 7) once it stands in that
    // view again, and is forgotten when it leaves the world. Other players
    // are marked in `heldBack`; the rest are kept by the client's player id,
    // with the view box they were last looked at against.
    struct WithheldFrom {
        std::unordered_set<uint64_t> ids;
        Box box;
        bool looked = false;
    };
    std::unordered_map<uint64_t, WithheldFrom> withheld;
    // Each entity in some client's `ids`: from how many, and the cell it
    // stood in when the step last looked (none yet: it is looked at next).
    struct WithheldEntity {
        size_t clients = 0;
        std::optional<glm::vec<3, cint<int>>> cell;
    };
    std::unordered_map<uint64_t, WithheldEntity> withheldEntities;
    // By the client's state slot and the other player's, as the marks.
    std::vector<uint8_t> heldBack;
    void withhold(uint64_t playerId, uint64_t entityId);
    void unwithhold(uint64_t playerId, uint64_t entityId);
    // Forgets the entity in the client's set; false when it was not there.
    bool forgetWithheld(WithheldFrom& from, uint64_t entityId);
    // Forgets the entity in every client's set (it left the world or died).
    void forgetWithheldEverywhere(uint64_t entityId);
    // Whether the login's entities still wait to go to the player's client.
    bool loginEntitiesPending(uint64_t playerId) const;
    // In the step: to each client, the entities withheld from it that stand
    // in its view now, once its login's entities are through. Only what
    // moved, and every entity of a client whose view moved, is looked at.
    void sendWithheldEntities();
    void sendWithheldPlayers();
    size_t chunkWindow = ChunkStream::defaultWindow;
    Poster poster;
    // While a step runs: every connected player with a messenger, corked,
    // held for the step.
    bool corkedForStep = false;
    std::vector<std::pair<std::shared_ptr<Player>, std::shared_ptr<Messenger>>> stepRecipients;
    // The players updated in the step, by id, and their states' frames.
    std::vector<std::pair<uint64_t, const Player*>> stepMovers;
    std::vector<uint8_t> stepStateFrames;
    // What a client was last sent of another player's state: what every
    // step looks at, and what only a comparison of two states reads.
    struct SentMark;
    struct SentShape;
    // Each connected player's slot, by id; freed slots are taken again.
    std::unordered_map<uint64_t, size_t> stateSlots;
    std::vector<size_t> freeStateSlots;
    size_t stateSlotCount = 0;
    // Row by the receiving player's slot, column by the other player's,
    // `stateStride` columns a row: a client's row is walked in one pass.
    size_t stateStride = 0;
    std::vector<SentMark> sentMarks;
    std::vector<SentShape> sentShapes;
    // By slot: each player's state as the last step that moved it left it,
    // and that step.
    std::vector<SentShape> stepShapes;
    std::vector<uint64_t> stepShapeSteps;
    // The step's mover in each slot; whether a client takes each mover's
    // state; the frames it takes, gathered.
    std::vector<uint32_t> moverBySlot;
    std::vector<uint8_t> clientTakes;
    std::vector<uint8_t> clientStateFrames;
    uint64_t stepNumber = 0;
    // What is left this step of retainChunksPerStepForAll.
    size_t retainBudgetLeft = retainChunksPerStepForAll;
    // Whether the players moved, joined or left since the chunk-loading
    // priorities were last gathered.
    bool prioritiesStale = true;
    MessengerWaker waker;
};

template <>
struct SerialCodec<ServerWorld::PlayerInfo> {
    static constexpr size_t minSize = 9;
    static void encode(std::vector<uint8_t>& out, const ServerWorld::PlayerInfo& value) {
        serializeInto(out, static_cast<uint8_t>(value.status), value.permissions.unpack());
    }
    static size_t decode(const uint8_t* data, size_t length, ServerWorld::PlayerInfo& value) {
        uint8_t status = 0;
        uint64_t permissions = 0;
        size_t used = deserialize(data, length, status, permissions);
        // A status byte that names no status refuses the whole record: the
        // moderation panel has a look only for the four.
        if (used == 0 || status > static_cast<uint8_t>(ServerWorld::PlayerStatus::AwaitingApproval)) return 0;
        value.status = static_cast<ServerWorld::PlayerStatus>(status);
        value.permissions = UserPermissions::fromRepr(permissions);
        return used;
    }
};
