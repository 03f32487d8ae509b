#pragma once
// The counter font that item stacks draw their counts with, for widget
// tests: digits 3 pixels wide, one pixel apart, loaded from a small asset tree.
#include <atomic>

#include <gtest/gtest.h>

#include "render/Font.h"
#include "support/AssetFixture.h"

namespace testutil {

inline void loadCounterFont() {
    AssetFixture files;
    files.text("fonts/counter/counter.def",
               "glyphHeight 5\nsheet s\nrange 30..39 at 0,0 width=3\nrange FFFD..FFFD at 30,0 width=3\n");
    files.png("fonts/counter/s.png", 33, 5);
    std::atomic<uint32_t> progress{0};
    ASSERT_EQ(Font::counter.load("counter", progress), "");
}

} // namespace testutil
