// IdIndex: a hash table of the folded ballot IDs beside sorted blocks of them, each with a
// folded eight-byte prefix for quick comparison.
#include "election/IdIndex.h"

#include <algorithm>

#include "election/Ballot.h"
#include "election/KeywordCodes.h"

namespace {

// The first eight bytes of the ID, A-Z taken as a-z, as a big-endian number padded with
// zeros: comparing two prefixes compares the IDs as far as they go.
std::uint64_t prefixOf(const char* id) {
    std::uint64_t p = 0;
    int i = 0;
    for (; i < 8 && id[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        p = (p << 8) | c;
    }
    return i == 0 ? 0 : p << (8 * (8 - i));  // an empty ID: no shift by the whole width
}

// The whole ID, A-Z taken as a-z, hashed (FNV-1a, folded to 32 bits).
std::uint32_t hashOf(const char* id) {
    std::uint64_t h = 14695981039346656037ULL;
    for (; *id != '\0'; ++id) {
        unsigned char c = static_cast<unsigned char>(*id);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        h = (h ^ c) * 1099511628211ULL;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

// IDs hold no zero byte, so equal prefixes of IDs shorter than eight bytes are equal IDs: the
// entry's ballot is read only when the prefixes are equal and longer than that.
int IdIndex::compareEntry(const char* id, std::uint64_t prefix, const Entry& e) const {
    if (prefix != e.prefix) return prefix < e.prefix ? -1 : 1;
    if ((prefix & 0xff) == 0) return 0;
    return compareFolded(id + 8, runs_[e.run].first->id + 8);
}

IdIndex::Place IdIndex::locate(const char* id, std::uint64_t prefix) const {
    // The first block whose last entry is not below the ID.
    std::size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = prefix != blockLastPrefix_[mid] ? (prefix < blockLastPrefix_[mid] ? -1 : 1)
                                                : compareEntry(id, prefix, blocks_[mid]->back());
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == blocks_.size()) {
        if (lo == 0) return {0, 0};
        return {lo - 1, blocks_[lo - 1]->size()};
    }
    const std::vector<Entry>& block = *blocks_[lo];
    std::size_t a = 0, b = block.size();
    while (a < b) {
        std::size_t mid = (a + b) / 2;
        if (compareEntry(id, prefix, block[mid]) > 0)
            a = mid + 1;
        else
            b = mid;
    }
    return {lo, a};
}

long IdIndex::probe(const char* id, std::uint32_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.run == 0) return -1;
        if (s.hash == hash && compareFolded(id, runs_[s.run - 1].first->id) == 0)
            return static_cast<long>(s.run - 1);
    }
}

void IdIndex::addSlot(std::uint32_t hash, std::uint32_t run) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].run != 0) i = (i + 1) & mask;
    slots_[i] = Slot{hash, run + 1};
}

void IdIndex::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{0, 0});
    for (const Slot& s : old)
        if (s.run != 0) addSlot(s.hash, s.run - 1);
}

const IdIndex::Run* IdIndex::find(const char* id, const Run** before) const {
    if (before != nullptr) *before = nullptr;
    if (blocks_.empty()) return nullptr;
    if (long k = probe(id, hashOf(id)); k >= 0) return &runs_[static_cast<std::size_t>(k)];
    if (before == nullptr) return nullptr;
    Place p = locate(id, prefixOf(id));
    if (p.offset > 0)
        *before = &runs_[(*blocks_[p.block])[p.offset - 1].run];
    else if (p.block > 0)
        *before = &runs_[blocks_[p.block - 1]->back().run];
    return nullptr;
}

IdIndex::Run* IdIndex::findOrInsert(const char* id, Run run) {
    const std::uint32_t hash = hashOf(id);
    if (long k = probe(id, hash); k >= 0) return &runs_[static_cast<std::size_t>(k)];
    const std::uint64_t prefix = prefixOf(id);
    const std::uint32_t added = static_cast<std::uint32_t>(runs_.size());
    if (2 * (runs_.size() + 1) > slots_.size()) grow();
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<std::vector<Entry>>());
        blocks_.back()->reserve(kBlockStep);
        blocks_.back()->push_back(Entry{prefix, added});
        blockLastPrefix_.push_back(prefix);
    } else {
        Place p = locate(id, prefix);
        if (blocks_[p.block]->size() == kBlockMax) {  // full: split it in halves first
            std::vector<Entry>& full = *blocks_[p.block];
            auto upper = std::make_unique<std::vector<Entry>>();
            const std::size_t half = kBlockMax / 2;
            upper->reserve(half + kBlockStep);
            upper->assign(full.begin() + static_cast<std::ptrdiff_t>(half), full.end());
            full.resize(half);
            full.shrink_to_fit();
            full.reserve(half + kBlockStep);
            blockLastPrefix_[p.block] = full.back().prefix;
            blockLastPrefix_.insert(
                blockLastPrefix_.begin() + static_cast<std::ptrdiff_t>(p.block) + 1,
                upper->back().prefix);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(p.block) + 1,
                           std::move(upper));
            if (p.offset > half) {
                ++p.block;
                p.offset -= half;
            }
        }
        std::vector<Entry>& block = *blocks_[p.block];
        // Grown by steps, not doubled: half-filled blocks are common (a split leaves two,
        // and keyings in ID order fill only one of them), and a doubled block would hold
        // twice the room it needs.
        if (block.size() == block.capacity())
            block.reserve(std::min(block.capacity() + kBlockStep, kBlockMax));
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(p.offset), Entry{prefix, added});
        blockLastPrefix_[p.block] = block.back().prefix;
    }
    runs_.push_back(run);
    addSlot(hash, added);
    return &runs_.back();
}

void IdIndex::clear() {
    runs_.clear();
    blocks_.clear();
    blockLastPrefix_.clear();
    slots_.clear();
}
