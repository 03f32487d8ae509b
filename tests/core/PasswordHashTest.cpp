/*
 * Checks that password records verify the right password and reject everything else, both when
 * freshly made and when built from raw bytes. Assigning a string makes a new record, and comparing
 * with a string verifies a candidate against it. The tests rely on a fixed byte layout: the type
 * at 0, the salt at 1 to 64, the key at 65 to 128 and the scrypt parameters at 129 to 144.
 */
#include "core/PasswordHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes two digits per byte; a single digit left over at the end is ignored.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A stored record with salt 00 01 .. 3f and the given key and parameter bytes.
PasswordHash storedRecord(uint8_t type, const std::string& keyHex, const std::vector<uint8_t>& params = {}) {
    // The key must be at most 64 bytes and the parameters at most 16, or the copies run into the
    // bytes that follow their fields.
    PasswordHash hash;
    uint8_t* raw = hash.data();
    raw[0] = type;
    for (int i = 0; i < 64; ++i) raw[1 + i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> key = fromHex(keyHex);
    std::memcpy(raw + 65, key.data(), key.size());
    if (!params.empty()) std::memcpy(raw + 129, params.data(), params.size());
    return hash;
}

// scrypt("hunter2", salt 00..3f, 64 bytes) from an independent implementation.
const char* keyN2R8P1 =
    "7a7924af8f09d6a922d328812d695ecf2230e2f75118ce0e169e33d20b19c48f"
    "7a1a1224e2db27d4423852d48dee65d1ab351260e99876a0b4756eca155552f1";
const char* keyN16R2P3 =
    "6db7b0506656382f5f2563ac58b73b551f586e23d39afbdd5c428ef2e522d2af"
    "d379d5cf3df631a3a9ec1a0ba03ba8625e7b5185b51fe8ca3cb1268a3f828c1c";

// N takes eight bytes, then r and p four each, all with the lowest byte first: 16, 2 and 3.
const std::vector<uint8_t> paramsN16R2P3 = {16, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};

bool allZero(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

} // namespace

TEST(PasswordHashTest, NewRecordsMatchOnlyTheirPasswordUnderFreshSalts) {
    PasswordHash first, second, empty;
    first = "correct horse";
    second = "correct horse";
    empty = "";

    for (const PasswordHash* hash : {&first, &second, &empty}) {
        EXPECT_EQ(hash->getType(), PasswordHash::Scrypt);
        EXPECT_FALSE(allZero(hash->data() + 1, 64)); // salt
        EXPECT_FALSE(allZero(hash->data() + 65, 64)); // key
        // The parameters end at 129 + 16 = 145, and the rest of the record must stay zero.
        EXPECT_TRUE(allZero(hash->data() + 145, 256 - 145));
    }
    // The stored work factor: N 2^14, r 8, p 1.
    const std::vector<uint8_t> params = {0, 0x40, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0};
    // N is read from the bytes 0, 0x40 as 0x40 * 256 = 16384 = 2^14.
    EXPECT_EQ(std::vector<uint8_t>(first.data() + 129, first.data() + 145), params);

    // Equal passwords must not give equal records: the salt differs, and so does the key derived
    // with it.
    EXPECT_NE(std::memcmp(first.data() + 1, second.data() + 1, 64), 0);
    EXPECT_NE(std::memcmp(first.data() + 65, second.data() + 65, 64), 0);

    EXPECT_TRUE(first == "correct horse");
    EXPECT_TRUE(second == "correct horse");
    EXPECT_FALSE(first == "correct horsE");
    EXPECT_FALSE(first == "correct horse ");
    EXPECT_FALSE(first == "");
    EXPECT_TRUE(empty == "");
    EXPECT_FALSE(empty == "a");

    // A record copied through its raw bytes, as the user record stores it, still verifies.
    PasswordHash copy;
    // Verification may depend on nothing but these bytes, since only they reach the copy.
    std::memcpy(copy.data(), first.data(), PasswordHash::size());
    EXPECT_TRUE(copy == "correct horse");

    // A second assignment replaces the record, so the earlier password stops matching.
    first = "other";
    EXPECT_TRUE(first == "other");
    EXPECT_FALSE(first == "correct horse");
}

TEST(PasswordHashTest, StoredRecordsVerifyWithTheirOwnParameters) {
    // No parameters are written for type 1; its key was made with N 2, r 8 and p 1, which the type
    // itself has to imply.
    PasswordHash legacy = storedRecord(1, keyN2R8P1);
    EXPECT_TRUE(legacy == "hunter2");
    EXPECT_FALSE(legacy == "hunter3");

    PasswordHash explicitParams = storedRecord(2, keyN16R2P3, paramsN16R2P3);
    EXPECT_TRUE(explicitParams == "hunter2");
    EXPECT_FALSE(explicitParams == "hunter3");

    // The same key under another type or other parameters does not match.
    EXPECT_FALSE(storedRecord(2, keyN2R8P1, {2, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0}) == "hunter2");
    EXPECT_FALSE(storedRecord(1, keyN16R2P3) == "hunter2");
}

TEST(PasswordHashTest, UnusableRecordsMatchNothing) {
    std::vector<std::pair<const char*, PasswordHash>> records;
    records.emplace_back("no password (type 0)", PasswordHash());
    records.emplace_back("unknown type 3", storedRecord(3, keyN2R8P1));
    records.emplace_back("unknown type 255", storedRecord(255, keyN2R8P1));
    records.emplace_back("type 2 without parameters", storedRecord(2, keyN2R8P1));
    struct Params {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each entry must be refused for its parameters. For the last one, scrypt needs about 128 * N
    // * r bytes: 128 * 2^20 * 8 = 2^30.
    const Params hostile[] = {
        {"N not a power of two", {24, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
        {"N of 2^40", {0, 0, 0, 0, 0, 1, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
        {"r of 2^31", {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0}},
        {"p of 0", {16, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"1 GiB of memory (N 2^20, r 8)", {0, 0, 0x10, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Params& params : hostile) records.emplace_back(params.what, storedRecord(2, keyN2R8P1, params.bytes));

    // The empty password is tried too, because a record that cannot be used must not behave like
    // one made from an empty password, which does match it.
    for (const auto& [what, record] : records) {
        EXPECT_FALSE(record == "hunter2") << what;
        EXPECT_FALSE(record == "") << what;
    }
}
