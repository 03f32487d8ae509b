#pragma once
// The creation form of survival worlds: the seed, a decimal number read the
// way std::stoull reads it; a random one to begin with.
#include <functional>
#include <memory>
#include <string>

#include "ingame/WorldTypeCreationForm.h"

class SurvivalWorldCreationForm : public WorldTypeCreationForm {
public:
    explicit SurvivalWorldCreationForm(std::function<void()> onSubmit);

    std::shared_ptr<WorldTypeSettings> makeSettings() override;
    bool isAcceptable() override;

    std::string seedText;
};
