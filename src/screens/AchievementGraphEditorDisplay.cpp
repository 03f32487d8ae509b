/*
 * Puts a tool bar above an achievement graph view and writes the layout out on request. The
 * settings member is the state they share: the spin box is given its maxDepth, and the view is
 * built on the whole of it and hands settings on to each editor node. Whether there are unsaved
 * changes is asked of AchievementGraph, which also does the writing, so this screen keeps no copy
 * of the layout.
 */
#include "screens/AchievementGraphEditorDisplay.h"

#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SpinBox.h"
#include "ingame/AchievementEditorNode.h"
#include "progression/AchievementGraph.h"
#include "render/Material.h"

// The save callback captures this, and the view and spin box are given the settings member, so the
// widgets must not outlive the screen.
AchievementGraphEditorDisplay::AchievementGraphEditorDisplay(const std::string& outputFile) : outputFile(outputFile) {
    auto* view = new AchievementGraphView(settings, [](const std::string& milestoneId, int32_t index,
                                                       AchievementGraphView::Settings& shared) -> Widget* {
        return new AchievementEditorNode(milestoneId, index, shared);
    });
    // The upper limit of the spin box is worked out once, here, and does not follow a later change
    // of the graph's depth.
    auto* toolBar = new Row(
        (new Button("", [this] { save(); }))->withIcon(Material::accept)->withToolTip("Save"),
        new Panel({2, 0}, {0, 0, 0, 0}),
        // The view reads the depth at every draw.
        new SpinBox<int32_t>(settings.maxDepth, 0, AchievementGraph::getOverallMaxDepth(), [] {}),
        Layout::WithProportion<1>{},
        new Center(new Builder<bool>(Builder<bool>::Source([] { return AchievementGraph::isGraphDirty(); }),
                                     [](bool dirty) -> Widget* {
                                         return new Label(dirty ? "*ACHIEVEMENT GRAPH EDITOR*"
                                                                : "ACHIEVEMENT GRAPH EDITOR",
                                                          {1, 1, 1, 1});
                                     })),
        (new Button("", [] { endGame(); }))
            ->withIcon(Material::exitIcon)
            ->withFaceColor(Color::back)
            ->withToolTip("Quit"));
    setWidget(new Column((new Frame(Color::sectionBackground, toolBar))->withMargin(2), Layout::WithProportion<1>{},
                         view));
}

AchievementGraphEditorDisplay::~AchievementGraphEditorDisplay() = default;

void AchievementGraphEditorDisplay::save() {
    // A failed write is only logged. The screen stays open, so the user can press Save again.
    if (AchievementGraph::writeSpecsHeaderFile(outputFile))
        Log::info(formatString("Saved the achievement graph layout to '$+'", Log::sanitize(outputFile)));
    else
        Log::error(formatString("Could not save the achievement graph layout to '$+'", Log::sanitize(outputFile)));
}
