// The ID index of a sorted store must place every ballot where the step-by-step walk along
// the list would: same list order, same second entries found, same messages and counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "election/DoubleEntry.h"
#include "election/Election.h"
#include "election/IdIndex.h"
#include "election/KeywordCodes.h"
#include "election/LoadHarness.h"
#include "foundation/Operations.h"

namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// IDs that meet the index's edge cases: equal but for letter case, sharing the first eight
// bytes, 30 characters long, bytes above 0x7f, and prefixes of one another.
std::vector<std::string> idPool() {
    std::vector<std::string> pool = {"1",
                                     "10",
                                     "100",
                                     "2",
                                     "abcdefgh",
                                     "ABCDEFGH",
                                     "abcdefg",
                                     "abcdefghi",
                                     "ABCDEFGHJ",
                                     "abcdefgh0",
                                     "Zeta",
                                     "zeta",
                                     "\xc3\xa9t\xc3\xa9",
                                     "\xc3\xa9",
                                     "_x",
                                     "[",
                                     "a",
                                     "123456789012345678901234567890",
                                     "123456789012345678901234567891",
                                     "12345678"};
    for (int i = 0; i < 300; ++i) pool.push_back(std::to_string(i * 37 % 1000));
    return pool;
}

struct Case {
    const char* name;
    bool doubleEntry;
    int startVerificationAt;  // line from which second-entry searches start at the last match
    int lines = 1500;
    int moreIds = 0;  // numbered IDs added to the pool: enough fill many blocks of the index
    std::uint64_t hashBits = ~std::uint64_t{0};  // of the index's hashes (0: all collide)
};

class IdIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("quorvane-idindex-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    SilentOperations ops_;
};

// A ballot line's ID is keyed on a parse thread before the index is known, a ballot from a
// ballot file or a promoted part by the index itself: both must land on the same slot and tag,
// whatever bits of the hashes the index keeps, or a second keying would miss its first.
TEST(IdIndexKeys, AKeyMadeAheadIsTheIndexsOwn) {
    for (const std::uint64_t bits : {~std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{7}}) {
        IdIndex index;
        index.keepHashBits(bits);
        const std::vector<std::string> pool = idPool();
        for (const std::string& id : pool) {
            SCOPED_TRACE(id + " with hash bits " + std::to_string(bits));
            const IdIndex::Key own = index.keyOf(id.c_str());
            const IdIndex::Key ahead =
                index.keyOf(IdIndex::prekeyOf(id.data(), id.size()), id.c_str());
            EXPECT_EQ(ahead.id, id.c_str());
            EXPECT_EQ(ahead.prefix, own.prefix);
            EXPECT_EQ(ahead.tag, own.tag);
            EXPECT_EQ(ahead.hash, own.hash);
            // IDs the same but for letter case share their key.
            for (const std::string& other : pool) {
                if (compareIds(id.c_str(), other.c_str()) != 0) continue;
                const IdIndex::Key twin =
                    index.keyOf(IdIndex::prekeyOf(other.data(), other.size()), other.c_str());
                EXPECT_EQ(twin.tag, own.tag) << other;
                EXPECT_EQ(twin.hash, own.hash) << other;
            }
        }
    }
}

TEST_F(IdIndexTest, IndexPlacesBallotsAsTheWalkDoes) {
    const Case cases[] = {
        {"double entry, searches from the first ballot", true, 1 << 30},
        {"double entry, second keying from the last match", true, 700},
        {"equal IDs stored side by side", false, 1 << 30},
        {"equal IDs side by side, from the last match", false, 500},
        {"thousands of IDs, second keying from the last match", true, 6000, 9000, 4000},
        {"thousands of IDs side by side", false, 1 << 30, 6000, 3000},
        {"double entry, every hash the same", true, 700, 1500, 0, 0},
        {"equal IDs side by side, every hash the same", false, 500, 1500, 0, 0},
        {"thousands of IDs, hashes of three bits", true, 6000, 9000, 4000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pool = idPool();
        for (int i = 0; i < c.moreIds; ++i)
            pool.push_back((i % 3 ? "K" : "k") + std::to_string(i * 7919 % 100003));
        Context context(ops_, dir_);
        Election indexed(context), walked(context);
        indexed.loadReport.setName((dir_ / "indexed.out").string());
        walked.loadReport.setName((dir_ / "walked.out").string());
        for (Election* e : {&indexed, &walked}) {
            ASSERT_TRUE(e->loadReport.open("wt"));
            for (const char* line : {"A, \"Ann\"", "B, \"Bo\"", "C, \"Cy\""})
                ASSERT_EQ(e->candidates.appendLine(line, e->loadReport), kLoadOk);
            e->ballots.doubleEntry = c.doubleEntry ? 1 : 0;
        }
        indexed.ballots.sorted = 1;  // sorted from the first ballot: the index is used
        indexed.ballots.keepIdHashBits(c.hashBits);
        // The walked store takes its first ballot unsorted, which leaves the index off.
        std::uint64_t x = 0x9e3779b97f4a7c15ULL;
        const char* rankings[] = {"A, B", "B", "C, A, B", "A = B, C", "", "A, C"};
        for (int i = 0; i < c.lines; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::string line = pool[x % pool.size()] + ") " + rankings[(x >> 20) % 6];
            if (i == c.startVerificationAt)
                indexed.ballots.secondEntry = walked.ballots.secondEntry = 1;
            EXPECT_EQ(indexed.ballots.addLine(line.c_str()), walked.ballots.addLine(line.c_str()));
            if (i == 0) walked.ballots.sorted = 1;
        }
        indexed.loadReport.close();
        walked.loadReport.close();

        std::vector<std::string> a, b;
        for (Ballot* p = indexed.ballots.first(); p != nullptr; p = indexed.ballots.next(p))
            a.push_back(p->asText(indexed.ballots.rankingsView(), indexed.candidates) +
                        std::to_string(indexed.ballots.keyings(*p)));
        for (Ballot* p = walked.ballots.first(); p != nullptr; p = walked.ballots.next(p))
            b.push_back(p->asText(walked.ballots.rankingsView(), walked.candidates) +
                        std::to_string(walked.ballots.keyings(*p)));
        EXPECT_GT(a.size(), 300u);
        EXPECT_TRUE(a == b) << "the lists differ";
        EXPECT_EQ(indexed.ballots.validCount, walked.ballots.validCount);
        EXPECT_EQ(indexed.ballots.invalidCount, walked.ballots.invalidCount);
        EXPECT_EQ(indexed.ballots.mismatchCount, walked.ballots.mismatchCount);
        if (c.doubleEntry) {
            EXPECT_GT(indexed.ballots.mismatchCount, 0);
        }
        EXPECT_EQ(readAll(dir_ / "indexed.out"), readAll(dir_ / "walked.out"));
    }
}

// --- The key of an ID ----------------------------------------------------------------------

// Every byte value at every place of the first eight: only A-Z are folded, to a-z, and the
// prefix is the folded bytes in order, padded with zeros.
TEST(IdIndexKey, PrefixFoldsOnlyCapitalLettersAtEveryPlace) {
    const IdIndex index;
    for (int at = 0; at < 8; ++at) {
        for (int c = 1; c < 256; ++c) {
            std::string id(static_cast<std::size_t>(at), 'q');
            id += static_cast<char>(c);
            const unsigned folded =
                c >= 'A' && c <= 'Z' ? static_cast<unsigned>(c + 32) : static_cast<unsigned>(c);
            const std::uint64_t prefix = index.keyOf(id.c_str()).prefix;
            ASSERT_EQ((prefix >> (8 * (7 - at))) & 0xff, folded) << at << " " << c;
            if (at > 0) {
                ASSERT_EQ((prefix >> (8 * (8 - at))) & 0xff, unsigned{'q'});
            }
            ASSERT_EQ(prefix & ((std::uint64_t{1} << (8 * (7 - at))) - 1), 0u) << at;
        }
    }
}

TEST(IdIndexKey, KeysAgreeExactlyWhenTheIdsAreEqualButForCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"abc", "ABC", true},
        {"Zz", "zZ", true},
        {"precinct-0042-XYZ", "PRECINCT-0042-xyz", true},
        {"123456789012345678901234567890", "123456789012345678901234567890", true},
        {"@", "`", false},  // the bytes before A and after Z
        {"[", "{", false},
        {"\xc1", "\xe1", false},  // A and a with the high bit set are not letters
        {"abcdefgh1", "abcdefgh2", false},
        {"abcdefgh", "abcdefghi", false},
        {"abcdefghijklmnop1", "abcdefghijklmnop2", false},
        {"1", "10", false},
        {"", "a", false},
    };
    const IdIndex index;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const IdIndex::Key a = index.keyOf(c.a);
        const IdIndex::Key b = index.keyOf(c.b, std::strlen(c.b));
        EXPECT_EQ(a.prefix == b.prefix && a.tag == b.tag && a.hash == b.hash, c.same);
        EXPECT_EQ(a.tag == b.tag, c.same);
        EXPECT_EQ(compareIds(c.a, c.b) == 0, c.same);
    }
}

// Comparing prefixes compares the IDs as far as their first eight bytes go.
TEST(IdIndexKey, PrefixesSortAsTheIds) {
    const IdIndex index;
    const std::vector<std::string> pool = idPool();
    for (const std::string& a : pool) {
        for (const std::string& b : pool) {
            const std::uint64_t pa = index.keyOf(a.c_str()).prefix;
            const std::uint64_t pb = index.keyOf(b.c_str()).prefix;
            const int c = compareIds(a.substr(0, 8).c_str(), b.substr(0, 8).c_str());
            ASSERT_EQ(pa < pb ? -1 : pa > pb ? 1 : 0, c) << a << " / " << b;
        }
    }
}

// --- Whole keyings: the index against the walk and against the IDs themselves ------------

enum class IdStyle {
    kNumbers,  // 1, 2, ... 10, 11: keyed in number order, stored in text order
    kLetters,  // letters only, the second keying in another letter case
    kLong,     // sharing their first eight bytes or more, or exactly eight bytes long
};
enum class SecondOrder { kSame, kShuffled, kReversed };

struct KeyingCase {
    const char* name;
    IdStyle style;
    SecondOrder order;
    int disagreeEvery = 0;  // every n-th ID's second keying names other candidates
    int thirdEvery = 0;     // every n-th ID is keyed a third time
    int onceEvery = 0;      // every n-th ID is keyed only once
    std::uint64_t hashBits = ~std::uint64_t{0};  // of the index's hashes (0: all collide)
};

std::string idFor(IdStyle style, int i) {
    switch (style) {
        case IdStyle::kNumbers:
            return std::to_string(i + 1);
        case IdStyle::kLetters: {
            std::string id;
            for (int n = i + 26; n > 0; n /= 26) id += static_cast<char>('a' + n % 26);
            return id;
        }
        case IdStyle::kLong:
            if (i % 3 == 0) return "precinct" + std::to_string(i);
            if (i % 3 == 1) return "Precinct-0042-" + std::to_string(i);
            return std::to_string(10000000 + i);  // eight bytes
    }
    return {};
}

std::string otherCase(std::string s, std::mt19937& rng) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z' && rng() % 2)
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z' && rng() % 2)
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

struct Keyed {
    std::string first, second;  // the two parts of the file, ballot lines
    std::string order;          // each ID once, as first keyed, in ID order
    long errors = 0;            // disagreements and IDs not keyed exactly twice
};

Keyed makeKeyed(const KeyingCase& c, int ids, unsigned seed) {
    std::mt19937 rng(seed);
    const char* rankings[] = {"A, B", "B, C", "C", "A, C, B", "B"};
    Keyed k;
    std::vector<std::string> firstIds, second;
    for (int i = 0; i < ids; ++i) {
        const std::string id = idFor(c.style, i);
        const int r = static_cast<int>(rng() % 5);
        k.first += id + ") " + rankings[r] + "\n";
        firstIds.push_back(id);
        const bool once = c.onceEvery != 0 && i % c.onceEvery == 1;
        const bool third = c.thirdEvery != 0 && i % c.thirdEvery == 2;
        const bool disagree = c.disagreeEvery != 0 && i % c.disagreeEvery == 3;
        if (once) {
            ++k.errors;
            continue;
        }
        second.push_back(otherCase(id, rng) + ") " + rankings[disagree ? (r + 1) % 5 : r] + "\n");
        if (third) second.push_back(otherCase(id, rng) + ") " + rankings[r] + "\n");
        k.errors += (disagree ? 1 : 0) + (third ? 1 : 0);
    }
    if (c.order == SecondOrder::kShuffled) std::shuffle(second.begin(), second.end(), rng);
    if (c.order == SecondOrder::kReversed) std::reverse(second.begin(), second.end());
    for (const std::string& line : second) k.second += line;
    std::sort(firstIds.begin(), firstIds.end(),
              [](const std::string& a, const std::string& b) { return compareFolded(a, b) < 0; });
    for (const std::string& id : firstIds) k.order += id + "\n";
    return k;
}

// "!0" sorts before every ID made here. Stored before the preset turns sorting on, it leaves
// the store without its index, so every search walks; stored after, the index answers. Both
// must give the IDs' own order, every message of the walk and the errors the keyings hold.
TEST(IdIndexKeyings, IndexAndWalkAgreeOnEveryKindOfKeying) {
    const KeyingCase cases[] = {
        {"numbers, second keying in the same order", IdStyle::kNumbers, SecondOrder::kSame},
        {"numbers, second keying shuffled", IdStyle::kNumbers, SecondOrder::kShuffled},
        {"numbers, second keying reversed", IdStyle::kNumbers, SecondOrder::kReversed},
        {"numbers, disagreements, third keyings and single keyings", IdStyle::kNumbers,
         SecondOrder::kShuffled, 7, 11, 13},
        {"letters in another case, shuffled", IdStyle::kLetters, SecondOrder::kShuffled},
        {"letters in another case, disagreements and third keyings", IdStyle::kLetters,
         SecondOrder::kReversed, 5, 9, 0},
        {"IDs alike in their first eight bytes, shuffled", IdStyle::kLong, SecondOrder::kShuffled},
        {"IDs alike in their first eight bytes, every kind of error", IdStyle::kLong,
         SecondOrder::kShuffled, 4, 6, 10},
        {"numbers, every hash the same", IdStyle::kNumbers, SecondOrder::kShuffled, 7, 11, 13, 0},
        {"letters in another case, every hash the same", IdStyle::kLetters, SecondOrder::kShuffled,
         5, 9, 0, 0},
        {"long IDs, every hash and tag the same", IdStyle::kLong, SecondOrder::kShuffled, 4, 6, 10,
         0},
        {"long IDs, hashes of four bits", IdStyle::kLong, SecondOrder::kReversed, 4, 6, 10, 0xf},
    };
    const std::string preset = ".COMPLY-WITH NEW-YORK-CITY\n";
    for (const KeyingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int ids = 700;  // more than one block of the index's order
        const Keyed k = makeKeyed(c, ids, 17);
        const std::string body = k.first + ".START-VERIFICATION\n" + k.second;
        const LoadOutcome walked =
            loadOutcome(std::string(kThreeCandidates) + "!0) A\n" + preset + body);
        const LoadOutcome indexed =
            loadOutcome(std::string(kThreeCandidates) + preset + "!0) A\n" + body, c.hashBits);
        EXPECT_EQ(golden::firstDifference("!0\n" + k.order, indexed.order), "");
        EXPECT_EQ(golden::firstDifference(walked.order, indexed.order), "");
        EXPECT_EQ(golden::firstDifference(walked.report, indexed.report), "");
        // "!0" is keyed once: one error more.
        EXPECT_EQ(indexed.errors, k.errors + 1);
        EXPECT_EQ(walked.errors, k.errors + 1);
        EXPECT_EQ(indexed.valid, ids + 1);
        EXPECT_EQ(indexed.status, kLoadFailed);
        EXPECT_NE(indexed.report.find("Error: Ballot \"!0\" was only entered once.\n"),
                  std::string::npos);
    }
}

// Without double entry every keying is stored: a run of equal IDs grows at the end the
// search comes from, and which ballot of a run a new one follows must be the walk's.
TEST(IdIndexKeyings, IndexAndWalkAgreeOnRunsOfEqualIds) {
    const struct {
        const char* name;
        IdStyle style;
        SecondOrder order;
    } cases[] = {
        {"numbers keyed again in the same order", IdStyle::kNumbers, SecondOrder::kSame},
        {"numbers keyed again in reverse", IdStyle::kNumbers, SecondOrder::kReversed},
        {"letters keyed again shuffled, in another case", IdStyle::kLetters,
         SecondOrder::kShuffled},
        {"long IDs keyed again shuffled", IdStyle::kLong, SecondOrder::kShuffled},
    };
    const std::string head = std::string(kThreeCandidates) +
                             ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n"
                             ".COMPLY-WITH CAMBRIDGE\n";
    const std::string sort = ".SORT-BALLOTS ASCENDING BALLOT-ID-ALPHA\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyingCase kc{c.name, c.style, c.order, 0, 3, 0};
        const Keyed k = makeKeyed(kc, 600, 23);
        // Each line's value is its line number, which tells equal IDs apart in the list.
        std::string body;
        int line = 0;
        for (const std::string* part : {&k.first, &k.second}) {
            for (std::size_t at = 0; at < part->size();) {
                const std::size_t close = part->find(')', at);
                const std::size_t end = part->find('\n', at);
                std::string rankings = part->substr(close + 2, end - close - 2);
                rankings.erase(std::remove(rankings.begin(), rankings.end(), ' '), rankings.end());
                body += part->substr(at, close - at) + ", " + std::to_string(++line) + ", " +
                        rankings + "\n";
                at = end + 1;
            }
        }
        std::string orders[2];
        for (int way = 0; way < 2; ++way) {
            LoadHarness h;
            h.write("election.in",
                    head + (way == 0 ? "!0, 1, A\n" + sort : sort + "!0, 1, A\n") + body);
            ASSERT_EQ(h.load(), kLoadOk);
            const BallotStore& store = h.election().ballots;
            const RankingsView view = store.rankingsView();
            for (const Ballot* b = store.first(); b != nullptr; b = store.next(b)) {
                orders[way] +=
                    b->id(view).str() + "/" + std::to_string(static_cast<long>(b->value)) + "\n";
                if (const Ballot* following = store.next(b); following != nullptr) {
                    ASSERT_LE(compareFolded(b->id(view).str(), following->id(view).str()), 0)
                        << b->id(view).str();
                }
            }
            EXPECT_EQ(h.election().ballots.validCount, line + 1);
        }
        EXPECT_EQ(golden::firstDifference(orders[0], orders[1]), "");
    }
}

// Two IDs that share their first eight bytes, and with no bit of the hashes kept, the
// index's tag and place: only their last bytes tell them apart, and neither may be taken for
// a second keying of the other.
TEST(IdIndexKeyings, IdsAlikeInPrefixAndHashStayApart) {
    const LoadOutcome o = loadOutcome(std::string(kThreeCandidates) +
                                          ".COMPLY-WITH NEW-YORK-CITY\n"
                                          "precinct100993) A\n"
                                          "PRECINCT103618) B\n"
                                          "precinct10361) C\n"
                                          ".START-VERIFICATION\n"
                                          "precinct103618) B\n"
                                          "Precinct100993) A\n"
                                          "PRECINCT10361) C\n",
                                      0);
    EXPECT_EQ(o.status, kLoadOk) << o.report;
    EXPECT_EQ(o.order, "precinct100993\nprecinct10361\nPRECINCT103618\n");
    EXPECT_EQ(o.errors, 0);
    EXPECT_EQ(o.valid, 3);
}

}  // namespace
