#pragma once
// One element of a vector chosen with equal chance, from a Mersenne twister
// seeded afresh from the system's random device at every call. The vector
// must not be empty.
#include <random>
#include <vector>

template <typename T>
const T& pickRandom(const std::vector<T>& items) {
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<size_t> index(0, items.size() - 1);
    return items[index(generator)];
}
