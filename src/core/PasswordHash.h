#pragma once
// A server user's password as an scrypt key with its salt. The 256 bytes are
// stored raw inside the user record, so the layout is a file format:
//
//   offset 0    type: 0 no password, 1 scrypt (N 2, r 8, p 1; verify only),
//               2 scrypt with the parameters below
//   offset 1    64-byte salt
//   offset 65   64-byte derived key
//   offset 129  type 2: N (64-bit), r (32-bit), p (32-bit), little-endian
//   the rest    zero
#include <cstddef>
#include <cstdint>
#include <string_view>

class PasswordHash {
public:
    static constexpr size_t saltSize = 64;
    static constexpr size_t keySize = 64;

    enum Type : uint8_t { None = 0, LegacyScrypt = 1, Scrypt = 2 };

    PasswordHash();
    PasswordHash(const PasswordHash& other);
    PasswordHash& operator=(const PasswordHash& other);
    ~PasswordHash();

    // Replaces the contents with a new type 2 hash of the password, under a
    // fresh salt from the kernel's random source.
    PasswordHash& operator=(std::string_view password);
    // Whether the password matches. Records without a password, of an unknown
    // type or with out-of-bounds parameters match nothing.
    bool operator==(std::string_view password) const;

    uint8_t getType() const { return record.fields.type; }
    // The stored form, 256 bytes.
    const uint8_t* data() const { return record.raw; }
    uint8_t* data() { return record.raw; }
    static constexpr size_t size() { return sizeof(Record); }

private:
    union Record {
        uint8_t raw[256];
        struct {
            uint8_t type;
            uint8_t salt[saltSize];
            uint8_t key[keySize];
            uint8_t params[127];
        } fields;
    };
    Record record;
};

static_assert(sizeof(PasswordHash) == 256);
