/*
 * Switches between the filtered achievement list and a single achievement's page according to the
 * selection in the shared state. Header and content are separate builders on the selected
 * milestone, so navigating means writing the two selection fields; no callback touches the
 * widgets. A second builder inside each follows the achievement index, and the list has one of its
 * own for the filter.
 */
#include "ingame/AchievementsTab.h"

#include <functional>
#include <vector>

#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SearchBar.h"
#include "gui/widgets/Switch.h"
#include "ingame/AchievementDetailsView.h"
#include "ingame/MilestoneIconMaterial.h"
#include "ingame/MilestoneListView.h"
#include "progression/MilestoneRegistry.h"
#include "render/Material.h"

namespace {

using Select = std::function<void(const std::string&, int32_t)>;

const glm::vec4 tabText(1, 1, 1, 1);
// For panels that only hold space open.
const glm::vec4 clear(0, 0, 0, 0);

// The icon and title of the selected achievement, or "Invalid state!".
Widget* selectedAchievementTitle(const std::shared_ptr<Player>& player, const std::string& milestoneId,
                                 std::optional<int32_t> index) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    // An unknown milestone, an unset index and an index the milestone lacks all end in the same
    // label. The && reads the index only once it is known to be set, and a found achievement is
    // what makes the later uses of it valid.
    const Milestone::Achievement* achievement = milestone && index ? milestone->findAchievement(*index) : nullptr;
    if (!achievement) return new Label("Invalid state!", tabText);
    const bool completed = player->hasCompletedAchievement(milestoneId, *index);
    return new Margin<1, 1, 1, 1>(new Deck<Row, Center>(
        new IconLabel(milestoneIconMaterial(completed ? achievement->completedIcon : achievement->icon)),
        new Label(achievement->title, tabText)));
}

} // namespace

AchievementsTab::AchievementsTab(std::shared_ptr<Player> player) : state(RuntimeStateCache::get<State>(StateKey)) {
    // The lambdas capture this copy by value, so they share ownership of the state and need no
    // pointer to the tab.
    std::shared_ptr<State> shared = state;
    // Setting the milestone turns both outer builders from the list to the details; the index then
    // picks the achievement within it.
    Select select = [shared](const std::string& milestoneId, int32_t index) {
        shared->selectedMilestone = milestoneId;
        shared->selectedAchievement = index;
    };
    auto* header = new Builder<std::optional<std::string>>(
        state->selectedMilestone, [player, shared](std::optional<std::string> milestone) -> Widget* {
            if (!milestone) {
                // The switch's callback has nothing to do, because the list's builder gets the
                // filter from the shared state by itself.
                auto* filterSwitch = new Row(new IconLabel(Material::accept), new Panel({2, 0}, clear),
                                             new Switch(shared->filter.showCompleted, [](bool) {}));
                return new Margin<1, 1, 1, 1>(new Row(
                    new Center(new IconLabel(Material::achievementsTab)),
                    new Center(new Label("Achievements", tabText)),
                    new Panel({20, 0}, clear), Layout::WithProportion<1>{},
                    new Column(Layout::WithProportion<1>{}, new Panel({0, 0}, clear), new SearchBar(shared->filter.query),
                               Layout::WithProportion<1>{}, new Panel({0, 0}, clear)),
                    new Panel({2, 0}, clear), new Center(new Frame(Color::sectionBackground, filterSwitch))));
            }
            auto* back = (new MenuButton(new Deck<Row, Center>(new IconLabel(Material::achievementsTab),
                                                               new Label("Achievements", Color::navLink)),
                                         [shared] {
                                             // The milestone alone decides which page shows, but
                                             // the index goes too, so that no stale one is left to
                                             // pair with a later milestone.
                                             shared->selectedMilestone.reset();
                                             shared->selectedAchievement.reset();
                                         }))
                             ->withoutClosingPopup();
            // The title on a line of its own: beside the link the longest titles
            // would make the page wider than the width every screen fits in.
            auto* title = new Builder<std::optional<int32_t>>(
                shared->selectedAchievement, [player, id = *milestone](std::optional<int32_t> index) {
                    return selectedAchievementTitle(player, id, index);
                });
            return new Column(new Row(back, new Center(new Label(">>", Color::faded))), title);
        });
    auto* content = new Builder<std::optional<std::string>>(
        state->selectedMilestone, [player, shared, select](std::optional<std::string> milestone) -> Widget* {
            if (!milestone) {
                // The filter's builder sits inside the scroll panel, so a new search text or
                // switch position replaces the list and not the panel around it. The offset lives
                // in the shared state, outside the widgets that are replaced when the page
                // changes.
                return new ScrollPanel(
                    shared->listScroll, 100,
                    new Builder<AchievementFilter>([shared] { return shared->filter; },
                                                   [player, shared, select](AchievementFilter) {
                                                       // Passes the filter held in the state, not the
                                                       // argument, which is a copy that ends with this
                                                       // call; anything the view keeps of it must outlast
                                                       // that.
                                                       return new MilestoneListView(*player, select, shared->filter);
                                                   }));
            }
            // Nested so that the page also follows a change of index while the milestone stays the
            // same.
            return new Builder<std::optional<int32_t>>(
                shared->selectedAchievement, [player, id = *milestone](std::optional<int32_t> index) -> Widget* {
                    // Guards the dereference below: the two fields are separate optionals, so a
                    // milestone without an index is possible as far as the types go.
                    if (!index) return new Label("Invalid state!", tabText);
                    return new AchievementDetailsView(player, id, *index);
                });
        });
    // The proportion belongs to the content, which takes the height left under the header and the
    // one-pixel gap.
    addChildren(new Column(header, new Panel({0, 1}, clear), Layout::WithProportion<1>{}, content));
}

AchievementsTab::~AchievementsTab() = default;
