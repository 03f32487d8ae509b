#pragma once
// One embedded Lua interpreter: its own globals, one coroutine thread on
// which every script of the engine runs, and engine functions bound under
// global names. Scripts get the base, table, string and math libraries only
// (no io, os, require or coroutines), the colour globals TRANSPARENT, WHITE
// and BLACK, and color_from_rgba, color_from_rgb, use_script and
// get_side_name.
//
// A colour crosses into Lua as one integer: its four bytes read as a
// little-endian signed 32-bit number (red in bits 0-7, alpha in 24-31).
//
// A bound function checks its call: a wrong argument count is logged and the
// call goes on; an argument of the wrong type (or a missing one) is logged
// and the script gets nil, the function not called. No Lua error is raised.
// Used by its owner's thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <glm/vec3.hpp>
#include <lua.hpp>

#include "core/RGBABytes.h"

class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Load and run; false when loading or running failed, the error message
    // then on top of the stack. On success the chunk's results are left on
    // the stack, the last on top.
    bool execFromFile(const std::string& path);
    bool execFromString(const std::string& text);

    // Pops the top value into the global.
    void setGlobal(const std::string& name);

    void push(std::nullptr_t);
    void push(int value);
    void push(RGBABytes color);
    void push(const std::string& text);

    // The value at a stack index, when it has the type (an int must be a Lua
    // integer, of which its low 32 bits are kept; a string may be a number,
    // read as its text). Map entries are added to what the map holds; a value
    // that is not a table does not read.
    bool read(int& out, int index);
    bool read(RGBABytes& out, int index);
    bool read(std::string& out, int index);
    bool read(std::unordered_map<int, int>& out, int index);
    bool read(std::unordered_map<std::string, int>& out, int index);

    // Reads the top value (the type's default when it does not read) and
    // removes it.
    template <typename T>
    T pop() {
        T value{};
        read(value, -1);
        lua_settop(thread, -2);
        return value;
    }

    // Binds the function under the global name, replacing an earlier binding.
    template <typename R, typename... Args>
    void addFunc(const std::string& name, std::function<R(Args...)> func) {
        bind(name, std::make_unique<ConcreteCallWrapper<R, Args...>>(*this, name, std::move(func)));
    }

    class AbstractCallWrapper {
    public:
        virtual ~AbstractCallWrapper() = default;
        // Reads the arguments, calls, pushes the results; the number pushed.
        virtual int implementCall() = 0;
    };

private:
    template <typename R, typename... Args>
    class ConcreteCallWrapper : public AbstractCallWrapper {
    public:
        ConcreteCallWrapper(ScriptEngine& engine, std::string name, std::function<R(Args...)> func)
            : engine(engine), name(std::move(name)), func(std::move(func)) {}

        int implementCall() override {
            constexpr int count = sizeof...(Args);
            int given = lua_gettop(engine.thread);
            if (given != count) engine.logCountMismatch(name, count, given);
            std::tuple<std::decay_t<Args>...> args{};
            if (!readArgs(args, std::index_sequence_for<Args...>{})) {
                engine.logInvalidTypes(name);
                lua_pushnil(engine.thread);
                return 1;
            }
            if constexpr (std::is_void_v<R>) {
                std::apply(func, std::move(args));
                return 0;
            } else {
                return engine.pushResult(std::apply(func, std::move(args)));
            }
        }

    private:
        template <typename Tuple, size_t... I>
        bool readArgs(Tuple& args, std::index_sequence<I...>) {
            bool ok = true;
            ((ok = ok && engine.read(std::get<I>(args), static_cast<int>(I) + 1)), ...);
            return ok;
        }

        ScriptEngine& engine;
        std::string name;
        std::function<R(Args...)> func;
    };

    static int luaCallback(lua_State* lua);
    void bind(const std::string& name, std::unique_ptr<AbstractCallWrapper> wrapper);
    void logCountMismatch(const std::string& name, int expected, int given);
    void logInvalidTypes(const std::string& name);

    int pushResult(int value);
    int pushResult(RGBABytes color);
    int pushResult(const char* text);
    int pushResult(const std::string& text);
    int pushResult(const glm::ivec3& value);

    template <typename K>
    bool readTable(std::unordered_map<K, int>& out, int index);

    // Engine functions of every engine.
    void useScript(const std::string& name);

    lua_State* state = nullptr;
    lua_State* thread = nullptr;
    int threadRef = 0;
    std::unordered_map<std::string, std::unique_ptr<AbstractCallWrapper>> functions;
};
