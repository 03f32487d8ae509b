/*
 * Limits repeated log lines by keeping a per-source count for a running minute. Writing goes
 * through one mutex, which sweep and summarize expect to be held already. Both write and flush
 * start a sweep at most once a second, which reports held counts and drops quiet sources; the
 * destructor reports what is left.
 */
#include "net/RefusalLog.h"

#include "core/Format.h"
#include "core/Log.h"
#include "platform/Clock.h"

RefusalLog::RefusalLog(std::string what) : what(std::move(what)) {}

RefusalLog::~RefusalLog() {
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [source, entry] : sources) summarize(source, entry);
}

void RefusalLog::summarize(const std::string& source, const Source& entry) {
    if (entry.held == 0) return;
    Log::warn(formatString("$+ more $+ from $+ within a minute.", entry.held, what, source));
}

void RefusalLog::sweep(uint64_t now) {
    lastSweep = now;
    for (auto it = sources.begin(); it != sources.end();) {
        Source& entry = it->second;
        if (now - entry.start < minuteMillis) {
            ++it;
            continue;
        }
        if (entry.held == 0) {
            it = sources.erase(it);
            continue;
        }
        // Still refused within the minute: the next one has no lines either.
        summarize(it->first, entry);
        // Starts the new minute with its lines used up, so a steady source yields summaries alone.
        entry = Source{now, firstLines, 0};
        ++it;
    }
}

void RefusalLog::write(const std::string& source, Level level, const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    const uint64_t now = platform::steadyMillis();
    if (now - lastSweep >= 1000) sweep(now);
    auto found = sources.find(source);
    if (found == sources.end()) {
        // With 1024 sources held, a new one shares the common entry, so the map stops at 1025.
        const std::string& key = sources.size() < maxSources ? source : std::string(otherSources);
        found = sources.try_emplace(key, Source{now, 0, 0}).first;
    }
    Source& entry = found->second;
    if (now - entry.start >= minuteMillis) {
        summarize(found->first, entry);
        // After 12 refusals in a minute, 10 were written and 2 held: the summary says 2, and the
        // next minute writes no lines. With none held, the source gets 10 again.
        entry = Source{now, entry.held ? firstLines : 0, 0};
    }
    if (entry.written >= firstLines) {
        ++entry.held;
        return;
    }
    ++entry.written;
    writeLine(level, line);
}

void RefusalLog::writeLine(Level level, const std::string& line) {
    switch (level) {
    case Level::Info: Log::info(line); break;
    case Level::Warn: Log::warn(line); break;
    case Level::Error: Log::error(line); break;
    }
}

void RefusalLog::flush() {
    std::lock_guard<std::mutex> guard(lock);
    const uint64_t now = platform::steadyMillis();
    if (now - lastSweep >= 1000) sweep(now);
}

size_t RefusalLog::getSourceCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return sources.size();
}
