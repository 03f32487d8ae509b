#pragma once
// A panel or gadget attached to one of a player's controller channels. The
// host and the client each build the same class from the same id; the two
// copies talk only through typed operations, numbered by the order in which
// the class chain registers them. Without a peer an operation runs at once
// where it is called; with one it travels as a remote call whose return
// resolves the caller's promise.
//
// The widget of a controller is built by the client (see the controller
// views of the GUI); the core knows no widgets.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/RGBABytes.h"
#include "core/ValueCodecs.h"
#include "core/fixed.h"
#include <glm/vec3.hpp>
#include "items/ItemStack.h"
#include "serial/SerialCodec.h"
#include "serial/SerialContainers.h"

class ControllerChannel;
class LocalWorld;
class Machine;
class Player;
class World;

class Controller {
public:
    // Where an operation's body runs.
    enum class RunsOn : uint32_t { Client = 0, Host = 1 };
    // Whether a received call without argument bytes runs the body with
    // value-initialised arguments (the rule), or is dropped like any other
    // payload that does not decode (for operations whose arguments have a
    // fixed, non-zero size that only a faulty peer would leave out).
    enum class EmptyArguments { RunWithDefaults, Refused };

    // The promised result of one invocation.
    template <typename T>
    class Promise {
    public:
        static std::shared_ptr<Promise> create() { return std::shared_ptr<Promise>(new Promise()); }
        void resolve(T result) {
            value = std::move(result);
            resolved = true;
            continuation(value);
        }
        // Replaces the continuation; runs it at once when already resolved.
        void then(std::function<void(const T&)> next) {
            continuation = std::move(next);
            if (resolved) continuation(value);
        }
        bool isResolved() const { return resolved; }
        const T& get() const { return value; }

    private:
        Promise() = default;
        T value{};
        bool resolved = false;
        std::function<void(const T&)> continuation = [](const T&) {};
    };

    template <typename Signature>
    class Operation;

    // The most operations one controller registers.
    static constexpr size_t maxOperations = 256;
    // The most remote calls of one controller still waiting for their
    // return; beyond it the oldest is forgotten (its promise never resolves).
    static constexpr uint64_t maxPendingResults = 1024;

    explicit Controller(ControllerChannel& channel);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    virtual ~Controller();

    // Whether closing the panel now would cut off something the player is
    // doing (the escape key then leaves it open).
    virtual bool isBusy() { return false; }
    // Once per world step while attached. With a bound machine it asks to
    // close when the machine goes or the player moves more than 2 blocks
    // from where the panel was opened.
    virtual void update();
    // The machine went or the player moved away, as above.
    bool isOutOfReach() const;
    // The host closed it; runs on a local world only, before it is destroyed.
    virtual void onDetached(LocalWorld&) {}

    ControllerChannel& getChannel() const { return channel; }
    Player& getPlayer() const { return player; }
    World& getWorld() const { return world; }
    // Host on a world that answers isLocal, client otherwise.
    RunsOn getRunsOnPolicy() const;
    bool isCloseRequested() const { return closeRequested; }
    const std::shared_ptr<Machine>& getMachine() const { return machine; }
    // A machine was bound and has since left the world (broken or replaced):
    // no operation may reach it any more.
    bool isMachineGone() const;
    size_t getOperationCount() const { return operations.size(); }
    size_t getPendingCount() const { return pending.size(); }

    // A received remote call: an index past the table is ignored; on the
    // host, one out of reach is dropped and the panel asks to close.
    void dispatch(uint64_t callId, uint8_t index, const uint8_t* data, size_t length);
    // A received remote return: a call id not pending is ignored; a pending
    // one is answered once.
    void resolve(uint64_t callId, const uint8_t* data, size_t length);

protected:
    std::shared_ptr<Machine> machine;

private:
    using Dispatcher = std::function<void(uint64_t callId, const uint8_t* data, size_t length)>;
    using Resolver = std::function<void(const uint8_t* data, size_t length)>;

    uint8_t registerOperation(Dispatcher dispatcher);
    bool hasPeer() const;
    void sendCall(uint8_t index, Resolver resolver, std::vector<uint8_t> arguments);
    void sendReturn(uint64_t callId, std::vector<uint8_t> result);
    void logPolicyViolation() const;

    std::unordered_map<uint64_t, Resolver> pending;
    uint64_t nextCallId = 1;
    std::vector<Dispatcher> operations;
    bool closeRequested = false;
    glm::vec<3, fixed> openingPosition;
    ControllerChannel& channel;
    Player& player;
    World& world;

public:
    // Index 0 (host): the bound machine's settings onto the memory chip on
    // the cursor; answers the cursor stack.
    std::unique_ptr<Operation<ItemStack(RGBABytes)>> saveConfigOp;
    // Index 1 (host): the chip's settings onto the bound machine.
    std::unique_ptr<Operation<bool()>> loadConfigOp;

    template <typename Signature>
    friend class Operation;
};

template <>
class Controller::Promise<void> {
public:
    static std::shared_ptr<Promise> create() { return std::shared_ptr<Promise>(new Promise()); }
    void resolve() {
        resolved = true;
        continuation();
    }
    void then(std::function<void()> next) {
        continuation = std::move(next);
        if (resolved) continuation();
    }
    bool isResolved() const { return resolved; }

private:
    Promise() = default;
    bool resolved = false;
    std::function<void()> continuation = [] {};
};

// One typed operation. Registered once, by the constructor that makes it;
// a copy shares its controller, index, side and body and registers nothing.
template <typename R, typename... Args>
class Controller::Operation<R(Args...)> {
public:
    using Body = std::function<R(Args...)>;
    using Result = std::shared_ptr<Promise<R>>;

    Operation(Controller* owner, RunsOn side, Body body, EmptyArguments empty = EmptyArguments::RunWithDefaults)
        : controller(owner), side(side), body(std::move(body)) {
        index = controller->registerOperation(
            [owner, side, empty, work = this->body](uint64_t callId, const uint8_t* data, size_t length) {
                runReceived(*owner, side, empty, work, callId, data, length);
            });
    }

    Result operator()(const Args&... args) const {
        Result promise = Promise<R>::create();
        if (!controller->hasPeer()) {
            if constexpr (std::is_void_v<R>) {
                body(args...);
                promise->resolve();
            } else {
                promise->resolve(body(args...));
            }
            return promise;
        }
        std::vector<uint8_t> bytes;
        if constexpr (sizeof...(Args) > 0) serializeInto(bytes, args...);
        controller->sendCall(index, [promise](const uint8_t* data, size_t length) {
            if constexpr (std::is_void_v<R>) {
                promise->resolve();
            } else {
                R value{};
                // An empty result gives the default value; anything else
                // must decode to its last byte.
                size_t used = length == 0 ? 0 : SerialCodec<R>::decode(data, length, value);
                if (used == length) promise->resolve(std::move(value));
            }
        }, std::move(bytes));
        return promise;
    }

    uint8_t getIndex() const { return index; }
    RunsOn getSide() const { return side; }

private:
    using Values = std::tuple<std::decay_t<Args>...>;

    static void runReceived(Controller& owner, RunsOn side, EmptyArguments empty, const Body& work, uint64_t callId,
                            const uint8_t* data, size_t length) {
        if (side != owner.getRunsOnPolicy()) {
            owner.logPolicyViolation();
            return;
        }
        if (length == 0 && sizeof...(Args) > 0 && empty == EmptyArguments::Refused) return;
        Values values{};
        size_t used = 0;
        if constexpr (sizeof...(Args) > 0) {
            used = std::apply([&](auto&... v) { return deserialize(data, length, v...); }, values);
            // An empty payload runs the body with value-initialised arguments.
            if (length == 0) values = Values{};
        }
        if (used != length) return;
        std::vector<uint8_t> result;
        if constexpr (std::is_void_v<R>) {
            std::apply(work, values);
        } else {
            serializeInto(result, std::apply(work, values));
        }
        owner.sendReturn(callId, std::move(result));
    }

    Controller* controller;
    uint8_t index = 0;
    RunsOn side;
    Body body;
};
