/*
 * Keeps a file as strings in memory and plays out what a crash leaves of it. A write changes the
 * current image and joins the pending list; a sync copies that image to the durable one and
 * empties the list. Both count as operations, and the one that reaches the chosen count throws.
 * afterCrash() then builds an image from the durable bytes and some of the pending writes, and
 * reboot() starts the disk again from such an image.
 */
#include "support/SimulatedDisk.h"

#include <algorithm>
#include <cstring>

namespace testutil {

namespace {

// A gap before the offset is filled with zeros: 4 bytes at offset 6 of a 4-byte image make it 10
// long, with bytes 4 and 5 zero.
void apply(std::string& image, uint64_t offset, const char* data, size_t length) {
    if (image.size() < offset + length) image.resize(offset + length, '\0');
    std::memcpy(image.data() + offset, data, length);
}

class SimulatedFile final : public StoreFile {
public:
    explicit SimulatedFile(SimulatedDisk& disk) : disk(disk) {}

    bool create(const std::string&) override {
        if (disk.exists) return false;
        disk.exists = true;
        disk.durable.clear();
        disk.current.clear();
        return open_ = disk.held = true;
    }
    bool open(const std::string&) override {
        if (!disk.exists || disk.held) return false;
        return open_ = disk.held = true;
    }
    bool lock() override { return open_ && !disk.failLock; }
    void close() override {
        if (open_) disk.held = false;
        open_ = false;
    }
    bool read(uint64_t offset, void* buffer, uint64_t length) override {
        // Subtracting, after the offset is checked, avoids the overflow that offset + length could
        // have.
        if (!open_ || offset > disk.current.size() || length > disk.current.size() - offset) return false;
        std::memcpy(buffer, disk.current.data() + offset, length);
        return true;
    }
    bool write(uint64_t offset, const void* buffer, uint64_t length) override {
        if (!open_ || disk.failWrites || offset > (uint64_t(1) << 40)) return false;
        const char* bytes = static_cast<const char*>(buffer);
        apply(disk.current, offset, bytes, length);
        disk.pending.push_back({offset, std::string(bytes, length)});
        // Comes last, so the write that crashes is already pending and may survive or be lost.
        step();
        return true;
    }
    bool sync() override {
        if (!open_) return false;
        disk.durable = disk.current;
        disk.pending.clear();
        ++disk.syncs;
        step();
        return true;
    }
    uint64_t size() override { return open_ ? disk.current.size() : 0; }

private:
    void step() {
        // Refused calls don't count. The match is exact, so operations after the crash don't throw
        // again.
        if (++disk.operations == disk.crashAfter) throw SimulatedCrash{};
    }

    SimulatedDisk& disk;
    bool open_ = false;
};

} // namespace

std::unique_ptr<StoreFile> SimulatedDisk::file() { return std::make_unique<SimulatedFile>(*this); }

std::string SimulatedDisk::afterCrash(Loss loss, std::mt19937& random) const {
    std::string image = durable;
    if (loss == Loss::DropAll || pending.empty()) return image;
    if (loss == Loss::Shredded) {
        for (const Write& write : pending) {
            size_t length = write.bytes.size();
            // With both ends included, cuts at 3 and 7 of 10 bytes give the pieces 0-3, 3-7 and
            // 7-10.
            std::vector<size_t> cuts{0, length};
            for (int c = std::uniform_int_distribution<int>(1, 4)(random); c > 0; --c)
                cuts.push_back(std::uniform_int_distribution<size_t>(0, length)(random));
            std::sort(cuts.begin(), cuts.end());
            for (size_t i = 0; i + 1 < cuts.size(); ++i)
                if (random() & 1)
                    apply(image, write.offset + cuts[i], write.bytes.data() + cuts[i], cuts[i + 1] - cuts[i]);
        }
        return image;
    }
    // An index the loop never reaches: KeepAll tears nothing.
    size_t torn = pending.size();
    if (loss == Loss::Random) torn = std::uniform_int_distribution<size_t>(0, pending.size() - 1)(random);
    for (size_t i = 0; i < pending.size(); ++i) {
        const Write& write = pending[i];
        size_t length = write.bytes.size();
        if (loss == Loss::Random) {
            // The torn write loses at least its last byte: one of 8 bytes keeps 0 to 7.
            if (i == torn)
                length = std::uniform_int_distribution<size_t>(0, length ? length - 1 : 0)(random);
            else if (random() & 1)
                continue;
        }
        // Applied in the order written, so a later write wins where two overlap.
        apply(image, write.offset, write.bytes.data(), length);
    }
    return image;
}

void SimulatedDisk::reboot(std::string image) {
    exists = true;
    held = false;
    durable = image;
    current = std::move(image);
    pending.clear();
    operations = 0;
    syncs = 0;
    // A further crash must be chosen after the reboot; failLock and failWrites stay as set.
    crashAfter = std::numeric_limits<uint64_t>::max();
}

} // namespace testutil
