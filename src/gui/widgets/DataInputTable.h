#pragma once
// A machine's data input rules as a table: a scrolling list of rows, each
// with the channel, the trigger (wire switching off or on), the verb and a
// delete button, over an add button. Every edit writes the row's rule in the
// panel's list and sends the matching operation of the panel's remote data
// component to the host; rows are added and removed only when the host
// sends the changed list back, which rebuilds the rows.
#include <cstddef>
#include <string>
#include <vector>

#include "gui/CompoundWidget.h"
#include "gui/widgets/EnumSelector.h"
#include "machines/components/DataCableComponent.h"

class RemoteDataComponent;

class DataInputTable : public CompoundWidget {
public:
    using Rule = DataCableComponent::InputRule;
    using VerbOption = EnumSelector<std::string>::Option;

    // The rows are bound to the rules' fields: while the list keeps its
    // length, the panel must update its rules in place. The verb options,
    // of which there is at least one, are copied.
    DataInputTable(std::vector<Rule>& rules, RemoteDataComponent* remote, std::vector<VerbOption> verbOptions);

    // The row of the rule at the index.
    Widget* makeRuleRow(RemoteDataComponent* remote, std::vector<Rule>& rules, size_t index);

    // The options of the verbs a remote data component offers.
    static std::vector<VerbOption> optionsOf(const RemoteDataComponent& remote);

    const std::vector<Rule>& getRules() const { return rules; }

private:
    std::vector<Rule>& rules;
    RemoteDataComponent* remote;
    std::vector<VerbOption> verbOptions;
};
