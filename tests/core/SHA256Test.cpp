/*
 * Checks SHA-256 against known digests, first with each message fed whole and then with it cut
 * into pieces, which must make no difference. Digests are compared as hexadecimal text, so the
 * last test pins that text form itself.
 */
#include "core/SHA256.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <random>
#include <sstream>
#include <string>

#include "core/Format.h"

namespace {

std::string hexOf(const SHA256::Digest& digest) { return formatString("$+", digest); }

std::string digestInOne(const std::string& data) {
    SHA256 sha;
    sha.feed(data.data(), data.size());
    SHA256::Digest digest;
    sha.digest(digest);
    return hexOf(digest);
}

struct Vector {
    std::string message;
    const char* hex;
};

// The standard vectors, plus lengths around the padding boundaries (55, 56
// and 64 bytes need one, two and two final blocks).
const Vector vectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

} // namespace

TEST(SHA256Test, StandardVectorsInOneFeed) {
    for (const Vector& v : vectors) EXPECT_EQ(digestInOne(v.message), v.hex) << "length " << v.message.size();
}

TEST(SHA256Test, PiecewiseFeedsGiveTheSameDigest) {
    {
        SHA256 sha;
        sha.feed("a", 1);
        sha.feed("bc", 2);
        SHA256::Digest digest;
        sha.digest(digest);
        // Index 1 is the "abc" entry, so the order of the table matters here.
        EXPECT_EQ(hexOf(digest), vectors[1].hex);
    }
    // The fixed seed makes the same cuts on every run.
    std::mt19937 random(1234);
    for (const Vector& v : vectors) {
        for (int round = 0; round < 5; ++round) {
            SHA256 sha;
            size_t pos = 0;
            // An empty message skips this loop, so its digest is taken without a single feed.
            while (pos < v.message.size()) {
                // Pieces of 0 to 149 bytes end inside 64-byte blocks as well as spanning several;
                // the minimum keeps the last piece within the message.
                size_t piece = std::min<size_t>(v.message.size() - pos, random() % 150);
                sha.feed(v.message.data() + pos, piece); // zero-length pieces included
                pos += piece;
            }
            SHA256::Digest digest;
            sha.digest(digest);
            EXPECT_EQ(hexOf(digest), v.hex) << "length " << v.message.size();
        }
    }
}

TEST(SHA256Test, TextFormIgnoresStreamBaseAndPadsAsAWhole) {
    // A new digest is all zeros, which the second half of this test relies on for bytes 1 to 30.
    SHA256::Digest zero;
    EXPECT_EQ(hexOf(zero), std::string(64, '0'));

    SHA256::Digest digest;
    digest[0] = 0x0a;
    digest[31] = 0xff;
    std::ostringstream stream;
    // The text has 64 digits, so a width of 66 adds two fill characters in front of the whole and
    // none between bytes. The 0x0a must keep its leading zero despite the '*' fill, and std::dec
    // must not turn it into 10.
    stream << std::dec << std::setw(66) << std::setfill('*') << digest;
    EXPECT_EQ(stream.str(), "**0a" + std::string(60, '0') + "ff");
}
