#pragma once
// A panel's copy of a list the host pushes, with widgets bound to its
// entries: a pushed list of the same length is moved into the entries in
// place, so the bindings stay valid; one of another length replaces it.
#include <algorithm>
#include <utility>
#include <vector>

template <typename T>
void updateMirrorList(std::vector<T>& mirror, std::vector<T>&& pushed) {
    if (pushed.size() == mirror.size())
        std::move(pushed.begin(), pushed.end(), mirror.begin());
    else
        mirror = std::move(pushed);
}
