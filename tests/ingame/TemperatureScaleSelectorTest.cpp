// The temperature scale setting: three toggles, each choice saved at once.
#include <gtest/gtest.h>

#include <string>

#include "core/Settings.h"
#include "ingame/TemperatureScaleSelector.h"
#include "render/Material.h"
#include "support/TestUtil.h"
#include "support/client/GuiTest.h"

namespace {

class TemperatureScaleSelectorTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The settings are global, so they start from their defaults here and are put back to them
        // in TearDown.
        settings = Settings();
        settings.sessionType = "client";
        for (Material* icon : {&Material::tempCelsius, &Material::tempFahrenheit, &Material::tempKelvin})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    void TearDown() override {
        settings = Settings();
        GuiTest::TearDown();
    }
    testutil::TempDir dir;
    // Declared after dir because it takes its path; members are destroyed in reverse order, so
    // this one goes before the directory does. The settings file is read back from that directory.
    testutil::ScopedCwd cwd{dir.path()};
};

TEST_F(TemperatureScaleSelectorTest, CelsiusFahrenheitKelvinEachSaved) {
    TemperatureScaleSelector selector;
    EXPECT_EQ(selector.getMinSize(), glm::ivec2(36, 12));
    drawRoot(selector, {36, 12});
    // The x values fall at the same offset in three cells 12 wide: 29 = 24 + 5, 17 = 12 + 5 and 5
    // = 0 + 5.
    const struct {
        int x;
        TemperatureScale scale;
        const char* saved;
    } clicks[] = {{29, TemperatureScale::Kelvin, "preferredTemperatureScale=K"},
                  {17, TemperatureScale::Fahrenheit, "preferredTemperatureScale=F"},
                  {5, TemperatureScale::Celsius, "preferredTemperatureScale=C"}};
    for (const auto& c : clicks) {
        selector.onMouseMoved({c.x, 5});
        selector.onMouseDown(1);
        selector.onMouseUp(1);
        EXPECT_EQ(settings.preferredTemperatureScale, c.scale);
        // Read again after each click, with no save call in between, to show that the click alone
        // writes the file.
        const std::string file = testutil::readFile(dir.file("kelmorvane-client.conf"));
        EXPECT_NE(file.find(c.saved), std::string::npos) << file;
    }
}

} // namespace
