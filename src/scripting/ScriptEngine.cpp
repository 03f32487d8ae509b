#include "scripting/ScriptEngine.h"

#include <cstdint>

#include "core/AssetManager.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Side.h"

namespace {

lua_Integer colorToInteger(RGBABytes color) {
    uint32_t bits = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
    return static_cast<int32_t>(bits);
}

RGBABytes colorOf(int r, int g, int b, int a) {
    return RGBABytes{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                     static_cast<uint8_t>(a)};
}

} // namespace

ScriptEngine::ScriptEngine() {
    state = luaL_newstate();
    thread = lua_newthread(state);
    threadRef = luaL_ref(state, LUA_REGISTRYINDEX);

    const std::pair<const char*, lua_CFunction> libraries[] = {
        {"_G", luaopen_base}, {"table", luaopen_table}, {"string", luaopen_string}, {"math", luaopen_math}};
    for (const auto& [name, opener] : libraries) {
        luaL_requiref(state, name, opener, 1);
        lua_pop(state, 1);
    }

    const std::pair<const char*, lua_Integer> colors[] = {{"TRANSPARENT", 0}, {"WHITE", -1}, {"BLACK", -16777216}};
    for (const auto& [name, value] : colors) {
        lua_pushinteger(thread, value);
        lua_setglobal(thread, name);
    }

    addFunc("color_from_rgba", std::function<RGBABytes(int, int, int, int)>(colorOf));
    addFunc("color_from_rgb",
            std::function<RGBABytes(int, int, int)>([](int r, int g, int b) { return colorOf(r, g, b, 255); }));
    addFunc("use_script", std::function<void(std::string)>([this](const std::string& name) { useScript(name); }));
    addFunc("get_side_name", std::function<const char*(int)>([](int side) -> const char* {
                if (side >= 0 && side <= 5) return Side(side).name();
                Log::error(formatString("get_side_name() called with invalid side number '$+'.", side));
                return "<invalid>";
            }));
}

ScriptEngine::~ScriptEngine() {
    lua_close(state);
}

bool ScriptEngine::execFromFile(const std::string& path) {
    if (luaL_loadfilex(thread, path.c_str(), nullptr) != LUA_OK) return false;
    return lua_pcallk(thread, 0, LUA_MULTRET, 0, 0, nullptr) == LUA_OK;
}

bool ScriptEngine::execFromString(const std::string& text) {
    if (luaL_loadstring(thread, text.c_str()) != LUA_OK) return false;
    return lua_pcallk(thread, 0, LUA_MULTRET, 0, 0, nullptr) == LUA_OK;
}

void ScriptEngine::setGlobal(const std::string& name) { lua_setglobal(thread, name.c_str()); }

void ScriptEngine::push(std::nullptr_t) { lua_pushnil(thread); }
void ScriptEngine::push(int value) { lua_pushinteger(thread, value); }
void ScriptEngine::push(RGBABytes color) { lua_pushinteger(thread, colorToInteger(color)); }
void ScriptEngine::push(const std::string& text) { lua_pushstring(thread, text.c_str()); }

bool ScriptEngine::read(int& out, int index) {
    if (!lua_isinteger(thread, index)) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(lua_tointegerx(thread, index, nullptr)));
    return true;
}

bool ScriptEngine::read(RGBABytes& out, int index) {
    int value;
    if (!read(value, index)) return false;
    uint32_t bits = static_cast<uint32_t>(value);
    out = RGBABytes{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
                    static_cast<uint8_t>(bits >> 24)};
    return true;
}

bool ScriptEngine::read(std::string& out, int index) {
    if (!lua_isstring(thread, index)) return false;
    out = lua_tolstring(thread, index, nullptr);
    return true;
}

template <typename K>
bool ScriptEngine::readTable(std::unordered_map<K, int>& out, int index) {
    if (!lua_istable(thread, index)) return false;
    bool ok = true;
    lua_pushvalue(thread, index);
    lua_pushnil(thread);
    while (lua_next(thread, -2) != 0) {
        // The key is read from a copy: turning a number into text in place
        // would upset the traversal.
        lua_pushvalue(thread, -2);
        K key{};
        read(key, -1);
        ok = read(out[key], -2) && ok;
        lua_settop(thread, -3);
    }
    lua_settop(thread, -2);
    return ok;
}

bool ScriptEngine::read(std::unordered_map<int, int>& out, int index) { return readTable(out, index); }
bool ScriptEngine::read(std::unordered_map<std::string, int>& out, int index) { return readTable(out, index); }

int ScriptEngine::pushResult(int value) {
    push(value);
    return 1;
}
int ScriptEngine::pushResult(RGBABytes color) {
    push(color);
    return 1;
}
int ScriptEngine::pushResult(const char* text) {
    lua_pushstring(thread, text);
    return 1;
}
int ScriptEngine::pushResult(const std::string& text) {
    push(text);
    return 1;
}
int ScriptEngine::pushResult(const glm::ivec3& value) {
    for (int k = 0; k < 3; ++k) lua_pushinteger(thread, value[k]);
    return 3;
}

int ScriptEngine::luaCallback(lua_State* lua) {
    auto* wrapper = static_cast<AbstractCallWrapper*>(lua_touserdata(lua, lua_upvalueindex(1)));
    return wrapper->implementCall();
}

void ScriptEngine::bind(const std::string& name, std::unique_ptr<AbstractCallWrapper> wrapper) {
    lua_pushlightuserdata(thread, wrapper.get());
    functions[name] = std::move(wrapper);
    lua_pushcclosure(thread, luaCallback, 1);
    lua_setglobal(thread, name.c_str());
}

void ScriptEngine::logCountMismatch(const std::string& name, int expected, int given) {
    Log::error(formatString("ScriptEngine: '$+' expects exactly $+ arguments, $+ received", name, expected, given));
}

void ScriptEngine::logInvalidTypes(const std::string& name) {
    Log::error(formatString("ScriptEngine: Invalid argument types passed to '$+'.", name));
}

void ScriptEngine::useScript(const std::string& name) {
    std::string path = assets.resolve(formatString("scripts/$+", name));
    int top = lua_gettop(thread);
    if (luaL_loadfilex(thread, path.c_str(), nullptr) == LUA_OK &&
        lua_pcallk(thread, 0, LUA_MULTRET, 0, 0, nullptr) == LUA_OK) {
        lua_settop(thread, top);
        return;
    }
    int type = lua_type(thread, -1);
    std::string message = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(thread, -1) : "";
    lua_settop(thread, top);
    Log::error(formatString("Failed to execute '$+': $+", path, message));
}
