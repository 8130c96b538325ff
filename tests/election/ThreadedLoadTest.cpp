// Ballot lines parsed on several threads: each small file is loaded on the load's thread
// alone and with several threads in chunks of a few lines, and every report, count, ballot
// and step of the progress window must be the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "election/LoadHarness.h"

namespace {

const std::string kAbc = kThreeCandidates;

// Everything a load leaves: its status, the reports in the folder, the counts and every
// stored ballot in list order with the fields the count reads.
std::string loadResult(LoadHarness& h, LoadStatus status) {
    Election& e = h.election();
    std::string out = "status " + std::to_string(status) + "\n";
    for (const char* name : {"loadrep.out", "election.out", "tabrpt.out", "ballot.out"})
        if (std::filesystem::exists(h.path(name)))
            out += std::string("--- ") + name + "\n" + h.report(name);
    const BallotStore& b = e.ballots;
    out += "--- valid " + std::to_string(b.validCount) + " invalid " +
           std::to_string(b.invalidCount) + " mismatches " + std::to_string(b.mismatchCount) +
           " total " + std::to_string(static_cast<double>(b.totalValue)) + "\n";
    for (const Ballot* p = b.first(); p != nullptr; p = b.next(p))
        out += p->asText(e.ballots.rankingsView(), e.candidates) + "  value " +
               std::to_string(static_cast<double>(p->value)) + " key " +
               std::to_string(p->randomKey) + " holder " + std::to_string(p->holder) +
               " position " + std::to_string(p->position) + " status " +
               std::to_string(p->lineStatus) + " entries " + std::to_string(b.keyings(*p)) + "\n";
    out += "--- progress";
    for (int percent : h.ops().progressPercents()) out += " " + std::to_string(percent);
    return out + "\n";
}

struct Files {
    Files(const char* n, std::string e, std::string o = "", int c = 0,
          std::uint64_t h = ~std::uint64_t{0})
        : name(n), election(std::move(e)), other(std::move(o)), cancelAt(c), idHashBits(h) {}
    const char* name;
    std::string election;
    std::string other;         // other.in, for .INCLUDE and .TEST
    int cancelAt;              // the operator cancels at this ballot line
    std::uint64_t idHashBits;  // of the ID index's hashes
};

std::string ballots(int from, int to, const char* rankings) {
    std::string out;
    for (int i = from; i <= to; ++i) out += std::to_string(i) + ") " + rankings + "\n";
    return out;
}

// Ballot lines each followed by a directive, many more than the reader hands over before it
// leaves the rest of the file to the load's thread.
std::string directiveAfterEachBallot(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) out += std::to_string(i) + ") A, C\n.ELECT 1\n";
    return out;
}

const Files kFiles[] = {
    {"BlankLinesCommentsAndContinuations",
     kAbc + "1) A, B\n\n# a comment\n2) B, \\\n   C\n   \n3) C\n# c\n4) A\n" +
         ballots(5, 30, "B, A")},
    {"InvalidBallots", kAbc + "1) A,, B\n2) A\n3)\n4) B, A\n5) ,\n" + ballots(6, 20, "C")},
    {"ABadWordEndsTheLoad", kAbc + ballots(1, 9, "A") + "10) A, Q, B\n" + ballots(11, 20, "B")},
    {"ABadWordOnTheFirstLine", kAbc + "1) Q\n" + ballots(2, 9, "A")},
    {"AnIdTooLong",
     kAbc + ballots(1, 5, "A") + "1234567890123456789012345678901) A\n" + ballots(7, 9, "B")},
    {"DirectivesBetweenBallotLines",
     kAbc + ballots(1, 7, "A, B") + ".CANDIDATE D, \"Dee\"\n" + ballots(8, 15, "D, A") +
         ".BALLOT-FORMAT-SEPS  ;\n16; A; D\n17; D\n" + ballots(18, 19, "A")},
    {"DoubleEntry", kAbc + ".DOUBLE-ENTRY-VERIFICATION\n" + ballots(1, 9, "A, B") + "3) B\n" +
                        ballots(4, 6, "A, B") +
                        "12) C\n1) A, B\n2) A, B\n7) A, B\n8) A, B\n9) A, B\n"},
    {"NewYorkKeyedTwice", kAbc + ".COMPLY-WITH NEW-YORK-CITY\n" + ballots(1, 8, "B, C") +
                              ballots(1, 7, "B, C") + "8) C, B\n"},
    // IDs of eight bytes and more are keyed by a hash on the parse threads; with three bits
    // of it kept, most of them share a slot's tag and only the IDs tell them apart.
    {"LongIdsKeyedTwiceWithFewHashBits",
     kAbc + ".DOUBLE-ENTRY-VERIFICATION\n" + ballots(100000000, 100000011, "A, B") +
         ".START-VERIFICATION\n" + ballots(100000000, 100000005, "A, B") + "100000006) B\n" +
         ballots(100000007, 100000010, "A, B"),
     "", 0, 7},
    {"CambridgeTies", kAbc + ".COMPLY-WITH CAMBRIDGE\n1) A = B, C\n2) A = A, B\n3) B = C\n" +
                          "4) C, A = B\n5) A = B\n" + ballots(6, 12, "A, B = C")},
    {"VaryingValuesRefused",
     kAbc + ".SURPLUS RANDOM\n.BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n" +
         "1, 1, A\n2, 1, B\n3, 1, C\n4, 1, A\n5, 2, Q\n6, 1, B\n"},
    {"ValuesThatVary", kAbc +
                           ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n" +
                           "1, 1, A\n2, 3, B\n3, 0, C\n4, 2, A\n5, 7, B\n6, 40000, B\n7, 1, C\n"},
    {"ANotANumberValue", kAbc +
                             ".BALLOT-FORMAT-FIELDS BALLOT-ID-ALPHA BALLOT-VALUE RANKINGS-ALPHA\n" +
                             "1, 1, A\n2, 2, B\n3, x, C\n4, 1, A\n"},
    {"ANulByteAfterBallots",
     kAbc + ballots(1, 6, "A") + std::string("7) A\0B\n", 7) + ballots(8, 9, "B")},
    {"IncludedFiles", kAbc + ballots(1, 5, "A") + ".INCLUDE other.in\n" + ballots(20, 24, "C"),
     ballots(10, 17, "B, C") + "18) A\n"},
    {"AFailingIncludedFile",
     kAbc + ballots(1, 5, "A") + ".INCLUDE other.in\n" + ballots(20, 24, "C"),
     ballots(10, 13, "B") + "14) Z\n" + ballots(15, 17, "B")},
    {"ATestElection",
     ".TITLE Main\n" + kAbc + ballots(1, 4, "A") + ".TEST other.in\n" + ballots(5, 9, "B"),
     ".TITLE Test\n" + kAbc + ballots(1, 7, "C, A") + "8) B\n"},
    {"TheOperatorStops", kAbc + ballots(1, 20, "A, C"), "", 7},
    {"TheOperatorStopsAtTheLastLine", kAbc + ballots(1, 9, "B"), "", 9},
    {"NoBallots", kAbc + "# nothing\n"},
    // The progress window shows the share of the file every 50 ballot lines.
    {"ProgressOverManyLines",
     kAbc + ballots(1, 60, "A, B") + "# half way\n" + ballots(61, 170, "C, B, A")},
    {"ABadDirectiveAmongBallotLines",
     kAbc + ballots(1, 8, "A, B") + ".NO-SUCH-DIRECTIVE 3\n" + ballots(9, 12, "B")},
    {"ALoneCarriageReturnAmongBallotLines",
     kAbc + ballots(1, 7, "C") + "8) A\rB\n" + ballots(9, 12, "B")},
    {"CarriageReturnLineFeeds",
     ".CANDIDATE A, \"Ann Archer\"\r\n.CANDIDATE B, \"Ben Baker\"\r\n.CANDIDATE C, \"Cleo\"\r\n"
     "1) A, B\r\n2) B\r\n# c\r\n\r\n3) C, \\\r\n  A\r\n4) B, C\r\n5) A\r\r\n6) C\r\n"},
    {"NoLineFeedAtTheEnd", kAbc + ballots(1, 11, "B, A") + "12) C, A"},
    {"AContinuedLastLine", kAbc + ballots(1, 11, "B, A") + "12) C, \\"},
    {"AByteOrderMark", "\xEF\xBB\xBF" + kAbc + ballots(1, 9, "A, C")},
    {"OnlyOneFinalPileIsRead", kAbc + ".COMPLY-WITH CAMBRIDGE\n.CAMBRIDGE-VACANCY-RECOUNT B\n" +
                                   ballots(1, 6, "A, B") + ".FINAL-PILE A\n" + ballots(7, 12, "A") +
                                   ".FINAL-PILE B\n" + ballots(13, 20, "B, C") + "# between\n" +
                                   ballots(21, 23, "B") + ".FINAL-PILE C\n" + ballots(24, 30, "Q")},
    {"TheOperatorStopsInAnIncludedFile",
     kAbc + ballots(1, 5, "A") + ".INCLUDE other.in\n" + ballots(20, 24, "C"),
     ballots(10, 17, "B, C") + "18) A\n", 9},
    {"ADirectiveAfterEachBallotLine",
     kAbc + ballots(1, 70, "B") + ".ELECT 1\n" + directiveAfterEachBallot(300) +
         ".INCLUDE other.in\n" + ballots(400, 420, "C") + "421) Z\n",
     ballots(500, 510, "B, C")},
    {"ABadWordAfterAnIncludedFile",
     kAbc + ballots(1, 5, "A") + ".INCLUDE other.in\n" + ballots(20, 24, "C") + "25) Z\n",
     ballots(10, 17, "B, C")},
};

// Reads of at most size bytes each (all of them when 0): lines then start and end anywhere
// in what the reader has of the file.
FileSource readsOf(std::size_t size) {
    FileSource source;
    if (size > 0)
        source.read = [size](int fd, char* buffer, std::size_t room) {
            return static_cast<long>(::read(fd, buffer, std::min(room, size)));
        };
    return source;
}

class ThreadedLoad : public ::testing::TestWithParam<Files> {};

TEST_P(ThreadedLoad, GivesWhatOneThreadGives) {
    const Files& f = GetParam();
    std::string alone;
    {
        LoadHarness h;
        h.write("election.in", f.election);
        if (!f.other.empty()) h.write("other.in", f.other);
        h.ops().cancelProgressAt(f.cancelAt);
        h.setIdHashBits(f.idHashBits);
        h.setLoadThreads(1, 0);
        alone = loadResult(h, h.load());
    }
    const struct {
        int threads, chunkLines, readSize;
    } ways[] = {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {8, 5, 0},
                {3, 0, 0}, {2, 1, 5}, {3, 2, 1}, {4, 4, 13}};
    for (const auto& way : ways) {
        SCOPED_TRACE(std::to_string(way.threads) + " threads, chunks of " +
                     std::to_string(way.chunkLines) + " lines, reads of " +
                     std::to_string(way.readSize) + " bytes");
        LoadHarness h;
        h.write("election.in", f.election);
        if (!f.other.empty()) h.write("other.in", f.other);
        h.ops().cancelProgressAt(f.cancelAt);
        h.setIdHashBits(f.idHashBits);
        h.setLoadThreads(way.threads, way.chunkLines);
        EXPECT_EQ(loadResult(h, h.load("election.in", readsOf(way.readSize))), alone);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ThreadedLoad, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<Files>& info) {
                             return std::string(info.param.name);
                         });

// A read that fails part way: the ballot lines before the failure are stored and the failure
// is reported at the same line, with any number of threads.
TEST(ThreadedLoadFailures, AReadErrorIsReportedAtTheSameLine) {
    const std::string text = kAbc + ballots(1, 40, "A, B");
    std::string alone;
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        LoadHarness h;
        h.write("election.in", text);
        struct stat v {};
        ASSERT_EQ(::stat(h.path("election.in").c_str(), &v), 0);
        FileSource source;
        auto delivered = std::make_shared<std::size_t>(0);
        source.read = [ino = v.st_ino, delivered](int fd, char* buffer, std::size_t size) -> long {
            struct stat s {};
            if (::fstat(fd, &s) != 0 || s.st_ino != ino)
                return static_cast<long>(::read(fd, buffer, size));
            const std::size_t limit = 200;  // bytes, in reads of at most 37
            if (*delivered == limit) {
                errno = EIO;
                return -1;
            }
            long n = static_cast<long>(
                ::read(fd, buffer, std::min({size, limit - *delivered, std::size_t{37}})));
            if (n > 0) *delivered += static_cast<std::size_t>(n);
            return n;
        };
        h.setLoadThreads(threads, 2);
        const LoadStatus status = h.load("election.in", source);
        EXPECT_EQ(status, kLoadReadFailed);
        const std::string result = loadResult(h, status);
        EXPECT_NE(result.find("Failed to read file"), std::string::npos) << result;
        if (threads == 1)
            alone = result;
        else
            EXPECT_EQ(result, alone);
    }
}

}  // namespace
