#pragma once
// One embedded Lua 5.4 interpreter with its own globals: the base, table,
// string and math libraries, the colour globals TRANSPARENT, WHITE and BLACK
// and the functions color_from_rgba, color_from_rgb, use_script and
// get_side_name. Every script of an engine runs on one Lua thread of it.
// Engines share nothing; each is used by one thread.
//
// Engine functions are bound with addFunc. A call checks its arguments: a
// wrong count is logged and the call goes on with what it has; an argument of
// the wrong type (or a missing one) is logged and the script gets nil. An
// engine function may throw ScriptError to end the script with a Lua error.
//
// Colours cross into Lua as one integer: the bytes red, green, blue, alpha
// read as a little-endian signed 32-bit number (opaque white is -1).
//
// A script compiled with loadFromFile or loadFromString becomes the body of
// the engine's coroutine, which resume runs until it suspends, ends or fails.
// It suspends only inside an engine function whose result is Async<void>:
// while the function answers yield(), the coroutine waits, and every later
// resume calls the function again with the same arguments until it has
// finished; then the script goes on. Scripts cannot yield on their own.
//
// Every run of a script (exec, execFromFile, execFromString, with the scripts
// it uses) and every coroutine over all its resumes has an instruction
// budget, and the interpreter's memory a cap: a script that exceeds either
// ends with a Lua error naming it. Memory asked for counts against the budget
// too (one instruction per 8 bytes), so that library calls that build large
// strings cannot stretch a run without end, and so does every resume, so
// that a call that never finishes cannot keep a coroutine waiting for ever.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>
#include <glm/vec3.hpp>

#include "core/Format.h"
#include "core/RGBABytes.h"

struct lua_State;
struct lua_Debug;

// The result of an engine function that may suspend its script, and of
// ScriptEngine::resume: ready with a value, or yielded.
template <typename T>
class ScriptAsync {
public:
    ScriptAsync(T value) : value(std::move(value)), ready(true) {}
    static ScriptAsync yield() { return ScriptAsync(); }
    bool hasYielded() const { return !ready; }
    const T& get() const {
        if (!ready) crash("Attempted to get() from a yielded Async<T>.");
        return value;
    }

private:
    ScriptAsync() = default;
    T value{};
    bool ready = false;
};

// A suspending engine function's result: finished (false) or yielded.
template <>
class ScriptAsync<void> {
public:
    explicit ScriptAsync(bool yielded) : yielded(yielded) {}
    static ScriptAsync yield() { return ScriptAsync(true); }
    bool hasYielded() const { return yielded; }

private:
    bool yielded;
};

class ScriptEngine {
public:
    // Thrown by an engine function: the calling script stops with this text
    // as its Lua error.
    struct ScriptError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    template <typename T>
    using Async = ScriptAsync<T>;

    // Instructions one run may execute, the scripts it uses included.
    static constexpr long long instructionBudget = 100'000'000;
    // What one resume of the coroutine counts against its budget besides
    // the instructions it runs.
    static constexpr long long instructionsPerResume = 1000;
    // Bytes the interpreter may hold while a script runs, unless the engine's
    // user sets a smaller cap.
    static constexpr size_t memoryCap = size_t(64) << 20;
    // The longest sequence read into a vector.
    static constexpr size_t maxSequenceLength = 65536;

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // For scripts that are outside code: removes dofile and loadfile, makes
    // load accept text chunks only, loads the engine's own files as text only
    // and keeps use_script inside the asset tree. No file or system access is
    // left beyond the engine functions bound to it.
    void confine();
    bool isConfined() const { return confined; }

    // Loads and runs a script file or text. True when it ran to its end, its
    // results then on the stack (the last on top); false with the error
    // message on top.
    bool execFromFile(const std::string& path);
    bool execFromString(const std::string& text);
    // Runs the function on top of the stack the same way.
    bool exec();

    // Only compile: on success the chunk is left on top and becomes the
    // body of the coroutine at the next resume (with a fresh budget); on
    // failure false with the error message on top.
    bool loadFromFile(const std::string& path);
    bool loadFromString(const std::string& text);
    // Starts or continues the coroutine: yielded while it waits in an engine
    // function, else ready with true when it ended, false when it failed
    // (the error message then on top).
    Async<bool> resume();

    // Lowers the memory cap of this engine (never above memoryCap).
    void setMemoryCap(size_t bytes);

    // Counts work a library function does for the script running on L
    // against its budget, beside the instructions; past the budget the
    // script ends with the budget error (a Lua error: call it only where one
    // may be raised, with no C++ object alive in between).
    static void chargeWork(lua_State* L, long long instructions);

    // Pops the top value into the named global.
    void setGlobal(const std::string& name);
    void push(std::nullptr_t);
    void push(int value);
    void push(RGBABytes value);
    void push(const std::string& value);
    void push(const char* value) { push(std::string(value)); }
    void push(glm::ivec3 value);
    void push(const std::unordered_map<std::string, std::string>& value);
    // True when the value at the stack index had the type; the stack keeps its height.
    bool read(int& out, int index);
    bool read(RGBABytes& out, int index);
    bool read(std::string& out, int index);
    bool read(std::unordered_map<int, int>& out, int index);
    bool read(std::unordered_map<std::string, int>& out, int index);
    bool read(std::unordered_map<std::string, std::string>& out, int index);
    // The elements 1 to the table's length; one that is not a string or a
    // number reads as an empty string and fails the read. A value that is
    // not a table, or a sequence longer than maxSequenceLength, reads as none.
    bool read(std::vector<std::string>& out, int index);
    // Reads the top value (a default one when it has another type) and
    // removes it.
    template <typename T>
    T pop() {
        T value{};
        read(value, -1);
        popValues(1);
        return value;
    }
    int getStackHeight();

    // Binds a global Lua function; binding a name again replaces it.
    template <typename R, typename... Args>
    void addFunc(const std::string& name, std::function<R(Args...)> function) {
        bind(name, std::make_unique<ConcreteCallWrapper<R, Args...>>(*this, name, std::move(function)));
    }

private:
    // What implementCall and a saved frame's resume answer while the
    // function has not finished.
    static constexpr int suspendCall = -1;

    struct AbstractCallWrapper {
        // One call's arguments, kept while the call is suspended.
        struct SavedCallFrame {
            virtual ~SavedCallFrame() = default;
            // Calls the function again with the saved arguments.
            virtual int resume() = 0;
        };
        virtual ~AbstractCallWrapper() = default;
        // Reads the arguments into a new frame (handed out through `frame`)
        // and calls the function: the number of results pushed, or
        // suspendCall to suspend the script.
        virtual int implementCall(std::unique_ptr<SavedCallFrame>& frame) = 0;
    };

    template <typename R, typename... Args>
    struct ConcreteCallWrapper : AbstractCallWrapper {
        using ArgTuple = std::tuple<std::decay_t<Args>...>;
        struct SavedCallFrame : AbstractCallWrapper::SavedCallFrame {
            ConcreteCallWrapper& wrapper;
            ArgTuple args{};
            explicit SavedCallFrame(ConcreteCallWrapper& wrapper) : wrapper(wrapper) {}
            int resume() override { return wrapper.cont(*this); }
        };

        ScriptEngine& engine;
        std::string name;
        std::function<R(Args...)> func;

        ConcreteCallWrapper(ScriptEngine& engine, std::string name, std::function<R(Args...)> func)
            : engine(engine), name(std::move(name)), func(std::move(func)) {}

        int implementCall(std::unique_ptr<AbstractCallWrapper::SavedCallFrame>& out) override {
            constexpr int count = static_cast<int>(sizeof...(Args));
            int given = engine.getStackHeight();
            if (given != count) engine.logCountMismatch(name, count, given);
            if constexpr (std::is_same_v<R, ScriptAsync<void>>) {
                auto frame = std::make_unique<SavedCallFrame>(*this);
                if (!readNextArgs(frame->args, std::index_sequence_for<Args...>{})) return refuseArgs();
                SavedCallFrame& saved = *frame;
                out = std::move(frame);
                return cont(saved);
            } else {
                // A function that cannot suspend is never called again: its
                // arguments need no frame kept on the heap.
                ArgTuple args{};
                if (!readNextArgs(args, std::index_sequence_for<Args...>{})) return refuseArgs();
                return call(std::move(args));
            }
        }

        // Calls the function with copies of the saved arguments, so that the
        // same call can be made again while it has not finished.
        int cont(SavedCallFrame& frame) { return call(ArgTuple(frame.args)); }

        int refuseArgs() {
            engine.logInvalidTypes(name);
            engine.push(nullptr);
            return 1;
        }

        int call(ArgTuple args) {
            if constexpr (std::is_void_v<R>) {
                std::apply(func, std::move(args));
                return 0;
            } else if constexpr (std::is_same_v<R, ScriptAsync<void>>) {
                return std::apply(func, std::move(args)).hasYielded() ? suspendCall : 0;
            } else {
                R result = std::apply(func, std::move(args));
                engine.push(result);
                if constexpr (std::is_same_v<R, glm::ivec3>) return 3;
                else return 1;
            }
        }

        template <typename Tuple, size_t... I>
        bool readNextArgs(Tuple& args, std::index_sequence<I...>) {
            // Stops at the first argument that fails.
            return (engine.read(std::get<I>(args), static_cast<int>(I) + 1) && ...);
        }
    };

    // What the allocator and the instruction hook keep for a run.
    struct Limits {
        // Bytes the interpreter holds.
        size_t used = 0;
        // While a script's own code runs (loading included) the cap binds;
        // the engine's own work beside it (results of engine functions,
        // values its user pushes or reads) may use a small reserve above it,
        // so that it never fails outside a protected call.
        bool strict = false;
        // The cap of this engine (memoryCap unless lowered).
        size_t cap = memoryCap;
        bool capRefused = false;
        int depth = 0;
        long long instructionsLeft = 0;
        bool budgetSpent = false;
        // The thread scripts run on, whose hook ends a spent budget.
        lua_State* thread = nullptr;
        // The script running now, as its errors name it.
        std::string script;
        ScriptEngine* engine = nullptr;
    };

    void bind(const std::string& name, std::unique_ptr<AbstractCallWrapper> wrapper);
    void popValues(int count);
    void logCountMismatch(const std::string& name, int expected, int given);
    void logInvalidTypes(const std::string& name);
    // Loads a script with `load` and runs it under the limits; `name` is the
    // script's name in error texts, empty for Lua's name of the chunk.
    bool runScript(const std::string& name, const std::function<int()>& load);
    // Compiles a coroutine body with `load`; `name` as for runScript.
    bool loadCoroutine(const std::string& name, const std::function<int()>& load);
    // The name Lua gives the function on top of the stack in its messages.
    std::string nameOfTopFunction();
    // luaL_loadfilex of the file in the engine's mode. A text file loaded
    // before in this process with the same text at the same path loads from
    // its compiled form: the engines of the block designs run the same
    // helper scripts one after another, and compiling them is most of that.
    int loadFile(const std::string& path);
    void useScript(const std::string& name);
    // One attempt of a bound function's call (the first, or with `retry` a
    // retry of the suspended one): its result count, suspendCall with the
    // frame kept in suspendedFrame, or an error with the message on top. No
    // C++ object of it is alive when it returns, so the caller may yield or
    // raise the error at once.
    int attemptCall(lua_State* state, AbstractCallWrapper* wrapper, bool retry);
    static int luaCallback(lua_State* state);
    static int luaContCallback(lua_State* state, int status, intptr_t context);
    static void* allocate(void* limits, void* block, size_t oldSize, size_t newSize);
    static void countInstructions(lua_State* state, lua_Debug* debug);
    // Ends the running script with the budget error, and every instruction
    // after it too.
    static void endAtBudget(lua_State* state, Limits& limits);
    static void pushBudgetError(lua_State* state, Limits& limits);
    static Limits& limitsOf(lua_State* state);
    static void nameMemoryError(lua_State* state, Limits& limits);
    // Puts a text in place of an error value on top that is no string or
    // number: its __tostring, else a description of its type.
    void describeErrorValue();

    Limits limits;
    lua_State* state = nullptr;
    lua_State* thread = nullptr;
    int threadRef = 0;
    std::unordered_map<std::string, std::unique_ptr<AbstractCallWrapper>> functions;
    // The call the coroutine waits in; freed when it finishes, or with the engine.
    std::unique_ptr<AbstractCallWrapper::SavedCallFrame> suspendedFrame;
    // The coroutine's body as its errors name it.
    std::string coroutineName;
    bool confined = false;
};
