// IdIndex: a hash table of the folded ballot IDs beside sorted blocks of them, each with a
// folded eight-byte prefix for quick comparison.
#include "election/IdIndex.h"

#include <algorithm>

#include "election/Ballot.h"
#include "election/DoubleEntry.h"

// One pass over the ID: the first eight bytes, A-Z taken as a-z, as a big-endian number
// padded with zeros (comparing two prefixes compares the IDs as far as they go), and the
// whole ID folded the same way, hashed (FNV-1a, folded to 32 bits).
IdIndex::Key IdIndex::keyOf(const char* id) {
    Key key;
    key.id = id;
    std::uint64_t p = 0;
    std::uint64_t h = 14695981039346656037ULL;
    int i = 0;
    for (; id[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (i < 8) p = (p << 8) | c;
        h = (h ^ c) * 1099511628211ULL;
    }
    // An empty ID: no shift by the whole width.
    key.prefix = i == 0 ? 0 : i >= 8 ? p : p << (8 * (8 - i));
    key.hash = static_cast<std::uint32_t>(h ^ (h >> 32));
    return key;
}

IdIndex::Key IdIndex::keyOf(const char* id, std::size_t n) {
    Key key;
    key.id = nullptr;
    std::uint64_t p = 0;
    std::uint64_t h = 14695981039346656037ULL;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(id[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (i < 8) p = (p << 8) | c;
        h = (h ^ c) * 1099511628211ULL;
    }
    key.prefix = n == 0 ? 0 : n >= 8 ? p : p << (8 * (8 - n));
    key.hash = static_cast<std::uint32_t>(h ^ (h >> 32));
    return key;
}

// IDs hold no zero byte, so equal prefixes of IDs shorter than eight bytes are equal IDs: the
// entry's ballot is read only when the prefixes are equal and longer than that.
int IdIndex::compareEntry(const Key& key, const Entry& e) const {
    if (key.prefix != e.prefix) return key.prefix < e.prefix ? -1 : 1;
    if ((key.prefix & 0xff) == 0) return 0;
    return compareIds(key.id + 8, runs_[e.run].first->id + 8);
}

IdIndex::Place IdIndex::locate(const Key& key) const {
    // The first block whose last entry is not below the ID.
    std::size_t lo = 0, hi = blocks_.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        int c = key.prefix != blockLastPrefix_[mid] ? (key.prefix < blockLastPrefix_[mid] ? -1 : 1)
                                                    : compareEntry(key, blocks_[mid]->back());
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
        if (compareEntry(key, block[mid]) > 0)
            a = mid + 1;
        else
            b = mid;
    }
    return {lo, a};
}

void IdIndex::prefetch(const Key& key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[key.hash & (slots_.size() - 1)]);
}

void IdIndex::prefetchRun(const Key& key, bool rankings) const {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = key.hash & mask;
    for (int tries = 0; tries < 4; ++tries, i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.run == 0) return;
        if (s.hash == key.hash && s.prefix == key.prefix) {
            if (rankings)
                __builtin_prefetch(s.first->rankings);
            else
                __builtin_prefetch(s.first);
            return;
        }
    }
}

long IdIndex::probe(const Key& key) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    const bool longId = (key.prefix & 0xff) != 0;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.run == 0) return -1;
        if (s.hash == key.hash && s.prefix == key.prefix &&
            (!longId || compareIds(key.id + 8, s.first->id + 8) == 0))
            return static_cast<long>(i);
    }
}

void IdIndex::addSlot(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].run != 0) i = (i + 1) & mask;
    slots_[i] = slot;
}

void IdIndex::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{0, nullptr, 0, 0});
    for (const Slot& s : old)
        if (s.run != 0) addSlot(s);
}

bool IdIndex::findHit(const Key& key, Hit& hit, const Run** before, Search& search) const {
    if (before != nullptr) *before = nullptr;
    search = Search{key};
    if (blocks_.empty()) {
        search.placed = true;  // the first entry of the first block
        return false;
    }
    if (long k = probe(key); k >= 0) {
        const Slot& s = slots_[static_cast<std::size_t>(k)];
        search.slot = static_cast<std::size_t>(k);
        search.run = static_cast<long>(runOf(s));
        hit.first = s.first;
        hit.single = (s.run & kSeveral) != 0 ? nullptr : s.first;
        return true;
    }
    const Place p = locate(key);
    search.placed = true;
    search.block = p.block;
    search.offset = p.offset;
    if (before != nullptr) {
        if (p.offset > 0)
            *before = &runs_[(*blocks_[p.block])[p.offset - 1].run];
        else if (p.block > 0)
            *before = &runs_[blocks_[p.block - 1]->back().run];
    }
    return false;
}

const IdIndex::Run* IdIndex::find(const Key& key, const Run** before, Search* search) const {
    Search own;
    Search& s = search != nullptr ? *search : own;
    Hit hit;
    if (findHit(key, hit, before, s)) return &runs_[static_cast<std::size_t>(s.run)];
    return nullptr;
}

void IdIndex::add(const Search& search, Ballot* ballot, Ballot* position) {
    const Key& key = search.key;
    long slot = search.run >= 0 ? static_cast<long>(search.slot) : -1;
    if (slot < 0 && !search.placed) slot = probe(key);
    if (slot >= 0) {
        Slot& s = slots_[static_cast<std::size_t>(slot)];
        Run& run = runs_[runOf(s)];
        if (run.first != ballot && run.last == position) {
            run.last = ballot;
            s.run |= kSeveral;
        }
        return;
    }
    const std::uint32_t added = static_cast<std::uint32_t>(runs_.size());
    if (2 * (runs_.size() + 1) > slots_.size()) grow();
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<std::vector<Entry>>());
        blocks_.back()->reserve(kBlockStep);
        blocks_.back()->push_back(Entry{key.prefix, added});
        blockLastPrefix_.push_back(key.prefix);
    } else {
        Place p = search.placed ? Place{search.block, search.offset} : locate(key);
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
        block.insert(block.begin() + static_cast<std::ptrdiff_t>(p.offset),
                     Entry{key.prefix, added});
        blockLastPrefix_[p.block] = block.back().prefix;
    }
    runs_.push_back(Run{ballot, ballot});
    addSlot(Slot{key.prefix, ballot, key.hash, added + 1});
}

void IdIndex::clear() {
    runs_.clear();
    blocks_.clear();
    blockLastPrefix_.clear();
    slots_.clear();
}
