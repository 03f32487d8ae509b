#pragma once
// A named image of the interface: icons, cursors, button faces, item
// pictures. Named materials are global constants whose image is
// "images/<name>.png"; they start empty and are filled by load(), which the
// loading screen runs. Unnamed materials hold animation frames and font sheets.
//
// This is the CPU side: the decoded pixels, the size and the attribute word.
// The GPU side (the image, its four 1 × 1 companions, the 12-byte metadata
// buffer and the descriptor set) is created from these by the graphics context.
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/RGBABytes.h"

// Every named material, one X(name) each.
#define KELMORVANE_MATERIALS(X) \
    X(accept) \
    X(achievementsTab) \
    X(add) \
    X(alert) \
    X(alternator) \
    X(apple) \
    X(audioSettings) \
    X(backpack) \
    X(badAvatar) \
    X(bakedApple) \
    X(bannedIcon) \
    X(basicAxe) \
    X(battery) \
    X(blackDye) \
    X(blackHoleBattery) \
    X(blobAvatar) \
    X(blueChannel) \
    X(blueDye) \
    X(brassCopperBundle) \
    X(brassDust) \
    X(brassIngot) \
    X(bread) \
    X(brick) \
    X(bronzeAxe) \
    X(bronzeDust) \
    X(bronzeIngot) \
    X(bronzePickaxe) \
    X(brownDye) \
    X(capsuleLargeLead) \
    X(capsuleLargeTin) \
    X(capsuleSmallLead) \
    X(capsuleSmallTin) \
    X(carvedMap) \
    X(charcoal) \
    X(chargedBattery) \
    X(cheatBattery) \
    X(cheatCoolant) \
    X(cheatFertilizer) \
    X(cheatGrower) \
    X(cheatMap) \
    X(chemicalReactorDone) \
    X(chemicalReactorTodo) \
    X(chisel) \
    X(clone) \
    X(coal) \
    X(coil) \
    X(coloredRightArrow) \
    X(compass) \
    X(compost) \
    X(cookedMushroom) \
    X(copperDust) \
    X(copperIngot) \
    X(coralDye) \
    X(create) \
    X(crosshair) \
    X(cursor) \
    X(cyanDye) \
    X(darkBlueDye) \
    X(darkBrownDye) \
    X(darkGreenDye) \
    X(darkPinkDye) \
    X(darkRedDye) \
    X(darkYellowDye) \
    X(dataInputs) \
    X(dataOutputs) \
    X(diamond) \
    X(diamondAxe) \
    X(diamondPickaxe) \
    X(disconnectIcon) \
    X(distiller) \
    X(dough) \
    X(downArrow) \
    X(dropdown) \
    X(edit) \
    X(efficiencyUpgrade) \
    X(electricDrill) \
    X(electricFurnaceDone) \
    X(electricInputIcon) \
    X(electricOutputIcon) \
    X(emerald) \
    X(encyclopediaIcon) \
    X(exitIcon) \
    X(fan1) \
    X(filterIcon) \
    X(filterRemove) \
    X(flameIcon) \
    X(flameStatus) \
    X(flour) \
    X(fluidInputIcon) \
    X(fluidOutputIcon) \
    X(frogAvatar) \
    X(goldDust) \
    X(goldIngot) \
    X(graphicsSettings) \
    X(greenChannel) \
    X(greenDye) \
    X(heart) \
    X(heatSink) \
    X(infoIcon) \
    X(ironAxe) \
    X(ironDust) \
    X(ironIngot) \
    X(ironPickaxe) \
    X(ironPotIconDone) \
    X(ironPotIconTodo) \
    X(itemCheatBookIcon) \
    X(jetpack) \
    X(kelmorvaneAvatar) \
    X(keyBindings) \
    X(kick) \
    X(laser) \
    X(leadDust) \
    X(leadIngot) \
    X(leftArrow) \
    X(lightRedDye) \
    X(lightYellowDye) \
    X(limeDye) \
    X(loginIcon) \
    X(maceratorAvatar) \
    X(maceratorDone) \
    X(magentaChannel) \
    X(magentaDye) \
    X(mapPanTool) \
    X(mapPin) \
    X(mapPinBottom) \
    X(mapPinTop) \
    X(memoryChip) \
    X(memoryChipColorLabel) \
    X(menuBackground) \
    X(moveDown) \
    X(moveUp) \
    X(multiplayer) \
    X(mushroomLeather) \
    X(nickelDust) \
    X(nickelIngot) \
    X(none) \
    X(offlineIcon) \
    X(oilCheatCapsule) \
    X(ondrelAvatar) \
    X(onlineIcon) \
    X(orangeDye) \
    X(outputBeltDefault) \
    X(outputBeltNeg) \
    X(outputBeltPos) \
    X(paperMap) \
    X(paperSheet) \
    X(pebble) \
    X(pendingIcon) \
    X(petrolCheatCapsule) \
    X(ping1) \
    X(ping2) \
    X(ping3) \
    X(ping4) \
    X(pingError) \
    X(pinkDye) \
    X(plutoniumCaptureCell) \
    X(plutoniumCheatCapsule) \
    X(plutoniumFissionCell) \
    X(potTemperature) \
    X(progress) \
    X(progressionTree) \
    X(purpleDye) \
    X(quartz) \
    X(quartzFork) \
    X(rake) \
    X(random) \
    X(recipeBookIcon) \
    X(redChannel) \
    X(redDye) \
    X(redOrangeDye) \
    X(refuCheatCapsule) \
    X(registerIcon) \
    X(reset) \
    X(rightArrow) \
    X(rubber) \
    X(rubberTreeSap) \
    X(runningShoes) \
    X(ruzuAvatar) \
    X(scancodePicker) \
    X(screwdriver) \
    X(settings) \
    X(siliconDust) \
    X(siliconIngot) \
    X(siliconSheet) \
    X(silverDust) \
    X(silverIngot) \
    X(singleplayer) \
    X(spawnPoint) \
    X(speedUpgrade) \
    X(statsIcon) \
    X(steamGeneratorDone) \
    X(steamGeneratorTodo) \
    X(steelAxe) \
    X(steelClaws) \
    X(steelDust) \
    X(steelIngot) \
    X(steelPickaxe) \
    X(stick) \
    X(stoneAgeIcon) \
    X(stoneAxe) \
    X(stonePickaxe) \
    X(stonePotIconDone) \
    X(stonePotIconTodo) \
    X(sub) \
    X(switchUI) \
    X(taviskAvatar) \
    X(tealDye) \
    X(tempCelsius) \
    X(tempFahrenheit) \
    X(tempKelvin) \
    X(textCursor) \
    X(tinCopperBundle) \
    X(tinDust) \
    X(tinIngot) \
    X(trash) \
    X(treeIcon) \
    X(turbine) \
    X(upgradeIcon) \
    X(uraniumDust) \
    X(uraniumFissionCell) \
    X(violetDye) \
    X(waterCheatCapsule) \
    X(wheat) \
    X(whiteDye) \
    X(wireActivated) \
    X(wireDeactivated) \
    X(woodPulp) \
    X(worldAdvanced) \
    X(worldBasics) \
    X(yellowDye) \
    X(yellowGreenDye) \

class Material {
public:
    // Attribute bits of the metadata word.
    static constexpr uint32_t FixedColor = 1; // a font sheet whose pixels keep their own colours

    // The name is not copied and must outlive the material; a named material
    // enters the table (replacing an earlier one of the same name).
    explicit Material(const char* name, uint8_t grey = 0);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // Logs "Loading material '<name>' ..." and loads "images/<name>.png".
    void load(std::atomic<uint32_t>& progress);
    // Decodes the image file at path (fatal when it cannot) and raises
    // progress by one once the material is complete.
    void load(const std::string& path, std::atomic<uint32_t>& progress);

    // The named material, or null.
    static Material* byName(const std::string& name);
    static const std::unordered_map<std::string, Material*>& materialTable();

    const char* getName() const { return name; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // RGBA bytes, row 0 first; empty until loaded.
    const std::vector<uint8_t>& getPixels() const { return pixels; }
    RGBABytes getGreyColor() const { return greyColor; }
    uint32_t getMetadataWord() const { return metadataWord; }
    void setMetadataWord(uint32_t word) { metadataWord = word; }
    // Takes pixels made in the program (width × height × 4 bytes).
    void setPixels(int width, int height, std::vector<uint8_t> rgba);

#define KELMORVANE_DECLARE_MATERIAL(n) static Material n;
    KELMORVANE_MATERIALS(KELMORVANE_DECLARE_MATERIAL)
#undef KELMORVANE_DECLARE_MATERIAL
    // Built by the graphics context from pixels, not loaded: 1 × 1 white and
    // the 64 × 64 game icon. Neither is in the table.
    static Material white;
    static Material internalGameIcon;

private:
    static std::unordered_map<std::string, Material*>& table();

    const char* name;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> pixels;
    RGBABytes greyColor;
    uint32_t metadataWord = 0;
};
