#pragma once
// The top-down map of the world: one GUI pixel per block column, the bottom-
// left pixel showing the view offset. It draws the map tiles its remote map
// receives (one material per tile of the visible range), asks the host for
// the tiles of the range it shows, and marks the player, the spawn point,
// the player's shown pins and a crosshair 8 blocks ahead of the player;
// marks outside the view sit at its edge in their direction. Mouse input
// goes to the active map tool.
//
// Arriving tiles are queued and turned into materials while the view draws,
// a few at a time: a burst of tiles (a whole range at once) is spread over
// frames instead of stalling one.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/RGBABytes.h"
#include "core/cint.h"
#include "gui/Widget.h"
#include "ingame/RemoteMap.h"

class MapTool;
class Material;
class Player;
class World;
class WorldDisplay;

class MapView : public Widget {
public:
    using MapPosition = glm::vec<2, cint<int>>;

    // The references must outlive the view; the tool pointer may change
    // under it (the map menu swaps tools without rebuilding the view).
    MapView(WorldDisplay& display, RemoteMap& map, Player& player, MapTool*& activeTool);
    // The tiles' materials are kept until the frames in flight are done,
    // and the remote map's later tiles, if it is still there, go nowhere.
    ~MapView() override;

    // The view recentres on the player at every draw.
    MapView* withPlayerTracking();

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {64, 64}; }
    // Inside the view, the active tool gets the button and the position first.
    void onMouseDown(uint8_t button) override;
    void onMouseUp(uint8_t button) override;
    // The tool gets every move, inside or not (a drag goes on past the edge).
    void onMouseMoved(glm::ivec2 pos) override;

    // The block column under the pointer.
    MapPosition getHoveredMapPos() const;
    // Opens the widget as this view's popup at the pointer plus the offset.
    void openPopupAtCursor(glm::ivec2 offset, Widget* popup);
    // Asks the host to add a shown pin to the player's pins.
    void placePin(const std::string& name, glm::ivec2 position, RGBABytes color);
    // A mark of the material's size at a map position, drawn in opaque white.
    void drawLandMark(GuiPainter& ctx, const Material& mark, MapPosition at, const std::string& label);
    // A mark of that size drawn by the callable at its top-left screen pixel.
    void drawLandMark(GuiPainter& ctx, glm::ivec2 size, MapPosition at, const std::string& label,
                      const std::function<void(int x, int y)>& drawMark);
    // The point of the line through first and second whose coordinate on the
    // axis (0: x, 1: y) is value.
    static glm::ivec2 interpolateLine(glm::ivec2 first, glm::ivec2 second, int value, int axis);
    // The colour of a column: its block's map colour (orange for a withheld
    // block), darker the lower the column lies in its tile's height window.
    static RGBABytes cellColor(glm::vec4 base, int height, cint<int> reference);

    // The map position the bottom-left pixel shows; map tools move it.
    MapPosition viewOffset{0, 0};

    // The tiles drawn, by RemoteMap::coords2key of their corner.
    const std::unordered_map<uint64_t, std::shared_ptr<Material>>& getTiles() const { return tiles; }
    // The range last asked of the host: min inclusive, max exclusive.
    MapPosition getRequestedMin() const { return requestedMin; }
    MapPosition getRequestedMax() const { return requestedMax; }
    size_t getPendingTileCount() const { return pending.size(); }

    // Tile work of one draw stops once it has taken this long (it always
    // builds one tile).
    static constexpr std::chrono::microseconds tileWorkPerDraw{4000};
    // Heights from the reference to this far above it are shaded.
    static constexpr int shadedLayers = 19;

private:
    struct ArrivedTile {
        MapPosition corner;
        RemoteMap::Tile tile;
        cint<int> reference;
    };

    bool inRange(MapPosition corner, MapPosition min, MapPosition max) const;
    void buildTiles(GuiPainter& ctx, MapPosition min, MapPosition max);
    void releaseMaterial(std::shared_ptr<Material> material);

    World& world;
    RemoteMap& remoteMap;
    std::weak_ptr<const void> remoteMapLifetime;
    Player& player;
    MapTool*& activeTool;
    bool tracking = false;
    std::deque<ArrivedTile> pending;
    std::unordered_map<uint64_t, std::shared_ptr<Material>> tiles;
    MapPosition requestedMin{0, 0}, requestedMax{0, 0};
};
