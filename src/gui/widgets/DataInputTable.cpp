/*
 * Shows the rules as rows whose widgets edit the caller's list directly and then report the
 * changed field to the remote component by rule index. Adding and removing only send a request and
 * leave the local list alone. The row builder is keyed on the number of rules, so a new length
 * replaces the rows, while a change inside a rule shows through the existing bindings.
 */
#include "gui/widgets/DataInputTable.h"

#include <cstdint>

#include "controllers/RemoteDataComponent.h"
#include "core/Log.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/HorizontalSeparator.h"
#include "gui/Margin.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/DataChannelSelector.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconToggle.h"
#include "render/Material.h"

DataInputTable::DataInputTable(std::vector<Rule>& rules, RemoteDataComponent* remote,
                               std::vector<VerbOption> verbOptions)
    : rules(rules), remote(remote), verbOptions(std::move(verbOptions)) {
    // The member is checked because the parameter has already been moved from. The add button
    // relies on this check when it takes the first option.
    if (this->verbOptions.empty()) crash("DataInputTable constructed without verbs.");
    // The key is the count alone: going from two rules to three rebuilds every row, but replacing
    // one rule by another does not.
    auto* list = new Builder<uint64_t>([this] { return static_cast<uint64_t>(this->rules.size()); },
                                       [this](uint64_t count) {
                                           std::vector<Widget*> rows;
                                           for (size_t i = 0; i < count; ++i)
                                               rows.push_back(makeRuleRow(this->remote, this->rules, i));
                                           return new Column(rows);
                                       });
    // A new rule starts on the first channel, triggers when the wire switches off and uses the
    // first verb.
    auto* add = (new Button("", [this] {
                    this->remote->addRule(Rule{DataLink::Channel::Channel0, false,
                                               std::string(this->verbOptions.front().value)});
                }))
                    ->withIcon(Material::create)
                    ->withToolTip("Add rule");
    addChildren(new Column(Layout::WithProportion<1>{}, new ScrollPanel(120, list), new Row(add)));
}

Widget* DataInputTable::makeRuleRow(RemoteDataComponent* remote, std::vector<Rule>& rules, size_t index) {
    // The row's widgets bind to this element's fields, so the reference must stay valid for as
    // long as the row exists.
    Rule& rule = rules[index];
    const uint32_t i = static_cast<uint32_t>(index);
    // Both toggles share the rule's one flag, each standing for one value of it. The callback
    // looks the rule up again by index, so it sends the value the toggle has just stored.
    auto stateToggle = [&](bool state, Material& icon, const char* tip) {
        return (new IconToggle<bool>(rule.destState, state, icon))
            ->withToolTip(tip)
            ->withChangedCallback([remote, &rules, i] { remote->setRuleDestState(i, rules[i].destState); });
    };
    auto* trigger = new Center(new Column(
        new DataChannelSelector(rule.channel, [remote, &rules, i] { remote->setRuleChannel(i, rules[i].channel); }),
        new HorizontalSeparator(),
        new Center(new Row(stateToggle(false, Material::wireDeactivated, "When wire switches off"),
                           stateToggle(true, Material::wireActivated, "When wire switches on")))));
    auto* verb = new EnumSelector<std::string>(rule.verb, verbOptions,
                                               [remote, &rules, i] { remote->setRuleVerb(i, rules[i].verb); });
    // Only the index is sent. Later rules move down by one once the list shrinks, and the rebuild
    // then gives their rows fresh indices.
    auto* remove = (new Button("", [remote, i] { remote->removeRule(i); }))
                       ->withToolTip("Delete rule")
                       ->withFaceColor(Color::danger)
                       ->withIcon(Material::trash);
    return new Frame(index % 2 == 0 ? Color::tableRowEven : Color::tableRowOdd,
                     new Row(trigger, new Center(new Margin<2, 2, 2, 2>(new IconLabel(Material::rightArrow))),
                             new Center(new Margin<2, 2, 2, 2>(verb)), Layout::WithProportion<1>{},
                             new Panel({0, 0}, {0, 0, 0, 0}), new Center(remove)));
}

// Values are copied into strings, but captions remain views, so the verbs' caption text must
// outlive the selectors made from these options.
std::vector<DataInputTable::VerbOption> DataInputTable::optionsOf(const RemoteDataComponent& remote) {
    std::vector<VerbOption> options;
    for (const RemoteDataComponent::Verb& verb : remote.getVerbs())
        options.push_back({std::string(verb.value), verb.caption});
    return options;
}
