#pragma once
// The base of a world type's creation form: the world creation screen asks
// it whether its input is acceptable and for the settings of the new world.
// World types live in the core library, which draws nothing; their forms are
// made here by type id.
#include <functional>
#include <memory>
#include <string>

#include "gui/CompoundWidget.h"

class WorldTypeSettings;

class WorldTypeCreationForm : public CompoundWidget {
public:
    explicit WorldTypeCreationForm(Widget* content) : CompoundWidget(content) {}

    // The settings made from the form's fields; empty when they do not make any.
    virtual std::shared_ptr<WorldTypeSettings> makeSettings() = 0;
    virtual bool isAcceptable() = 0;

    // A new form for the registered world type, given the function that
    // submits the screen; null for a type without a form.
    static WorldTypeCreationForm* make(const std::string& typeId, std::function<void()> onSubmit);

protected:
    // For forms that build their content after their fields.
    WorldTypeCreationForm() = default;
};
