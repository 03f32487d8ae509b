#pragma once
// string.find, string.match, string.gmatch and string.gsub with Lua 5.4's own
// pattern language, arguments, results and error messages, their work
// counted: every step of matching (an attempt at a position, a character an
// item takes, a character a balance scans) and every 8 bytes a plain search
// or a back reference compares are charged with ScriptEngine::chargeWork, so
// that a pattern that backtracks for ever or a search repeated over a large
// text spends the script's instruction budget as a loop would. Lua's own
// functions count none of it.
struct lua_State;

// Puts the four functions into the string table on top of the stack.
void installCountedPatterns(lua_State* L);
