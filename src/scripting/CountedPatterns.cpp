/*
 * Provides Lua's find, match, gmatch and gsub with their work charged to the script engine. Each
 * entry point prepares a MatchState, resets its captures before every attempt and calls match(), a
 * backtracking matcher that recurses through the expand and capture helpers. On the way
 * countSteps() gathers work in the state and passes it on in batches, so each entry point must
 * call chargeSteps() before it returns, or the remainder is lost. Text and pattern are used as raw
 * pointers into Lua strings, which have to stay reachable meanwhile; reading one byte at their end
 * is allowed because Lua strings end in a zero.
 */
#include "scripting/CountedPatterns.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <lua.hpp>

#include "scripting/ScriptEngine.h"

// The matcher follows Lua 5.4's string library (lstrlib.c, Copyright (C)
// 1994-2022 Lua.org, PUC-Rio, MIT licence) step for step, so that scripts
// see the same results and errors. Lua errors leave these functions
// with a long jump: no object with a destructor may live in their frames.

namespace {
namespace countedpatterns {

constexpr int maxCaptures = 32; // LUA_MAXCAPTURES
// A closed capture has a length of zero or more, which leaves negative values free to mark the
// other states.
constexpr int captureUnfinished = -1;
constexpr int capturePosition = -2;
// Nesting of pattern items matched recursively, as Lua bounds it.
constexpr int maxMatchDepth = 200;
constexpr char escape = '%';
// Steps gathered before they are charged.
constexpr long long stepsPerCharge = 4096;
// Bytes compared or scanned that count as one step.
constexpr size_t bytesPerStep = 8;

// Holds plain data only, since a Lua error jumps past the frame that owns it. Just the first level
// entries of capture are meaningful, and matchDepth counts down the nesting still allowed.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    const char* patternEnd;
    lua_State* L;
    int matchDepth;
    unsigned char level;
    long long steps;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[maxCaptures];
};

void chargeSteps(MatchState* ms) {
    long long steps = ms->steps;
    // Cleared before the call, so the same steps are not charged twice if the call leaves by a Lua
    // error and the state lives on, as it does in gmatch.
    ms->steps = 0;
    if (steps > 0) ScriptEngine::chargeWork(ms->L, steps);
}

void countSteps(MatchState* ms, long long steps) {
    ms->steps += steps;
    // Batching keeps the engine call rare: at 4095 pending steps, one more triggers a charge of
    // 4096.
    if (ms->steps >= stepsPerCharge) chargeSteps(ms);
}

long long stepsOfBytes(size_t bytes) {
    // The extra one makes even an empty operation cost something: 0 bytes count 1 step, 8 count 2
    // and 20 count 3.
    return static_cast<long long>(bytes / bytesPerStep) + 1;
}

unsigned char uchar(char c) {
    // The cctype functions are undefined for negative values other than EOF, and set ranges must
    // compare bytes from 0 to 255.
    return static_cast<unsigned char>(c);
}

// The position of a relative start index (negative from the end) in a text of len bytes, 1-based.
size_t relativeStart(lua_Integer pos, size_t len) {
    // May lie beyond the text; callers check for that.
    if (pos > 0) return static_cast<size_t>(pos);
    if (pos == 0) return 1;
    // In a text of 5, -9 is clamped to 1, while -2 reaches the last line and gives 5 - 2 + 1 = 4.
    if (pos < -static_cast<lua_Integer>(len)) return 1;
    return len + static_cast<size_t>(pos) + 1;
}

// Leaves level unset, so resetState() must follow before the first match().
void prepareState(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    ms->L = L;
    ms->matchDepth = maxMatchDepth;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patternEnd = p + lp;
    ms->steps = 0;
}

void resetState(MatchState* ms) {
    ms->level = 0;
}

int checkCapture(MatchState* ms, int l) {
    // Turns the digit into an index: '1' gives 0, and '0' gives -1, which is refused. So is a
    // capture that is still open, as its length is not known yet.
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == captureUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

int captureToClose(MatchState* ms) {
    // Searches from the newest capture down, so brackets pair up by nesting: in "((a)b)" the first
    // ')' closes capture 1 and the second closes capture 0.
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == captureUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item, where a repetition suffix may stand.
// The errors raised here do not return.
const char* classEnd(MatchState* ms, const char* p) {
    switch (*p++) {
    case escape:
        if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        // The body runs before the first test for ']', so a bracket right after '[' or '[^' is a
        // member: "[]]" is a set holding ']'. An escaped character is skipped as a pair and cannot
        // end the set.
        do {
            if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == escape && p < ms->patternEnd) p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool matchClass(int c, int cl) {
    int res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = c == 0; break; // deprecated, still matched
    // Any other escaped character stands for itself, so "%." matches a dot.
    default: return cl == c;
    }
    // An upper-case letter selects the complement: "%D" matches whatever "%d" does not.
    if (std::isupper(cl)) res = !res;
    return res != 0;
}

// ec points to the set's closing ']'.
bool matchBracketClass(int c, const char* p, const char* ec) {
    // The answer to give when a member matches; a leading '^' reverses it. p starts on the '[' and
    // is advanced before each look.
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == escape) {
            p++;
            if (matchClass(c, uchar(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // Needs a character after the '-' and before the ']'. In "[a-z]" that is 'z'; in
            // "[a-]" there is none, so 'a' and '-' are taken as plain members.
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    // Nothing matches at the end of the text, which is also what stops the loops in maxExpand()
    // and minExpand().
    if (s >= ms->srcEnd) return false;
    int c = uchar(*s);
    switch (*p) {
    case '.': return true;
    case escape: return matchClass(c, uchar(*(p + 1)));
    case '[': return matchBracketClass(c, p, ep - 1);
    default: return uchar(*p) == c;
    }
}

const char* matchBalance(MatchState* ms, const char* s, const char* p) {
    // p stands on the first of two delimiters, and both must lie within the pattern.
    if (p >= ms->patternEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->srcEnd || *s != *p) return nullptr;
    char b = *p;
    char e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        countSteps(ms, 1);
        // The closing delimiter is tested first, so equal delimiters end at the next occurrence.
        // For "%b()" on "(a(b)c)d" the count goes 1, 2, 1, 0 and the result points to 'd'.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

const char* match(MatchState* ms, const char* s, const char* p);

const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    // Takes as many characters as possible, then gives them back one by one until the rest of the
    // pattern fits. For "a*ab" on "aaab" it takes 3, fails there, and succeeds with 2.
    while (singleMatch(ms, s + i, p, ep)) {
        countSteps(ms, 1);
        i++;
    }
    while (i >= 0) {
        const char* res = match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        // Tries the rest of the pattern before taking another character, so the shortest
        // repetition wins: ".-b" on "xxb" tries offsets 0, 1 and 2. The steps are counted inside
        // match().
        const char* res = match(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (!singleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

const char* startCapture(MatchState* ms, const char* s, const char* p, int what) {
    int level = ms->level;
    if (level >= maxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = static_cast<unsigned char>(level + 1);
    const char* res = match(ms, s, p);
    // Undoes the capture on failure, so that the next alternative tried by a caller sees the
    // captures as they were.
    if (res == nullptr) ms->level--;
    return res;
}

const char* endCapture(MatchState* ms, const char* s, const char* p) {
    int l = captureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = match(ms, s, p);
    // Reopens the capture, since backtracking may close it at another place.
    if (res == nullptr) ms->capture[l].len = captureUnfinished;
    return res;
}

const char* matchCapture(MatchState* ms, const char* s, int l) {
    l = checkCapture(ms, l);
    size_t len = static_cast<size_t>(ms->capture[l].len);
    // A position capture has length -2, which becomes a huge unsigned value, so it fails here and
    // never reaches memcmp.
    if (static_cast<size_t>(ms->srcEnd - s) < len) return nullptr;
    countSteps(ms, stepsOfBytes(len));
    return std::memcmp(ms->capture[l].init, s, len) == 0 ? s + len : nullptr;
}

// Returns the end of the match of pattern p at s, or null. Items that need no backtracking loop
// through init instead of recursing, so a long plain pattern uses one level of depth; an exhausted
// pattern means success with s as it stands.
const char* match(MatchState* ms, const char* s, const char* p) {
    // Starting from 200, the 201st nested call finds zero and raises the error.
    if (ms->matchDepth-- == 0) luaL_error(ms->L, "pattern too complex");
init:
    countSteps(ms, 1);
    if (p != ms->patternEnd) {
        switch (*p) {
        case '(':
            if (*(p + 1) == ')')
                s = startCapture(ms, s, p + 2, capturePosition);
            else
                s = startCapture(ms, s, p + 1, captureUnfinished);
            break;
        case ')':
            s = endCapture(ms, s, p + 1);
            break;
        case '$':
            // Only a '$' at the very end of the pattern is an anchor; elsewhere it is an ordinary
            // character.
            if (p + 1 != ms->patternEnd) goto dflt;
            s = s == ms->srcEnd ? s : nullptr;
            break;
        case escape:
            switch (*(p + 1)) {
            case 'b':
                s = matchBalance(ms, s, p + 2);
                if (s != nullptr) {
                    // Skips '%', 'b' and the two delimiters.
                    p += 4;
                    goto init;
                }
                break;
            case 'f': {
                p += 2;
                if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                const char* ep = classEnd(ms, p);
                char previous = s == ms->srcInit ? '\0' : *(s - 1);
                // At the end of the text the next character is the terminating zero.
                char next = s < ms->srcEnd ? *s : '\0';
                // The frontier holds where the previous character is outside the set and the next
                // one inside. It consumes no text: s stays, and only the pattern moves on.
                if (!matchBracketClass(uchar(previous), p, ep - 1) && matchBracketClass(uchar(next), p, ep - 1)) {
                    p = ep;
                    goto init;
                }
                s = nullptr;
                break;
            }
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                s = matchCapture(ms, s, uchar(*(p + 1)));
                if (s != nullptr) {
                    p += 2;
                    goto init;
                }
                break;
            default:
                goto dflt;
            }
            break;
        default:
        dflt: {
            const char* ep = classEnd(ms, p);
            if (!singleMatch(ms, s, p, ep)) {
                // No character matched, which these three suffixes accept as zero repetitions. '+'
                // is missing here because it needs at least one.
                if (*ep == '*' || *ep == '?' || *ep == '-') {
                    p = ep + 1;
                    goto init;
                }
                s = nullptr;
            } else {
                switch (*ep) {
                case '?': {
                    // Tries with the optional character first and, if the rest then fails, goes on
                    // without it.
                    const char* res = match(ms, s + 1, ep + 1);
                    if (res != nullptr) {
                        s = res;
                    } else {
                        p = ep + 1;
                        goto init;
                    }
                    break;
                }
                case '+':
                    // One character is already matched, so '+' continues as '*' from the next one.
                    s++;
                    s = maxExpand(ms, s, p, ep);
                    break;
                case '*':
                    s = maxExpand(ms, s, p, ep);
                    break;
                case '-':
                    s = minExpand(ms, s, p, ep);
                    break;
                default:
                    s++;
                    p = ep;
                    goto init;
                }
            }
            break;
        }
        }
    }
    // Each normal return gives its level back, so one state can serve many attempts in a row.
    ms->matchDepth++;
    return s;
}

// The length of capture i (the whole match when there are none), or capturePosition with the position pushed.
ptrdiff_t getOneCapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
    if (i >= ms->level) {
        // With no captures at all, index 0 stands for the whole match, which is why "%1" works in
        // a replacement for a pattern without brackets.
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *cap = s;
        return e - s;
    }
    ptrdiff_t capl = ms->capture[i].len;
    *cap = ms->capture[i].init;
    if (capl == captureUnfinished)
        luaL_error(ms->L, "unfinished capture");
    else if (capl == capturePosition)
        lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
    return capl;
}

void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    const char* cap;
    ptrdiff_t l = getOneCapture(ms, i, s, e, &cap);
    if (l != capturePosition) lua_pushlstring(ms->L, cap, static_cast<size_t>(l));
}

int pushCaptures(MatchState* ms, const char* s, const char* e) {
    // find() passes a null s because it has already pushed the positions; without captures nothing
    // more is added then. Otherwise the whole match is the one result.
    int levels = ms->level == 0 && s ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) pushOneCapture(ms, i, s, e);
    return levels;
}

// No character of a pattern item anywhere in the pattern (zeros included).
bool hasNoSpecials(const char* p, size_t l) {
    size_t upto = 0;
    do {
        // strpbrk stops at a zero byte, so the search resumes after each one: for "a\0b%" it looks
        // at "a", moves to offset 2 and finds '%' there.
        if (std::strpbrk(p + upto, "^$*+?.([%-")) return false;
        upto += std::strlen(p + upto) + 1;
    } while (upto <= l);
    return true;
}

const char* plainFind(MatchState* ms, const char* s1, size_t l1, const char* s2, size_t l2) {
    if (l2 == 0) return s1;
    if (l2 > l1) return nullptr;
    l2--;
    // From here l1 counts the possible starting places and l2 the bytes after the first: a text of
    // 10 and a pattern of 3 leave 8 starts and 2 bytes.
    l1 = l1 - l2;
    const char* init;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        // Moves past the first byte found, to where the remainder is compared and where the search
        // resumes after a mismatch.
        init++;
        countSteps(ms, stepsOfBytes(static_cast<size_t>(init - s1)) + stepsOfBytes(l2));
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<size_t>(init - s1);
        s1 = init;
    }
    countSteps(ms, stepsOfBytes(l1));
    return nullptr;
}

int findOrMatch(lua_State* L, bool find) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = relativeStart(luaL_optinteger(L, 3, 1), ls) - 1;
    // A start just past the last character is allowed, since an empty match can still succeed
    // there. In a text of 5, index 6 is tried and 7 fails.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    MatchState ms;
    prepareState(&ms, L, s, ls, p, lp);
    if (find) countSteps(&ms, stepsOfBytes(lp)); // looking for the specials
    if (find && (lua_toboolean(L, 4) || hasNoSpecials(p, lp))) {
        const char* found = plainFind(&ms, s + init, ls - init, p, lp);
        chargeSteps(&ms);
        if (found) {
            lua_pushinteger(L, (found - s) + 1);
            // An exclusive offset from zero equals an inclusive position from one: a hit at offset
            // 2 with length 3 returns 3 and 5.
            lua_pushinteger(L, static_cast<lua_Integer>((found - s) + static_cast<ptrdiff_t>(lp)));
            return 2;
        }
    } else {
        const char* s1 = s + init;
        bool anchor = *p == '^';
        if (anchor) p++; // the pattern's end stays
        // The end of the text is tried too, so a pattern that can match nothing still succeeds
        // there. An anchored pattern gets one attempt.
        do {
            resetState(&ms);
            const char* res = match(&ms, s1, p);
            if (res != nullptr) {
                chargeSteps(&ms);
                if (find) {
                    lua_pushinteger(L, (s1 - s) + 1);
                    lua_pushinteger(L, res - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
        chargeSteps(&ms);
    }
    luaL_pushfail(L);
    return 1;
}

int find(lua_State* L) {
    return findOrMatch(L, true);
}

int matchText(lua_State* L) {
    return findOrMatch(L, false);
}

// The iterator's state between calls, kept in a Lua userdata. Its pointers reach into the two
// strings held as upvalues beside it.
struct GMatchState {
    const char* src;
    const char* p;
    const char* lastMatch;
    MatchState ms;
};

int gmatchNext(lua_State* L) {
    GMatchState* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that created it; results and
    // errors belong to the caller.
    gm->ms.L = L;
    for (const char* src = gm->src; src <= gm->ms.srcEnd; src++) {
        resetState(&gm->ms);
        const char* e = match(&gm->ms, src, gm->p);
        // Rejects an empty match right where the last match ended. "%a*" on "ab cd" gives "ab" and
        // "cd", without an empty result after either.
        if (e != nullptr && e != gm->lastMatch) {
            chargeSteps(&gm->ms);
            gm->src = gm->lastMatch = e;
            return pushCaptures(&gm->ms, src, e);
        }
    }
    chargeSteps(&gm->ms);
    return 0;
}

int gmatch(lua_State* L) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = relativeStart(luaL_optinteger(L, 3, 1), ls) - 1;
    // Drops the optional start index, so that the userdata lands in slot 3 and becomes the upvalue
    // gmatchNext() reads.
    lua_settop(L, 2); // the strings stay upvalues of the iterator
    GMatchState* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    // One past the end makes the iterator's loop stop before its first attempt.
    if (init > ls) init = ls + 1;
    prepareState(&gm->ms, L, s, ls, p, lp);
    gm->src = s + init;
    // A leading '^' is not stripped here, and match() takes it as an ordinary character.
    gm->p = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(L, gmatchNext, 3);
    return 1;
}

void addReplacementText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l;
    lua_State* L = ms->L;
    const char* news = lua_tolstring(L, 3, &l);
    const char* p;
    // Copies the text up to each '%' and then expands what follows. With "<%1>", "<" is copied,
    // the capture added, l drops from 4 to 1, and the final ">" is added after the loop.
    while ((p = static_cast<const char*>(std::memchr(news, escape, l))) != nullptr) {
        luaL_addlstring(b, news, static_cast<size_t>(p - news));
        p++;
        if (*p == escape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else if (std::isdigit(uchar(*p))) {
            const char* cap;
            ptrdiff_t resl = getOneCapture(ms, *p - '1', s, e, &cap);
            // getOneCapture() has left the position on the stack, and luaL_addvalue takes it from
            // there.
            if (resl == capturePosition)
                luaL_addvalue(b);
            else
                luaL_addlstring(b, cap, static_cast<size_t>(resl));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", escape);
        }
        l -= static_cast<size_t>(p + 1 - news);
        news = p + 1;
    }
    luaL_addlstring(b, news, l);
}

// Adds the replacement of the match from s to e; whether it changed the text.
bool addReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int type) {
    lua_State* L = ms->L;
    switch (type) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // The table is looked up by the first capture, or by the whole match when there are none.
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        addReplacementText(ms, b, s, e);
        return true;
    }
    // A nil or false result keeps the matched text and does not count as a change.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<size_t>(e - s));
        return false;
    }
    // Numbers pass this test as well, since Lua converts them to text.
    if (!lua_isstring(L, -1)) return luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int gsub(lua_State* L) {
    size_t srcl, lp;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastMatch = nullptr;
    int type = lua_type(L, 3);
    // One match per character and one at the end is the most possible, so the default never
    // limits: 4 for a text of 3.
    lua_Integer maxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
    bool anchor = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    MatchState ms;
    luaL_Buffer b;
    luaL_argexpected(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
                     3, "string/function/table");
    luaL_buffinit(L, &b);
    if (anchor) {
        p++;
        // The length shrinks with the start, so the pattern's end stays where it was.
        lp--;
    }
    prepareState(&ms, L, src, srcl, p, lp);
    while (n < maxReplacements) {
        resetState(&ms);
        const char* e = match(&ms, src, p);
        // The same guard against a repeated empty match as in gmatchNext(): "%w*" on "abc"
        // replaces once, not again at the end.
        if (e != nullptr && e != lastMatch) {
            n++;
            // A replacement function runs as the script's own code, counted by the hook.
            chargeSteps(&ms);
            changed = addReplacement(&ms, &b, src, e, type) || changed;
            src = lastMatch = e;
        } else if (src < ms.srcEnd) {
            // No match here, so one character is copied unchanged and the next place is tried.
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    chargeSteps(&ms);
    if (!changed) {
        // Returns the original string itself when no replacement changed anything, and leaves the
        // buffer unused.
        lua_pushvalue(L, 1);
    } else {
        // Adds what remains after an anchored attempt or after the replacement limit was reached.
        luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

} // namespace countedpatterns
} // namespace

// Expects the table to fill on top of the stack and leaves it there; fields with these four names
// are overwritten.
void installCountedPatterns(lua_State* L) {
    using namespace countedpatterns;
    const luaL_Reg functions[] = {{"find", find}, {"match", matchText}, {"gmatch", gmatch}, {"gsub", gsub}, {nullptr, nullptr}};
    luaL_setfuncs(L, functions, 0);
}
