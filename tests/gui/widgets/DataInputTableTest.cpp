// The data input table over a panel's rules and its remote data component,
// in single player (the operations run at once on the reactor's data-cable
// component, and the panel's copy follows the machine as its push would):
// the rows' colours, a trigger toggle editing its own row, and, in a real
// window driven by X pointer events, a user adding, editing and deleting
// rules, each step checked on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/Controller.h"
#include "controllers/RemoteDataComponent.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/widgets/DataInputTable.h"
#include "machines/MNuclearReactor.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetWindowTest.h"

namespace data_input_table_test {

using Channel = DataLink::Channel;
using Rule = DataCableComponent::InputRule;

// A panel of its own over a reactor: the rules it shows and the component
// that edits the reactor's.
class RulesPanel : public Controller {
public:
    RulesPanel(ControllerChannel& channel, std::shared_ptr<MNuclearReactor> reactor)
        : Controller(channel), reactor(std::move(reactor)),
          data(this, [this] { return &this->reactor->getComponent<DataCableComponent>(); },
               RemoteDataComponent::switchVerbs) {}
    // What the host's push brings: the machine's rules, updated in place.
    void sync() { machineRules().syncInputRules(rules); }
    DataCableComponent& machineRules() { return reactor->getComponent<DataCableComponent>(); }

    std::shared_ptr<MNuclearReactor> reactor;
    std::vector<Rule> rules;
    RemoteDataComponent data;
};

struct Scene {
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::unique_ptr<RulesPanel> panel;

    Scene() {
        testutil::playerItems();
        entityRegistry.registerAllEntities();
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        panel = std::make_unique<RulesPanel>(*player->getControllerChannel(0),
                                             std::make_shared<MNuclearReactor>(*world, Machine::Position{0, 0, 0}));
    }
    const std::vector<Rule>& onMachine() { return panel->machineRules().getInputRules(); }
    void setRules(const std::vector<Rule>& rules) {
        for (const Rule& rule : rules) panel->machineRules().addInputRule(rule);
        panel->sync();
    }
    DataInputTable* table() {
        return new DataInputTable(panel->rules, &panel->data, DataInputTable::optionsOf(panel->data));
    }
};

const std::vector<Material*> tableIcons = {
    &Material::redChannel,    &Material::greenChannel, &Material::blueChannel,  &Material::magentaChannel,
    &Material::wireActivated, &Material::wireDeactivated, &Material::rightArrow, &Material::create,
    &Material::trash,         &Material::dropdown,
};

class DataInputTableTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (Material* icon : tableIcons) icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }
    void draw(Widget& widget) {
        advanceClock(2000);
        drawRoot(widget, {200, 200});
    }
    // The rows' background colours, top to bottom.
    std::vector<glm::vec4> rowColors() {
        std::vector<testutil::GuiRecorder::Rect> rows;
        for (const auto& rect : recorder.solids())
            if (rect.color == Color::tableRowEven || rect.color == Color::tableRowOdd) rows.push_back(rect);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position.y < b.position.y; });
        std::vector<glm::vec4> colors;
        for (const auto& rect : rows) colors.push_back(rect.color);
        return colors;
    }
    void clickOn(Widget& widget, const Material& icon, size_t nth) {
        std::vector<glm::ivec2> places;
        for (const auto& rect : recorder.rects)
            if (rect.material == &icon) places.push_back(rect.position);
        ASSERT_LT(nth, places.size());
        widget.onMouseMoved(places[nth] + glm::ivec2(2, 2));
        widget.onMouseDown(1);
        widget.onMouseUp(1);
    }
};

TEST_F(DataInputTableTest, DeletingTheMiddleRuleRebuildsTheRowsEvenThenOdd) {
    Scene scene;
    scene.setRules({{Channel::Channel0, false, "TurnOn"}, {Channel::Channel1, true, "TurnOff"},
                    {Channel::Channel2, false, "TurnOn"}});
    std::unique_ptr<DataInputTable> table(scene.table());
    draw(*table);
    EXPECT_EQ(rowColors(), (std::vector<glm::vec4>{Color::tableRowEven, Color::tableRowOdd, Color::tableRowEven}));
    // Nothing changes locally until the host's rules come back.
    clickOn(*table, Material::trash, 1);
    EXPECT_EQ(scene.onMachine(), (std::vector<Rule>{{Channel::Channel0, false, "TurnOn"},
                                                   {Channel::Channel2, false, "TurnOn"}}));
    EXPECT_EQ(scene.panel->rules.size(), 3u);
    scene.panel->sync();
    draw(*table);
    EXPECT_EQ(rowColors(), (std::vector<glm::vec4>{Color::tableRowEven, Color::tableRowOdd}));
}

TEST_F(DataInputTableTest, ATriggerToggleSetsTheStateOfItsOwnRow) {
    Scene scene;
    scene.setRules({{Channel::Channel0, false, "TurnOn"}, {Channel::Channel1, false, "TurnOn"},
                    {Channel::Channel2, false, "TurnOff"}});
    std::unique_ptr<DataInputTable> table(scene.table());
    draw(*table);
    clickOn(*table, Material::wireActivated, 1);
    EXPECT_TRUE(scene.panel->rules[1].destState);
    EXPECT_EQ(scene.onMachine(), (std::vector<Rule>{{Channel::Channel0, false, "TurnOn"},
                                                   {Channel::Channel1, true, "TurnOn"},
                                                   {Channel::Channel2, false, "TurnOff"}}));
    // The machine's change shows in the row without a rebuild.
    scene.panel->machineRules().setInputRuleChannel(2, Channel::Channel3);
    scene.panel->sync();
    draw(*table);
    int selectedMagenta = 0;
    for (const auto& rect : recorder.solids())
        if (rect.color == Color::selection && rect.size == glm::ivec2(12, 12)) {
            for (const auto& icon : recorder.rects)
                if (icon.material == &Material::magentaChannel && icon.position == rect.position + glm::ivec2(2, 2))
                    ++selectedMagenta;
        }
    EXPECT_EQ(selectedMagenta, 1);
}

class DataInputTableWindowTest : public testutil::WidgetWindowTest {};

TEST_F(DataInputTableWindowTest, AUserAddsEditsAndDeletesRules) {
    Scene scene;
    loadMaterials(tableIcons);
    show(new Center(scene.table()));
    afterPass = [&] { scene.panel->sync(); };
    ASSERT_TRUE(passUntil([] { return true; }));
    auto click = [&](const Material& icon, size_t nth, const std::function<bool()>& effect) {
        std::optional<glm::ivec2> at = placeOf(layout(), icon, nth);
        if (!at) return false;
        return clickAt(*at, effect);
    };

    // Added: a rule on channel 0, when the wire switches off, with the first verb.
    ASSERT_TRUE(click(Material::create, 0, [&] { return scene.panel->rules.size() == 1; })) << "no rule was added";
    EXPECT_EQ(scene.onMachine(), (std::vector<Rule>{{Channel::Channel0, false, "TurnOn"}}));

    // Edited: its channel, its trigger and its verb.
    ASSERT_TRUE(click(Material::blueChannel, 0, [&] { return scene.onMachine()[0].channel == Channel::Channel2; }));
    ASSERT_TRUE(click(Material::wireActivated, 0, [&] { return scene.onMachine()[0].destState; }));
    std::optional<testutil::GuiRecorder::Text> verb = layout().findText(Font::generic, "Turn on");
    ASSERT_TRUE(verb.has_value()) << "the verb is not shown";
    ASSERT_TRUE(clickAt(verb->position + glm::ivec2(2, 3), [&] {
        return layout().findText(Font::generic, "Turn off").has_value();
    })) << "the verbs are not offered";
    std::optional<testutil::GuiRecorder::Text> other = layout().findText(Font::generic, "Turn off");
    ASSERT_TRUE(clickAt(other->position + glm::ivec2(2, 3), [&] { return scene.onMachine()[0].verb == "TurnOff"; }));
    EXPECT_EQ(scene.onMachine(), (std::vector<Rule>{{Channel::Channel2, true, "TurnOff"}}));

    // A second rule, then the first deleted: the second moves up.
    ASSERT_TRUE(click(Material::create, 0, [&] { return scene.panel->rules.size() == 2; }));
    ASSERT_TRUE(click(Material::trash, 0, [&] { return scene.panel->rules.size() == 1; })) << "no rule was deleted";
    EXPECT_EQ(scene.onMachine(), (std::vector<Rule>{{Channel::Channel0, false, "TurnOn"}}));
}

} // namespace data_input_table_test
