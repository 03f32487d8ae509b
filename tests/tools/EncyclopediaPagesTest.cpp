// The encyclopedia pages of the generated asset tree: every page the code
// opens (panel help tabs, machines' help pages) and every page a page names
// is there, and what a page's tags show about items, recipes, processing and
// structures is what the game's tables hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "blocks/kinds/MultiBlock.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FluidRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "items/Item.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "support/TestUtil.h"

namespace encyclopediapages {

namespace fs = std::filesystem;

// Reads the generated pages as text, cuts them into tags and compares what the tags say with the
// game's registries. The first test gathers page names from the sources and from links between
// pages, and looks for a file for each. The PageFacts tests share registries filled once for the
// suite; they pick tags with tagsNamed and turn names with counts into stacks with stackOf. An
// invalid name or count becomes an empty stack, which same never matches, so a bad tag fails its
// comparison. The number of parts the later tests index by is checked in the first PageFacts test.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only builds the path and does not look whether the file exists. A slash in the name leads into a
// subfolder: "a/b" ends in "articles/a/b.enc".
fs::path pageFile(const std::string& name) {
    return fs::path(KELMORVANE_GENERATED_ASSETS) / "encyclopedia" / "articles" / (name + ".enc");
}

// Every generated page by name.
std::map<std::string, std::string> generatedPages() {
    // Pages are keyed by file name without the extension. A map keeps them sorted, so the tests
    // meet them in the same order whatever order the folder is listed in.
    std::map<std::string, std::string> pages;
    fs::path folder = fs::path(KELMORVANE_GENERATED_ASSETS) / "encyclopedia" / "articles";
    // A directory iterator throws on a missing folder. An empty map lets the tests fail with their
    // own assertions instead.
    if (!fs::is_directory(folder)) return pages;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".enc") pages[entry.path().stem().string()] = readAll(entry.path());
    return pages;
}

// The page names of the "articles/<name>" paths in a text.
std::set<std::string> articlePaths(const std::string& text, const std::regex& pattern) {
    std::set<std::string> names;
    // Group 1 of the pattern is the name without "articles/" and the quotes, so a pattern passed
    // in has to have that group. The set drops repeated names.
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// The parts of every tag on a page, the tag name first: the body of an "@"
// line and of each "{...}" in the other lines, after any leading "*" and "#".
std::vector<std::vector<std::string>> tagsOf(const std::string& page) {
    // Works in two steps: first the raw text of each tag is collected in page order, then each
    // text is split at its bars.
    std::vector<std::string> bodies;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line)) {
        // An empty line, or one made only of "*" and "#", has nothing after the markers and holds
        // no tag.
        size_t start = line.find_first_not_of("*#");
        if (start == std::string::npos) continue;
        // The rest of an "@" line is one tag, so braces in it are not looked for: "#@menu|x" gives
        // the body "menu|x".
        if (line[start] == '@') {
            bodies.push_back(line.substr(start + 1));
            continue;
        }
        for (size_t open = line.find('{', start); open != std::string::npos; open = line.find('{', open)) {
            // An opening brace with no closing one ends the search in this line, and its text is
            // taken as no tag.
            size_t close = line.find('}', open);
            if (close == std::string::npos) break;
            bodies.push_back(line.substr(open + 1, close - open - 1));
            // The search goes on from the closing brace, so a "{" inside a tag does not start
            // another.
            open = close;
        }
    }
    std::vector<std::vector<std::string>> tags;
    for (const std::string& body : bodies) {
        // "item|main:stonePot|2" becomes three parts. An empty body gives no parts at all, which
        // is why callers test for an empty tag before reading its name. An empty part between two
        // bars is kept, but a bar at the very end adds none.
        std::vector<std::string> parts;
        std::istringstream in(body);
        std::string part;
        while (std::getline(in, part, '|')) parts.push_back(part);
        tags.push_back(parts);
    }
    return tags;
}

TEST(EncyclopediaPages, EveryPageTheCodeOrAPageNamesIsGenerated) {
    // Matches a string literal that is a page path from quote to quote, with one or more
    // slash-separated segments. The bare literal "articles/" names no page and is passed over.
    const std::regex quoted("\"articles/([A-Za-z0-9_-]+(?:/[A-Za-z0-9_-]+)*)\"");
    std::map<std::string, std::string> namedBy;  // page name -> a file naming it
    std::set<std::string> folders;
    fs::path src = fs::path(KELMORVANE_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        for (const std::string& name : articlePaths(readAll(entry.path()), quoted)) {
            // emplace keeps the first place that names a page, so a page named in several files is
            // checked and reported once.
            namedBy.emplace(name, fs::relative(entry.path(), src).string());
            // The folders are kept to prove that the scan found something. Without that, a moved
            // source folder would leave no names to check and the test would pass.
            folders.insert(fs::relative(entry.path(), src).parent_path().string());
        }
    }
    // The panels' help tabs and the item processors' help pages are found:
    // the scan looks where they are.
    EXPECT_TRUE(folders.count("gui/panels")) << "no help page path under src/gui/panels";
    EXPECT_TRUE(folders.count("machines")) << "no help page path under src/machines";

    // The pages' links: "{link|articles/<name>|caption}".
    const std::string category = "articles/";
    // Links are added to the same map, so a page is held to the same check whoever names it. A
    // link that does not start with "articles/" is skipped here; the test of the tags' parts
    // rejects it.
    for (const auto& [name, text] : generatedPages())
        for (const auto& tag : tagsOf(text))
            if (tag.size() > 1 && tag[0] == "link" && tag[1].rfind(category, 0) == 0)
                namedBy.emplace(tag[1].substr(category.size()), "the page " + name);
    for (const auto& [name, where] : namedBy)
        EXPECT_TRUE(fs::is_regular_file(pageFile(name))) << "articles/" << name << ", named in " << where
                                                         << ", has no generated page";
}

// The generated pages with the game's tables: fluids, blocks, items, recipes
// and processing rules, for the suite.
class PageFacts : public ::testing::Test {
protected:
    // Runs once for all tests of the suite, which only read the registries. The order matters:
    // items come after fluids and blocks, and the recipes and rules, which are made of items, come
    // last.
    static void SetUpTestSuite() {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        // The item registry is shut down before it is filled, so that registration does not start
        // on top of items already there.
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
        itemRecipeRegistry.registerAllRecipes();
        smeltingRuleRegistry.registerAllRules();
        maceratorRuleRegistry.registerAllRules();
        chemicalReactionRegistry.init();
    }
    // Takes things down in the reverse order of SetUpTestSuite, so rules and recipes go before the
    // items they refer to. A registry added above needs its counterpart here.
    static void TearDownTestSuite() {
        chemicalReactionRegistry.shutdown();
        maceratorRuleRegistry.shutdown();
        smeltingRuleRegistry.shutdown();
        itemRecipeRegistry.shutdown();
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }

    // Each tag of every page with the page's name, for the tags named.
    static std::vector<std::pair<std::string, std::vector<std::string>>> tagsNamed(
        const std::set<std::string>& tagNames) {
        // Names and tags are copied into the result, because the map of pages lives only as long
        // as the loop.
        std::vector<std::pair<std::string, std::vector<std::string>>> found;
        for (const auto& [name, text] : generatedPages())
            for (const auto& tag : tagsOf(text))
                if (!tag.empty() && tagNames.count(tag[0])) found.emplace_back(name, tag);
        return found;
    }

    // A count as a page writes it: decimal, 1 to 256.
    static std::optional<int> countOf(const std::string& text) {
        // At most three digits keeps stoi far from overflow. "256" passes, while "0", "257", "2x"
        // and an empty part give no value.
        if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return {};
        int n = std::stoi(text);
        return n >= 1 && n <= 256 ? std::optional<int>(n) : std::nullopt;
    }

    // The stack a tag names by an item or block name and a count part.
    static ItemStack stackOf(const std::string& name, const std::string& count) {
        // The count is checked first, and the name is looked up only with a valid one. Either
        // failure ends in an empty stack, so callers have a single thing to test.
        std::optional<int> n = countOf(count);
        std::optional<ItemStack> stack = n ? ItemStack::fromItemOrBlockName(name, *n) : std::nullopt;
        return stack ? *stack : ItemStack();
    }

    static bool same(const ItemStack& a, const ItemStack& b) {
        // Merging is asked in both directions, so the answer does not depend on which stack comes
        // first. Sizes must be equal too, and two empty stacks are not the same.
        return !a.isEmpty() && a.canMergeFrom(b) && b.canMergeFrom(a) && a.getStackSize() == b.getStackSize();
    }

    // Whether two lists hold the same stacks, in any order.
    static bool sameStacks(std::vector<ItemStack> a, const std::vector<ItemStack>& b) {
        // The first list is taken by value because matched stacks are struck off it. That way
        // repeats count: two of x against one x and one y fails, as the second x finds no partner.
        // With equal lengths checked first, nothing can be left over at the end.
        if (a.size() != b.size()) return false;
        for (const ItemStack& stack : b) {
            auto found = std::find_if(a.begin(), a.end(), [&](const ItemStack& s) { return same(s, stack); });
            if (found == a.end()) return false;
            a.erase(found);
        }
        return true;
    }

    static std::string joined(const std::vector<std::string>& tag) {
        std::string text;
        for (const std::string& part : tag) text += (text.empty() ? "" : "|") + part;
        return text;
    }
};

TEST_F(PageFacts, TagsAreTheViewsWithTheirPartsAndNameWhatExists) {
    // The document view's tags: the parts each takes after its name, -1 for
    // any number that the checks below look at.
    const std::map<std::string, int> partsAfterName = {
        {"item", -1}, {"block", -1}, {"machine", 1}, {"action", 1}, {"menu", 1}, {"icon", 1},
        {"itemList", -1}, {"itemProc", 5}, {"itemProcDiagram", 5}, {"manualConstruct", -1},
        {"constructTable", -1}, {"engTable", -1}, {"fuelSlot", 0}, {"inputSlot", 0}, {"equipmentSlot", 0},
        {"rechargeSlot", 0}, {"energyDrainSlot", 0}, {"supplySlot", 0}, {"drainSlot", 0}, {"outputSlot", 0},
        {"upgradeSlot", 0}, {"oilSlot", 0}, {"petrolSlot", 0}, {"steamGeneratorDiagram", 0}, {"potDiagram", 0},
        {"oilRefineryDiagram", 0}, {"combustionGeneratorDiagram", 0}, {"uraniumRefineryDiagram", 0}, {"link", 2},
    };
    std::map<std::string, std::string> pages = generatedPages();
    ASSERT_FALSE(pages.empty());
    for (const auto& [page, text] : pages)
        for (const auto& tag : tagsOf(text)) {
            // Adds the page and the whole tag to the message of any failure in this round of the
            // loop.
            SCOPED_TRACE(page + ": " + joined(tag));
            // The tag's name is read next, so a tag without parts has to stop the test here.
            ASSERT_FALSE(tag.empty());
            auto known = partsAfterName.find(tag[0]);
            ASSERT_NE(known, partsAfterName.end()) << "not a tag of the document view";
            // The name itself is not counted: "link|articles/x|caption" has 2.
            const int after = static_cast<int>(tag.size()) - 1;
            if (known->second >= 0) {
                EXPECT_EQ(after, known->second);
            }
            const std::string& kind = tag[0];
            if (kind == "item" || kind == "block") {
                // The count is optional for these two kinds: a name alone, or a name and a count.
                ASSERT_TRUE(after == 1 || after == 2);
                if (after == 2) {
                    EXPECT_TRUE(countOf(tag[2]));
                }
                if (kind == "item") {
                    EXPECT_NE(itemRegistry.getItemByName(tag[1]), nullptr);
                } else {
                    EXPECT_TRUE(blockRegistry.isValidBlock(tag[1]));
                }
            } else if (kind == "link") {
                EXPECT_EQ(tag[1].rfind("articles/", 0), 0u) << "a link to a page of the encyclopedia";
            } else if (kind == "machine") {
                EXPECT_TRUE(blockRegistry.isValidBlock(tag[1]));
            } else if (kind == "itemProc" || kind == "itemProcDiagram" || kind == "itemList") {
                // The machine and a pair for each stack make an odd number. A processing tag has 1
                // + 2 * 2 = 5: the machine, the input with its count and the output with its
                // count.
                ASSERT_TRUE(after >= 1 && after % 2 == 1) << "a machine, then names with counts";
                EXPECT_TRUE(blockRegistry.isValidBlock(tag[1]));
                // Pairs start at part 2, after the tag's name and the machine. An empty stack here
                // means an unknown name or a count outside 1 to 256.
                for (size_t k = 2; k + 1 < tag.size(); k += 2) EXPECT_FALSE(stackOf(tag[k], tag[k + 1]).isEmpty());
            } else if (kind == "manualConstruct" || kind == "constructTable" || kind == "engTable") {
                // Two pairs at the least, one for the output and one for an input. There is no
                // machine part, so the pairs start at part 1.
                ASSERT_TRUE(after >= 4 && after % 2 == 0) << "an output, then inputs, each with a count";
                for (size_t k = 1; k + 1 < tag.size(); k += 2) EXPECT_FALSE(stackOf(tag[k], tag[k + 1]).isEmpty());
            }
        }
}

TEST_F(PageFacts, ConstructionTagsAreRecipesOfTheirPlace) {
    const std::map<std::string, ItemRecipe::Level> levels = {
        {"manualConstruct", ItemRecipe::Level::Manual},
        {"constructTable", ItemRecipe::Level::ConstructionTable},
        {"engTable", ItemRecipe::Level::EngineeringTable},
    };
    auto tags = tagsNamed({"manualConstruct", "constructTable", "engTable"});
    // Without any such tag the loop would check nothing and the test would pass.
    ASSERT_FALSE(tags.empty());
    for (const auto& [page, tag] : tags) {
        SCOPED_TRACE(page + ": " + joined(tag));
        ItemStack output = stackOf(tag[1], tag[2]);
        std::vector<ItemStack> inputs;
        // The output took parts 1 and 2, so the inputs begin at 3.
        for (size_t k = 3; k + 1 < tag.size(); k += 2) inputs.push_back(stackOf(tag[k], tag[k + 1]));
        bool found = false;
        // Goes through the recipes by id until one fits. Several recipes may make the same output,
        // so a mismatch in one of them says nothing yet; only the end of the list does.
        for (int id = 0; id < itemRecipeRegistry.getTotalRecipes() && !found; ++id) {
            const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(id))->identity;
            // The level has to be equal, so a recipe of the engineering table shown under
            // "constructTable" fails even if its stacks are right. The lookup in levels cannot
            // miss, as the tags were picked by the same three names. The order of the inputs is
            // ignored.
            found = recipe.level == levels.at(tag[0]) && same(recipe.output, output) &&
                    sameStacks(inputs, recipe.inputs);
        }
        EXPECT_TRUE(found) << "no recipe of that place makes this from these";
    }
}

TEST_F(PageFacts, ProcessingTagsAreWhatTheMachinesRulesMake) {
    using Rule = std::function<ItemStack(const ItemStack&)>;
    // Each rule takes an input stack and returns the resulting stack, so the loop below can treat
    // all machines alike.
    const Rule smelting = [](const ItemStack& in) { return smeltingRuleRegistry.getSmeltingResult(in); };
    const Rule chemistry = [](const ItemStack& in) {
        // A tag has room for one input and no fluid, so only reactions without a fluid and with
        // exactly this one stack, count included, can match. If none does, the empty stack
        // returned fails the comparison.
        for (const ChemicalReaction& reaction : chemicalReactionRegistry.list())
            if (reaction.fluid.empty() && sameStacks({in}, reaction.inputs)) return reaction.output;
        return ItemStack();
    };
    // Both pots share the smelting rules. A page that shows processing in a machine not listed
    // here fails, so a new machine needs its rule added.
    const std::map<std::string, Rule> rules = {
        {"main:stonePot", smelting},
        {"main:ironPot", smelting},
        {"main:electricFurnace", MElectricFurnace::getOutputItemS},
        {"main:macerator", MMacerator::getOutputItemS},
        {"main:grindingBowl", [](const ItemStack& in) { return in.getItem()->getGrindingOutput(in); }},
        {"main:chemicalReactor", chemistry},
    };
    auto tags = tagsNamed({"itemProc", "itemProcDiagram"});
    ASSERT_FALSE(tags.empty());
    for (const auto& [page, tag] : tags) {
        SCOPED_TRACE(page + ": " + joined(tag));
        auto rule = rules.find(tag[1]);
        ASSERT_NE(rule, rules.end()) << "no rule table for this machine";
        ItemStack input = stackOf(tag[2], tag[3]);
        // The rules are asked only with a real stack; the grinding rule, for one, calls through
        // the stack's item.
        ASSERT_FALSE(input.isEmpty());
        // The input goes in with its count, and the result must match in count as well. A rule
        // that makes nothing gives an empty stack and fails here, even if the tag's output is
        // invalid too.
        EXPECT_TRUE(same(rule->second(input), stackOf(tag[4], tag[5]))) << "the machine makes " << rule->second(input);
    }
}

TEST_F(PageFacts, StructureListsCountTheBlocksOfTheStructure) {
    auto tags = tagsNamed({"itemList"});
    ASSERT_FALSE(tags.empty());
    for (const auto& [page, tag] : tags) {
        SCOPED_TRACE(page + ": " + joined(tag));
        // The pointer form of the cast gives null for a block that is not a MultiBlock, which the
        // next line reports.
        auto* multiBlock = dynamic_cast<MultiBlock*>(&blockRegistry.getBlockByName(tag[1]));
        ASSERT_NE(multiBlock, nullptr) << "lists the blocks of a structure only";
        std::map<std::string, int> structure, listed;
        // Each element of the structure adds one under its block's name, so a block used four
        // times ends with a count of 4.
        for (const MultiBlock::Structure::Element& element : multiBlock->getStructure().getElements())
            ++structure[element.blockId];
        // A block listed twice has its counts added up. An invalid count adds 0 but still leaves
        // its name in the map, and as the structure holds no zero counts, the comparison then
        // fails unless another entry makes up the number.
        for (size_t k = 2; k + 1 < tag.size(); k += 2) listed[tag[k]] += countOf(tag[k + 1]).value_or(0);
        // Comparing whole maps catches a missing block, an extra one and a wrong count alike, and
        // prints both tallies.
        EXPECT_EQ(listed, structure);
    }
}

} // namespace encyclopediapages
