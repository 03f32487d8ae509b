/*
 * Chooses the form class by world type id. The flat form takes no submit function, so onSubmit
 * goes unused there.
 */
#include "ingame/WorldTypeCreationForm.h"

#include "ingame/FlatWorldCreationForm.h"
#include "ingame/SurvivalWorldCreationForm.h"

WorldTypeCreationForm* WorldTypeCreationForm::make(const std::string& typeId, std::function<void()> onSubmit) {
    if (typeId == "main:survival") return new SurvivalWorldCreationForm(std::move(onSubmit));
    if (typeId == "main:flat") return new FlatWorldCreationForm();
    return nullptr;
}
