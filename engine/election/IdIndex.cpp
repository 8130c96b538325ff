// IdIndex: sorted blocks of ballot IDs with a folded eight-byte prefix for quick comparison.
#include "election/IdIndex.h"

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

// Whole comparison of the ID with an entry's, when their prefixes are equal.
int compareTail(const char* id, std::uint64_t prefix, std::uint64_t entryPrefix, const Ballot* b) {
    if (prefix != entryPrefix) return prefix < entryPrefix ? -1 : 1;
    if ((prefix & 0xff) == 0) return compareFolded(id, b->id);  // both IDs ended within it
    return compareFolded(id + 8, b->id + 8);
}

}  // namespace

IdIndex::Place IdIndex::locate(const char* id, std::uint64_t prefix) const {
    // The first block whose last entry is not below the ID.
    std::size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = prefix != blockLastPrefix_[mid]
                    ? (prefix < blockLastPrefix_[mid] ? -1 : 1)
                    : compareTail(id, prefix, prefix, blocks_[mid]->back().run.first);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == blocks_.size()) {
        if (lo == 0) return {0, 0, false};
        return {lo - 1, blocks_[lo - 1]->size(), false};
    }
    const std::vector<Entry>& block = *blocks_[lo];
    std::size_t a = 0, b = block.size();
    int c = 1;
    while (a < b) {
        std::size_t mid = (a + b) / 2;
        int d = compareTail(id, prefix, block[mid].prefix, block[mid].run.first);
        if (d > 0) {
            a = mid + 1;
        } else {
            b = mid;
            c = d;
        }
    }
    return {lo, a, a < block.size() && c == 0};
}

const IdIndex::Run* IdIndex::find(const char* id, const Run** before) const {
    if (before != nullptr) *before = nullptr;
    if (blocks_.empty()) return nullptr;
    Place p = locate(id, prefixOf(id));
    if (p.found) return &(*blocks_[p.block])[p.offset].run;
    if (before != nullptr) {
        if (p.offset > 0)
            *before = &(*blocks_[p.block])[p.offset - 1].run;
        else if (p.block > 0)
            *before = &blocks_[p.block - 1]->back().run;
    }
    return nullptr;
}

IdIndex::Run* IdIndex::findOrInsert(const char* id, Run run) {
    std::uint64_t prefix = prefixOf(id);
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<std::vector<Entry>>());
        blocks_.back()->reserve(kBlockMax);
        blocks_.back()->push_back(Entry{prefix, run});
        blockLastPrefix_.push_back(prefix);
        size_ = 1;
        return &blocks_.back()->back().run;
    }
    Place p = locate(id, prefix);
    if (p.found) return &(*blocks_[p.block])[p.offset].run;
    if (blocks_[p.block]->size() == kBlockMax) {  // full: split it in halves first
        std::vector<Entry>& full = *blocks_[p.block];
        auto upper = std::make_unique<std::vector<Entry>>();
        upper->reserve(kBlockMax);
        const std::size_t half = kBlockMax / 2;
        upper->assign(full.begin() + static_cast<std::ptrdiff_t>(half), full.end());
        full.resize(half);
        blockLastPrefix_[p.block] = full.back().prefix;
        blockLastPrefix_.insert(blockLastPrefix_.begin() + static_cast<std::ptrdiff_t>(p.block) + 1,
                                upper->back().prefix);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(p.block) + 1, std::move(upper));
        if (p.offset > half) {
            ++p.block;
            p.offset -= half;
        }
    }
    std::vector<Entry>& block = *blocks_[p.block];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(p.offset), Entry{prefix, run});
    blockLastPrefix_[p.block] = block.back().prefix;
    ++size_;
    return &block[p.offset].run;
}

void IdIndex::clear() {
    blocks_.clear();
    blockLastPrefix_.clear();
    size_ = 0;
}
