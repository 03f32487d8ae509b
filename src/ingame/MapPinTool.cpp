/*
 * On a left release the tool clears its name, draws a fresh colour and opens a dialog whose text
 * field edits that name. Enter and the accept button run the same callback, which hands name,
 * position and colour to the view. The colour comes from a hue conversion fed by a random
 * generator.
 */
#include "ingame/MapPinTool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Margin.h"
#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/MapView.h"
#include "gui/widgets/TextField.h"
#include "render/Material.h"

MapPinTool MapPinTool::instance;

Material& MapPinTool::getIcon() { return Material::mapPin; }

// Each channel is the same curve over the hue, shifted by a third of the circle. With v = 1, s =
// 1, h = 0 red gets c = 1 and becomes 255, while green and blue get c = 0, so the result is pure
// red.
RGBABytes MapPinTool::pinColor(float v, float s, float h) {
    auto channel = [&](float k) {
        float f = h + k;
        f -= std::floor(f);
        float c = std::clamp(std::abs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
        return uint8_t(255.0f * v * (1.0f - s + s * c));
    };
    return RGBABytes{channel(1.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f), 255};
}

RGBABytes MapPinTool::randomPinColor() {
    // One generator per thread, seeded on that thread's first call, so concurrent callers share no
    // state and need no lock.
    thread_local std::mt19937 generator(std::random_device{}());
    // The top 24 bits of an output, as a uniform value in [0, 1).
    auto uniform = [] { return float(generator() >> 8) / float(1 << 24); };
    float v = 0.5f + 0.5f * uniform();
    float s = 0.7f + 0.3f * uniform();
    float h = uniform();
    return pinColor(v, s, h);
}

namespace {

// Red goes into the lowest byte: opaque red (255, 0, 0, 255) becomes 0xFF0000FF. This gives the
// preview's Builder a plain integer as its value.
uint32_t packed(RGBABytes c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24; }

} // namespace

void MapPinTool::onMouseUp(MapView& view, uint8_t button, glm::ivec2) {
    if (button != 1) return;
    // Read at the release and captured by value, so moving the pointer over to the dialog does not
    // move the pin.
    const glm::ivec2 at = view.getHoveredMapPos();
    name.clear();
    color = randomPinColor();
    // The callback keeps a bare pointer, so the view must still exist when the dialog is accepted.
    MapView* target = &view;
    auto create = [this, target, at] {
        Widget::closeAllPopups();
        target->placePin(name, at, color);
    };
    auto* field = new TextField(name, create, false);
    auto* dialog = new Row(
        // The preview: the pin's head in its colour over its white foot.
        new Builder<uint32_t>([this] { return packed(color); },
                              [this](uint32_t) -> Widget* {
                                  return new Margin<0, 2, 0, 2>(new Center(new Column(
                                      (new IconLabel(Material::mapPinTop))->withColor(color.toNormalizedVec()),
                                      new IconLabel(Material::mapPinBottom))));
                              }),
        field,
        (new Button("", create))->withIcon(Material::accept)->withFaceColor(Color::success)->withToolTip("Create pin"),
        (new Button("", [] { Widget::closeTopPopup(); }))
            ->withIcon(Material::trash)
            ->withFaceColor(Color::danger)
            ->withToolTip("Cancel"));
    field->focus();
    view.openPopupAtCursor({-7, -8}, dialog);
}
