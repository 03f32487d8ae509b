#include "ingame/EncyclopediaArticle.h"

#include <fstream>
#include <string>

#include "core/AssetManager.h"
#include "core/Format.h"
#include "ingame/DocPage.h"

bool EncyclopediaArticle::tryLoadPage(const std::string& name, std::ostream& out) {
    std::ifstream file(assets.resolve(formatString("encyclopedia/articles/$+.enc", name)), std::ios::binary);
    if (!file) return false;
    // A carriage return before a line feed is dropped: line ends are single
    // line feeds. Reading stops soon after the most a page may hold, which
    // is enough for the page to be refused as too long.
    std::string text;
    bool carriageReturn = false; // one waits to see whether a line feed follows
    char chunk[4096];
    while (text.size() <= DocPage::maxBytes) {
        file.read(chunk, sizeof chunk);
        const std::streamsize got = file.gcount();
        if (got <= 0) break;
        for (std::streamsize i = 0; i < got; ++i) {
            if (carriageReturn && chunk[i] != '\n') text += '\r';
            carriageReturn = chunk[i] == '\r';
            if (!carriageReturn) text += chunk[i];
        }
    }
    if (carriageReturn) text += '\r';
    out << text;
    return true;
}
