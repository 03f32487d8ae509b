#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/Format.h"
#include "core/KelmorvaneSession.h"
#include "core/Settings.h"
#include "support/TestUtil.h"

namespace {

class NamedSession : public KelmorvaneSession {
public:
    explicit NamedSession(std::string type) : type(std::move(type)) {}
    int run() override { return 0; }
    std::string getSessionTypeName() override { return type; }

private:
    std::string type;
};

// A session kind with its own fresh settings in a temporary working folder.
class SettingsTest : public ::testing::Test {
protected:
    testutil::TempDir dir;
    testutil::ScopedCwd cwd{dir.path()};

    void TearDown() override { kelmorvane.reset(); }

    // Runs Settings::init for the kind on a file with the given contents
    // (none: no file) and returns the settings object it produced.
    Settings& initWith(const std::string& kind, const char* contents) {
        kelmorvane = std::make_unique<NamedSession>(kind);
        fresh = std::make_unique<Settings>();
        if (contents) testutil::writeFile(fileOf(kind), contents);
        fresh->init();
        return *fresh;
    }

    std::string fileOf(const std::string& kind) { return "kelmorvane-" + kind + ".conf"; }

    std::unique_ptr<Settings> fresh;
};

TEST_F(SettingsTest, FreshDevtoolFileHoldsOnlyItsKeys) {
    initWith("devtool", nullptr);
    EXPECT_EQ(testutil::readFile(fileOf("devtool")),
              "# Kelmorvane devtool configuration file.\n"
              "\n"
              "# Horizontal viewing distance.\n"
              "#\n"
              "# The horizontal viewing distance, in chunks.\n"
              "horizontalViewDistance=16\n"
              "\n"
              "# Vertical viewing distance.\n"
              "#\n"
              "# The vertical viewing distance, in chunks.\n"
              "verticalViewDistance=16\n"
              "\n"
              "# Number of threads in the async pool.\n"
              "#\n"
              "# Async threads perform work such as loading and generating chunks.\n"
              "# However, too many async threads can cause unnecessary load on the CPU and slow down the game.\n"
              "# \n"
              "# You can set this to 'auto' to make the game automatically decide this number based on your hardware.\n"
              "# It is recommended that you leave this as 'auto' unless you have some special requirements.\n"
              "numAsyncThreads=auto\n");
}

TEST_F(SettingsTest, ServerFileLayoutAndUnknownKeys) {
    Settings& s = initWith("server", "fov=90\nmotto=Hello \\\nworld\n");
    EXPECT_EQ(s.motto, "Hello world");
    std::string file = testutil::readFile(fileOf("server"));
    EXPECT_EQ(file.find("\n# Master volume.\n"), std::string::npos) << "client key written for server";
    EXPECT_NE(file.find("\n# Server motto.\n#\n# The motto displayed to users who ping the server, e.g. on the "
                        "multiplayer screen.\n# Maximum 32 characters.\nmotto=Hello world\n"),
              std::string::npos);
    EXPECT_NE(file.find("\n# The port number on which the server should listen.\nserverPort=14201\n"), std::string::npos);
    const std::string tail =
        "\n# The following settings were found in this file but not recognised by the most recently\n"
        "# ran version of the game. They are kept in case they are used by another version.\n"
        "# You can remove them if they aren't necessary anymore.\n"
        "fov=90\n";
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST_F(SettingsTest, ClientRoundTripReadsBackWhatItWrote) {
    Settings& s = initWith("client",
                           "fov=90 \nshadows=off\npreferredTemperatureScale=F\nnumAsyncThreads=-3\n"
                           "keyBindings=chat:26;\nmasterVolume=55\nsomething=else\n");
    EXPECT_EQ(s.fov, 90);
    EXPECT_FALSE(s.shadows);
    EXPECT_EQ(s.preferredTemperatureScale, TemperatureScale::Fahrenheit);
    EXPECT_EQ(s.numAsyncThreads, 1);
    EXPECT_EQ(s.keyBindings.getActionForScancode(26), "chat");
    EXPECT_FALSE(s.keyBindings.getScancodeForAction("forward").has_value());
    std::string first = testutil::readFile(fileOf("client"));

    Settings& again = initWith("client", first.c_str());
    EXPECT_EQ(again.fov, 90);
    EXPECT_EQ(again.masterVolume, 55);
    EXPECT_EQ(again.keyBindings.getActionForScancode(26), "chat");
    EXPECT_EQ(again.unknownKeys, (std::vector<std::pair<std::string, std::string>>{{"something", "else"}}));
    EXPECT_EQ(testutil::readFile(fileOf("client")).size(), first.size());
}

// Every start saves its settings; a file that already holds them is not replaced (a replacement syncs the
// disk), while any difference, even of the same length, is written.
TEST_F(SettingsTest, SavingRewritesTheFileOnlyWhenItsTextDiffers) {
    auto inodeOf = [&](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_ino;
    };
    initWith("client", nullptr);
    const std::string file = fileOf("client");
    const std::string written = testutil::readFile(file);
    const ino_t first = inodeOf(file);

    Settings& again = initWith("client", nullptr);
    EXPECT_EQ(inodeOf(file), first) << "an unchanged file was replaced";
    EXPECT_EQ(testutil::readFile(file), written);

    // Same length, one digit changed by hand: the save puts the setting's text back.
    std::string edited = written;
    const size_t at = edited.find("\nfov=70\n");
    ASSERT_NE(at, std::string::npos);
    edited[at + 6] = '1';
    testutil::writeFile(file, edited);
    again.save();
    EXPECT_EQ(testutil::readFile(file), written);

    EXPECT_EQ(again.set("fov", "90", false), "");
    again.save();
    EXPECT_NE(testutil::readFile(file).find("\nfov=90\n"), std::string::npos);
}

TEST_F(SettingsTest, SetRefusals) {
    Settings& s = initWith("client", nullptr);
    struct Case {
        std::string key, value, error;
    } cases[] = {
        {"fov", "abc", "Invalid value for `fov`: abc: the value must be a whole number and nothing else"},
        {"fov", "", "Invalid value for `fov`: : the value must be a whole number and nothing else"},
        {"fov", "99999999999", "Invalid value for `fov`: 99999999999: the value must lie between 30 and 120"},
        {"numAsyncThreads", "-99999999999",
         "Invalid value for `numAsyncThreads`: -99999999999: the number is too far from zero"},
        {"fov", "90abc", "Invalid value for `fov`: 90abc: the value must be a whole number and nothing else"},
        {"numAsyncThreads", "4 threads",
         "Invalid value for `numAsyncThreads`: 4 threads: the value must be a whole number and nothing else"},
        {"shadows", "on ", "Setting `shadows` must be `on` or `off`"},
        {"fov ", "90", "Invalid settings key `fov `"},
        {"motto", "x", "Invalid settings key `motto`"},
        {"fov", "9\n0", "Invalid value for `fov`: the value must not hold a line break or end in a backslash"},
    };
    for (const auto& c : cases) EXPECT_EQ(s.set(c.key, c.value, false), c.error) << c.key << "=" << c.value;
    EXPECT_EQ(s.fov, 70);
    EXPECT_TRUE(s.unknownKeys.empty()) << "keepUnknown false must not keep refused keys";

    EXPECT_EQ(s.set("fov", "90 ", false), "");
    EXPECT_EQ(s.fov, 90);
    EXPECT_EQ(s.set("preferredTemperatureScale", "c", false), "");
    EXPECT_EQ(s.preferredTemperatureScale, TemperatureScale::Celsius);
}

// Every number is refused outside the values its readers can use (a view
// distance of -2^31 overflowed the player's view box), with the conversion's
// message, and the setting keeps its value; the ends of each range are taken.
TEST_F(SettingsTest, NumbersOutsideTheirRangesAreRefused) {
    Settings& s = initWith("client", nullptr);
    struct Case {
        const char* key;
        int Settings::*field;
        int low, high;
        const char* farOut;
    } cases[] = {
        {"horizontalViewDistance", &Settings::horizontalViewDistance, 1, 32, "-2147483648"},
        {"verticalViewDistance", &Settings::verticalViewDistance, 1, 32, "2147483647"},
        {"fov", &Settings::fov, 30, 120, "-90"},
        {"cameraSensitivity", &Settings::cameraSensitivity, 1, 30, "1000000"},
        {"godRaySamples", &Settings::godRaySamples, 0, 100, "2147483647"},
        {"framebufferResolution", &Settings::framebufferResolution, 1, 100, "100000"},
        {"masterVolume", &Settings::masterVolume, 0, 100, "-2147483648"},
    };
    for (const Case& c : cases) {
        const int before = s.*c.field;
        const std::string range = " the value must lie between " + std::to_string(c.low) + " and " + std::to_string(c.high);
        for (const std::string& value : {std::to_string(c.low - 1), std::to_string(c.high + 1), std::string(c.farOut)}) {
            EXPECT_EQ(s.set(c.key, value, false), "Invalid value for `" + std::string(c.key) + "`: " + value + ":" + range)
                << c.key << "=" << value;
            EXPECT_EQ(s.*c.field, before) << c.key << "=" << value;
        }
        for (int value : {c.low, c.high}) {
            EXPECT_EQ(s.set(c.key, std::to_string(value), false), "") << c.key << "=" << value;
            EXPECT_EQ(s.*c.field, value) << c.key;
        }
    }

    // From the file: the line is refused and the rewritten file holds the default.
    Settings& server = initWith("server", "horizontalViewDistance=-2147483648\nverticalViewDistance=8\n");
    EXPECT_EQ(server.horizontalViewDistance, 16);
    EXPECT_EQ(server.verticalViewDistance, 8);
    EXPECT_NE(testutil::readFile(fileOf("server")).find("\nhorizontalViewDistance=16\n"), std::string::npos);
}

TEST_F(SettingsTest, ServerRefusesValuesThatWouldNotReadBack) {
    Settings& s = initWith("server", nullptr);
    // Each refusal in the settings' own words.
    const std::string range = "the port must lie between 1 and 65535";
    const std::string notANumber = "the value must be a whole number and nothing else";
    const struct {
        const char* port;
        const std::string& reason;
    } refused[] = {{"0", range},           {"65536", range},           {"-1", range},
                   {"99999999999", range}, {"24325junk", notANumber}, {"abc", notANumber}};
    for (const auto& c : refused) {
        EXPECT_EQ(s.set("serverPort", c.port, false), formatString("Invalid value for `serverPort`: $+: $+", c.port, c.reason));
        EXPECT_FALSE(s.refusedServerPort) << c.port;
    }
    EXPECT_EQ(s.serverPort, 14201);
    EXPECT_EQ(s.set("serverPort", "65535", false), "");
    EXPECT_EQ(s.serverPort, 65535);
    EXPECT_FALSE(s.refusedServerPort);

    EXPECT_NE(s.set("motto", "ends in \\", false), "");
    EXPECT_NE(s.set("motto", "two\nlines", false), "");
    EXPECT_EQ(s.motto, "A Kelmorvane server!");
    EXPECT_EQ(s.set("allowRegisterRequests", "on", false), "Setting `allowRegisterRequests` must be `yes` or `no`");
    EXPECT_EQ(s.set("allowRegisterRequests", "yes", false), "");
    EXPECT_TRUE(s.allowRegisterRequests);
}

// A refused port keeps its line as the administrator wrote it (the server
// does not start on it); one taken later in the file is written back.
TEST_F(SettingsTest, ARefusedPortKeepsItsLine) {
    const struct {
        const char* contents;
        std::optional<std::string> refused;
        int port;
        const char* line;
    } cases[] = {
        {"serverPort=abc\nmotto=Hi\n", "abc", 14201, "\nserverPort=abc\n"},
        {"serverPort=24325junk\n", "24325junk", 14201, "\nserverPort=24325junk\n"},
        {"serverPort=70000\nserverPort=1234\n", std::nullopt, 1234, "\nserverPort=1234\n"},
        {"serverPort=1234\nserverPort=0\n", "0", 1234, "\nserverPort=0\n"},
    };
    for (const auto& c : cases) {
        Settings& s = initWith("server", c.contents);
        EXPECT_EQ(s.refusedServerPort, c.refused) << c.contents;
        EXPECT_EQ(s.serverPort, c.port) << c.contents;
        std::string file = testutil::readFile(fileOf("server"));
        EXPECT_NE(file.find(c.line), std::string::npos) << c.contents << file;
        EXPECT_EQ(file.find("serverPort=", file.find("serverPort=") + 1), std::string::npos) << file;
    }
}

// A value refused while the session runs (the server's "set" command) is
// neither kept nor written: the file then reads back to the settings held,
// and a refused port line the file itself held stays as written.
TEST_F(SettingsTest, ARefusedChangeIsNeitherKeptNorWritten) {
    const char* file = "serverPort=2000\nhorizontalViewDistance=8\nmotto=Hi\n";
    const struct {
        const char* key;
        const char* value;
    } refused[] = {
        {"serverPort", "-1"},
        {"serverPort", "0"},
        {"serverPort", "65536"},
        {"serverPort", "abc"},
        {"serverPort", "2001\nmotto=taken over"},
        {"serverPort", "2001\\"},
        {"horizontalViewDistance", "99"},
        {"horizontalViewDistance", "0"},
        {"verticalViewDistance", "33"},
        {"numAsyncThreads", "many"},
        {"allowRegisterRequests", "maybe"},
        {"motto", "two\nlines"},
        {"fov", "90"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Settings& s = initWith("server", file);
        const std::string written = testutil::readFile(fileOf("server"));
        EXPECT_NE(s.set(c.key, c.value, false), "");
        s.save();
        EXPECT_FALSE(s.refusedServerPort);
        EXPECT_EQ(testutil::readFile(fileOf("server")), written);
        // The next start takes what the file holds.
        Settings& next = initWith("server", nullptr);
        EXPECT_FALSE(next.refusedServerPort);
        EXPECT_EQ(next.serverPort, 2000);
        EXPECT_EQ(next.horizontalViewDistance, 8);
        EXPECT_EQ(next.motto, "Hi");
    }

    // The file's own refused port outlives a refused change and gives way to an accepted one.
    Settings& s = initWith("server", "serverPort=abc\n");
    EXPECT_NE(s.set("serverPort", "-1", false), "");
    s.save();
    EXPECT_EQ(s.refusedServerPort, "abc");
    EXPECT_NE(testutil::readFile(fileOf("server")).find("\nserverPort=abc\n"), std::string::npos);
    EXPECT_EQ(s.set("serverPort", "2002", false), "");
    s.save();
    EXPECT_FALSE(s.refusedServerPort);
    EXPECT_NE(testutil::readFile(fileOf("server")).find("\nserverPort=2002\n"), std::string::npos);
}

// A file edited on another system ends its lines with CR LF: one carriage
// return per physical line is the line end, a second one belongs to the value.
TEST_F(SettingsTest, CrLfLineEndsKeepEveryValue) {
    Settings& s = initWith("server",
                           "# edited elsewhere\r\n\r\nmotto=Hello \\\r\nworld\r\nserverPort=1234\r\n"
                           "allowRegisterRequests=yes\r\nfov=90\r\nverticalViewDistance=9\r\r\n");
    EXPECT_EQ(s.motto, "Hello world");
    EXPECT_EQ(s.serverPort, 1234);
    EXPECT_TRUE(s.allowRegisterRequests);
    EXPECT_EQ(s.verticalViewDistance, 16) << "a value holding a carriage return must be refused";
    EXPECT_EQ(s.unknownKeys, (std::vector<std::pair<std::string, std::string>>{{"fov", "90"}}));
    std::string file = testutil::readFile(fileOf("server"));
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_NE(file.find("\nmotto=Hello world\n"), std::string::npos);
    EXPECT_NE(file.find("\nserverPort=1234\n"), std::string::npos);
}

TEST_F(SettingsTest, BadLinesAreSkipped) {
    Settings& s = initWith("client", "  # not a comment\n=5\nfov=80\nfov=85\nmasterVolume=7\\");
    EXPECT_EQ(s.fov, 85);
    EXPECT_EQ(s.masterVolume, 7);
    EXPECT_TRUE(s.unknownKeys.empty());
}

TEST_F(SettingsTest, KeyBindingsSpanContinuedLinesAndReadBack) {
    // The value as the settings writer spreads it, with a duplicate key, an
    // unknown scancode and a damaged entry.
    Settings& s = initWith("client",
                           "keyBindings=\\\n    chat:26;\\\n    map:9999;\\\n    jump:oops;\\\n    dropItem:26;\n"
                           "fov=75\n");
    EXPECT_EQ(s.fov, 75);
    EXPECT_EQ(s.keyBindings.getActionForScancode(26), "dropItem"); // the later entry took W
    EXPECT_FALSE(s.keyBindings.getScancodeForAction("chat").has_value());
    EXPECT_FALSE(s.keyBindings.getScancodeForAction("forward").has_value());
    EXPECT_EQ(s.keyBindings.getScancodeForAction("map"), 9999);
    EXPECT_EQ(s.keyBindings.getScancodeForAction("jump"), 44); // the damaged entry changed nothing
    EXPECT_FALSE(s.keyBindings.getActionForScancode(20).has_value()); // Q lost dropItem

    std::string written = testutil::readFile(fileOf("client"));
    EXPECT_NE(written.find("keyBindings=\\\n    "), std::string::npos);
    const KeyActionMap first = s.keyBindings; // s goes with the next init
    Settings& again = initWith("client", written.c_str());
    for (const char* action : {"forward", "map", "jump", "dropItem", "left", "debugPopup"})
        EXPECT_EQ(again.keyBindings.getScancodeForAction(action), first.getScancodeForAction(action)) << action;
    // Only bound actions are written: chat, left without a key, is back on
    // its free default key T.
    EXPECT_EQ(again.keyBindings.getScancodeForAction("chat"), 23);
    std::string rewritten = testutil::readFile(fileOf("client"));
    initWith("client", rewritten.c_str());
    EXPECT_EQ(testutil::readFile(fileOf("client")).size(), rewritten.size());
}

TEST(KeyActionMapTest, OneKeyPerActionAndBack) {
    // SDL's scancode numbers of the keys W, space and M.
    constexpr KeyActionMap::Scancode keyW = 26, keySpace = 44, keyM = 16;
    KeyActionMap map;
    EXPECT_EQ(map.getActionForScancode(keyW), "forward");
    map.deserialize(" jump : 26 ;garbage;;x:;map:16x");
    EXPECT_EQ(map.getActionForScancode(keyW), "jump");
    EXPECT_FALSE(map.getScancodeForAction("forward").has_value());
    EXPECT_FALSE(map.getActionForScancode(keySpace).has_value());
    EXPECT_EQ(map.getScancodeForAction("map"), keyM);
    map.resetActionMapping("forward");
    EXPECT_EQ(map.getActionForScancode(keyW), "forward");
    EXPECT_FALSE(map.getScancodeForAction("jump").has_value());

    std::ostringstream text;
    text << map;
    // The settings reader joins the backslash-continued lines before the map sees them.
    std::string joined = text.str();
    for (size_t at; (at = joined.find("\\\n")) != std::string::npos;) joined.erase(at, 2);
    KeyActionMap copy;
    copy.deserialize(joined);
    for (const char* action : {"forward", "map", "chat", "debugPopup"})
        EXPECT_EQ(copy.getScancodeForAction(action), map.getScancodeForAction(action)) << action;
}

} // namespace
