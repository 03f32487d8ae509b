/*
 * Loads, changes and stores the settings of one session as key=value text. init first learns the
 * session type, which chooses the file name and the keys that apply, then passes each line of the
 * file to set and finally calls save. set parses and checks a value before storing it in its
 * member and reports refusals as text; it does not write the file. save regenerates the whole file
 * from the members, the unrecognised keys and a refused port, so comments a user added by hand are
 * not kept.
 */
#include "core/Settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "platform/ReplaceFile.h"

Settings settings;

namespace {
namespace settingsfile {

// The sessions a key belongs to; All keys are written to the file of whatever session is running.
enum class Kind { All, Client, Server };

// One row per known key, with the text save prints above it. The description may be null, the
// label may not.
struct KeyInfo {
    const char* key;
    Kind kind;
    const char* label;
    const char* description;
};

// The order here is the order in the file. A new key also needs a branch in set and one in save:
// without the latter, save would write the key with nothing after the equals sign, and without a
// row here a value accepted by set would never be stored.
const KeyInfo keyTable[] = {
    {"horizontalViewDistance", Kind::All, "Horizontal viewing distance", "The horizontal viewing distance, in chunks."},
    {"verticalViewDistance", Kind::All, "Vertical viewing distance", "The vertical viewing distance, in chunks."},
    {"fov", Kind::Client, "Field of view", "The vertical field of view, in degrees."},
    {"cameraSensitivity", Kind::Client, "Camera sensitivity", "Controls how fast the camera moves when the mouse is moved."},
    {"godRaySamples", Kind::Client, "God ray samples", "Higher values produce higher-quality god rays, but can hurt performance."},
    {"framebufferResolution", Kind::Client, "Game resolution", "The resolution of the game, as % of the screen size."},
    {"specularLighting", Kind::Client, "Fancy reflections", "Controls whether a conemarching should be used for reflective materials."},
    {"particleEffects", Kind::Client, "Particle effects", "Controls whether particle effects such as flames are on or off."},
    {"fxaa", Kind::Client, "Anti-aliasing (FXAA)", "Controls whether anti-aliasing via FXAA should be enabled."},
    {"ambientOcclusion", Kind::Client, "Ambient occlusion", "Controls whether ray-based ambient occlusion should be enabled."},
    {"shadows", Kind::Client, "Shadows", "Controls whether shadows are enabled."},
    {"masterVolume", Kind::Client, "Master volume", nullptr},
    {"preferredTemperatureScale", Kind::Client, "Temperature scale", "Controls which units to use when showing temperatures."},
    {"allowRegisterRequests", Kind::Server, "Allow registration requests", "Whether or not new users should be able to request accounts."},
    {"autoApproveRegisterRequests", Kind::Server, "Auto-approve registration requests",
     "Whether or not new account requests should be immediately accepted without admin approval."},
    {"motto", Kind::Server, "Server motto",
     "The motto displayed to users who ping the server, e.g. on the multiplayer screen.\nMaximum 32 characters."},
    {"serverPort", Kind::Server, "The port number on which the server should listen", nullptr},
    {"numAsyncThreads", Kind::All, "Number of threads in the async pool",
     "Async threads perform work such as loading and generating chunks.\n"
     "However, too many async threads can cause unnecessary load on the CPU and slow down the game.\n"
     "\n"
     "You can set this to 'auto' to make the game automatically decide this number based on your hardware.\n"
     "It is recommended that you leave this as 'auto' unless you have some special requirements."},
    {"validationLayers", Kind::Client, "Validation layers", "Whether Vulkan validation layers should be enabled."},
    {"keyBindings", Kind::Client, "The map of key bindings", "Specifies which action verb is mapped to which SDL scancode."},
};

bool appliesTo(Kind kind, const std::string& sessionType) {
    return kind == Kind::All || (kind == Kind::Client && sessionType == "client") ||
           (kind == Kind::Server && sessionType == "server");
}

constexpr const char* notAWholeNumber = "the value must be a whole number and nothing else";

// Reads a signed decimal integer: white space around it is skipped, and
// anything else after the digits refuses the value ("24325junk" is no
// number). Refusals are said in the settings' own words, not the converter's.
int toInt(const std::string& text) {
    // Receives how many characters stoi consumed, leading white space included. For "42 " it is 2,
    // and only spaces or tabs may follow from there.
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(notAWholeNumber);
    } catch (const std::out_of_range&) {
        throw std::out_of_range("the number is too far from zero");
    }
    if (text.find_first_not_of(" \t", used) != std::string::npos) throw std::invalid_argument(notAWholeNumber);
    return value;
}

// The same, refused outside the values its readers can use: `what` "must lie
// between" the two.
int toIntWithin(const std::string& text, int low, int high, const char* what = "the value") {
    // Built ahead of the parse because both refusals below use it, for example "the port must lie
    // between 1 and 65535".
    const std::string range = formatString("$+ must lie between $+ and $+", what, low, high);
    int value = 0;
    try {
        value = toInt(text);
    } catch (const std::out_of_range&) {
        // A number too large for int is refused in the same words as one just outside the range.
        // Text that is no number keeps toInt's own message, since that exception passes through.
        throw std::out_of_range(range);
    }
    if (value < low || value > high) throw std::out_of_range(range);
    return value;
}

// View distances in chunks: the box of chunks held around a player grows
// with their cube, and 32 already holds 65 × 65 × 65 chunks.
constexpr int minViewDistance = 1, maxViewDistance = 32;

// These two must produce the very words set accepts for the same key; otherwise a saved file would
// be refused at the next start.
const char* onOff(bool value) { return value ? "on" : "off"; }
const char* yesNo(bool value) { return value ? "yes" : "no"; }

// Reads one physical line as text: a file edited on another system may end
// its lines with CR LF, and that one carriage return is not part of the line.
bool readTextLine(std::istream& in, std::string& line) {
    // A last line without a line break still counts as a line; false comes only when nothing is
    // left to read.
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// Whether the file at `path` holds exactly `text` (read only when the sizes match).
bool fileHolds(const std::string& path, const std::string& text) {
    std::error_code error;
    // A file that is missing or cannot be examined counts as different, so the caller goes on to
    // write it.
    if (std::filesystem::file_size(path, error) != text.size() || error) return false;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    std::string held(text.size(), '\0');
    if (!in.read(held.data(), static_cast<std::streamsize>(held.size()))) return false;
    // The peek catches a file that grew after its size was taken.
    return held == text && in.peek() == std::char_traits<char>::eof();
}

} // namespace settingsfile
} // namespace

// A server session gives "kelmorvane-server.conf", relative to the working directory, so client
// and server settings stay in separate files.
std::string Settings::getFileName() const { return formatString("kelmorvane-$+.conf", sessionType); }

void Settings::init() {
    using namespace settingsfile;
    // Must come before anything else here: getFileName, set and save all depend on sessionType.
    sessionType = kelmorvane->getSessionTypeName();
    std::ifstream in(getFileName(), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        // Not fatal: the members keep their present values, and the save at the end creates the
        // file from them.
        Log::warn("Could not read settings file (it might not yet exist).");
    } else {
        std::string line;
        while (readTextLine(in, line)) {
            // Tested only on the first physical line of an entry, so a continuation line that
            // starts with # is part of the value.
            if (line.empty() || line[0] == '#') continue;
            // A trailing backslash joins the next line: "motto=Hello \" followed by "world" reads
            // as "motto=Hello world". It is a loop because the joined line may end in a backslash
            // again.
            while (!line.empty() && line.back() == '\\') {
                line.pop_back();
                std::string next;
                if (!readTextLine(in, next)) {
                    Log::error("Unterminated trailing backlash on last line");
                    // Leaves only the joining loop; what was read so far is still handled as an
                    // entry, without its backslash.
                    break;
                }
                line += next;
            }
            // The first equals sign splits the line, so a value may contain more of them. Nothing
            // is trimmed: "fov = 90" has the key "fov " with a space, which set does not
            // recognise.
            size_t equals = line.find('=');
            if (equals == std::string::npos) {
                Log::error(formatString("Invalid config line: $+", line));
                continue;
            }
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            if (key.empty()) {
                Log::error(formatString("Config line with empty key: $+", line));
                continue;
            }
            Log::debug(formatString("Setting key `$+` to value `$+`", key, value));
            // Unknown keys are kept for save but still return an error, so they are logged as
            // well. If a key occurs twice, the later accepted value wins.
            std::string error = set(key, value, true);
            if (!error.empty()) {
                Log::error(formatString("Could not set `$+` to `$+`: $+", key, value, error));
                // The file's own port line stays as written: the server does not start on another port.
                if (sessionType == "server" && key == "serverPort") refusedServerPort = value;
            }
        }
    }
    // Runs even when nothing was read or some lines were refused. Keys absent from the file gain a
    // line with their current value, and a refused value is replaced by the one in memory, except
    // for the server's port.
    save();
}

// Returns an empty string on success and a message for the user otherwise. A refused value leaves
// its member as it was, because parsing throws before the assignment. With keepUnknown an
// unrecognised key is remembered for save, yet is still reported as an error.
std::string Settings::set(std::string key, std::string value, bool keepUnknown) {
    using namespace settingsfile;
    // A rewritten file must read back to the same settings: a line break would
    // end the value early and a trailing backslash would swallow the next line.
    if (value.find_first_of("\r\n") != std::string::npos || (!value.empty() && value.back() == '\\'))
        return formatString("Invalid value for `$+`: the value must not hold a line break or end in a backslash", key);

    // Matches the two words exactly, so "On" or "true" is refused and the field stays unchanged.
    auto boolSetting = [&](bool& field, const char* yes, const char* no) -> std::string {
        if (value == yes) field = true;
        else if (value == no) field = false;
        else return formatString("Setting `$+` must be `$+` or `$+`", key, yes, no);
        return "";
    };
    // A key of the other session type matches no branch below and is treated as unknown, so a
    // client key in a server's file can survive a rewrite without taking effect.
    const bool client = sessionType == "client";
    const bool server = sessionType == "server";
    try {
        // View distances as above; the client's other numbers take the ranges
        // its settings screen offers.
        if (key == "horizontalViewDistance") horizontalViewDistance = toIntWithin(value, minViewDistance, maxViewDistance);
        else if (key == "verticalViewDistance") verticalViewDistance = toIntWithin(value, minViewDistance, maxViewDistance);
        else if (client && key == "fov") fov = toIntWithin(value, 30, 120);
        else if (client && key == "cameraSensitivity") cameraSensitivity = toIntWithin(value, 1, 30);
        else if (client && key == "godRaySamples") godRaySamples = toIntWithin(value, 0, 100);
        else if (client && key == "framebufferResolution") framebufferResolution = toIntWithin(value, 1, 100);
        else if (client && key == "specularLighting") return boolSetting(specularLighting, "on", "off");
        else if (client && key == "particleEffects") return boolSetting(particleEffects, "on", "off");
        else if (client && key == "fxaa") return boolSetting(fxaa, "on", "off");
        else if (client && key == "ambientOcclusion") return boolSetting(ambientOcclusion, "on", "off");
        else if (client && key == "shadows") return boolSetting(shadows, "on", "off");
        else if (client && key == "masterVolume") masterVolume = toIntWithin(value, 0, 100);
        else if (client && key == "preferredTemperatureScale") preferredTemperatureScale = getTemperatureScaleByEnumName(value);
        else if (server && key == "allowRegisterRequests") return boolSetting(allowRegisterRequests, "yes", "no");
        else if (server && key == "autoApproveRegisterRequests") return boolSetting(autoApproveRegisterRequests, "yes", "no");
        else if (server && key == "motto") motto = value;
        else if (server && key == "serverPort") {
            serverPort = toIntWithin(value, 1, 65535, "the port");
            // Reached only once the new port has been accepted; from here on save writes
            // serverPort again instead of the refused text.
            refusedServerPort.reset();
        } else if (key == "numAsyncThreads") {
            // An empty optional stands for "auto". Numbers below 1 are raised to 1 rather than
            // refused, so "0" and "-3" both give one thread; there is no upper limit besides that
            // of int.
            if (value == "auto") numAsyncThreads.reset();
            else numAsyncThreads = std::max(toInt(value), 1);
        } else if (client && key == "validationLayers") return boolSetting(validationLayers, "on", "off");
        else if (client && key == "keyBindings") {
            // Parsed into a copy, so that an exception halfway through leaves the current bindings
            // whole.
            KeyActionMap bindings = keyBindings;
            bindings.deserialize(value);
            keyBindings = std::move(bindings);
        } else {
            if (keepUnknown) {
                bool replaced = false;
                for (auto& entry : unknownKeys) {
                    // A repeated unknown key keeps its first position but takes the latest value,
                    // so the rewritten file holds it once.
                    if (entry.first == key) {
                        entry.second = value;
                        replaced = true;
                    }
                }
                if (!replaced) unknownKeys.emplace_back(key, value);
            }
            return formatString("Invalid settings key `$+`", key);
        }
    } catch (const std::exception& e) {
        // Turns the parsers' exceptions into the same kind of result as other refusals: fov set to
        // 200 gives "Invalid value for `fov`: 200: the value must lie between 30 and 120".
        return formatString("Invalid value for `$+`: $+: $+", key, value, e.what());
    }
    return "";
}

// Writes a blank line, the label and, if there is one, the description as comment lines. The full
// stop after the label is added here, so labels in the table go without one.
void Settings::printComments(std::ostream& out, const char* label, const char* description) {
    out << "\n# " << label << ".\n";
    if (!description) return;
    out << "#\n";
    std::string text = description;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        // Every line of a description needs its own # prefix, or init would take the text for a
        // setting. An empty line in the description becomes a bare "# ".
        out << "# " << text.substr(start, end == std::string::npos ? std::string::npos : end - start) << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void Settings::save() {
    using namespace settingsfile;
    // Composed in memory first, so the complete text can be compared with the file and then
    // replace it in one go.
    std::ostringstream out;
    out << "# Kelmorvane " << sessionType << " configuration file.\n";
    for (const KeyInfo& info : keyTable) {
        if (!appliesTo(info.kind, sessionType)) continue;
        printComments(out, info.label, info.description);
        std::string key = info.key;
        out << key << '=';
        if (key == "horizontalViewDistance") out << horizontalViewDistance;
        else if (key == "verticalViewDistance") out << verticalViewDistance;
        else if (key == "fov") out << fov;
        else if (key == "cameraSensitivity") out << cameraSensitivity;
        else if (key == "godRaySamples") out << godRaySamples;
        else if (key == "framebufferResolution") out << framebufferResolution;
        else if (key == "specularLighting") out << onOff(specularLighting);
        else if (key == "particleEffects") out << onOff(particleEffects);
        else if (key == "fxaa") out << onOff(fxaa);
        else if (key == "ambientOcclusion") out << onOff(ambientOcclusion);
        else if (key == "shadows") out << onOff(shadows);
        else if (key == "masterVolume") out << masterVolume;
        else if (key == "preferredTemperatureScale") out << getTemperatureScaleEnumName(preferredTemperatureScale);
        else if (key == "allowRegisterRequests") out << yesNo(allowRegisterRequests);
        else if (key == "autoApproveRegisterRequests") out << yesNo(autoApproveRegisterRequests);
        else if (key == "motto") out << motto;
        else if (key == "serverPort") {
            // The refused text goes back into the file unchanged; writing serverPort here would
            // put the port in memory in its place and hide the mistake at the next start.
            if (refusedServerPort) out << *refusedServerPort;
            else out << serverPort;
        }
        else if (key == "numAsyncThreads") {
            if (numAsyncThreads) out << *numAsyncThreads;
            else out << "auto";
        } else if (key == "validationLayers") out << onOff(validationLayers);
        else if (key == "keyBindings") out << keyBindings;
        out << '\n';
    }
    // The heading starts with #, so init skips it on reading and it does not pile up over repeated
    // saves. The entries below it are read as unknown again, until a session recognises them.
    if (!unknownKeys.empty()) {
        out << "\n# The following settings were found in this file but not recognised by the most recently\n"
               "# ran version of the game. They are kept in case they are used by another version.\n"
               "# You can remove them if they aren't necessary anymore.\n";
        for (const auto& [key, value] : unknownKeys) out << key << '=' << value << '\n';
    }
    const std::string text = out.str();
    // A file already holding exactly this text is left alone: every start of every session kind saves, and
    // replacing a file syncs it and its folder to the disk.
    if (fileHolds(getFileName(), text)) return;
    // A failed write is only logged; the settings in memory stay in force for this session.
    if (!platform::replaceFileContents(getFileName(), text)) Log::error("Failed to write the settings file!");
}
