#pragma once
// The drop-down: a one-line field bound to a variable that shows the caption
// of the variable's value and, when activated (any mouse button pressed
// inside, or Space or Return while focused), opens a popup of the options
// below it. Picking one stores its value and runs the change callback. With
// 11 options or more the popup is a search bar over a scrolling list that
// keeps only captions holding the search text (ASCII case ignored).
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "core/Log.h"
#include "core/Sound.h"
#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/PopupPresentation.h"
#include "gui/ScrollPanel.h"
#include "gui/StandardLerping.h"
#include "gui/Widget.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SearchBar.h"
#include "platform/SdlKeycodes.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/TextLayout.h"

template <typename T>
class EnumSelector : public Widget {
public:
    struct Option {
        T value;
        // A view: the text must outlive the selector (a constant or a registry's name).
        std::string_view caption;
        Material* icon = nullptr;
    };

    static constexpr size_t MaxPlainOptions = 10;
    // The drop-down arrow at the right end and a pixel before it.
    static constexpr int ArrowRoom = 14;

    EnumSelector(T& variable, std::vector<Option> options, std::function<void()> onChange)
        : target(&variable), options(std::move(options)), onChange(std::move(onChange)) {
        if (this->options.empty()) crash("EnumSelector constructed without options.");
    }

    EnumSelector* withWidth(int newWidth) {
        width = newWidth;
        return this;
    }
    EnumSelector* withUnknownLabel(std::string label) {
        fallbackCaption = std::move(label);
        return this;
    }
    EnumSelector* enabledIf(std::function<bool()> predicate) {
        enabled = std::move(predicate);
        return this;
    }

    // The set width, or wider where a caption of a plain list (after its icon)
    // and the drop-down arrow need more, so that no caption is cut. A list
    // that is searched (a catalogue of names) keeps the set width.
    glm::ivec2 getMinSize() override {
        int widest = width;
        if (options.size() <= MaxPlainOptions)
            for (const Option& option : options)
                widest = std::max(widest, (option.icon ? 12 : 2) +
                                              TextLayout::measure(Font::generic, std::string(option.caption)).x +
                                              ArrowRoom);
        return {widest, 14};
    }

    const T* getTarget() const { return target; }
    const std::vector<Option>& getOptions() const { return options; }
    bool isEnabled() const { return enabled(); }
    void draw(GuiPainter& ctx) override {
        const int w = currentSize.x, h = currentSize.y;
        const Option* current = findOption(*target);
        glm::vec4 background =
            isMouseInside() || isFocused() || isHostingPopup() ? Color::selection : glm::vec4(0, 0, 0, 1);
        if (!enabled()) background = Color::disabled;
        GuiPainter::color = backgroundFade.sample(background);
        ctx.drawRect(0, 0, w, h);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        int x = 2;
        if (current && current->icon) {
            ctx.drawMaterial(*current->icon, 2, 3);
            x = 12;
        }
        ctx.drawText(Font::generic, x, (h - 7) / 2, current ? std::string(current->caption) : fallbackCaption);
        ctx.drawMaterial(Material::dropdown, w - 13, 0);
    }
    void onMouseDown(uint8_t button) override {
        Widget::onMouseDown(button);
        if (isMouseInside()) activate();
    }
    void onKeyDown(uint32_t keycode) override {
        if (keycode == KeySpace || keycode == KeyReturn) activate();
    }
    void getInternalTabOrder(std::vector<Widget*>& order) override { order.push_back(this); }

    const std::string& getSearchText() const { return searchText; }
    const T& getValue() const { return *target; }

private:
    // Of two options with one value the later one counts.
    const Option* findOption(const T& value) const {
        for (auto it = options.rbegin(); it != options.rend(); ++it)
            if (it->value == value) return &*it;
        return nullptr;
    }
    void activate() {
        if (!enabled()) return;
        Sound::select.play();
        Widget* list = options.size() <= MaxPlainOptions ? makeOptionList() : makeAdvancedSelectionPanel();
        openPopup(PopupPresentation::relToHost({0, currentSize.y}),
                  new Column(new Panel({currentSize.x - 2, 0}, {0, 0, 0, 0}), Layout::WithProportion<1>{}, list));
    }
    Widget* makeOptionList() {
        std::vector<Widget*> buttons;
        for (const Option& option : options) {
            if (!isMatchingOption(option.caption)) continue;
            Widget* face = option.icon ? static_cast<Widget*>(new IconText(*option.icon, std::string(option.caption),
                                                                           {1, 1, 1, 1}))
                                       : new Label(std::string(option.caption), {1, 1, 1, 1});
            T value = option.value;
            buttons.push_back(new MenuButton(face, [this, value] {
                *target = value;
                if (!onChange) crash("EnumSelector without a change callback.");
                onChange();
            }));
        }
        return new Column(buttons);
    }
    Widget* makeAdvancedSelectionPanel() {
        return new Column(new SearchBar(searchText),
                          new ScrollPanel(80, new Builder<std::string>(searchText, [this](const std::string&) {
                                              return makeOptionList();
                                          })));
    }
    bool isMatchingOption(std::string_view caption) const {
        auto lower = [](std::string_view text) {
            std::string out(text);
            for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return out;
        };
        return lower(caption).find(lower(searchText)) != std::string::npos;
    }

    int width = 70;
    T* target;
    std::vector<Option> options;
    StandardLerping<glm::vec4> backgroundFade;
    std::string fallbackCaption = "<invalid>";
    std::string searchText;
    std::function<void()> onChange;
    std::function<bool()> enabled = [] { return true; };
};
