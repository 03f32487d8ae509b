/*
 * Checks the text helpers: splitting a command line into tokens, turning tokens into typed values,
 * trimming, stepping through UTF-8 and reading version numbers. The parsing tests follow the path
 * of a command: tokenize yields strings, fromString converts a single one, and fromTokens spreads
 * a token range over typed outputs. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/Parse.h"
#include "core/Utf8.h"
#include "core/Version.h"

namespace {

using Tokens = std::vector<std::string>;

TEST(TextTest, Tokenize) {
    struct Case {
        std::string input;
        Tokens tokens;
    } cases[] = {
        {"  give  \"Iron Ingot\"   3 ", {"give", "Iron Ingot", "3"}},
        {"say 'it\\'s'", {"say", "it's"}},
        {"a\\ b", {"a b"}},
        {"\"\"", {}},
        {"say \"it's 'quoted'\"", {"say", "it's 'quoted'"}},
        {"ab'c d'e", {"abc de"}},
        {"open 'quote", {"open", "quote"}},
        {"trailing\\", {"trailing"}},
        {"\t\n\v\f\r", {}},
    };
    // Quotes join what they touch instead of ending a token, so ab'c d'e is the one token "abc
    // de". A pair of quotes with nothing inside gives no token, and an unclosed quote runs to the
    // end of the input.
    for (const auto& c : cases) EXPECT_EQ(Parse::tokenize(c.input), c.tokens) << c.input;
}

TEST(TextTest, FromStringInt) {
    struct Case {
        std::string text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},  {" 42", true, 42}, {"+7", true, 7},     {"-2147483648", true, INT32_MIN},
        {"42 ", false, 0}, {"4x", false, 0},  {"", false, 0},      {"2147483648", false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(Parse::fromString(c.text, value), c.ok) << c.text;
        // The value is compared only on success, so what a failed parse leaves in the output is
        // not fixed here. Leading blanks are accepted, trailing ones are not.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextTest, FromStringBool) {
    for (const char* yes : {"on", "true", "yes"}) {
        bool b = false;
        EXPECT_TRUE(Parse::fromString(yes, b));
        EXPECT_TRUE(b);
    }
    for (const char* no : {"off", "false", "no"}) {
        bool b = true;
        EXPECT_TRUE(Parse::fromString(no, b));
        EXPECT_FALSE(b);
    }
    // The words are case-sensitive, and for bool a refused word must leave the output as it was.
    bool b = true;
    EXPECT_FALSE(Parse::fromString("Yes", b));
    EXPECT_TRUE(b);
}

TEST(TextTest, FromTokens) {
    Tokens three{"1", "2", "3"};
    int a, b, c;
    // Plain outputs need exactly as many tokens: three tokens for two ints fail, and so does one
    // token.
    EXPECT_FALSE(Parse::fromTokens(three.begin(), three.end(), a, b));
    EXPECT_TRUE(Parse::fromTokens(three.begin(), three.end(), a, b, c));
    EXPECT_EQ(a + b + c, 6);
    EXPECT_FALSE(Parse::fromTokens(three.begin(), three.begin() + 1, a, b));

    Tokens one{"a"};
    std::string s;
    // Starts with a value to show that a missing token resets the optional instead of leaving the
    // old content.
    std::optional<std::string> opt = "stale";
    EXPECT_TRUE(Parse::fromTokens(one.begin(), one.end(), s, opt));
    EXPECT_EQ(s, "a");
    EXPECT_FALSE(opt.has_value());

    Tokens two{"a", "b"};
    EXPECT_TRUE(Parse::fromTokens(two.begin(), two.end(), s, opt));
    EXPECT_EQ(opt, "b");
    Tokens surplus{"a", "b", "c"};
    EXPECT_FALSE(Parse::fromTokens(surplus.begin(), surplus.end(), s, opt));

    Tokens words{"msg", "hello", "there"};
    // A token vector as the last output takes what remains, which may be nothing.
    Tokens rest;
    EXPECT_TRUE(Parse::fromTokens(words.begin(), words.end(), s, rest));
    EXPECT_EQ(rest, (Tokens{"hello", "there"}));
    Tokens none;
    EXPECT_TRUE(Parse::fromTokens(words.begin(), words.begin() + 1, s, none));
    EXPECT_TRUE(none.empty());
}

TEST(TextTest, Trim) {
    EXPECT_EQ(trim("\t hello world \r\n"), "hello world");
    EXPECT_EQ(trim(" \t\r\n"), "");
    // Unlike tokenize, trim does not count the vertical tab as a blank.
    EXPECT_EQ(trim("\vx"), "\vx");
}

TEST(TextTest, Utf8) {
    EXPECT_EQ(utf8char(0x41), "A");
    EXPECT_EQ(utf8char(0xE9), "\xC3\xA9");
    EXPECT_EQ(utf8char(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(utf8char(0x1F600), "\xF0\x9F\x98\x80");

    struct ReadCase {
        std::string text;
        uint64_t codePoint;
        size_t advance;
    } reads[] = {
        {"\xE2\x82\xAC", 0x20AC, 3}, {"\xE2\x82\x41", 0xFFFD, 1}, {"\x80", 0xFFFD, 1},
        {"\xF8\x80\x80\x80", 0xFFFD, 1}, {"\xF0\x9F\x98\x80", 0x1F600, 4}, {"\xC3", 0xFFFD, 1},
    };
    // Malformed input yields U+FFFD and advances one byte, so a reading loop always makes
    // progress.
    for (const auto& r : reads) {
        size_t pos = 0;
        EXPECT_EQ(utf8read(r.text, pos), r.codePoint);
        EXPECT_EQ(pos, r.advance);
    }

    // The text is 4 bytes: "a" at 0 and a three-byte character at 1 to 3. One step back from 4
    // therefore lands on 1, and larger steps stop at either end.
    std::string text = "a\xE2\x82\xAC";
    size_t pos = text.size();
    utf8move(text, pos, -1);
    EXPECT_EQ(pos, 1u);
    utf8move(text, pos, -5);
    EXPECT_EQ(pos, 0u);
    utf8move(text, pos, 5);
    EXPECT_EQ(pos, 4u);

    EXPECT_TRUE(utf8isEmoji(0x1F600));
    EXPECT_TRUE(utf8isEmoji(0x2764));
    EXPECT_FALSE(utf8isEmoji(0x1F650));
}

TEST(TextTest, Version) {
    EXPECT_EQ(Version::fromString("1.4.0"), (Version{1, 4, 0}));
    EXPECT_EQ(Version::fromString("1 . 4 . 0"), (Version{1, 4, 0}));
    for (const char* bad : {"1.4", "1.4.0 ", "1.256.0", "-1.0.0", "1,4,0", ""})
        EXPECT_FALSE(Version::fromString(bad).has_value()) << bad;
    EXPECT_LT((Version{0, 0, 35}), (Version{0, 1, 0}));
    // Parts compare as numbers: as text, "10" would sort before "2".
    EXPECT_LT((Version{1, 2, 3}), (Version{1, 10, 0}));
    EXPECT_FALSE(static_cast<bool>(Version{}));
    EXPECT_TRUE(!Version{});
    // Pins the build's version, so raising it means changing this line too.
    EXPECT_EQ(Version::ofThisBuild, (Version{0, 0, 35}));
}

} // namespace
