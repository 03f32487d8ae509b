#pragma once
// Interface state that outlives the widgets showing it (a selected tab, a
// scroll offset, a search text): one shared object per text key, created on
// first use and kept for the rest of the process. Main thread only.
#include <any>
#include <memory>
#include <string>
#include <unordered_map>

class RuntimeStateCache {
public:
    // The state under the key, created value-initialised on first use. An
    // empty key gives a fresh state that is not kept. Asking for a key with
    // another type than the one stored throws std::bad_any_cast and leaves the
    // stored state alone.
    template <typename T>
    static std::shared_ptr<T> get(const std::string& key) {
        if (key.empty()) return std::make_shared<T>();
        auto found = cache.find(key);
        if (found != cache.end()) return std::any_cast<std::shared_ptr<T>>(found->second);
        auto state = std::make_shared<T>();
        cache.emplace(key, state);
        return state;
    }

private:
    static std::unordered_map<std::string, std::any> cache;
};
