/*
 * Offers a seed field and turns its text into survival world settings. The error text,
 * isAcceptable and makeSettings all parse seedText through the same helper, so they cannot
 * disagree about what is a valid seed.
 */
#include "ingame/SurvivalWorldCreationForm.h"

#include <optional>
#include <stdexcept>

#include "gui/Column.h"
#include "gui/FormField.h"
#include "ingame/WorldSeedField.h"
#include "worldgen/SurvivalWorldType.h"

namespace {

std::optional<uint64_t> survivalFormSeed(const std::string& text) {
    try {
        return static_cast<uint64_t>(std::stoull(text));
    } catch (const std::logic_error&) { // no digits, or beyond 64 bits
        // Both exceptions std::stoull throws derive from logic_error; they become an empty result,
        // so bad input never leaves the form as an exception.
        return std::nullopt;
    }
}

} // namespace

SurvivalWorldCreationForm::SurvivalWorldCreationForm(std::function<void()> onSubmit)
    : seedText(WorldSeedField::randomSeedText()) {
    // The field edits seedText in place, so the string has to live as long as the widgets do.
    addChildren(new Column(new FormField("World seed:", seedText, new WorldSeedField(seedText, std::move(onSubmit)),
                                         [this] {
                                             return isAcceptable() ? std::string()
                                                                   : std::string("The seed must be a number.");
                                         })));
}

std::shared_ptr<WorldTypeSettings> SurvivalWorldCreationForm::makeSettings() {
    std::optional<uint64_t> seed = survivalFormSeed(seedText);
    if (!seed) return nullptr;
    return std::make_shared<SurvivalWorldType::Settings>(*seed);
}

bool SurvivalWorldCreationForm::isAcceptable() { return survivalFormSeed(seedText).has_value(); }
