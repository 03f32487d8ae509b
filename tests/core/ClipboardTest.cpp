#include "core/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Sdl.h"

// SDL's dummy video driver keeps the clipboard inside the process.
TEST(ClipboardTest, PutGetAndEmpty) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(sdl::initVideo()) << sdl::getError();
    Clipboard::put("h\xc3\xa9llo, world");
    EXPECT_TRUE(Clipboard::hasText());
    EXPECT_EQ(Clipboard::get(), "h\xc3\xa9llo, world");
    Clipboard::put("");
    EXPECT_FALSE(Clipboard::hasText());
    EXPECT_EQ(Clipboard::get(), "");
    sdl::quit();
}
