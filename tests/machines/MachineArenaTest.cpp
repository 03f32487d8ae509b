#include "machines/MachineArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Piece {
    unsigned char* at;
    size_t bytes;
    unsigned char fill;
};

void fillPiece(const Piece& p) {
    std::memset(p.at, p.fill, p.bytes);
}

bool pieceIntact(const Piece& p) {
    for (size_t k = 0; k < p.bytes; ++k)
        if (p.at[k] != p.fill) return false;
    return true;
}

uintptr_t address(const void* at) {
    return reinterpret_cast<uintptr_t>(at);
}

// Pieces come one after another in the order asked, each rounded up to
// whole granules and aligned to one: machines made in a row lie in a row.
TEST(MachineArena, PiecesFollowOneAnotherInTheOrderAsked) {
    MachineArena arena;
    const size_t sizes[] = {128, 48, 24, 1, 16, 200};
    std::vector<void*> pieces;
    for (size_t bytes : sizes) pieces.push_back(arena.allocate(bytes));
    for (size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(address(pieces[k]) % MachineArena::granule, 0u) << k;
        if (k == 0) continue;
        size_t rounded = (sizes[k - 1] + MachineArena::granule - 1) / MachineArena::granule * MachineArena::granule;
        EXPECT_EQ(address(pieces[k]), address(pieces[k - 1]) + rounded) << k;
    }
    for (size_t k = 0; k < pieces.size(); ++k) arena.deallocate(pieces[k], sizes[k]);
}

// A piece given back serves the next request of its size, never one of
// another: a larger request would run over its neighbour.
TEST(MachineArena, GivenBackPiecesServeTheirOwnSizeOnly) {
    MachineArena arena;
    void* a = arena.allocate(48);
    void* b = arena.allocate(48);
    arena.deallocate(a, 48);
    void* larger = arena.allocate(64);
    EXPECT_NE(larger, a);
    void* same = arena.allocate(40);
    EXPECT_EQ(same, a);
    arena.deallocate(b, 48);
    arena.deallocate(larger, 64);
    arena.deallocate(same, 40);
}

// Mixed sizes given and taken back across several blocks, past the largest
// piece to the general heap: no two live pieces overlap and none runs past
// its block (the sanitizer build sees a write past the block).
TEST(MachineArena, LivePiecesNeverOverlap) {
    MachineArena arena;
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> size(1, MachineArena::largest + 256);
    std::vector<Piece> live;
    unsigned char fill = 1;
    size_t asked = 0;
    for (int round = 0; round < 6000; ++round) {
        if (!live.empty() && random() % 3 == 0) {
            size_t k = random() % live.size();
            ASSERT_TRUE(pieceIntact(live[k])) << round;
            arena.deallocate(live[k].at, live[k].bytes);
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        size_t bytes = size(random);
        Piece p{static_cast<unsigned char*>(arena.allocate(bytes)), bytes, fill};
        fill = static_cast<unsigned char>(fill == 255 ? 1 : fill + 1);
        fillPiece(p);
        live.push_back(p);
        asked += bytes;
    }
    EXPECT_GT(asked, 2 * MachineArena::blockBytes);
    for (const Piece& p : live) {
        EXPECT_TRUE(pieceIntact(p));
        arena.deallocate(p.at, p.bytes);
    }
}

} // namespace
