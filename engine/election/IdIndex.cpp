// IdIndex: a hash table of the folded ballot IDs beside sorted blocks of them, each with a
// folded eight-byte prefix for quick comparison.
#include "election/IdIndex.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

#include "election/Ballot.h"
#include "election/DoubleEntry.h"
#include "foundation/BlockedSignals.h"

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Up to eight bytes of an ID as one word in memory order, zeros after the end.
inline std::uint64_t loadWord(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    if (n >= 8)
        std::memcpy(&w, p, 8);
    else
        for (std::size_t i = 0; i < n; ++i)
            w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return w;
}

// A-Z taken as a-z in each byte of the word at once; bytes of 0x80 and above stay as they
// are. The high bit of each byte says whether its low seven bits reach 'A', or pass 'Z'.
inline std::uint64_t foldWord(std::uint64_t w) {
    const std::uint64_t low = w & (0x7f * kOnes);
    const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = fromA & ~pastZ & ~w & (0x80 * kOnes);
    return w | (upper >> 2);
}

inline std::uint64_t bigEndian(std::uint64_t memoryOrder) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(memoryOrder);
    else
        return memoryOrder;
}

}  // namespace

// The ID eight bytes at a time, folded: its first eight bytes as a big-endian number padded
// with zeros (comparing two prefixes compares the IDs as far as they go). An ID of fewer
// than eight bytes is its own tag, its prefix, whose last byte is zero (IDs hold no zero
// byte); a longer one is tagged with a hash of the whole folded ID whose last byte is odd,
// so no tag of one kind equals a tag of the other.
IdIndex::Prekey IdIndex::prekeyOf(const char* id, std::size_t n) {
    Prekey pre;
    const std::uint64_t first = foldWord(loadWord(id, n));
    pre.prefix = bigEndian(first);
    if (n >= 8) {
        std::uint64_t h = (first ^ (n * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
        for (std::size_t at = 8; at < n; at += 8) {
            h ^= h >> 29;
            h = (h ^ foldWord(loadWord(id + at, n - at))) * 0xc4ceb9fe1a85ec53ULL;
        }
        pre.hash = h ^ (h >> 32);
    }
    return pre;
}

IdIndex::Key IdIndex::keyOf(const Prekey& pre, const char* id) const {
    Key key;
    key.id = id;
    key.prefix = pre.prefix;
    // The last byte of the prefix is zero just when the ID is shorter than eight bytes.
    key.tag = (pre.prefix & 0xff) == 0 ? pre.prefix : (pre.hash & hashMask_) | 1;
    key.hash = hashOfTag(key.tag);
    return key;
}

IdIndex::Key IdIndex::keyOf(const char* id, std::size_t n) const {
    return keyOf(prekeyOf(id, n), nullptr);
}

IdIndex::Key IdIndex::keyOf(const char* id) const {
    Key key = keyOf(id, std::strlen(id));
    key.id = id;
    return key;
}

// The place of a slot comes from its tag alone, so growing the table reads no ballot.
std::uint32_t IdIndex::hashOfTag(std::uint64_t tag) const {
    std::uint64_t h = tag ^ (tag >> 29);
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h & hashMask_);
}

// IDs hold no zero byte, so equal prefixes of IDs shorter than eight bytes are equal IDs: the
// entry's ballot is read only when the prefixes are equal and longer than that.
int IdIndex::compareEntry(const Key& key, const Entry& e) const {
    if (key.prefix != e.prefix) return key.prefix < e.prefix ? -1 : 1;
    if ((key.prefix & 0xff) == 0) return 0;
    return compareWithBallot(key.id, *e.first, 8);
}

// Apart from the searches that call it, which most IDs leave without it: the ballot's ID is
// made only here.
int IdIndex::compareWithBallot(const char* id, const Ballot& ballot, std::size_t from) const {
    const BallotId stored = ballot.id(rankings_);
    return compareIds(id + from, stored.c_str() + from);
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

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

IdIndex::Slot* IdIndex::mapSlots(std::size_t bytes) {
    const bool huge = bytes >= kHugePage;
    // A large table: room for the alignment, the pages before and after it given back.
    const std::size_t mapped = huge ? bytes + kHugePage : bytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    if (!huge) return static_cast<Slot*>(raw);
    char* begin = static_cast<char*>(raw);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(begin);
    char* aligned = begin + ((kHugePage - at % kHugePage) % kHugePage);
    if (aligned != begin) munmap(begin, static_cast<std::size_t>(aligned - begin));
    if (char* end = aligned + bytes; end != begin + mapped)
        munmap(end, static_cast<std::size_t>(begin + mapped - end));
#ifdef MADV_HUGEPAGE
    // Only a hint: where the kernel has no huge page to give, the table takes small ones.
    (void)madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<Slot*>(aligned);
}

void IdIndex::unmapSlots(Slot* slots, std::size_t bytes) {
    if (slots != nullptr) munmap(slots, bytes);
}

namespace {

// Faults in every page of [at, at + bytes), fresh and so zero: huge ones where the kernel
// gave them.
void faultIn(char* at, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (madvise(at, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
    // An older kernel: one write a page; a zero written on a fresh page leaves it as it was.
    volatile char* p = at;
    for (std::size_t i = 0; i < bytes; i += 4096) p[i] = 0;
}

// Tables from this size on have their pages faulted in by several threads at once.
constexpr std::size_t kSharedFaultBytes = std::size_t{8} << 20;
constexpr int kFaultThreads = 4;

}  // namespace

// The kernel clears each page of a table as it is first written: for a table of tens of
// megabytes that costs as much as storing many thousand ballots. Before the rehash, which
// writes all over the new table, helper threads fault in parts of a large one while this
// thread takes its own part; where no helper starts, this thread takes that part too.
void IdIndex::faultInSlots(Slot* slots, std::size_t bytes) {
    if (bytes < kSharedFaultBytes) return;  // the rehash faults the pages in as it goes
    char* base = reinterpret_cast<char*>(slots);
    const std::size_t part = bytes / kFaultThreads / kHugePage * kHugePage;
    std::thread helpers[kFaultThreads - 1];
    for (int k = 1; k < kFaultThreads; ++k) {
        char* at = base + static_cast<std::size_t>(k) * part;
        const std::size_t n =
            k + 1 == kFaultThreads ? bytes - static_cast<std::size_t>(k) * part : part;
        if (!startWithoutSignals(helpers[k - 1], [at, n] { faultIn(at, n); })) faultIn(at, n);
    }
    faultIn(base, part);
    for (std::thread& t : helpers)
        if (t.joinable()) t.join();
}

void IdIndex::prefetch(const Key& key) const {
    if (slotCount_ != 0) __builtin_prefetch(&slots_[key.hash & (slotCount_ - 1)]);
}

void IdIndex::prefetchRun(const Key& key, bool rankings) const {
    if (slotCount_ == 0) return;
    const std::size_t mask = slotCount_ - 1;
    std::size_t i = key.hash & mask;
    for (int tries = 0; tries < 4; ++tries, i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.first == nullptr) return;
        if (s.tag == key.tag) {
            if (rankings) {
                const RankingEntry* r = s.first->rankingsIn(rankings_);
                __builtin_prefetch(r);
                // The ID follows the rankings; a long one may reach the next line.
                if ((key.prefix & 0xff) != 0) __builtin_prefetch(r + 16);
            } else {
                __builtin_prefetch(s.first);
            }
            return;
        }
    }
}

long IdIndex::probe(const Key& key) const {
    if (slotCount_ == 0) return -1;
    const std::size_t mask = slotCount_ - 1;
    const bool longId = (key.prefix & 0xff) != 0;
    for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.first == nullptr) return -1;
        if (s.tag == key.tag && (!longId || compareWithBallot(key.id, *s.first, 0) == 0))
            return static_cast<long>(i);
    }
}

void IdIndex::addSlot(const Slot& slot) {
    const std::size_t mask = slotCount_ - 1;
    std::size_t i = hashOfTag(slot.tag) & mask;
    while (slots_[i].first != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
}

void IdIndex::grow() {
    static_assert(std::is_trivially_copyable_v<Slot>, "an empty slot is zero bytes");
    const std::size_t count = slotCount_ == 0 ? 1024 : 2 * slotCount_;
    std::size_t bytes = count * sizeof(Slot);
    if (bytes >= kHugePage) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Slot* old = slots_;
    const std::size_t oldCount = slotCount_, oldBytes = slotBytes_;
    slots_ = mapSlots(bytes);
    faultInSlots(slots_, bytes);
    slotCount_ = count;
    slotBytes_ = bytes;
    for (std::size_t i = 0; i < oldCount; ++i)
        if (old[i].first != nullptr) addSlot(old[i]);
    unmapSlots(old, oldBytes);
}

bool IdIndex::findHit(const Key& key, Hit& hit, Ballot** beforeLast, Search& search) const {
    if (beforeLast != nullptr) *beforeLast = nullptr;
    search = Search{key};
    if (blocks_.empty()) {
        search.placed = true;  // the first entry of the first block
        return false;
    }
    if (long k = probe(key); k >= 0) {
        const Slot& s = slots_[static_cast<std::size_t>(k)];
        search.found = true;
        search.slot = static_cast<std::size_t>(k);
        hit.first = s.first;
        hit.last = lastOf(s.first);
        return true;
    }
    const Place p = locate(key);
    search.placed = true;
    search.block = p.block;
    search.offset = p.offset;
    if (beforeLast != nullptr) {
        if (p.offset > 0)
            *beforeLast = lastOf((*blocks_[p.block])[p.offset - 1].first);
        else if (p.block > 0)
            *beforeLast = lastOf(blocks_[p.block - 1]->back().first);
    }
    return false;
}

void IdIndex::add(const Search& search, Ballot* ballot, Ballot* position) {
    const Key& key = search.key;
    long slot = search.found ? static_cast<long>(search.slot) : -1;
    if (slot < 0 && !search.placed) slot = probe(key);
    if (slot >= 0) {
        Ballot* first = slots_[static_cast<std::size_t>(slot)].first;
        if (first != ballot && lastOf(first) == position) lastOfLonger_[first] = ballot;
        return;
    }
    if (2 * (size_ + 1) > slotCount_) grow();
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<std::vector<Entry>>());
        blocks_.back()->reserve(kBlockStep);
        blocks_.back()->push_back(Entry{key.prefix, ballot});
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
                     Entry{key.prefix, ballot});
        blockLastPrefix_[p.block] = block.back().prefix;
    }
    ++size_;
    addSlot(Slot{key.tag, ballot});
}

void IdIndex::clear() {
    size_ = 0;
    lastOfLonger_.clear();
    blocks_.clear();
    blockLastPrefix_.clear();
    unmapSlots(slots_, slotBytes_);
    slots_ = nullptr;
    slotCount_ = 0;
    slotBytes_ = 0;
}
