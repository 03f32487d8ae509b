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
// Every run of a script (execFromFile, execFromString, with the scripts it
// uses) has an instruction budget, and the interpreter's memory a cap: a
// script that exceeds either ends with a Lua error naming it. Memory asked
// for counts against the budget too (one instruction per 8 bytes), so that
// library calls that build large strings cannot stretch a run without end.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <glm/vec3.hpp>

#include "core/RGBABytes.h"

struct lua_State;
struct lua_Debug;

class ScriptEngine {
public:
    // Thrown by an engine function: the calling script stops with this text
    // as its Lua error.
    struct ScriptError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Instructions one run may execute, the scripts it uses included.
    static constexpr long long instructionBudget = 100'000'000;
    // Bytes the interpreter may hold while a script runs.
    static constexpr size_t memoryCap = size_t(64) << 20;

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

    // Pops the top value into the named global.
    void setGlobal(const std::string& name);
    void push(std::nullptr_t);
    void push(int value);
    void push(RGBABytes value);
    void push(const std::string& value);
    void push(const char* value) { push(std::string(value)); }
    void push(glm::ivec3 value);
    // True when the value at the stack index had the type; the stack keeps its height.
    bool read(int& out, int index);
    bool read(RGBABytes& out, int index);
    bool read(std::string& out, int index);
    bool read(std::unordered_map<int, int>& out, int index);
    bool read(std::unordered_map<std::string, int>& out, int index);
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
    struct AbstractCallWrapper {
        virtual ~AbstractCallWrapper() = default;
        // The number of results pushed.
        virtual int implementCall() = 0;
    };

    template <typename R, typename... Args>
    struct ConcreteCallWrapper : AbstractCallWrapper {
        ScriptEngine& engine;
        std::string name;
        std::function<R(Args...)> func;

        ConcreteCallWrapper(ScriptEngine& engine, std::string name, std::function<R(Args...)> func)
            : engine(engine), name(std::move(name)), func(std::move(func)) {}

        int implementCall() override {
            constexpr int count = static_cast<int>(sizeof...(Args));
            int given = engine.getStackHeight();
            if (given != count) engine.logCountMismatch(name, count, given);
            std::tuple<std::decay_t<Args>...> args{};
            bool ok = readArgs(args, std::index_sequence_for<Args...>{});
            if (!ok) {
                engine.logInvalidTypes(name);
                engine.push(nullptr);
                return 1;
            }
            if constexpr (std::is_void_v<R>) {
                std::apply(func, std::move(args));
                return 0;
            } else {
                R result = std::apply(func, std::move(args));
                engine.push(result);
                if constexpr (std::is_same_v<R, glm::ivec3>) return 3;
                else return 1;
            }
        }

        template <typename Tuple, size_t... I>
        bool readArgs(Tuple& args, std::index_sequence<I...>) {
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
        bool capRefused = false;
        int depth = 0;
        long long instructionsLeft = 0;
        bool budgetSpent = false;
        // The thread scripts run on, whose hook ends a spent budget.
        lua_State* thread = nullptr;
        // The script running now, as its errors name it.
        std::string script;
    };

    void bind(const std::string& name, std::unique_ptr<AbstractCallWrapper> wrapper);
    void popValues(int count);
    void logCountMismatch(const std::string& name, int expected, int given);
    void logInvalidTypes(const std::string& name);
    // Loads a script with `load` and runs it under the limits; `name` is the
    // script's name in error texts, empty for Lua's name of the chunk.
    bool runScript(const std::string& name, const std::function<int()>& load);
    void useScript(const std::string& name);
    static int luaCallback(lua_State* state);
    static void* allocate(void* limits, void* block, size_t oldSize, size_t newSize);
    static void countInstructions(lua_State* state, lua_Debug* debug);

    Limits limits;
    lua_State* state = nullptr;
    lua_State* thread = nullptr;
    int threadRef = 0;
    std::unordered_map<std::string, std::unique_ptr<AbstractCallWrapper>> functions;
    bool confined = false;
};
