/*
 * Keeps one cache entry per player id and rebuilds its skin or tag model only when the owner, skin
 * stamp or name no longer matches. lookOf marks the entry with the current frame; endFrame, called
 * once after the frame's last lookOf, drops the entries without that mark and advances the
 * counter. Replaced models pass through the retired list.
 */
#include "render/world/PlayerLooks.h"

#include <algorithm>

#include "core/VoxelSprite.h"
#include "entities/Player.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/TextSprite.h"
#include "render/world/Model.h"
#include "render/world/VoxelSpriteRenderer.h"

const PlayerLooks::Look& PlayerLooks::lookOf(Player& player) {
    Entry& entry = entries[player.getId()];
    if (entry.owner != &player || entry.skinStamp != player.getSkinStamp()) {
        retire(Look{std::move(entry.look.skin), nullptr, {}});
        entry.look.skin.reset();
        entry.skinMade = false;
    }
    if (entry.owner != &player || entry.name != player.getName()) {
        retire(Look{nullptr, std::move(entry.look.nameTag), {}});
        entry.look.nameTag.reset();
        entry.tagMade = false;
    }
    // Set only after both tests above, which compare against the previous owner.
    entry.owner = &player;
    entry.lastFrame = frame;
    // The flag is set even when no model results, so an empty skin is not tried again until its
    // stamp changes.
    if (!entry.skinMade) {
        entry.skinMade = true;
        entry.skinStamp = player.getSkinStamp();
        if (!player.getSkin().isSingularity() && GraphicsContext::instance)
            entry.look.skin = VoxelSpriteRenderer(player.getSkin()).makeModel();
    }
    // The tag waits for the font (a client always has it by now).
    if (!entry.tagMade && !Font::generic.getGlyphs().empty()) {
        entry.tagMade = true;
        entry.name = player.getName();
        if (!entry.name.empty() && GraphicsContext::instance) {
            // Black text in the back layer, nothing around it.
            const TextSprite text =
                TextSprite::fromText(Font::generic, entry.name, RGBABytes{0, 0, 0, 0}, RGBABytes{0, 0, 0, 255});
            const glm::ivec3 size = text.getSize();
            VoxelSprite sprite(size);
            for (int z = 0; z < size.z; ++z)
                for (int y = 0; y < size.y; ++y)
                    for (int x = 0; x < size.x; ++x) sprite.at(x, y, z) = text.at(x, y, z);
            entry.look.nameTag = VoxelSpriteRenderer(sprite).makeModel();
            entry.look.nameTagOffset = -glm::vec3(size) / 16.0f;
        }
    }
    return entry.look;
}

void PlayerLooks::retire(Look look) {
    if (look.skin || look.nameTag) retired.emplace_back(frame, std::move(look));
}

void PlayerLooks::endFrame() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.lastFrame != frame) {
            retire(std::move(it->second.look));
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    // A look retired in frame 10 stays through the calls for frames 11 and 12 and is dropped in
    // the one for 13, the first where 10 + 2 < frame.
    std::erase_if(retired, [this](const std::pair<uint64_t, Look>& r) { return r.first + framesInFlight < frame; });
    ++frame;
}
