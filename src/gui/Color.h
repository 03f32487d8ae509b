/*
 * Declares the palette as constants with static storage, so widgets refer to one shared object per
 * name. The numbers live in the source file, and changing one needs no recompiling of the code
 * that includes this header. The helper functions take a colour by value and return a new one, so
 * they work on palette entries and on computed colours alike.
 */
#pragma once
// The GUI palette: named RGBA colours (floats from 0 to 1) that every widget
// draws with, and the derived border, darker and lighter variants.
#include <glm/vec4.hpp>

// Has only static members, so no instance is needed. A new colour needs both a declaration here
// and a definition in the source file; without the definition, code that uses it fails to link.
class Color {
public:
    static const glm::vec4 action;
    static const glm::vec4 faded;
    static const glm::vec4 warning;
    static const glm::vec4 danger;
    static const glm::vec4 shadow;
    static const glm::vec4 solidShadow;
    static const glm::vec4 focused;
    static const glm::vec4 disabled;
    static const glm::vec4 selection;
    static const glm::vec4 secondarySelection;
    static const glm::vec4 unavailableItem;
    static const glm::vec4 availableItem;
    static const glm::vec4 rechargeHighlight;
    static const glm::vec4 inputHighlight;
    static const glm::vec4 upgradeHighlight;
    static const glm::vec4 reactorHighlight;
    // Pure red and pure green at full strength; error and success use the same hues at 0.8.
    static const glm::vec4 negativeStat;
    static const glm::vec4 positiveStat;
    static const glm::vec4 fuelHighlight;
    static const glm::vec4 fuelStat;
    static const glm::vec4 progressBackground;
    static const glm::vec4 progressBar;
    // These three are only the colours of the levels; the limits between them are up to the code
    // that draws.
    static const glm::vec4 toolUsesLeftHigh;
    static const glm::vec4 toolUsesLeftMedium;
    static const glm::vec4 toolUsesLeftLow;
    static const glm::vec4 batteryTipCharged;
    static const glm::vec4 batteryTip;
    static const glm::vec4 batteryCharge;
    static const glm::vec4 batterySubglow;
    static const glm::vec4 widgetBackground;
    static const glm::vec4 tabBackground;
    static const glm::vec4 innerBackground;
    static const glm::vec4 textInput;
    static const glm::vec4 temperature;
    static const glm::vec4 frameBackground;
    static const glm::vec4 error;
    static const glm::vec4 success;
    static const glm::vec4 sectionBackground;
    static const glm::vec4 progressionTreeBackground;
    static const glm::vec4 scrollPanelBackground;
    // The row and hover colours are nearly transparent overlays, meant to be blended over a
    // background rather than to replace it.
    static const glm::vec4 tableRowEven;
    static const glm::vec4 tableRowOdd;
    static const glm::vec4 hoverColor;
    static const glm::vec4 toolPower;
    static const glm::vec4 back;
    static const glm::vec4 progressTodo;
    static const glm::vec4 progressDone;
    static const glm::vec4 progressNodeActive;
    static const glm::vec4 navLink;
    static const glm::vec4 itemEmphasis;
    static const glm::vec4 itemCountEmphasis;
    static const glm::vec4 menuEmphasis;
    static const glm::vec4 actionEmphasis;
    static const glm::vec4 reset;
    static const glm::vec4 cmdEcho;
    static const glm::vec4 help;
    static const glm::vec4 mapChunkLoading;
    static const glm::vec4 equipmentHighlight;
    static const glm::vec4 gadgetBackground;
    // Equal in value to fuelHighlight, as petrolHighlight is to inputHighlight, so colour alone
    // does not tell these pairs apart.
    static const glm::vec4 oilHighlight;
    static const glm::vec4 petrolHighlight;
    // The disabled tint has the higher alpha, 0.7 against 0.4, so it covers more of what lies
    // beneath.
    static const glm::vec4 blockSelectionTintEnabled;
    static const glm::vec4 blockSelectionTintDisabled;
    static const glm::vec4 itemUsageHeader;
    static const glm::vec4 itemUsageSection;
    static const glm::vec4 featuredItem;
    static const glm::vec4 compostViewBorder;
    static const glm::vec4 progressStartNode;

    // The darker, more transparent outline around a coloured face: red,
    // green and blue × 0.25, alpha × 0.7 (not clamped).
    static glm::vec4 borderVariant(glm::vec4 c);
    // Red, green and blue × 0.6, at least 0.
    static glm::vec4 shade(glm::vec4 c);
    // Red, green and blue × 1.4, at most 1.
    static glm::vec4 tint(glm::vec4 c);
};
