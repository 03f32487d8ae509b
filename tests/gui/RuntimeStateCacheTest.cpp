// Interface state by key: shared objects, fresh ones for the empty key, and a
// type mismatch refused without touching the stored state. The keys are the
// test's own: the cache lives as long as the process, and the panel tests
// in it keep their real states under the real keys.
#include <gtest/gtest.h>

#include <any>

#include "gui/RuntimeStateCache.h"

namespace {

struct TabState {
    int selected = 0;
};
struct CategoryState {
    int selected = 0;
};

TEST(RuntimeStateCacheTest, OneObjectPerKeyForTheRestOfTheProcess) {
    auto first = RuntimeStateCache::get<TabState>("/test-pot/tab-list");
    EXPECT_EQ(first->selected, 0); // value-initialised
    first->selected = 2;
    first.reset(); // the widget is gone; the state stays
    auto again = RuntimeStateCache::get<TabState>("/test-pot/tab-list");
    EXPECT_EQ(again->selected, 2);
    EXPECT_EQ(again, RuntimeStateCache::get<TabState>("/test-pot/tab-list"));

    // Formatted keys keep separate states.
    auto furnace = RuntimeStateCache::get<TabState>("/test-item-proc/Electric Furnace/tab-list");
    auto macerator = RuntimeStateCache::get<TabState>("/test-item-proc/Macerator/tab-list");
    furnace->selected = 1;
    EXPECT_EQ(macerator->selected, 0);

    auto offset = RuntimeStateCache::get<int>("/test-emoji-popup/scroll-panel");
    EXPECT_EQ(*offset, 0);
}

TEST(RuntimeStateCacheTest, TheEmptyKeyGivesAFreshStateEachTime) {
    auto a = RuntimeStateCache::get<TabState>("");
    auto b = RuntimeStateCache::get<TabState>("");
    a->selected = 4;
    EXPECT_NE(a, b);
    EXPECT_EQ(b->selected, 0);
    EXPECT_EQ(RuntimeStateCache::get<TabState>("")->selected, 0);
}

TEST(RuntimeStateCacheTest, AnotherTypeUnderAKeyIsRefused) {
    RuntimeStateCache::get<TabState>("/test-mining-rig/tab-list")->selected = 3;
    EXPECT_THROW(RuntimeStateCache::get<CategoryState>("/test-mining-rig/tab-list"), std::bad_any_cast);
    EXPECT_EQ(RuntimeStateCache::get<TabState>("/test-mining-rig/tab-list")->selected, 3);
}

} // namespace
