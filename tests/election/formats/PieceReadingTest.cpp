// The three readers cut off at every end of a piece: a file read in pieces of 1 to 64 bytes
// gives the ballots, the error (with its record, and the byte for a CDF file) and the digest
// that the file in one piece gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "election/formats/PieceReading.h"

namespace {

using Read = std::function<bool(BallotFileInput&, BallotFileContents&, RecordError&)>;

// Binds the contest to the reader. The lambda holds its own copy of the string, since it is called
// long after the argument of cdf() is gone.
Read cdf(const std::string& contest) {
    return [contest](BallotFileInput& in, BallotFileContents& c, RecordError& e) {
        return readCdfJson(in, contest, c, e);
    };
}

// Binds a layout and a fixed list of two candidates, so "Zed" is an unknown name in the cases
// below. The place in the list is the candidate's number in the ballot words: A is 0, B is 1.
Read csv(CsvLayout layout) {
    return [layout](BallotFileInput& in, BallotFileContents& c, RecordError& e) {
        const std::vector<FileCandidate> names = {{"A", "Ann Archer"}, {"B", "Ben Baker"}};
        return readCsv(in, layout, names, c, e);
    };
}

bool blt(BallotFileInput& in, BallotFileContents& c, RecordError& e) { return readBlt(in, c, e); }

const std::string kCdf =
    "\xEF\xBB\xBF{\"@type\": \"CVR.CastVoteRecordReport\", \"CVR\": [\n"
    "  {\"UniqueId\": \"b\\u0031\\\"x\", \"CurrentSnapshotId\": \"s\", \"CVRSnapshot\": [\n"
    "    {\"@id\": \"s\", \"Type\": \"original\", \"CVRContest\": [{\"ContestId\": \"mayor\",\n"
    "     \"CVRContestSelection\": [{\"ContestSelectionId\": \"m-ben\", \"Rank\": 2},\n"
    "       {\"ContestSelectionId\": \"m-ann\", \"Rank\": 1.0, \"SelectionPosition\": [\n"
    "         {\"HasIndication\": \"yes\", \"NumberVotes\": 1, \"IsAllocable\": \"yes\"}]}]}]}]},\n"
    "  {\"UniqueId\": \"b2\", \"CVRSnapshot\": [{\"@id\": \"s\", \"Type\": \"modified\",\n"
    "     \"CVRContest\": [{\"ContestId\": \"mayor\", \"CVRContestSelection\": [\n"
    "       {\"ContestSelectionId\": \"m-wi\", \"Rank\": 1}, {\"ContestSelectionId\": \"m-ann\", "
    "\"Rank\": 3}]}]}]}],\n"
    " \"Election\": [{\"@id\": \"e\", \"Candidate\": [{\"@id\": \"ann\", \"Name\": \"Ann "
    "\\u00c5rcher\"},\n"
    "   {\"@id\": \"ben\", \"Name\": \"Ben\\tBaker\"}],\n"
    "  \"Contest\": [{\"@id\": \"mayor\", \"Name\": \"Mayor\", \"NumberElected\": 1, "
    "\"ContestSelection\": [\n"
    "    {\"@id\": \"m-ann\", \"CandidateIds\": [\"ann\"]}, {\"@id\": \"m-ben\", \"CandidateId\": "
    "\"ben\"},\n"
    "    {\"@id\": \"m-wi\", \"IsWriteIn\": true}]}]}]}\n";

// The table mixes files that read with files that are refused, because the error and its record
// must be as independent of the cuts as the ballots are.
TEST(PieceReading, EveryCutReadsAsTheWholeFile) {
    CsvLayout semicolons;
    semicolons.delimiter = ';';
    semicolons.weightColumn = "W";
    const struct {
        const char* name;
        Read read;
        std::string text;
        // Guards against a case that passes for the wrong reason: if a good text were refused, the
        // same error for each piece size would still compare equal.
        bool reads;  // or is refused
    } cases[] = {
        {"CdfJson", cdf("mayor"), kCdf, true},
        {"CdfJsonByName", cdf("Mayor"), kCdf, true},
        {"CdfJsonBadRank", cdf("mayor"),
         kCdf.substr(0, kCdf.find("2},")) + "0}," + kCdf.substr(kCdf.find("2},") + 3), false},
        {"CdfJsonCutShort", cdf("mayor"), kCdf.substr(0, kCdf.size() / 2), false},
        {"CdfJsonNotJson", cdf(""), "{\"CVR\": [1, tru", false},
        {"CdfJsonBadEscape", cdf(""), "{\"CVR\": [{\"UniqueId\": \"a\\u12x4\"}]}", false},
        {"Csv", csv({}),
         "\xEF\xBB\xBFID,R1,R2\r\n\"7,1\",\"Ann Archer\", \"b\" \r\n\r\n8,overvote,\"A\"\n", true},
        {"CsvUnknownName", csv({}), "ID,R1\n1,A\n2,\"Zed\n\"\n", false},
        {"CsvSemicolonsAndWeights", csv(semicolons), "ID;W;R1\n1;2.5;A\n2;x;B\n", false},
        {"Blt", Read(blt),
         "3 1\n-2\n(x7) 2 1=3 - 0\n1.5 3 0\n0\n\"Ann Archer\"\n\"Ben\" \"Cleo\"\r\n\"Town\"\n",
         true},
        {"BltBadWeight", Read(blt), "3 1\n1 2 0\n1..5 3 0\n0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = readInPieces(c.text, 0, c.read);
        // rfind() from position 0 can match at the start alone, so this tests for the prefix
        // "read".
        EXPECT_EQ(whole.rfind("read\n", 0) == 0, c.reads) << whole;
        // Pieces of 1 byte put a cut inside each escape, line end and multi-byte character; the
        // other sizes move the cuts to different places.
        for (std::size_t piece : {1, 2, 3, 4, 5, 7, 13, 64}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(readInPieces(c.text, piece, c.read), whole);
        }
    }
}

// The comparison above is only as good as what the whole file gives: these are its ballots.
TEST(PieceReading, TheWholeFileReadsAsExpected) {
    // Any piece size would do here, as the test above ties them to the whole file.
    const std::string got = readInPieces(kCdf, 5, cdf("mayor"));
    EXPECT_EQ(got.substr(0, got.find("digest")),
              "read\ncandidate ann Ann \xC3\x85rcher\ncandidate ben Ben\tBaker\n"
              "seats 1, title Mayor\n"
              "b1\"x 1 #1: 1 0 1 1\n"
              "b2 1 #2: 1 4294967295 268435456 1 0\n");
}

// A reader stopped by a bad record part way through a ballot keeps only the ballots before
// it, whole: the half-read ballot is none of them.
TEST(PieceReading, AReadStoppedInABallotKeepsTheWholeBallotsBeforeIt) {
    // Swaps the selection of the second ballot's first mark for m-dan, which the contest does not
    // define. The first ballot is untouched and has to survive.
    const std::string cdfBadSecond = kCdf.substr(0, kCdf.find("m-wi\", \"Rank\": 1}, ")) +
                                     "m-dan\", \"Rank\": 1}, " +
                                     kCdf.substr(kCdf.find("m-wi\", \"Rank\": 1}, ") +
                                                 std::string("m-wi\", \"Rank\": 1}, ").size());
    // In the BLT and CSV cases the bad entry comes after good ones of the same ballot: ballot b
    // has 3 and 1 before the 4, which is beyond its three candidates, and row 2 has B before Zed.
    // None of those earlier marks may show in kept. BLT numbers candidates from 1 and the words
    // from 0, so "1 2" becomes "1 0 1 1".
    const struct {
        const char* name;
        Read read;
        std::string text;
        std::string kept;  // the ballots kept: ID and words
    } cases[] = {
        {"Blt", Read(blt), "3 1\n(a) 1 1 2 0\n(b) 1 3 1 4 0\n0\n", "a: 1 0 1 1\n"},
        {"Csv", csv({}), "ID,R1,R2\n1,A,B\n2,B,Zed\n", "1: 1 0 1 1\n"},
        {"CdfJson", cdf("mayor"), cdfBadSecond, "b1\"x: 1 0 1 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BallotFileInput in;
        in.openText(c.text);
        BallotFileContents contents;
        RecordError error;
        // The contents are read below in spite of the failure, which is the point of the test.
        ASSERT_FALSE(c.read(in, contents, error));
        std::string kept;
        for (std::size_t i = 0; i < contents.ballots.size(); ++i) {
            const CastBallots::View v = contents.ballots.ballot(i);
            kept += std::string(v.id) + ":";
            for (std::size_t k = 0; k < v.wordCount; ++k) kept += " " + std::to_string(v.words[k]);
            kept += "\n";
        }
        EXPECT_EQ(kept, c.kept) << error.record << ": " << error.what;
        // A ballot begun after the failure starts clean.
        contents.ballots.beginBallot("z", 1.0, 9);
        // One mark makes two words, here 1 and the candidate number 1. Words left over from the
        // half-read ballot would raise the count checked below.
        contents.ballots.addMark(1);
        contents.ballots.endBallot();
        const CastBallots::View last = contents.ballots.ballot(contents.ballots.size() - 1);
        EXPECT_EQ(std::string(last.id), "z");
        // Stops the test if the count is wrong, so that words[1] is not read beyond the end.
        ASSERT_EQ(last.wordCount, 2u);
        EXPECT_EQ(last.words[1], 1u);
    }
}

}  // namespace
