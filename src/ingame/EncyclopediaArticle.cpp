#include "ingame/EncyclopediaArticle.h"

#include <fstream>

#include "core/AssetManager.h"
#include "core/Format.h"

bool EncyclopediaArticle::tryLoadPage(const std::string& name, std::ostream& out) {
    std::ifstream file(assets.resolve(formatString("encyclopedia/articles/$+.enc", name)));
    if (!file) return false;
    // A carriage return before a line feed is dropped: line ends are single line feeds.
    for (std::string line; std::getline(file, line);) {
        const bool ended = !file.eof();
        if (ended && !line.empty() && line.back() == '\r') line.pop_back();
        out << line;
        if (ended) out << '\n';
    }
    return true;
}
