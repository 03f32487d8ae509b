/*
 * A password is kept as a record of type, salt, scrypt parameters and derived key, never as text.
 * Assigning a password builds a new record with a random salt; comparing one derives a key again
 * from the record's own salt and parameters. Records therefore still verify after currentParams is
 * changed.
 */
#include "core/PasswordHash.h"

#include <cryptopp/misc.h>
#include <cryptopp/scrypt.h>

#include <cstring>

#include "platform/Process.h"

namespace {

struct ScryptParams {
    uint64_t n;
    uint32_t r;
    uint32_t p;
};

// The fixed parameters of type 1 records, which had no work factor.
constexpr ScryptParams legacyParams{2, 8, 1};
// New records: 16 MiB and about 50 to 100 ms per hash.
constexpr ScryptParams currentParams{uint64_t(1) << 14, 8, 1};

// Parameters read from a record are bounded before they size any memory or
// work: a damaged record must not make a login allocate gigabytes.
bool paramsAcceptable(const ScryptParams& params) {
    // Scrypt requires n to be a power of two, which has no bit in common with n - 1. These limits
    // also keep the products below from overflowing 64 bits.
    if (params.n < 2 || params.n > (uint64_t(1) << 20) || (params.n & (params.n - 1)) != 0) return false;
    if (params.r < 1 || params.r > 32 || params.p < 1 || params.p > 16) return false;
    // Scrypt's main table takes 128 * n * r bytes: 16 MiB for currentParams, at most 256 MiB here.
    if (params.n * 128 * params.r > (uint64_t(256) << 20)) return false;
    return params.n * params.r * params.p <= (uint64_t(1) << 24);
}

// The caller provides saltSize bytes of salt and room for keySize bytes at out.
void deriveKey(std::string_view password, const uint8_t* salt, const ScryptParams& params, uint8_t* out) {
    CryptoPP::Scrypt scrypt;
    scrypt.DeriveKey(out, PasswordHash::keySize, reinterpret_cast<const CryptoPP::byte*>(password.data()),
                     password.size(), salt, PasswordHash::saltSize, params.n, params.r, params.p);
}

// Lowest byte first on any machine, so records can move between them: 16384 in 8 bytes is 00 40
// and six zeros.
void writeLe(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t readLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    // Widened before the shift, because a byte promotes only to int and the upper four of eight
    // bytes shift by 32 or more.
    for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
    return value;
}

} // namespace

PasswordHash::PasswordHash() { std::memset(record.raw, 0, sizeof record.raw); }

PasswordHash::PasswordHash(const PasswordHash& other) { std::memcpy(record.raw, other.record.raw, sizeof record.raw); }

PasswordHash& PasswordHash::operator=(const PasswordHash& other) {
    // Unlike memcpy, memmove allows source and destination to be the same, as in self-assignment.
    std::memmove(record.raw, other.record.raw, sizeof record.raw);
    return *this;
}

// A plain memset on a dying object may be optimized away; this wipe is not.
PasswordHash::~PasswordHash() { CryptoPP::SecureWipeBuffer(record.raw, sizeof record.raw); }

PasswordHash& PasswordHash::operator=(std::string_view password) {
    std::memset(record.raw, 0, sizeof record.raw);
    platform::randomBytes(record.fields.salt, saltSize);
    writeLe(record.fields.params, currentParams.n, 8);
    writeLe(record.fields.params + 8, currentParams.r, 4);
    writeLe(record.fields.params + 12, currentParams.p, 4);
    deriveKey(password, record.fields.salt, currentParams, record.fields.key);
    // Set last, once the key it vouches for is in place.
    record.fields.type = Scrypt;
    return *this;
}

bool PasswordHash::operator==(std::string_view password) const {
    ScryptParams params;
    switch (record.fields.type) {
    case LegacyScrypt:
        params = legacyParams;
        break;
    case Scrypt:
        params = {readLe(record.fields.params, 8), static_cast<uint32_t>(readLe(record.fields.params + 8, 4)),
                  static_cast<uint32_t>(readLe(record.fields.params + 12, 4))};
        // Out-of-range parameters look like a wrong password to the caller, and no derivation is
        // started.
        if (!paramsAcceptable(params)) return false;
        break;
    default:
        return false;
    }
    uint8_t derived[keySize];
    deriveKey(password, record.fields.salt, params, derived);
    // Takes the same time wherever the first difference lies, so timing does not tell how much of
    // the key matched.
    bool equal = CryptoPP::VerifyBufsEqual(derived, record.fields.key, keySize);
    CryptoPP::SecureWipeBuffer(derived, keySize);
    return equal;
}
