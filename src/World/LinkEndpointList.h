#pragma once
// A link's endpoints, nearest first, as picks from a pool of endpoints the
// links of one port list share: a link of a large network then holds an
// index per endpoint instead of a copy of each machine's handle, and is made
// and dropped without touching the machines' reference counts.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

template <typename Endpoint>
class LinkEndpointList {
public:
    using Pool = std::vector<Endpoint>;
    using value_type = Endpoint;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Endpoint;
        using difference_type = std::ptrdiff_t;
        using pointer = const Endpoint*;
        using reference = const Endpoint&;

        const_iterator() = default;
        const_iterator(const Endpoint* pool, const uint32_t* at) : pool(pool), at(at) {}
        const Endpoint& operator*() const { return pool[*at]; }
        const Endpoint* operator->() const { return &pool[*at]; }
        const_iterator& operator++() {
            ++at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at == b.at; }

    private:
        const Endpoint* pool = nullptr;
        const uint32_t* at = nullptr;
    };
    using iterator = const_iterator;

    // What each port of a list offers the links made from it as a
    // connection's target: the pool of resolved endpoints and, per port,
    // its endpoint's place in the pool or none.
    struct Targets {
        static constexpr uint32_t none = ~uint32_t(0);
        std::shared_ptr<const Pool> pool;
        std::vector<uint32_t> of;
    };

    LinkEndpointList() = default;
    // Endpoints of the link's own.
    explicit LinkEndpointList(std::vector<Endpoint> own)
        : pool(std::make_shared<const Pool>(std::move(own))), picks(pool->size()) {
        for (size_t k = 0; k < picks.size(); ++k) picks[k] = static_cast<uint32_t>(k);
    }
    // The pool's endpoints at `picks`, in that order; each pick below the
    // pool's size.
    LinkEndpointList(std::shared_ptr<const Pool> pool, std::vector<uint32_t> picks)
        : pool(std::move(pool)), picks(std::move(picks)) {}

    size_t size() const { return picks.size(); }
    bool empty() const { return picks.empty(); }
    const Endpoint& operator[](size_t k) const { return (*pool)[picks[k]]; }
    const_iterator begin() const { return const_iterator(pool ? pool->data() : nullptr, picks.data()); }
    const_iterator end() const { return const_iterator(pool ? pool->data() : nullptr, picks.data() + picks.size()); }

private:
    std::shared_ptr<const Pool> pool;
    std::vector<uint32_t> picks;
};
