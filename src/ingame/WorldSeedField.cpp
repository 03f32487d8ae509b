#include "ingame/WorldSeedField.h"

#include <random>

#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextField.h"
#include "render/Material.h"

std::string WorldSeedField::randomSeedText() {
    std::random_device device;
    std::mt19937_64 generator(device());
    return std::to_string(generator());
}

WorldSeedField::WorldSeedField(std::string& seed, std::function<void()> onEnter) {
    Button* random = (new Button("", [&seed] { seed = randomSeedText(); }))
                         ->withIcon(Material::random)
                         ->withToolTip("Random");
    addChildren(new Row(WithProportion<1>{}, new TextField(seed, std::move(onEnter), false), random));
}
