/*
 * Holds the values of the shared palette and three functions that derive a new colour from a given
 * one without changing it. The constants are set up during static initialisation, so static
 * initialisers in other sources should not count on them. Several names share a value but stay
 * separate objects, so changing one leaves its twins as they were.
 */
#include "gui/Color.h"

#include <algorithm>

// The fourth number is the alpha: 1 is opaque, 0 fully transparent. Danger is this colour with red
// and green swapped.
const glm::vec4 Color::action(0.0154f, 0.452f, 0.0154f, 1);
const glm::vec4 Color::faded(0.2176f, 0.2176f, 0.2176f, 1);
const glm::vec4 Color::warning(0.8f, 0.8f, 0.03f, 1);
const glm::vec4 Color::danger(0.452f, 0.0154f, 0.0154f, 1);
const glm::vec4 Color::shadow(0, 0, 0, 0.7f);
// The opaque counterpart of shadow: nearly black rather than black, and nothing behind it shows
// through.
const glm::vec4 Color::solidShadow(0.04f, 0.04f, 0.04f, 1);
const glm::vec4 Color::focused(1, 1, 1, 1);
const glm::vec4 Color::disabled(0.4f, 0.4f, 0.4f, 1);
const glm::vec4 Color::selection(0, 0.2176f, 0.2176f, 1);
const glm::vec4 Color::secondarySelection(0.07f, 0.2176f, 0.07f, 1);
const glm::vec4 Color::unavailableItem(1, 0.05f, 0.05f, 1);
const glm::vec4 Color::availableItem(0.05f, 1, 0.05f, 1);
const glm::vec4 Color::rechargeHighlight(1, 0.2176f, 0, 1);
const glm::vec4 Color::inputHighlight(1, 1, 0, 1);
const glm::vec4 Color::upgradeHighlight(0, 1, 1, 1);
const glm::vec4 Color::reactorHighlight(1, 0.2176f, 0.1f, 1);
const glm::vec4 Color::negativeStat(1, 0, 0, 1);
const glm::vec4 Color::positiveStat(0, 1, 0, 1);
const glm::vec4 Color::fuelHighlight(1, 0, 0, 1);
const glm::vec4 Color::fuelStat(1, 0.5f, 0, 1);
const glm::vec4 Color::progressBackground(0.0063f, 0.0063f, 0.0063f, 1);
const glm::vec4 Color::progressBar(0.0707f, 1, 0.0707f, 1);
// The same numbers as progressBar, yet a separate constant. The low level swaps its red and green,
// and the medium level has both equal.
const glm::vec4 Color::toolUsesLeftHigh(0.0707f, 1, 0.0707f, 1);
const glm::vec4 Color::toolUsesLeftMedium(0.4563f, 0.4563f, 0, 1);
const glm::vec4 Color::toolUsesLeftLow(1, 0.0707f, 0.0707f, 1);
const glm::vec4 Color::batteryTipCharged(0.2176f, 1, 0.2176f, 1);
const glm::vec4 Color::batteryTip(0.531f, 0.531f, 0.531f, 1);
const glm::vec4 Color::batteryCharge(0.6121f, 1, 0.6121f, 1);
const glm::vec4 Color::batterySubglow(0.0154f, 1, 0.0154f, 1);
// Opaque, unlike the tab, inner, frame and section backgrounds, which let what lies behind them
// show.
const glm::vec4 Color::widgetBackground(0.1f, 0.0063f, 0.1f, 1);
const glm::vec4 Color::tabBackground(0, 0, 0, 0.7f);
const glm::vec4 Color::innerBackground(0, 0, 0, 0.5f);
const glm::vec4 Color::textInput(0.4563f, 0.4563f, 0.4563f, 1);
const glm::vec4 Color::temperature(1, 0.0063f, 0.0063f, 1);
const glm::vec4 Color::frameBackground(0.1f, 0.1f, 0.15f, 0.7f);
const glm::vec4 Color::error(0.8f, 0, 0, 1);
const glm::vec4 Color::success(0, 0.8f, 0, 1);
const glm::vec4 Color::sectionBackground(0, 0, 0, 0.4f);
const glm::vec4 Color::progressionTreeBackground(0, 0, 0, 0.7f);
const glm::vec4 Color::scrollPanelBackground(0, 0.1f, 0.1f, 0.4f);
// Both row colours have alpha 0.1, so with ordinary alpha blending they add only 0.03 and 0.07 per
// channel, and the stripes stay faint.
const glm::vec4 Color::tableRowEven(0.3f, 0.3f, 0.3f, 0.1f);
const glm::vec4 Color::tableRowOdd(0.7f, 0.7f, 0.7f, 0.1f);
const glm::vec4 Color::hoverColor(1, 1, 1, 0.05f);
const glm::vec4 Color::toolPower(1, 0.4f, 0, 1);
const glm::vec4 Color::back(0.7f, 0.35f, 0, 1);
const glm::vec4 Color::progressTodo(0.1f, 0, 0.1f, 1);
const glm::vec4 Color::progressDone(0.8f, 0.8f, 0.1f, 1);
const glm::vec4 Color::progressNodeActive(0.5f, 0.3f, 0, 1);
const glm::vec4 Color::navLink(0, 0.7f, 0.8f, 1);
const glm::vec4 Color::itemEmphasis(1, 0.7f, 0, 1);
const glm::vec4 Color::itemCountEmphasis(1, 0, 0.2f, 1);
const glm::vec4 Color::menuEmphasis(0, 0.5f, 0.8f, 1);
const glm::vec4 Color::actionEmphasis(0.1f, 0.5f, 0, 1);
const glm::vec4 Color::reset(0.05f, 0.05f, 0.9f, 1);
const glm::vec4 Color::cmdEcho(1, 1, 0.5f, 1);
const glm::vec4 Color::help(0, 0.2f, 0.8f, 1);
const glm::vec4 Color::mapChunkLoading(0.5f, 0.5f, 0.5f, 1);
const glm::vec4 Color::equipmentHighlight(0, 0.2f, 0, 1);
const glm::vec4 Color::gadgetBackground(0, 0, 0, 0.5f);
const glm::vec4 Color::oilHighlight(1, 0, 0, 1);
const glm::vec4 Color::petrolHighlight(1, 1, 0, 1);
const glm::vec4 Color::blockSelectionTintEnabled(0, 0.3f, 0, 0.4f);
const glm::vec4 Color::blockSelectionTintDisabled(0.5f, 0, 0, 0.7f);
const glm::vec4 Color::itemUsageHeader(0.2f, 0, 0.15f, 1);
const glm::vec4 Color::itemUsageSection(0.1f, 0, 0.1f, 1);
const glm::vec4 Color::featuredItem(0.2f, 0.14f, 0.07f, 1);
const glm::vec4 Color::compostViewBorder(0.5f, 0.4f, 0, 1);
const glm::vec4 Color::progressStartNode(0.1f, 0.5f, 1, 1);

// The alpha shrinks too, so an already translucent colour gets a fainter border: alpha 1 gives
// 0.7, and 0.7 gives 0.49.
glm::vec4 Color::borderVariant(glm::vec4 c) { return {c.r * 0.25f, c.g * 0.25f, c.b * 0.25f, c.a * 0.7f}; }

// A channel of 0.5 becomes 0.3. The lower bound matters only for negative input, and the alpha
// passes through.
glm::vec4 Color::shade(glm::vec4 c) {
    return {std::max(c.r * 0.6f, 0.0f), std::max(c.g * 0.6f, 0.0f), std::max(c.b * 0.6f, 0.0f), c.a};
}

// The cap can shift the hue: (1, 0.7, 0) becomes (1, 0.98, 0), almost yellow. A channel at 0 stays
// 0, so black cannot be lightened this way. Nor does it undo shade: 0.5 goes to 0.3 and then to
// 0.42.
glm::vec4 Color::tint(glm::vec4 c) {
    return {std::min(c.r * 1.4f, 1.0f), std::min(c.g * 1.4f, 1.0f), std::min(c.b * 1.4f, 1.0f), c.a};
}
