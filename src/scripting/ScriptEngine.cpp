#include "scripting/ScriptEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Side.h"
#include "scripting/CountedPatterns.h"

namespace {
namespace scriptengine {

// Marks a call that ended with a Lua error; the message is on top.
constexpr int raiseError = -2;

// Instructions between two calls of the counting hook.
constexpr int instructionsPerCount = 10000;
// Bytes of memory asked for that count as one instruction.
constexpr size_t bytesPerInstruction = 8;
// What a request refused at the cap counts: Lua collects all garbage before
// it gives up, as much work as the whole heap, so a script that keeps
// catching the memory error spends its budget in a hundred tries.
constexpr long long instructionsPerRefusal = ScriptEngine::instructionBudget / 100;
// What the engine's own work may use beyond the cap (see Limits::strict).
constexpr size_t engineReserve = size_t(1) << 20;

// Sets a value for the rest of a scope and then puts the old one back.
template <typename T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : field(target), saved(std::move(target)) { field = std::move(value); }
    ~ScopedValue() { field = std::move(saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& field;
    T saved;
};

int32_t colorToInt(RGBABytes c) {
    return static_cast<int32_t>(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24);
}

RGBABytes intToColor(int32_t value) {
    uint32_t word = static_cast<uint32_t>(value);
    return RGBABytes{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

// How Lua names a chunk loaded from text: [string "<its first line>"],
// cut short with "..." where it goes on.
std::string textChunkName(const std::string& text) {
    constexpr size_t shown = 45;
    std::string line = text.substr(0, std::min(text.find('\n'), shown));
    return "[string \"" + line + (line.size() < text.size() ? "..." : "") + "\"]";
}

// `load` with its mode forced to text: binary chunks can corrupt the
// interpreter. The original `load` is upvalue 1. Arguments are passed on in
// the number given, since an explicit nil environment differs from none.
int textOnlyLoad(lua_State* L) {
    int given = lua_gettop(L);
    int passed = given >= 4 ? 4 : 3;
    lua_settop(L, passed);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, passed, LUA_MULTRET);
    return lua_gettop(L);
}

// The text of the error value at index 1 as Lua's standalone interpreter
// shows one that is no string: its __tostring, else a description.
int errorText(lua_State* L) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    return 1;
}

// Lua's setmetatable, refusing a metatable with a finalizer: Lua runs
// finalizers with its debug hooks off, where no instruction budget can end
// them, and every one left when the engine closes. A __gc added to the
// metatable afterwards makes no finalizer, as in Lua.
int setMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return luaL_error(L, "cannot change a protected metatable");
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) != LUA_TNIL) return luaL_argerror(L, 2, "scripts cannot have finalizers (__gc)");
    }
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// Text script files compiled in this process, by path: their text and the
// chunk lua_dump made of them, debug information kept.
struct CompiledFile {
    std::string text;
    std::string chunk;
};
struct CompiledFiles {
    std::mutex lock;
    std::unordered_map<std::string, CompiledFile> byPath;
};
CompiledFiles& compiledFiles() {
    static CompiledFiles files;
    return files;
}

int appendChunk(lua_State*, const void* data, size_t size, void* chunk) {
    static_cast<std::string*>(chunk)->append(static_cast<const char*>(data), size);
    return 0;
}

std::optional<std::string> readText(const std::string& path) {
    // One read of the whole file into a string of its size; anything but a
    // regular file is an error. Plain descriptor calls: a stream would
    // allocate and fill a buffer of its own for every script run.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (done == bytes.size()) text = std::move(bytes);
    }
    ::close(fd);
    return text;
}

} // namespace scriptengine
} // namespace

// Puts the message of a script that ran past its memory cap in place of
// Lua's own on top of the thread.
void ScriptEngine::nameMemoryError(lua_State* L, Limits& limits) {
    limits.strict = false;
    lua_pop(L, 1);
    lua_pushfstring(L, "%s: the script ran past its memory cap of %I MiB", limits.script.c_str(),
                    static_cast<lua_Integer>(limits.cap >> 20));
}

ScriptEngine::ScriptEngine() {
    state = luaL_newstate();
    if (!state) crash("Could not create a Lua state.");
    // From here on every block the interpreter takes or gives back is counted
    // (the standard allocator's blocks are the C library's, as ours are).
    limits.used = static_cast<size_t>(lua_gc(state, LUA_GCCOUNT)) * 1024 + static_cast<size_t>(lua_gc(state, LUA_GCCOUNTB));
    limits.engine = this;
    lua_setallocf(state, allocate, &limits);
    thread = lua_newthread(state);
    threadRef = luaL_ref(state, LUA_REGISTRYINDEX);
    limits.thread = thread;

    const std::pair<const char*, lua_CFunction> libraries[] = {
        {"_G", luaopen_base}, {"table", luaopen_table}, {"string", luaopen_string}, {"math", luaopen_math}};
    for (const auto& [name, opener] : libraries) {
        luaL_requiref(state, name, opener, 1);
        lua_pop(state, 1);
    }
    lua_register(state, "setmetatable", scriptengine::setMetatable);
    lua_getglobal(state, "string");
    installCountedPatterns(state);
    lua_pop(state, 1);

    push(0);
    setGlobal("TRANSPARENT");
    push(-1);
    setGlobal("WHITE");
    push(-16777216);
    setGlobal("BLACK");

    addFunc("color_from_rgba", std::function<RGBABytes(int, int, int, int)>([](int r, int g, int b, int a) {
                return RGBABytes{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
            }));
    addFunc("color_from_rgb", std::function<RGBABytes(int, int, int)>([](int r, int g, int b) {
                return RGBABytes{uint8_t(r), uint8_t(g), uint8_t(b), 255};
            }));
    addFunc("use_script", std::function<void(std::string)>([this](const std::string& name) { useScript(name); }));
    addFunc("get_side_name", std::function<std::string(int)>([](int side) -> std::string {
                if (side < 0 || side > 5) {
                    Log::error(formatString("get_side_name() called with invalid side number '$+'.", side));
                    return "<invalid>";
                }
                return Side(side).name();
            }));
}

ScriptEngine::~ScriptEngine() {
    lua_close(state);
}

void ScriptEngine::confine() {
    using namespace scriptengine;
    confined = true;
    lua_pushnil(thread);
    lua_setglobal(thread, "dofile");
    lua_pushnil(thread);
    lua_setglobal(thread, "loadfile");
    lua_getglobal(thread, "load");
    lua_pushcclosure(thread, textOnlyLoad, 1);
    lua_setglobal(thread, "load");
}

void* ScriptEngine::allocate(void* userData, void* block, size_t oldSize, size_t newSize) {
    using namespace scriptengine;
    Limits& limits = *static_cast<Limits*>(userData);
    const size_t held = block ? oldSize : 0; // without a block, oldSize tells the kind of object
    if (newSize == 0) {
        std::free(block);
        limits.used -= held;
        return nullptr;
    }
    // Only growth is refused: Lua counts on a block never failing to shrink.
    const size_t limit = limits.strict ? limits.cap : limits.cap + engineReserve;
    const bool refused = newSize > held && newSize - held > limit - std::min(limit, limits.used);
    if (newSize > held && limits.strict) {
        // Growth is work: once it has spent the budget, the hook ends the
        // script at its next instruction.
        limits.instructionsLeft -= refused ? instructionsPerRefusal
                                           : static_cast<long long>((newSize - held) / bytesPerInstruction);
        if (limits.instructionsLeft <= 0 && !limits.budgetSpent && limits.thread)
            lua_sethook(limits.thread, countInstructions, LUA_MASKCOUNT, 1);
    }
    if (refused) {
        limits.capRefused = true;
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (moved) limits.used = limits.used - held + newSize;
    return moved;
}

void ScriptEngine::countInstructions(lua_State* L, lua_Debug*) {
    using namespace scriptengine;
    Limits& limits = limitsOf(L);
    // Every instruction once memory has spent the budget (count 1), else
    // the instructions since the last call.
    if (!limits.budgetSpent && limits.instructionsLeft > 0) limits.instructionsLeft -= instructionsPerCount;
    if (!limits.budgetSpent && limits.instructionsLeft > 0) return;
    endAtBudget(L, limits);
}

void ScriptEngine::chargeWork(lua_State* L, long long instructions) {
    Limits& limits = limitsOf(L);
    if (!limits.budgetSpent) limits.instructionsLeft -= instructions;
    if (!limits.budgetSpent && limits.instructionsLeft > 0) return;
    endAtBudget(L, limits);
}

void ScriptEngine::endAtBudget(lua_State* L, Limits& limits) {
    // From now on every instruction fails, so that a script cannot catch
    // the error and go on.
    if (!limits.budgetSpent) {
        limits.budgetSpent = true;
        lua_sethook(L, countInstructions, LUA_MASKCOUNT, 1);
    }
    pushBudgetError(L, limits);
    lua_error(L);
}

void ScriptEngine::pushBudgetError(lua_State* L, Limits& limits) {
    // The message may use the reserve: the script may have filled its cap.
    const bool strict = limits.strict;
    limits.strict = false;
    lua_pushfstring(L, "%s: the script ran past its budget of %I instructions", limits.script.c_str(),
                    static_cast<lua_Integer>(instructionBudget));
    limits.strict = strict;
}

ScriptEngine::Limits& ScriptEngine::limitsOf(lua_State* L) {
    void* userData = nullptr;
    lua_getallocf(L, &userData);
    return *static_cast<Limits*>(userData);
}

bool ScriptEngine::runScript(const std::string& name, const std::function<int()>& load) {
    using namespace scriptengine;
    const bool outermost = limits.depth == 0;
    if (outermost) {
        limits.instructionsLeft = instructionBudget;
        limits.budgetSpent = false;
        limits.capRefused = false;
        lua_sethook(thread, countInstructions, LUA_MASKCOUNT, instructionsPerCount);
    }
    ScopedValue<int> depth(limits.depth, limits.depth + 1);
    ScopedValue<bool> strict(limits.strict, true);
    ScopedValue<std::string> script(limits.script, name);
    int status = load();
    if (status == LUA_OK) status = lua_pcall(thread, 0, LUA_MULTRET, 0);
    if (status == LUA_ERRMEM && limits.capRefused) nameMemoryError(thread, limits);
    if (status != LUA_OK) describeErrorValue();
    if (outermost) lua_sethook(thread, nullptr, 0, 0);
    return status == LUA_OK;
}

bool ScriptEngine::exec() {
    std::string name = nameOfTopFunction();
    return runScript(name, [] { return LUA_OK; });
}

std::string ScriptEngine::nameOfTopFunction() {
    if (!lua_isfunction(thread, -1)) return "?";
    lua_Debug info;
    lua_pushvalue(thread, -1);
    lua_getinfo(thread, ">S", &info);
    return info.short_src;
}

bool ScriptEngine::loadCoroutine(const std::string& name, const std::function<int()>& load) {
    using namespace scriptengine;
    suspendedFrame.reset();
    coroutineName = name;
    ScopedValue<bool> strict(limits.strict, true);
    limits.capRefused = false;
    int status = load();
    if (status == LUA_ERRMEM && limits.capRefused) {
        ScopedValue<std::string> script(limits.script, name);
        nameMemoryError(thread, limits);
    }
    // The coroutine's budget starts here and spans all its resumes.
    limits.instructionsLeft = instructionBudget;
    limits.budgetSpent = false;
    return status == LUA_OK;
}

bool ScriptEngine::loadFromFile(const std::string& path) {
    return loadCoroutine(path, [&] { return loadFile(path); });
}

bool ScriptEngine::loadFromString(const std::string& text) {
    return loadCoroutine(scriptengine::textChunkName(text), [&] {
        return luaL_loadbufferx(thread, text.c_str(), std::strlen(text.c_str()), text.c_str(), confined ? "t" : nullptr);
    });
}

ScriptEngine::Async<bool> ScriptEngine::resume() {
    using namespace scriptengine;
    int status;
    {
        // Scripts used from the coroutine share its budget (depth above 0).
        ScopedValue<int> depth(limits.depth, limits.depth + 1);
        ScopedValue<bool> strict(limits.strict, true);
        ScopedValue<std::string> script(limits.script, coroutineName);
        limits.capRefused = false;
        limits.instructionsLeft -= instructionsPerResume;
        lua_sethook(thread, countInstructions, LUA_MASKCOUNT,
                    limits.instructionsLeft > 0 && !limits.budgetSpent ? instructionsPerCount : 1);
        int results = 0;
        status = lua_resume(thread, nullptr, 0, &results);
        if (status == LUA_ERRMEM && limits.capRefused)
            nameMemoryError(thread, limits);
        if (status != LUA_OK && status != LUA_YIELD) describeErrorValue();
        lua_sethook(thread, nullptr, 0, 0);
    }
    if (status == LUA_YIELD) return Async<bool>::yield();
    suspendedFrame.reset();
    return Async<bool>(status == LUA_OK);
}

void ScriptEngine::describeErrorValue() {
    using namespace scriptengine;
    const int type = lua_type(thread, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return;
    // On the main thread: the script's thread may have ended with the error
    // and take no calls. A __tostring is the script's own code and runs
    // under what is left of its budget and under its cap; the engine's own
    // pushes may use the reserve.
    ScopedValue<bool> relaxed(limits.strict, false);
    lua_pushcfunction(state, errorText);
    lua_pushvalue(thread, -1);
    lua_xmove(thread, state, 1);
    int status;
    {
        ScopedValue<bool> strict(limits.strict, true);
        lua_sethook(state, countInstructions, LUA_MASKCOUNT,
                    limits.budgetSpent || limits.instructionsLeft <= 0 ? 1 : instructionsPerCount);
        status = lua_pcall(state, 1, 1, 0);
        lua_sethook(state, nullptr, 0, 0);
    }
    if (status != LUA_OK) {
        lua_pop(state, 1);
        lua_pushfstring(state, "(error object is a %s value)", luaL_typename(thread, -1));
    }
    lua_xmove(state, thread, 1);
    lua_replace(thread, -2);
}

void ScriptEngine::setMemoryCap(size_t bytes) {
    limits.cap = std::min(bytes, memoryCap);
}

int ScriptEngine::loadFile(const std::string& path) {
    using namespace scriptengine;
    CompiledFiles& files = compiledFiles();
    std::optional<std::string> text = readText(path);
    if (text) {
        std::lock_guard<std::mutex> guard(files.lock);
        auto found = files.byPath.find(path);
        // The chunk keeps its source "@<path>": the function, its errors and debug information are the text's.
        if (found != files.byPath.end() && found->second.text == *text)
            return luaL_loadbufferx(thread, found->second.chunk.data(), found->second.chunk.size(),
                                    ("@" + path).c_str(), "b");
    }
    int status = luaL_loadfilex(thread, path.c_str(), confined ? "t" : nullptr);
    // Only what loaded as text is kept, so that no engine loads a binary file through the store.
    if (status != LUA_OK || !confined || !text) return status;
    CompiledFile compiled{std::move(*text), {}};
    lua_dump(thread, appendChunk, &compiled.chunk, 0);
    std::lock_guard<std::mutex> guard(files.lock);
    files.byPath.insert_or_assign(path, std::move(compiled));
    return status;
}

bool ScriptEngine::execFromFile(const std::string& path) {
    return runScript(path, [&] { return loadFile(path); });
}

bool ScriptEngine::execFromString(const std::string& text) {
    return runScript(scriptengine::textChunkName(text), [&] {
        return luaL_loadbufferx(thread, text.c_str(), std::strlen(text.c_str()), text.c_str(), confined ? "t" : nullptr);
    });
}

void ScriptEngine::useScript(const std::string& name) {
    std::string asset = formatString("scripts/$+", name);
    std::string path;
    if (confined) {
        std::optional<std::string> inside = assets.resolveInside(asset);
        if (!inside) {
            Log::error(formatString("Failed to execute '$+': script paths stay inside the asset tree", asset));
            return;
        }
        path = *inside;
    } else {
        path = assets.resolve(asset);
    }
    int base = lua_gettop(thread);
    if (runScript(path, [&] { return loadFile(path); })) {
        lua_settop(thread, base);
        return;
    }
    const char* message = lua_type(thread, -1) == LUA_TSTRING || lua_type(thread, -1) == LUA_TNUMBER
                              ? lua_tostring(thread, -1)
                              : "";
    std::string text = message ? message : "";
    lua_settop(thread, base);
    Log::error(formatString("Failed to execute '$+': $+", path, text));
}

void ScriptEngine::setGlobal(const std::string& name) {
    lua_setglobal(thread, name.c_str());
}

void ScriptEngine::push(std::nullptr_t) {
    lua_pushnil(thread);
}

void ScriptEngine::push(int value) {
    lua_pushinteger(thread, static_cast<lua_Integer>(value));
}

void ScriptEngine::push(RGBABytes value) {
    using namespace scriptengine;
    push(static_cast<int>(colorToInt(value)));
}

void ScriptEngine::push(const std::string& value) {
    lua_pushstring(thread, value.c_str());
}

void ScriptEngine::push(glm::ivec3 value) {
    push(value.x);
    push(value.y);
    push(value.z);
}

bool ScriptEngine::read(int& out, int index) {
    if (!lua_isinteger(thread, index)) return false;
    out = static_cast<int>(static_cast<uint32_t>(lua_tointegerx(thread, index, nullptr)));
    return true;
}

bool ScriptEngine::read(RGBABytes& out, int index) {
    using namespace scriptengine;
    int value = 0;
    if (!read(value, index)) return false;
    out = intToColor(value);
    return true;
}

bool ScriptEngine::read(std::string& out, int index) {
    if (!lua_isstring(thread, index)) return false;
    const char* text = lua_tolstring(thread, index, nullptr);
    out = text ? text : "";
    return true;
}

namespace {
namespace scriptengine {

// Reads every entry of the table at the index into the map; a value that is
// not a table, or a key or value of another type, fails the read.
template <typename Key, typename Value>
bool readTable(ScriptEngine& engine, lua_State* L, std::unordered_map<Key, Value>& out, int index) {
    if (!lua_istable(L, index)) return false;
    lua_pushvalue(L, index);
    lua_pushnil(L);
    bool ok = true;
    while (lua_next(L, -2) != 0) {
        lua_pushvalue(L, -2); // the key copy, so that a number key read as text keeps the traversal intact
        Key key{};
        Value value{};
        bool entryOk = engine.read(key, -1) && engine.read(value, -2);
        if (entryOk) out[std::move(key)] = std::move(value);
        ok = ok && entryOk;
        lua_settop(L, -3);
    }
    lua_settop(L, -2);
    return ok;
}

} // namespace scriptengine
} // namespace

bool ScriptEngine::read(std::unordered_map<int, int>& out, int index) {
    using namespace scriptengine;
    return readTable(*this, thread, out, index < 0 ? lua_gettop(thread) + 1 + index : index);
}

bool ScriptEngine::read(std::unordered_map<std::string, int>& out, int index) {
    using namespace scriptengine;
    return readTable(*this, thread, out, index < 0 ? lua_gettop(thread) + 1 + index : index);
}

bool ScriptEngine::read(std::unordered_map<std::string, std::string>& out, int index) {
    using namespace scriptengine;
    return readTable(*this, thread, out, index < 0 ? lua_gettop(thread) + 1 + index : index);
}

bool ScriptEngine::read(std::vector<std::string>& out, int index) {
    if (!lua_istable(thread, index)) return false;
    // A border of a table that is no sequence may lie far beyond its entries.
    const lua_Unsigned count = lua_rawlen(thread, index);
    if (count > maxSequenceLength) return false;
    lua_pushvalue(thread, index);
    out.clear();
    out.reserve(count);
    bool ok = true;
    for (lua_Unsigned i = 1; i <= count; ++i) {
        lua_rawgeti(thread, -1, static_cast<lua_Integer>(i));
        std::string element;
        ok = read(element, -1) && ok;
        out.push_back(std::move(element));
        lua_pop(thread, 1);
    }
    lua_pop(thread, 1);
    return ok;
}

void ScriptEngine::push(const std::unordered_map<std::string, std::string>& value) {
    lua_createtable(thread, 0, 0);
    for (const auto& [key, text] : value) {
        push(key);
        push(text);
        lua_settable(thread, -3);
    }
}

int ScriptEngine::getStackHeight() {
    return lua_gettop(thread);
}

void ScriptEngine::popValues(int count) {
    lua_pop(thread, count);
}

void ScriptEngine::logCountMismatch(const std::string& name, int expected, int given) {
    Log::error(formatString("ScriptEngine: '$+' expects exactly $+ arguments, $+ received", name, expected, given));
}

void ScriptEngine::logInvalidTypes(const std::string& name) {
    Log::error(formatString("ScriptEngine: Invalid argument types passed to '$+'.", name));
}

void ScriptEngine::bind(const std::string& name, std::unique_ptr<AbstractCallWrapper> wrapper) {
    lua_pushlightuserdata(thread, wrapper.get());
    functions[name] = std::move(wrapper);
    lua_pushcclosure(thread, luaCallback, 1);
    lua_setglobal(thread, name.c_str());
}

int ScriptEngine::attemptCall(lua_State* L, AbstractCallWrapper* wrapper, bool retry) {
    using namespace scriptengine;
    if (retry && limits.instructionsLeft <= 0) {
        // A call that keeps the coroutine waiting ends once the resumes have
        // spent its budget.
        suspendedFrame.reset();
        pushBudgetError(L, limits);
        return raiseError;
    }
    const bool scriptStrict = limits.strict;
    int results = 0;
    // No C++ exception may cross the interpreter's frames, and lua_error or
    // lua_yieldk must be called only once every C++ object of the call is
    // gone. For the same reason the engine function's own pushes may use the
    // reserve: a memory error raised among its C++ objects would skip their
    // destructors.
    limits.strict = false;
    try {
        std::unique_ptr<AbstractCallWrapper::SavedCallFrame> frame =
            retry ? std::move(suspendedFrame) : std::unique_ptr<AbstractCallWrapper::SavedCallFrame>();
        results = retry ? frame->resume() : wrapper->implementCall(frame);
        if (results == suspendCall) suspendedFrame = std::move(frame);
    } catch (const std::exception& error) {
        luaL_where(L, 1); // the calling script and line
        lua_pushstring(L, error.what());
        lua_concat(L, 2);
        results = raiseError;
    } catch (...) {
        lua_pushliteral(L, "an engine function failed");
        results = raiseError;
    }
    limits.strict = scriptStrict;
    // A script run by a plain protected call cannot wait: Lua refuses the
    // yield with an error, and the frame is not kept for a retry.
    if (results == suspendCall && !lua_isyieldable(L)) suspendedFrame.reset();
    return results;
}

int ScriptEngine::luaCallback(lua_State* L) {
    using namespace scriptengine;
    auto* wrapper = static_cast<AbstractCallWrapper*>(lua_touserdata(L, lua_upvalueindex(1)));
    void* userData = nullptr;
    lua_getallocf(L, &userData);
    ScriptEngine& engine = *static_cast<Limits*>(userData)->engine;
    int results = engine.attemptCall(L, wrapper, false);
    if (results == raiseError) return lua_error(L);
    if (results == suspendCall) return lua_yieldk(L, 0, 0, luaContCallback);
    return results;
}

int ScriptEngine::luaContCallback(lua_State* L, int, intptr_t) {
    using namespace scriptengine;
    void* userData = nullptr;
    lua_getallocf(L, &userData);
    ScriptEngine& engine = *static_cast<Limits*>(userData)->engine;
    int results = engine.attemptCall(L, nullptr, true);
    if (results == raiseError) return lua_error(L);
    if (results == suspendCall) return lua_yieldk(L, 0, 0, luaContCallback);
    return results;
}
