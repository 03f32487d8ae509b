/*
 * Keeps a scrolling map in step with its view offset. Tiles arrive through a callback that just
 * queues them; draw then settles the offset, asks for the tile range if it changed, turns queued
 * tiles into materials, drops those out of range and paints tiles before marks. These steps share
 * the queue, the materials and the range, so their order matters. Map y grows upwards and screen y
 * downwards, so positions are flipped on the way to the screen and back.
 */
#include "gui/widgets/MapView.h"

#include <algorithm>
#include <cmath>

#include "World/World.h"
#include "blocks/Block.h"
#include "core/Format.h"
#include "core/KelmorvaneSession.h"
#include "entities/Player.h"
#include "gui/PopupPresentation.h"
#include "gui/ToolTip.h"
#include "ingame/MapTool.h"
#include "platform/Sdl.h"
#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "screens/WorldDisplay.h"

namespace {

// The floored block coordinate of a 32.32 fixed-point one.
cint<int> blockOf(const fixed& value) { return cint<int>(int(value.getRaw() >> 32)); }

// Clearing the low four bits rounds down below zero too: 17 gives 16 and -1 gives -16, where
// dividing and multiplying by 16 would give 0.
cint<int> downTo16(cint<int> v) { return cint<int>(int(v) & ~15); }

const glm::vec4 withheldBlockColor{1.0f, 0.5f, 0.1f, 1.0f};
const glm::vec4 white{1, 1, 1, 1};

} // namespace

MapView::MapView(WorldDisplay& display, RemoteMap& map, Player& player, MapTool*& activeTool)
    : world(*display.getWorld()), remoteMap(map), remoteMapLifetime(map.getLifetime()), player(player),
      activeTool(activeTool) {
    // The callback holds this view's address, so the destructor has to unset it. It stores the
    // tile by value, since the queue is worked off later, in draw.
    remoteMap.setTileUpdatedCallback([this](RemoteMap::TilePosition corner, const RemoteMap::Tile& tile,
                                            cint<int> reference) { pending.push_back({corner, tile, reference}); });
}

MapView::~MapView() {
    // remoteMap is a plain reference and can't tell whether the map still exists; the weak pointer
    // can.
    if (!remoteMapLifetime.expired()) remoteMap.setTileUpdatedCallback(nullptr);
    for (auto& [key, material] : tiles) releaseMaterial(std::move(material));
}

MapView* MapView::withPlayerTracking() {
    tracking = true;
    return this;
}

void MapView::releaseMaterial(std::shared_ptr<Material> material) {
    // Frames in flight may still sample it.
    if (GraphicsContext::instance) GraphicsContext::instance->holdResource(std::move(material));
}

// The shade is 0.2 at the reference and reaches 1.0 at 19 above it, so a white column at the
// reference gets 51 in red, green and blue. Alpha is left unshaded.
RGBABytes MapView::cellColor(glm::vec4 base, int height, cint<int> reference) {
    // A height outside the window (a column with nothing in it lies at 0)
    // takes the nearest end of the shading.
    double above = double(int(cint<int>(height) - reference));
    double shade = std::clamp(0.2 + 0.8 * above / shadedLayers, 0.2, 1.0);
    auto byte = [](double v) { return uint8_t(std::clamp(v, 0.0, 1.0) * 255.0); };
    return RGBABytes{byte(base.r * shade), byte(base.g * shade), byte(base.b * shade), byte(base.a)};
}

bool MapView::inRange(MapPosition corner, MapPosition min, MapPosition max) const {
    return min.x <= corner.x && corner.x < max.x && min.y <= corner.y && corner.y < max.y;
}

void MapView::buildTiles(GuiPainter& ctx, MapPosition min, MapPosition max) {
    GraphicsContext* gpu = ContextGuiBackend::contextOf(ctx);
    const auto start = std::chrono::steady_clock::now();
    bool built = false;
    while (!pending.empty()) {
        // The clock counts once a tile has been built. Tiles discarded as out of range don't set
        // the flag, so a slow start can't keep the queue from moving.
        if (built && std::chrono::steady_clock::now() - start >= tileWorkPerDraw) break;
        ArrivedTile arrived = std::move(pending.front());
        pending.pop_front();
        // Only tiles of the range shown are kept.
        if (!inRange(arrived.corner, min, max)) continue;
        std::vector<uint8_t> pixels(16 * 16 * 4);
        for (size_t i = 0; i < arrived.tile.cells.size(); ++i) {
            const RemoteMap::Cell& cell = arrived.tile.cells[i];
            glm::vec4 base = cell.block == 0xFFFFFFFFu ? withheldBlockColor
                                                       : world.getBlockById(int(cell.block)).getMapColor();
            RGBABytes color = cellColor(base, cell.height, arrived.reference);
            pixels[4 * i] = color.r;
            pixels[4 * i + 1] = color.g;
            pixels[4 * i + 2] = color.b;
            pixels[4 * i + 3] = color.a;
        }
        std::shared_ptr<Material> material;
        if (gpu) {
            material = gpu->createMaterialFromPixels(16, 16, pixels.data());
        } else {
            // Drawn outside a frame of the context (a recorder): the pixels alone.
            material = std::make_shared<Material>(nullptr);
            material->setPixels(16, 16, std::move(pixels));
        }
        // A tile that arrives again for the same corner replaces the earlier material, which goes
        // through releaseMaterial because frames may still be using it.
        std::shared_ptr<Material>& entry = tiles[RemoteMap::coords2key(arrived.corner.x, arrived.corner.y)];
        if (entry) releaseMaterial(std::move(entry));
        entry = std::move(material);
        built = true;
    }
}

void MapView::draw(GuiPainter& ctx) {
    const int w = currentSize.x, h = currentSize.y;
    if (isMouseInside() && activeTool) setCursor(activeTool->getIcon(), {4, 4});

    const fixed3& position = player.getPosition();
    const MapPosition playerBlock(blockOf(position.x), blockOf(position.y));
    // Both ends are zero until the first request, so a view without tracking also starts centred
    // on the player; later its offset stays where the tools leave it.
    if (tracking || requestedMin == requestedMax) viewOffset = MapPosition(playerBlock.x - w / 2, playerBlock.y - h / 2);

    const MapPosition min(downTo16(viewOffset.x), downTo16(viewOffset.y));
    // Adding 15 before rounding down rounds up: offset 5 and width 64 give min 0 and max 80, which
    // covers columns 5 to 68.
    const MapPosition max(downTo16(viewOffset.x + w + 15), downTo16(viewOffset.y + h + 15));
    if (min != requestedMin || max != requestedMax) {
        // Negative corners pass as their two's complement, -16 as 0xFFFFFFF0. Scrolling within the
        // same tiles sends no new request.
        remoteMap.tileRangeOp(glm::uvec2(uint32_t(int(min.x)), uint32_t(int(min.y))),
                              glm::uvec2(uint32_t(int(max.x)), uint32_t(int(max.y))));
        requestedMin = min;
        requestedMax = max;
    }

    buildTiles(ctx, min, max);
    std::erase_if(tiles, [&](auto& entry) {
        if (inRange(RemoteMap::key2coords(entry.first), min, max)) return false;
        releaseMaterial(std::move(entry.second));
        return true;
    });

    GuiPainter::color = white;
    for (cint<int> ty = min.y; ty < max.y; ty += 16)
        for (cint<int> tx = min.x; tx < max.x; tx += 16) {
            auto found = tiles.find(RemoteMap::coords2key(tx, ty));
            if (found == tiles.end()) continue;
            ctx.drawMaterial(*found->second, int(tx - viewOffset.x), int(h + viewOffset.y - ty - 17));
        }

    // The player's marker blinks with a period of a second.
    if ((sdl::getTicks() / 500) % 2 == 1) drawLandMark(ctx, Material::ondrelAvatar, playerBlock, "");
    drawLandMark(ctx, Material::spawnPoint, MapPosition(0, 0), "Spawn");
    for (const Player::MapPin& pin : player.getMapPins()) {
        if (!pin.flag) continue;
        const glm::vec4 tint = pin.color.toNormalizedVec();
        // A pin is painted from two materials, a tinted top and a white bottom 4 pixels lower, so
        // it passes its own size and callable.
        drawLandMark(ctx, {8, 8}, MapPosition(pin.x, pin.y), pin.name, [&](int x, int y) {
            GuiPainter::color = tint;
            ctx.drawMaterial(Material::mapPinTop, x, y);
            GuiPainter::color = white;
            ctx.drawMaterial(Material::mapPinBottom, x, y + 4);
        });
    }
    // 8 blocks ahead; looking straight up or down there is no direction to show.
    const glm::vec3 forward = player.getForwardVector();
    const double length = std::hypot(double(forward.x), double(forward.y));
    if (length > 0) {
        // Dividing by the horizontal length keeps the distance at 8 blocks whatever the pitch.
        // 2^-32 turns the raw value into blocks, and floor matters below zero: -1.2 lies in block
        // -2, but a cast would give -1.
        const double x = double(position.x.getRaw()) * 0x1p-32 + 8.0 * forward.x / length;
        const double y = double(position.y.getRaw()) * 0x1p-32 + 8.0 * forward.y / length;
        drawLandMark(ctx, Material::crosshair, MapPosition(int(std::floor(x)), int(std::floor(y))), "");
    }
}

// Interpolates in 64 bits, since the product of two distances can outgrow 32. From (-100, 20) to
// (50, 50) at x 4, y is 20 + 30 * 104 / 150 = 40, the fraction cut off. If both points agree on
// the axis, the first point's other coordinate is kept, which avoids dividing by zero.
glm::ivec2 MapView::interpolateLine(glm::ivec2 first, glm::ivec2 second, int value, int axis) {
    const int other = 1 - axis;
    glm::ivec2 point;
    point[axis] = value;
    const int64_t along = int64_t(second[axis]) - first[axis];
    point[other] = along == 0 ? first[other]
                              : int(first[other] + (int64_t(second[other]) - first[other]) *
                                                       (int64_t(value) - first[axis]) / along);
    return point;
}

void MapView::drawLandMark(GuiPainter& ctx, const Material& mark, MapPosition at, const std::string& label) {
    drawLandMark(ctx, {mark.width(), mark.height()}, at, label, [&](int x, int y) {
        GuiPainter::color = white;
        ctx.drawMaterial(mark, x, y);
    });
}

void MapView::drawLandMark(GuiPainter& ctx, glm::ivec2 size, MapPosition at, const std::string& label,
                           const std::function<void(int x, int y)>& drawMark) {
    const int w = currentSize.x, h = currentSize.y;
    const int hw = size.x / 2, hh = size.y / 2;
    // In the view's frame of map positions: the offset at (0, 0).
    glm::ivec2 p(int(at.x - viewOffset.x), int(at.y - viewOffset.y));
    const glm::ivec2 centre(w / 2, h / 2);
    // Each step slides the mark along its line to the view's centre, so fixing one axis keeps the
    // direction. In a 100 x 100 view an 8 x 8 mark at (250, 150) lands at (96, 73).
    if (p.x < hw) p = interpolateLine(p, centre, hw, 0);
    if (p.x > w - hw) p = interpolateLine(p, centre, w - hw, 0);
    if (p.y < hh) p = interpolateLine(p, centre, hh, 1);
    if (p.y > h - hh) p = interpolateLine(p, centre, h - hh, 1);
    // p is the mark's centre counted from the bottom; this is its top-left pixel counted from the
    // top, (92, 22) in that example.
    const int sx = p.x - hw, sy = h + hh - p.y - size.y - 1;
    drawMark(sx, sy);
    if (label.empty() || mousePos.x < sx || mousePos.x >= sx + size.x || mousePos.y < sy || mousePos.y >= sy + size.y)
        return;
    ToolTip& tip = ctx.createToolTip();
    tip.addLine(white, label);
    if (envVars.devMode) tip.addLine(white, formatString("$+, $+", int(at.x), int(at.y)));
}

MapView::MapPosition MapView::getHoveredMapPos() const {
    return MapPosition(viewOffset.x + mousePos.x, viewOffset.y + (currentSize.y - 1 - mousePos.y));
}

void MapView::openPopupAtCursor(glm::ivec2 offset, Widget* popup) {
    openPopup(PopupPresentation::relToHost(mousePos + offset), popup);
}

void MapView::placePin(const std::string& name, glm::ivec2 position, RGBABytes color) {
    remoteMap.placePinOp(name, position, color);
}

void MapView::onMouseDown(uint8_t button) {
    if (activeTool && isMouseInside()) activeTool->onMouseDown(*this, button, mousePos);
    Widget::onMouseDown(button);
}

void MapView::onMouseUp(uint8_t button) {
    if (activeTool && isMouseInside()) activeTool->onMouseUp(*this, button, mousePos);
    Widget::onMouseUp(button);
}

void MapView::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    if (activeTool) activeTool->onMouseMoved(*this, pos);
}
