/*
 * Writes a font of five glyphs and its sheet into an asset tree and loads it during construction,
 * leaving the load's message in error for the test to check.
 */
#include "support/client/FontFixture.h"

#include <atomic>

namespace testutil {

FontFixture::FontFixture() {
    // Each x is the sum of the widths before it: 0, 3, 8, 10 and 14.
    files.text("fonts/t/t.def", "glyphHeight 7\nsheet s\n"
                                "range 61..61 at 0,0 width=3\n"
                                "range 62..62 at 3,0 width=5\n"
                                "range 25CF..25CF at 8,0 width=2\n"
                                "range FFFD..FFFD at 10,0 width=4\n"
                                "range 49..49 at 14,0 width=1\n");
    // Column 14 holds 'I': rows 0 to 6 set except row 3.
    files.png("fonts/t/s.png", 16, 7,
              {"..............#.", "..............#.", "..............#.", "................", "..............#.",
               "..............#.", "..............#."});
    std::atomic<uint32_t> progress{0};
    error = loaded.load("t", progress);
}

} // namespace testutil
