// The chat command framework: how typed words meet a command's variants and
// their parameter types, the permission test that comes before any
// matching, the syntax help, and the world's command entry that echoes,
// looks up and runs a line.
#include "net/ChatCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "World/LocalWorld.h"
#include "core/Parse.h"
#include "entities/Player.h"
#include "support/ChatRecorder.h"
#include "support/CrashCheck.h"
#include "support/EntityFixtures.h"
#include "support/LogCapture.h"

namespace chat_command_test {

using testutil::ChatLine;
using testutil::echoLine;
using testutil::errorLine;
using testutil::helpLine;
using testutil::successLine;
using Lines = std::vector<ChatLine>;

// The text form of the values a variant received.
std::string shown(int value) { return std::to_string(value); }
// An exact overload is needed here: without it a bool would be promoted to int and shown as 1 or
// 0, so "bool on" would record bool(1) instead of bool(true).
std::string shown(bool value) { return value ? "true" : "false"; }
std::string shown(const std::string& value) { return "'" + value + "'"; }
// A present value goes through the string overload and comes out quoted, so a typed word none
// shows as 'none' and stays distinct from the bare none of an absent value.
std::string shown(const std::optional<std::string>& value) { return value ? shown(*value) : "none"; }
// The text starts as "[", so its length tells whether a comma is due: a=1 and b give "[a=1", then
// "[a=1,b]". The words are left unquoted, unlike single strings.
std::string shown(const std::vector<std::string>& values) {
    std::string text = "[";
    for (const std::string& value : values) text += (text.size() > 1 ? "," : "") + value;
    return text + "]";
}

// A command whose variants record what they were given, as "name(values)".
class ProbeCommand : public ChatCommand {
public:
    // The parameter types are given explicitly and decide which words the variant takes; the label
    // only names it in the help line and in the record. Returning the command itself lets calls be
    // chained, and variants are tried in the order of those calls.
    template <typename... Params>
    ProbeCommand& with(std::string label) {
        // The label is copied into the handler because the argument is gone by the time a line
        // runs. The command is held by plain pointer, so the object must stay where it is once a
        // variant has been added.
        addVariant<Params...>("<" + label + "> - Probe " + label + ".", [this, label](Player&, const Params&... values) {
            std::string text = label + "(";
            ((text += shown(values) + " "), ...);
            // Each value is followed by a space, so three numbers leave "three(1 2 3 " and the
            // last space goes. With no parameters the text ends in "(" and is left alone, giving
            // "none()".
            if (text.back() == ' ') text.pop_back();
            ran = text + ")";
        });
        return *this;
    }
    // Permissions are tested in the order of these calls, so the first one missing is the one that
    // gets logged.
    ProbeCommand& needing(UserPermission permission) {
        require(permission);
        return *this;
    }
    // Empty means that no variant has run, since a run stores at least a label and its brackets.
    // The value stays until the next run or until a test clears it.
    std::string ran;
};

// A local world of hand-placed blocks whose one player types the lines;
// tests may register commands of their own.
class CommandWorld : public testutil::LocalBlockWorld<LocalWorld> {
public:
    template <typename T, typename... Args>
    void add(const std::string& name, Args&&... args) {
        registerChatCommand<T>(name, std::forward<Args>(args)...);
    }
    template <typename T>
    T& get(const std::string& name) {
        // The cast is unchecked: T must be the type that was registered under this name.
        return static_cast<T&>(*getChatCommands().at(name));
    }
};

// The order of the members matters, as they are built from top to bottom and destroyed in reverse.
// The log is captured before the world exists and until after it is gone, the player needs the
// world, and the recorder needs the player.
struct Typist {
    testutil::LogCapture log;
    CommandWorld world;
    std::shared_ptr<Player> player = std::make_shared<Player>(world, "main:player", world.allocEntityId(), "tester");
    testutil::ChatRecorder chat{*player};

    // Taking the chat after each line also empties the recorder, so a result holds only the lines
    // caused by this one call. The line is passed without a slash; the slash in the echo is added
    // by the world.
    Lines type(const std::string& line) {
        world.processCommand(*player, line);
        return chat.take();
    }
};

// The log's lines, each with its level, that hold the text.
std::vector<std::string> loggedWith(const testutil::LogCapture& log, const std::string& part) {
    // Matches keep the log's order and their level prefix, so comparing the whole result checks
    // the level, the wording and the number of lines together.
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// One probe per argument list in use; what each set of words ran, or
// "SYNTAX" when the words fit no variant.
TEST(ChatCommandTest, WordsFitAVariantOnlyWhenEveryParameterConvertsAndNoWordIsLeft) {
    // The first word picks the probe and the rest are its arguments. The int cases sit on both
    // sides of the upper limit: 2147483647 converts, while 2147483648 is refused rather than
    // wrapped. An optional takes one word at most, so "being rude" fits only when quoted;
    // unquoted, "rude" is left over.
    const struct {
        const char* line;
        std::string ran;
    } cases[] = {
        {"none", "none()"},
        {"none x", "SYNTAX"},
        {"int 7", "int(7)"},
        {"int +7", "int(7)"},
        {"int -2147483648", "int(-2147483648)"},
        {"int 2147483647", "int(2147483647)"},
        {"int 2147483648", "SYNTAX"},
        {"int 99999999999999999999999", "SYNTAX"},
        {"int 7.5", "SYNTAX"},
        {"int 7a", "SYNTAX"},
        {"int 0x10", "SYNTAX"},
        {"int", "SYNTAX"},
        {"int 1 2", "SYNTAX"},
        {"bool on", "bool(true)"},
        {"bool true", "bool(true)"},
        {"bool yes", "bool(true)"},
        {"bool off", "bool(false)"},
        {"bool false", "bool(false)"},
        {"bool no", "bool(false)"},
        {"bool ON", "SYNTAX"},
        {"bool 1", "SYNTAX"},
        {"bool on now", "SYNTAX"},
        {"text a", "text('a')"},
        {"text 'a b'", "text('a b')"},
        {"text \"a 'b'\"", "text('a 'b'')"},
        {"text a\\ b", "text('a b')"},
        {"text ''", "SYNTAX"},
        {"text", "SYNTAX"},
        {"three 1 2 3", "three(1 2 3)"},
        {"three 1 2", "SYNTAX"},
        {"three 1 2 x", "SYNTAX"},
        {"textint pin -4", "textint('pin' -4)"},
        {"textint pin", "SYNTAX"},
        {"twotext key value", "twotext('key' 'value')"},
        {"twotext key ''", "SYNTAX"},
        {"twotext key", "SYNTAX"},
        {"optional user1", "optional('user1' none)"},
        {"optional user1 spamming", "optional('user1' 'spamming')"},
        {"optional user1 'being rude'", "optional('user1' 'being rude')"},
        {"optional user1 being rude", "SYNTAX"},
        {"optional", "SYNTAX"},
        {"list name", "list('name' [])"},
        {"list name a=1 b", "list('name' [a=1,b])"},
        {"list", "SYNTAX"},
        // Two variants tried in order: three numbers, else a text and a number.
        {"two 1 2 3", "first(1 2 3)"},
        {"two 1 2", "second('1' 2)"},
        {"two 1 2 3 4", "SYNTAX"},
    };
    Typist t;
    std::map<std::string, std::shared_ptr<ProbeCommand>> probes;
    // The map and the caller share one object, so variants added through the returned pointer are
    // there when the map's entry is run. These probes are never registered with the world.
    auto probe = [&](const std::string& name) {
        auto made = std::make_shared<ProbeCommand>();
        probes[name] = made;
        return made;
    };
    probe("none")->with<>("none");
    probe("int")->with<int>("int");
    probe("bool")->with<bool>("bool");
    probe("text")->with<std::string>("text");
    probe("three")->with<int, int, int>("three");
    probe("textint")->with<std::string, int>("textint");
    probe("twotext")->with<std::string, std::string>("twotext");
    probe("optional")->with<std::string, std::optional<std::string>>("optional");
    probe("list")->with<std::string, std::vector<std::string>>("list");
    // No set of words fits both variants: the first needs three and the second needs two. "two 1
    // 2" therefore falls through to the second, which takes the 1 as text.
    probe("two")->with<int, int, int>("first").with<std::string, int>("second");
    for (const auto& c : cases) {
        std::vector<std::string> words = Parse::tokenize(c.line);
        ProbeCommand& command = *probes.at(words[0]);
        // Several cases share a probe. Without clearing, a refused line would still show the run
        // of an earlier case and take the wrong branch below.
        command.ran.clear();
        // The command is run directly rather than through the world, so there is no echo and
        // "SYNTAX:" is the first reply. The words still include the command's name at the front.
        command.execute(*t.player, words);
        Lines replies = t.chat.take();
        // The branch follows what really happened, and both sides compare it with the table. A
        // line refused by mistake fails against its expected record, and one that ran by mistake
        // fails against "SYNTAX".
        if (command.ran.empty()) {
            ASSERT_FALSE(replies.empty()) << c.line;
            EXPECT_EQ(replies[0], errorLine("SYNTAX:")) << c.line;
            EXPECT_EQ(c.ran, "SYNTAX") << c.line;
        } else {
            EXPECT_EQ(command.ran, c.ran) << c.line;
            EXPECT_EQ(replies, Lines{}) << c.line;
        }
    }
}

// Words that fit no variant: "SYNTAX:" and every variant's help line in the
// error colour, and one info line in the log: the mistake is the player's.
TEST(ChatCommandTest, WordsThatFitNoVariantGetEveryHelpLine) {
    Typist t;
    t.world.add<ProbeCommand>("probe");
    auto& probe = t.world.get<ProbeCommand>("probe");
    probe.with<int, int, int>("first").with<std::string, int>("second");
    // A single word is too few for either variant, so both help lines come back, in the order the
    // variants were added and after the echo.
    EXPECT_EQ(t.type("probe x"), (Lines{echoLine("/probe x"), errorLine("SYNTAX:"),
                                        errorLine("  /probe <first> - Probe first."),
                                        errorLine("  /probe <second> - Probe second.")}));
    EXPECT_EQ(loggedWith(t.log, "Invalid syntax"),
              std::vector<std::string>{"[INFO] [tester] Invalid syntax for 'probe'"});
    // A fitting line answers nothing of the framework's own.
    EXPECT_EQ(t.type("probe x 3"), (Lines{echoLine("/probe x 3")}));
    EXPECT_EQ(probe.ran, "second('x' 3)");
}

// Every permission is tested, in order, before any words are matched; a
// player who may manage permissions is told how to grant the missing one.
TEST(ChatCommandTest, AMissingPermissionIsAnsweredBeforeAnyMatching) {
    const std::string denied = "You do not have permission to use this command.";
    // The replies leave out the echo, which is put in front when the expected lines are built. The
    // label only identifies the case in a failure message.
    const struct {
        const char* label;
        std::vector<UserPermission> held;
        const char* line;
        Lines replies;
        std::string ran;
        std::vector<std::string> logged;
    } cases[] = {
        {"none held, words fit", {}, "guarded 5", {errorLine(denied)}, "",
         {"[INFO] [tester]: /guarded: Permission 'Teleport' not granted."}},
        {"none held, words fit nothing", {}, "guarded", {errorLine(denied)}, "",
         {"[INFO] [tester]: /guarded: Permission 'Teleport' not granted."}},
        {"the second missing", {UserPermission::Teleport}, "guarded 5", {errorLine(denied)}, "",
         {"[INFO] [tester]: /guarded: Permission 'Kick' not granted."}},
        {"may manage permissions",
         {UserPermission::ManagePerms, UserPermission::Teleport},
         "guarded x",
         {errorLine(denied), helpLine("NOTE: You can grant yourself this permission using:"),
          helpLine("    /grant tester Kick")},
         "",
         {"[INFO] [tester]: /guarded: Permission 'Kick' not granted."}},
        {"both held", {UserPermission::Teleport, UserPermission::Kick}, "guarded 5", {}, "int(5)", {}},
    };
    for (const auto& c : cases) {
        // A new world, player and log for each case keep permissions, records and log lines from
        // carrying over.
        Typist t;
        t.world.add<ProbeCommand>("guarded");
        auto& probe =
            t.world.get<ProbeCommand>("guarded");
        probe.needing(UserPermission::Teleport).needing(UserPermission::Kick).with<int>("int");
        UserPermissions held;
        for (UserPermission p : c.held) held += p;
        // This is set even when the list is empty, so a case does not depend on the permissions a
        // new player happens to have.
        t.player->setPermissions(held);
        Lines want = {echoLine(std::string("/") + c.line)};
        want.insert(want.end(), c.replies.begin(), c.replies.end());
        EXPECT_EQ(t.type(c.line), want) << c.label;
        // The record shows that a refusal really stopped the command: "guarded 5" would fit the
        // variant, yet nothing may have run unless both permissions are held.
        EXPECT_EQ(probe.ran, c.ran) << c.label;
        EXPECT_EQ(loggedWith(t.log, "not granted"), c.logged) << c.label;
    }
}

// The entry every host hands its players' lines to.
TEST(ChatCommandTest, TheCommandEntryEchoesTheLineAndRunsTheCommandItsFirstWordNames) {
    // The echo repeats the line as typed while the command sees its words: "  probe   4 " is
    // echoed with all its spaces and still runs int(4). A line without words, or with only an
    // empty quoted one, gets no echo and no error. "TP" is refused although "tp" is a registered
    // command.
    const struct {
        const char* line;
        Lines replies;
        std::string ran;
        std::vector<std::string> unknownLogged;
    } cases[] = {
        {"", {}, "", {}},
        {"   ", {}, "", {}},
        {"''", {}, "", {}},
        {"probe 4", {echoLine("/probe 4")}, "int(4)", {}},
        {"  probe   4 ", {echoLine("/  probe   4 ")}, "int(4)", {}},
        {"'probe' \"4\"", {echoLine("/'probe' \"4\"")}, "int(4)", {}},
        // Names are matched byte for byte.
        {"PROBE 4", {echoLine("/PROBE 4"), errorLine("Unknown command 'PROBE'")}, "",
         {"[INFO] [tester] Unknown command `PROBE'"}},
        {"TP 1 2 3", {echoLine("/TP 1 2 3"), errorLine("Unknown command 'TP'")}, "",
         {"[INFO] [tester] Unknown command `TP'"}},
        {"hello there", {echoLine("/hello there"), errorLine("Unknown command 'hello'")}, "",
         {"[INFO] [tester] Unknown command `hello'"}},
    };
    for (const auto& c : cases) {
        Typist t;
        t.world.add<ProbeCommand>("probe");
        auto& probe = t.world.get<ProbeCommand>("probe");
        probe.with<int>("int");
        EXPECT_EQ(t.type(c.line), c.replies) << "'" << c.line << "'";
        EXPECT_EQ(probe.ran, c.ran) << "'" << c.line << "'";
        // Every line is logged as typed, even one without words.
        EXPECT_EQ(t.log.with("[tester] /"), std::vector<std::string>{std::string("[tester] /") + c.line});
        // The expected text must match to the character: the log opens the name with a backquote,
        // while the chat reply uses a plain quote on both sides.
        EXPECT_EQ(loggedWith(t.log, "Unknown command"), c.unknownLogged) << "'" << c.line << "'";
    }
}

TEST(ChatCommandTest, EveryLocalWorldHasTheGenericCommandsAndANameIsRegisteredOnce) {
    // Nothing is added to this world before the names are read, so they are just the ones it
    // registers for itself.
    CommandWorld world;
    std::vector<std::string> names;
    for (const auto& [name, command] : world.getChatCommands()) names.push_back(name);
    // Sorting makes the comparison independent of the container's order. The expected list must
    // therefore stay alphabetical when a command is added to it.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"compdump", "giveme", "help", "noclip", "set", "setfood", "time", "tp"}));
    // The name "tp" is already taken by the world's own command, and a different command type
    // under the same name still counts as a duplicate.
    testutil::expectCrash([&world] { world.add<ProbeCommand>("tp"); }, "Duplicate command 'tp' registered.");
}

} // namespace chat_command_test
