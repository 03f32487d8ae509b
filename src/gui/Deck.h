#pragma once
// A row or column (L) whose every child is wrapped in the same wrapper (W,
// a Center or a Margin), so that children of different sizes line up on the
// middle line. Proportion markers and vectors of widgets pass through as in
// a plain row or column; a marker then applies to the wrapper.
#include <vector>

#include "gui/CompoundWidget.h"

template <typename L, typename W>
class Deck : public CompoundWidget {
public:
    template <typename X>
    struct WrapHelper {
        static Widget* wrap(Widget* widget) { return new X(widget); }
        template <int N>
        static Layout::WithProportion<N> wrap(Layout::WithProportion<N> marker) {
            return marker;
        }
        template <typename T>
        static std::vector<Widget*> wrap(const std::vector<T*>& widgets) {
            std::vector<Widget*> wrapped;
            wrapped.reserve(widgets.size());
            for (T* widget : widgets) wrapped.push_back(new X(widget));
            return wrapped;
        }
    };

    template <typename... Args>
    explicit Deck(Args... args) : CompoundWidget(new L(WrapHelper<W>::wrap(std::move(args))...)) {}
};
