#include "ingame/WorldSeedField.h"

#include <cstdint>
#include <random>
#include <string>

#include "gui/Row.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/TextField.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"

std::string WorldSeedField::randomSeedText() {
    std::random_device device;
    std::mt19937_64 generator(device());
    return std::to_string(generator());
}

WorldSeedField::WorldSeedField(std::string& seed, std::function<void()> onEnter) {
    Button* random = (new Button("", [&seed] { seed = randomSeedText(); }))
                         ->withIcon(Material::random)
                         ->withToolTip("Random");
    // Wide enough for the longest seed, the largest 64-bit number, with the
    // caret after it: the field's text starts 2 pixels in.
    const int seedWidth = TextLayout::measure(Font::generic, std::to_string(UINT64_MAX)).x + 5;
    addChildren(new Row(WithProportion<1>{}, (new TextField(seed, std::move(onEnter), false))->withMinWidth(seedWidth),
                        random));
}
