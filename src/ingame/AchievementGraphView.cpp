/*
 * Draws the graph from three parallel lists, children, tags and achievements, which one loop fills
 * so that an index means the same node in each. Node positions are read from the graph model at
 * each layout and draw, so edges and nodes follow a change made there. Subtracting the camera
 * position turns a graph position into a view position, and panning changes nothing but the
 * camera.
 */
#include "ingame/AchievementGraphView.h"

#include <algorithm>
#include <cmath>

#include "core/Bitmap.h"
#include "core/Format.h"
#include "core/MathUtil.h"
#include "core/MurmurHash3.h"
#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "platform/Sdl.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

AchievementGraphView::AchievementGraphView(Settings& settings, const NodeFactory& makeNode)
    : camera(RuntimeStateCache::get<CameraState>(CameraStateKey)), settings(&settings) {
    settings.maxDepth = AchievementGraph::getOverallMaxDepth();
    std::vector<const Milestone*> milestones;
    milestoneRegistry.getSortedMilestoneList(milestones);
    for (const Milestone* milestone : milestones)
        for (const auto& [index, achievement] : milestone->achievements) {
            tags.push_back(formatString("$+/$+", milestone->id, index));
            // A plain pointer into the registry's milestone, which has to stay alive as long as
            // this view.
            achievements.push_back(achievement.get());
            addChildren(makeNode(milestone->id, index, settings));
        }
}

AchievementGraphView::~AchievementGraphView() = default;

void AchievementGraphView::layout() {
    // Waits for layout because the view's size is needed. The graph origin starts centred, 10
    // pixels above the bottom edge: in a 200 × 100 view the camera becomes (-100, -90), which puts
    // the origin at (100, 90).
    if (!camera->initialized) {
        camera->position = {-(currentSize.x / 2), 10 - currentSize.y};
        camera->initialized = true;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        glm::ivec2 p = AchievementGraph::getNodePos(tags[i]);
        glm::ivec2 size = children[i].widget->getMinSize();
        // With the camera at (-100, -90), a 10 × 10 node at graph position (50, -20) gets the
        // offset (145, 65), and its centre falls on its edges' end point.
        children[i].offset = p - size / 2 - camera->position;
        children[i].widget->onResize(size);
    }
}

void AchievementGraphView::draw(GuiPainter& ctx) {
    // Advances every 50 ms, so the highlights move 20 dots a second whatever the frame rate.
    animationTick = sdl::getTicks() / 50;
    if (isMouseInside()) setCursor(Material::mapPanTool, {4, 4});
    // The hue comes from a hash of the tags, so an edge keeps its colour from frame to frame; the
    // highlight is the same hue at full brightness.
    auto edgeColors = [](const MurmurHash3& hash, glm::vec4& color, glm::vec4& highlight) {
        float hue = unormFromBits(hash.digest());
        color = glm::vec4(Bitmap::hsv2rgb({hue, 1.0f, 0.25f}), 1.0f);
        highlight = glm::vec4(Bitmap::hsv2rgb({hue, 1.0f, 1.0f}), 1.0f);
    };
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string& tag = tags[i];
        if (AchievementGraph::getNodeDepth(tag) > settings->maxDepth) continue;
        glm::ivec2 to = AchievementGraph::getNodePos(tag);
        MurmurHash3 hash;
        hash.feed(tag.data(), tag.size());
        glm::vec4 color, highlight;
        const std::vector<Milestone::Dependency>& dependencies = achievements[i]->dependencies;
        if (dependencies.empty()) {
            edgeColors(hash, color, highlight);
            drawEdge(ctx, {0, 0}, to, color, highlight);
            continue;
        }
        for (const Milestone::Dependency& dependency : dependencies) {
            std::string from = dependency.tag();
            if (AchievementGraph::getNodeDepth(from) > settings->maxDepth) continue;
            // Copies the hash that holds only the dependent's tag. Feeding the shared one would
            // make an edge's colour depend on the prerequisites listed before it.
            MurmurHash3 pair = hash;
            pair.feed(from.data(), from.size());
            edgeColors(pair, color, highlight);
            drawEdge(ctx, AchievementGraph::getNodePos(from), to, color, highlight);
        }
    }
    GuiPainter::color = Color::progressStartNode;
    ctx.drawRect(-2 - camera->position.x, -2 - camera->position.y, 4, 4);
    Layout::draw(ctx);
}

void AchievementGraphView::drawEdge(GuiPainter& ctx, glm::ivec2 from, glm::ivec2 to, glm::vec4 color,
                                    glm::vec4 highlightColor) {
    const float dx = static_cast<float>(to.x - from.x), dy = static_cast<float>(to.y - from.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 0.001f) return;
    // One dot every 2 pixels; the highlighted one runs toward the dependent.
    const uint64_t n = std::max<uint64_t>(1, static_cast<uint64_t>(std::floor(length * 0.5f)));
    for (uint64_t i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // Edges under 40 steps carry one running highlight, longer ones one in every 40 dots. A
        // length of 30 gives n = 15, and tick 17 lights dot 2; a length of 200 gives n = 100, and
        // tick 17 lights dots 17, 57 and 97.
        const bool lit = n < 40 ? i == animationTick % n : i % 40 == animationTick % 40;
        GuiPainter::color = lit ? highlightColor : color;
        ctx.drawRect(static_cast<int>(std::round(static_cast<float>(from.x) + t * dx)) - camera->position.x,
                     static_cast<int>(std::round(static_cast<float>(from.y) + t * dy)) - camera->position.y, 1, 1);
    }
}

void AchievementGraphView::onMouseDown(uint8_t button) {
    Layout::onMouseDown(button);
    if (button == 1 && isMouseInside()) {
        dragStartMouse = mousePos;
        dragStartCamera = camera->position;
    }
}

void AchievementGraphView::onMouseMoved(glm::ivec2 pos) {
    Layout::onMouseMoved(pos);
    // The camera moves against the mouse, so the grabbed point stays under the cursor: pressed at
    // x 50 and now at 70, the camera goes 20 to the left and the graph appears 20 further right.
    if (dragged == this) camera->position = dragStartCamera + dragStartMouse - pos;
}
