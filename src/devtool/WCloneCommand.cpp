/*
 * Parses the command line, then hands one copy job to a background cloner and waits for it.
 * Options are read in full before the cloner is built, so a bad option ends the command before the
 * cloner gets either path. The cloner reports through a single error string, which is therefore
 * looked at twice: after construction and after the job has run.
 */
#include "devtool/WCloneCommand.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "core/Async.h"
#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "storage/AsyncWorldCloner.h"

namespace {

const char* const wcloneUsage = "Syntax: wclone <filename> <newfilename> [--enable-cheats] [--set-avatar=<number>] "
                          "[--singleplayer=<player-name>]";
const std::string avatarOption = "--set-avatar=";
const std::string playerOption = "--singleplayer=";
constexpr long numAvatars = 16;

// A decimal integer with leading blanks and a sign allowed and trailing
// characters ignored, naming one of the sixteen avatars.
std::optional<WorldAvatar> parseAvatar(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would make
    // a good number look bad.
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    // An empty text leaves end at begin and is refused; "12abc" gives 12, while "16" and "-1" fall
    // outside 0 to 15.
    if (end == begin || errno == ERANGE || value < 0 || value >= numAvatars) return std::nullopt;
    return static_cast<WorldAvatar>(value);
}

} // namespace

int WCloneCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasAtLeastArguments(args, 4, wcloneUsage)) return 1;

    // A later option overrides an earlier one.
    bool cheats = false;
    std::optional<WorldAvatar> avatar;
    std::string playerName;
    for (size_t k = 4; k < args.size(); ++k) {
        const std::string& option = args[k];
        if (option == "--enable-cheats") {
            cheats = true;
        } else if (option.starts_with(avatarOption)) {
            std::string number = option.substr(avatarOption.size());
            avatar = parseAvatar(number);
            if (!avatar) {
                Log::error(formatString("Invalid avatar number: $+", number));
                return 1;
            }
        } else if (option.starts_with(playerOption)) {
            // "--singleplayer=" with nothing after it leaves an empty name, the same as not giving
            // the option.
            playerName = option.substr(playerOption.size());
        } else {
            Log::error(formatString("Unknown option: $+", option));
            return 1;
        }
    }

    AsyncWorldCloner cloner(args[2], args[3]);
    if (!cloner.getError().empty()) {
        Log::error(formatString("Failed to clone the world: $+", cloner.getError()));
        return 1;
    }
    cloner.start(cheats, avatar, playerName);
    // The copy is one job on the pool; once its queues are empty it has run.
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    if (!cloner.getError().empty()) {
        Log::error(formatString("Failed to clone the world: $+", cloner.getError()));
        return 1;
    }
    Log::info("World successfully cloned.");
    return 0;
}
