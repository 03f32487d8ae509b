// The dedicated server and the developer tool must run where there is no
// display, graphics or sound stack: they, and the core library they link,
// load none of SDL, Vulkan and OpenAL, and no core file includes client code.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestUtil.h"

namespace {

struct ClientStack {
    const char* name;
    std::regex library; // matched against the sonames ldd lists
};

const std::vector<ClientStack>& clientStacks() {
    static const std::vector<ClientStack> stacks = {
        {"SDL", std::regex("^libSDL")},
        {"Vulkan", std::regex("^libvulkan")},
        {"OpenAL", std::regex("^libopenal")},
    };
    return stacks;
}

// The sonames of every library the dynamic loader loads for the file, its
// dependencies' dependencies included.
std::vector<std::string> loadedLibraries(const std::string& file) {
    testutil::TempDir dir;
    testutil::ProcessResult result = testutil::runProgram("/usr/bin/ldd", {file}, dir.path().string());
    EXPECT_EQ(result.exitCode, 0) << file << ": " << result.err;
    std::vector<std::string> names;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name)) continue;
        if (size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        names.push_back(name);
    }
    return names;
}

bool loads(const std::vector<std::string>& libraries, const std::regex& pattern) {
    for (const std::string& name : libraries)
        if (std::regex_search(name, pattern)) return true;
    return false;
}

TEST(LibrarySplitTest, ServerDevToolAndCoreLoadNoClientStack) {
    for (const char* file : {testutil::buildpaths::serverProgram, testutil::buildpaths::devtoolProgram, testutil::buildpaths::coreLibrary}) {
        std::vector<std::string> libraries = loadedLibraries(file);
        // What they do load is listed, so an empty answer cannot pass.
        EXPECT_TRUE(loads(libraries, std::regex("^libdeflate\\.so"))) << file;
        EXPECT_FALSE(loads(libraries, std::regex("^libkelmorvane-client"))) << file;
        for (const ClientStack& stack : clientStacks())
            EXPECT_FALSE(loads(libraries, stack.library)) << file << " loads " << stack.name;
    }
    for (const char* program : {testutil::buildpaths::serverProgram, testutil::buildpaths::devtoolProgram})
        EXPECT_TRUE(loads(loadedLibraries(program), std::regex("^libkelmorvane-core\\.so"))) << program;
}

TEST(LibrarySplitTest, ClientLoadsTheClientStack) {
    for (const char* file : {testutil::buildpaths::clientProgram, testutil::buildpaths::clientLibrary}) {
        std::vector<std::string> libraries = loadedLibraries(file);
        EXPECT_TRUE(loads(libraries, std::regex("^libkelmorvane-core\\.so"))) << file;
        for (const ClientStack& stack : clientStacks())
            EXPECT_TRUE(loads(libraries, stack.library)) << file << " does not load " << stack.name;
    }
}

// Library ("core" or "client") of every engine source and header, by path below src/.
std::map<std::string, std::string> engineFiles() {
    std::map<std::string, std::string> files;
    std::ifstream in(testutil::buildpaths::engineLibrariesList);
    std::string library, path;
    while (in >> library >> path) files[path] = library;
    return files;
}

// The includes of a source text that name client code: a client file of the
// engine, or the headers of SDL, Vulkan or OpenAL.
std::vector<std::string> clientIncludesOf(const std::string& text, const std::map<std::string, std::string>& files) {
    static const std::regex include(R"(^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"])");
    static const std::regex clientHeader("^(SDL|vulkan/|AL/)");
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, include)) continue;
        std::string name = match[2];
        bool client = match[1] == "<" ? std::regex_search(name, clientHeader)
                                      : files.count(name) && files.at(name) == "client";
        if (client) found.push_back(name);
    }
    return found;
}

TEST(LibrarySplitTest, CoreFilesIncludeNoClientCode) {
    std::map<std::string, std::string> files = engineFiles();
    ASSERT_EQ(files.at("core/KelmorvaneSession.cpp"), "core");
    ASSERT_EQ(files.at("core/KelmorvaneClient.cpp"), "client");
    ASSERT_EQ(files.at("platform/Sdl.h"), "client");

    EXPECT_EQ(clientIncludesOf("#include <SDL.h>\n # include \"platform/Sdl.h\"\n#include <vulkan/vulkan.h>\n"
                               "#include <AL/al.h>\n#include \"core/Log.h\"\n#include <string>\n// #include <SDL.h>\n",
                               files),
              (std::vector<std::string>{"SDL.h", "platform/Sdl.h", "vulkan/vulkan.h", "AL/al.h"}));
    // The client session does include client code, so the check sees real files.
    EXPECT_FALSE(clientIncludesOf(testutil::readFile(std::string(KELMORVANE_SOURCE_DIR) + "/src/core/KelmorvaneClient.h"), files).empty());

    for (const auto& [path, library] : files) {
        if (library != "core") continue;
        std::string text = testutil::readFile(std::string(KELMORVANE_SOURCE_DIR) + "/src/" + path);
        EXPECT_EQ(clientIncludesOf(text, files), std::vector<std::string>{}) << path;
    }
}

} // namespace
