/*
 * Checks the text that sizes, tick counts and temperatures turn into, mostly through tables whose
 * entries sit at unit and rounding boundaries. The temperature cases also cover the global
 * settings object, which supplies the scale when a caller passes none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Log.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "support/TestUtil.h"

TEST(NumberFormat, DataSizes) {
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // A unit is left only above 1024 of it: 1024 stays in bytes and 1025 becomes KB. Decimals are
    // cut, not rounded: 1535 / 1024 = 1.499 gives 1.49.
    const Case cases[] = {
        {0, "0 B"},          {1024, "1024 B"},       {1025, "1 KB"},
        {1535, "1.49 KB"},   {1536, "1.5 KB"},       {1048576, "1024 KB"},
        {1049600, "1 MB"},   {5ull << 40, "5 TB"},   {UINT64_MAX, "15.99 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatDataSize(c.bytes), c.text) << c.bytes;
}

TEST(NumberFormat, Ticks) {
    struct Case {
        uint64_t ticks;
        const char* text;
    };
    // Sixty ticks make a second, and partial seconds are dropped: 223380 / 60 = 3723 s, which is
    // 1h 2m 3s, while 215999 stays one second short of the hour.
    const Case cases[] = {{0, "0h:00m:00s"},       {59, "0h:00m:00s"},         {60, "0h:00m:01s"},
                          {223380, "1h:02m:03s"},  {216000 * 100, "100h:00m:00s"}, {215999, "0h:59m:59s"}};
    for (const Case& c : cases) EXPECT_EQ(formatTicks(c.ticks), c.text) << c.ticks;
}

TEST(NumberFormat, Temperatures) {
    struct Case {
        int kelvin;
        const char* k;
        const char* c;
        const char* f;
    };
    // Results round to the nearest degree: 273 K is 31.73 °F and shows as 32, and 255 K is -0.67
    // °F and shows as -1.
    const Case cases[] = {
        {300, "300 K", "27 \u00b0C", "80 \u00b0F"},
        {0, "0 K", "-273 \u00b0C", "-460 \u00b0F"},
        {273, "273 K", "0 \u00b0C", "32 \u00b0F"},
        {255, "255 K", "-18 \u00b0C", "-1 \u00b0F"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTemperature(c.kelvin, TemperatureScale::Kelvin), c.k);
        EXPECT_EQ(formatTemperature(c.kelvin, TemperatureScale::Celsius), c.c);
        EXPECT_EQ(formatTemperature(c.kelvin, TemperatureScale::Fahrenheit), c.f);
    }
    // The setting is global and is not restored, so it stays at Celsius after this test.
    settings.preferredTemperatureScale = TemperatureScale::Fahrenheit;
    EXPECT_EQ(formatTemperature(300), "80 \u00b0F");
    settings.preferredTemperatureScale = TemperatureScale::Celsius;
    EXPECT_EQ(formatTemperature(300), "27 \u00b0C");
}

TEST(NumberFormat, ScaleNamesAndInvalidScales) {
    EXPECT_EQ(getTemperatureScaleByEnumName("c"), TemperatureScale::Celsius);
    EXPECT_EQ(getTemperatureScaleByEnumName("F"), TemperatureScale::Fahrenheit);
    std::string log = testutil::crashLogOf([] { formatTemperature(300, static_cast<TemperatureScale>(3)); });
    EXPECT_NE(log.find("[CRASH] Invalid case."), std::string::npos);
}
