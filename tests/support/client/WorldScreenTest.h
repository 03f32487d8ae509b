#pragma once
// The base of the single-player screens' tests: a screen test in a folder
// of its own (the client's working folder, with its "worlds"), the world
// types and block names registered, icons of a known size, and world files
// written as the tests need them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "render/Material.h"
#include "render/WorldAvatarMaterial.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"
#include "support/WorldgenFixtures.h"
#include "support/client/ScreenTest.h"
#include "worldgen/WorldTypeRegistry.h"

namespace testutil {

class WorldScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        worldTypeRegistry.registerAllWorldTypes();
        settings = Settings();
        settings.sessionType = "client";
        for (Material* icon : {&Material::create, &Material::clone, &Material::trash, &Material::edit, &Material::alert,
                               &Material::accept, &Material::singleplayer, &Material::worldBasics,
                               &Material::worldAdvanced, &Material::rightArrow, &Material::random})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        for (WorldAvatar avatar : worldAvatarList)
            getWorldAvatarMaterial(avatar).setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    void TearDown() override {
        ScreenTest::TearDown();
        worldTypeRegistry.shutdown();
        settings = Settings();
    }

    // A survival world's header fields: this build's version unless given.
    static HeaderFields survivalWorld(uint64_t seed = 7, uint8_t avatar = 3, bool cheats = false,
                                      Version version = Version::ofThisBuild) {
        HeaderFields fields;
        fields.version = version;
        fields.avatar = avatar;
        fields.flags = cheats ? 1 : 0;
        fields.typeID = "main:survival";
        fields.settings.clear();
        for (int k = 0; k < 8; ++k) fields.settings.push_back(static_cast<uint8_t>(seed >> (8 * k)));
        return fields;
    }
    static std::string worldPath(const std::string& name) { return "worlds/" + name + ".kelmorvane"; }
    static void addWorld(const std::string& name, const HeaderFields& fields,
                         std::map<std::string, std::vector<uint8_t>> entries = {}) {
        std::filesystem::create_directories("worlds");
        ASSERT_TRUE(writeWorldFile(worldPath(name), fields, std::move(entries))) << name;
    }

    TempDir folder;
    ScopedCwd cwd{folder.path()};
    ScopedBlockNames blocks{{}};
};

} // namespace testutil
