#pragma once
// The log lines of refusals a peer can repeat as fast as its connection
// goes (logins that cost the server nothing, a player's refused requests).
// Each source (an address, a player) has its first lines written; past
// those, its refusals are counted and each minute ends with one line that
// sums them up ("25 more refused logins from [::1] within a minute."). A
// source that stays quiet for a whole minute starts afresh. Sources are held
// only while they are active and at most so many at once: past that, new
// sources share one count. Safe to use from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RefusalLog {
public:
    enum class Level { Info, Warn, Error };

    static constexpr size_t firstLines = 10;
    static constexpr size_t maxSources = 1024;
    static constexpr uint64_t minuteMillis = 60000;
    // The source counted for those that find no room.
    static constexpr const char* otherSources = "other sources";

    // `what` names the refusals in the summaries ("refused logins").
    explicit RefusalLog(std::string what);
    // The summaries still owed.
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    // Writes the line when the source may still have lines, else counts it.
    void write(const std::string& source, Level level, const std::string& line);
    // The summaries of the minutes that have ended; looks at most once a second.
    void flush();

    size_t getSourceCount() const;
    // One line at the level, uncounted.
    static void writeLine(Level level, const std::string& line);

private:
    struct Source {
        uint64_t start = 0;
        size_t written = 0;
        size_t held = 0;
    };
    // The caller holds the lock.
    void sweep(uint64_t now);
    void summarize(const std::string& source, const Source& entry);

    const std::string what;
    mutable std::mutex lock;
    std::unordered_map<std::string, Source> sources;
    uint64_t lastSweep = 0;
};
