#pragma once
// A chat command: the permissions a player must all hold to use it and its
// syntax variants, tried in the order they were added. A variant turns the
// words after the command name into its typed parameters (text, integer,
// truth value, a trailing optional text or a trailing list of texts) and
// runs only when every word fits and none is left over. Every answer goes to
// the player who typed the command, one line in one colour.
//
// A concrete command is a class that only has a constructor, which calls
// require and addVariant. The command's name is the key under which its
// world registered it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/Parse.h"
#include "net/UserPermission.h"

class Player;

class ChatCommand {
public:
    struct Variant {
        // After "/name " in help lines: the parameters, " - " and a sentence.
        std::string usage;
        // Given the player and all the words; false, without side effects,
        // when the words do not fit the variant.
        std::function<bool(Player&, const std::vector<std::string>&)> handler;
    };

    virtual ~ChatCommand() = default;

    // The first word is the command's name as typed; there is at least one.
    // A missing permission is answered before any matching; words that fit
    // no variant get the syntax help.
    void execute(Player& player, const std::vector<std::string>& words) const;
    // "  /name usage", one line per variant.
    void showHelp(Player& player, const std::string& name, glm::vec3 colour) const;

    const std::vector<Variant>& getVariants() const { return variants; }
    const std::vector<UserPermission>& getRequiredPermissions() const { return requiredPermissions; }

protected:
    void require(UserPermission permission) { requiredPermissions.push_back(permission); }

    // A variant with the parameter types Params; `fn` takes the player and
    // the converted values.
    template <typename... Params, typename F>
    void addVariant(std::string usage, F fn) {
        // Filled in place: GCC 12 at -O3 misreads a moved-in usage text of a
        // temporary Variant as a copy past its end.
        Variant& variant = variants.emplace_back();
        variant.usage = std::move(usage);
        variant.handler = [fn = std::move(fn)](Player& player, const std::vector<std::string>& words) {
            if (words.empty()) return false;
            std::tuple<Params...> values;
            bool fits = std::apply(
                [&words](auto&... value) {
                    return Parse::fromTokens(words.begin() + 1, words.end(), value...);
                },
                values);
            if (!fits) return false;
            std::apply([&](auto&... value) { fn(player, value...); }, values);
            return true;
        };
    }

private:
    void reportMissingPermission(Player& player, const std::string& name, UserPermission permission) const;

    std::vector<Variant> variants;
    std::vector<UserPermission> requiredPermissions;
};
