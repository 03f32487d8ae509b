#pragma once
// The single-player world list: every world file "worlds/<name>.kelmorvane"
// with its avatar, name and type (or version, or why it cannot be played),
// rescanned every second. Worlds are opened for play, renamed in place,
// created, cloned and moved to the trash from here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/WidgetDisplay.h"

class TextField;
class WorldIndex;

class WorldSelection : public WidgetDisplay {
public:
    struct WorldListEntry {
        std::string name;
        std::shared_ptr<WorldIndex> index; // null when the store or its header cannot be read
        std::string error;                 // empty when the world shows normally

        // Entries are the same world when their names are.
        bool operator==(const WorldListEntry& other) const { return name == other.name; }
        Widget* makeWidget(WorldSelection& screen) const;
    };

    WorldSelection();
    ~WorldSelection() override;

    // Ends a rename whose field lost the focus; rescans when a second has passed.
    void update() override;

    // The seam to play: the in-game screen over a new single-player world of
    // the file, pushed, or put in place of the current screen. A world that
    // reports a fatal error shows it in a message screen instead.
    static void startSinglePlayer(const std::string& path, bool replaceCurrent);

    const std::vector<WorldListEntry>& getItems() const { return items; }
    const WorldListEntry& getSelected() const { return selected; }

private:
    void refresh();
    void activate(const WorldListEntry& entry);
    void cloneWorld(const WorldListEntry& entry);
    void commitRename();
    Widget* makeContextMenu(const WorldListEntry& entry);

    std::vector<WorldListEntry> items;
    WorldListEntry selected;
    uint32_t lastScanTicks = 0;
    std::string renamingName;
    std::string renameText;
    TextField* renameField = nullptr;
};
