#pragma once
// A searchable list: a search bar, a separator and, below, the entries a
// search function returns for the search text, each shown by a view function
// on alternately coloured rows inside a scroll panel. The list is rebuilt
// whenever the search text changes. The search text and the scroll position
// live in the runtime state cache under the state key, so they survive the
// explorer being rebuilt or reopened; an empty key starts afresh every time.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/Builder.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/CompoundWidget.h"
#include "gui/Frame.h"
#include "gui/HorizontalSeparator.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/SearchBar.h"

template <typename T>
class Explorer : public CompoundWidget {
public:
    struct State {
        std::string searchText;
        int scrollPosition = 0;
    };
    using Search = std::function<std::vector<T>(const std::string&)>;
    using View = std::function<Widget*(const T&)>;

    Explorer(const std::string& stateKey, Search search, View view) : state(RuntimeStateCache::get<State>(stateKey)) {
        std::shared_ptr<State> kept = state;
        auto* list = new Builder<std::string>(
            state->searchText, [kept, search = std::move(search), view = std::move(view)](std::string text) -> Widget* {
                std::vector<Widget*> rows;
                std::vector<T> entries = search(text);
                rows.reserve(entries.size());
                for (size_t i = 0; i < entries.size(); ++i)
                    rows.push_back(new Frame(i % 2 == 0 ? Color::tableRowEven : Color::tableRowOdd, view(entries[i])));
                return new ScrollPanel(kept->scrollPosition, 100, new Column(rows));
            });
        addChildren(new Column(new SearchBar(state->searchText), new HorizontalSeparator(), WithProportion<1>{}, list));
    }

    const State& getState() const { return *state; }

private:
    std::shared_ptr<State> state;
};
