#pragma once
// A widget whose one child is made by a build function from a watched value
// and made anew whenever that value changes. Every operation that reaches the
// Builder polls the value first and compares it with the one the child was
// built from (T's equality); the child fills the Builder's whole rectangle.
#include <functional>
#include <optional>

#include "gui/Widget.h"

template <typename T>
class Builder : public Widget {
public:
    using Source = std::function<T()>;
    using Build = std::function<Widget*(T)>;

    // Watches an object that outlives the Builder, read afresh at every poll.
    Builder(const T& watched, Build build)
        : valueSource([object = &watched] { return *object; }), buildFunction(std::move(build)) {}
    Builder(const T&& temporary, Build build) = delete;
    Builder(Source source, Build build) : valueSource(std::move(source)), buildFunction(std::move(build)) {}
    ~Builder() override { delete child; }

    void onResize(glm::ivec2 newSize) override {
        Widget::onResize(newSize);
        getChild()->onResize(newSize);
    }
    void draw(GuiPainter& ctx) override {
        getChild()->absPos = absPos;
        getChild()->draw(ctx);
    }
    glm::ivec2 getMinSize() override { return getChild()->getMinSize(); }
    void onMouseMoved(glm::ivec2 pos) override {
        Widget::onMouseMoved(pos);
        getChild()->onMouseMoved(pos);
    }
    // The Builder itself takes neither the focus nor the drag.
    void onMouseUp(uint8_t button) override { getChild()->onMouseUp(button); }
    void onMouseDown(uint8_t button) override { getChild()->onMouseDown(button); }
    void onKeyDown(uint32_t keycode) override { getChild()->onKeyDown(keycode); }
    void onKeyUp(uint32_t keycode) override { getChild()->onKeyUp(keycode); }
    void onScroll(int amount) override { getChild()->onScroll(amount); }
    void getInternalTabOrder(std::vector<Widget*>& order) override { getChild()->getInternalTabOrder(order); }
    void forEachChild(const std::function<void(Widget&)>& visit) override { visit(*getChild()); }

private:
    Widget* getChild() {
        T value = valueSource();
        if (child && *cachedValue == value) return child;
        delete child;
        child = nullptr;
        cachedValue = value;
        child = buildFunction(*cachedValue);
        // The new widgets learn where the mouse is before they are first drawn.
        isRequestingMousePosUpdate = true;
        return child;
    }

    Widget* child = nullptr;
    std::optional<T> cachedValue; // what the child was built from
    Source valueSource;
    Build buildFunction;
};
