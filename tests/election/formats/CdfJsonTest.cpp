// Cast vote records in the common data format (JSON) read through .BALLOTS-FROM CDF-JSON:
// the contest chosen by id or name, snapshots, ranks, overvotes, skipped ranks, write-ins,
// selection positions, and bad records.
#include <gtest/gtest.h>

#include <string>

#include "election/LoadHarness.h"
#include "election/formats/FormatsHarness.h"

namespace {

// An election of two contests; cvrs is the text of the "CVR" array, which comes before the
// "Election" list or after it.
std::string report(const std::string& cvrs, bool electionFirst = false) {
    // The shape of this list carries several tests. The mayor's contest has no selection for Dan,
    // so "c-dan" serves as an unknown selection there, and the council lists Dan before Ann,
    // unlike the candidate list, which shows whose order the reader follows. Two contests make it
    // an error to name none.
    const std::string election = R"("Election": [{"@id": "e1",
    "Candidate": [{"@id": "ann", "Name": "Ann Archer"}, {"@id": "ben", "Name": "Ben Baker"},
                  {"@id": "cleo", "Name": "Cleo Cruz"}, {"@id": "dan", "Name": "Dan Drew"}],
    "Contest": [
      {"@id": "mayor", "@type": "CVR.CandidateContest", "Name": "Mayor", "NumberElected": 1,
       "ContestSelection": [
         {"@id": "m-ann", "CandidateIds": ["ann"]}, {"@id": "m-ben", "CandidateIds": ["ben"]},
         {"@id": "m-cleo", "CandidateIds": ["cleo"]}, {"@id": "m-wi", "IsWriteIn": true}]},
      {"@id": "council", "Name": "Council", "NumberElected": 2,
       "ContestSelection": [{"@id": "c-dan", "CandidateIds": ["dan"]}, {"@id": "c-ann", "CandidateIds": ["ann"]}]}]}])";
    const std::string list = R"("CVR": [)" + cvrs + "]";
    // The text between the CVR list and the election list, a comma, a line feed and two spaces, is
    // what the helper that swaps them searches for, so the two must change together.
    return R"({"@type": "CVR.CastVoteRecordReport", )" +
           (electionFirst ? election + ",\n " + list : list + ",\n  " + election) + "}";
}

// The same report with its "Election" list moved before its "CVR" list: the reader then
// stores each CVR as it passes, and must store the same ballots.
std::string electionFirst(const std::string& json) {
    const std::string head = R"({"@type": "CVR.CastVoteRecordReport", )";
    // Searching from the end finds the real election list even if the same text should occur
    // inside the CVRs before it.
    const std::size_t split = json.rfind(",\n  \"Election\": [");
    // A text that does not start like the report above, or has no election list after its CVRs,
    // comes back unchanged. A case built in another shape would then run twice in the same order
    // without notice.
    if (json.rfind(head, 0) != 0 || split == std::string::npos) return json;
    const std::string cvrs = json.substr(head.size(), split - head.size());
    // The 4 skips the comma, the line feed and the two spaces of the separator, and the length
    // leaves out the last "}" of the document, which is added again after the lists have changed
    // places.
    const std::string election = json.substr(split + 4, json.size() - 1 - (split + 4));
    return head + election + ",\n " + cvrs + "}";
}

// One CVR: its ID and the selections (id, rank) of the mayor's contest in one snapshot.
std::string cvr(const std::string& id, const std::string& selections) {
    // Contest and snapshot are fixed, so a case that needs another contest or several snapshots
    // writes its CVR out in full. Empty selections give a CVR that holds the contest but marks
    // nobody, which becomes an invalid ballot and not a missing one.
    return R"({"UniqueId": ")" + id +
           R"(", "CurrentSnapshotId": "s", "CVRSnapshot": [{"@id": "s", "Type": "original",
      "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
           selections + "]}]}]}";
}

// The rank stands on the selection, and its one position is marked and carries a vote, so this
// selection counts. Cases about unmarked positions or ranks given on positions spell out their own
// JSON.
std::string sel(const std::string& id, int rank) {
    return R"({"ContestSelectionId": ")" + id + R"(", "Rank": )" + std::to_string(rank) +
           R"(, "SelectionPosition": [{"HasIndication": "yes", "NumberVotes": 1}]})";
}

// The contest is the text placed after the file name in the directive, and an empty one names no
// contest. The error is compared as the start of what follows the reading line, so a row can stop
// at "(byte " and not depend on an exact offset.
struct BadCase {
    const char* name;
    std::string json;
    std::string contest;
    std::string error;
};

struct Case {
    const char* name;
    std::string json;
    std::string want;
};

TEST(CdfJson, SelectionsBecomeRankings) {
    // A modified snapshot wins even where CurrentSnapshotId names the original; without one, the
    // current snapshot is taken although another stands first. In UnmarkedPositionsDoNotCount each
    // selection fails in its own way: not indicated, not allocable, zero votes, or no position at
    // all. A CVR without the contest stores no ballot. PositionRanks takes the ranks 2 and 1 from
    // the positions, so Cleo fills both. An ID of 32 characters and an empty one are both replaced
    // by the number of the CVR.
    const Case cases[] = {
        {"RanksInOrder", report(cvr("b1", sel("m-ben", 2) + "," + sel("m-ann", 1))),
         "b1) ann, ben\n"},
        {"Overvote",
         report(cvr("b1", sel("m-ben", 1) + "," + sel("m-ann", 1) + "," + sel("m-cleo", 2))),
         "b1) ben = ann, cleo\n"},
        {"SkippedRankInvalidates", report(cvr("b1", sel("m-ann", 1) + "," + sel("m-ben", 3))),
         "b1) ann [invalid]\n"},
        {"NoSelectionIsInvalid", report(cvr("b1", "")), "b1)  [invalid]\n"},
        {"WriteIn", report(cvr("b1", sel("m-wi", 1) + "," + sel("m-cleo", 2))),
         "b1) WRITE-IN, cleo\n"},
        {"OtherContestOnlyIsNoBallot",
         report(
             R"({"UniqueId": "x", "CVRSnapshot": [{"@id": "s", "CVRContest": [{"ContestId": "council", "CVRContestSelection": []}]}]},)" +
             cvr("b2", sel("m-ann", 1))),
         "b2) ann\n"},
        {"ModifiedSnapshotCounts",
         report(R"({"UniqueId": "b1", "CurrentSnapshotId": "o", "CVRSnapshot": [
             {"@id": "o", "Type": "original", "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
                sel("m-ann", 1) + R"(]}]},
             {"@id": "m", "Type": "modified", "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
                sel("m-ben", 1) + "]}]}]}"),
         "b1) ben\n"},
        {"CurrentSnapshotWithoutModified",
         report(R"({"UniqueId": "b1", "CurrentSnapshotId": "i", "CVRSnapshot": [
             {"@id": "o", "Type": "original", "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
                sel("m-ann", 1) + R"(]}]},
             {"@id": "i", "Type": "interpreted", "CVRContest": [{"ContestId": "mayor", "CVRContestSelection": [)" +
                sel("m-cleo", 1) + "]}]}]}"),
         "b1) cleo\n"},
        {"UnmarkedPositionsDoNotCount",
         report(cvr(
             "b1",
             R"({"ContestSelectionId": "m-ann", "Rank": 1, "SelectionPosition": [{"HasIndication": "no"}]},
                           {"ContestSelectionId": "m-ben", "Rank": 1, "SelectionPosition": [{"IsAllocable": "no"}]},
                           {"ContestSelectionId": "m-cleo", "Rank": 1, "SelectionPosition": [{"NumberVotes": 0}]},
                           {"ContestSelectionId": "m-ben", "Rank": 2})")),
         "b1)  [invalid]\n"},
        {"PositionRanks",
         report(cvr(
             "b1",
             R"({"ContestSelectionId": "m-cleo", "SelectionPosition": [{"Rank": 2, "HasIndication": "yes"}, {"Rank": 1}]})")),
         "b1) cleo, cleo\n"},
        {"LongIdsGiveWayToTheCvrNumber",
         report(cvr("0123456789-0123456789-0123456789", sel("m-ann", 1)) + "," +
                cvr("", sel("m-ben", 1))),
         "1) ann\n2) ben\n"},
    };
    for (const Case& c : cases) {
        // Both orders must store the same ballots, though the reader can resolve selections at
        // once in one and only after the CVRs in the other.
        for (bool first : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (first ? ", election first" : ", CVRs first"));
            LoadHarness h;
            h.write("cvr.json", first ? electionFirst(c.json) : c.json);
            // The result of the load is passed over because some rows store nothing but an invalid
            // ballot; the stored ballots are compared either way.
            h.write("election.in", ".BALLOTS-FROM CDF-JSON \"cvr.json\" mayor\n");
            (void)h.load();
            EXPECT_EQ(storedBallots(h.election()), c.want) << h.report();
        }
    }
}

TEST(CdfJson, TheContestBringsCandidatesSeatsAndTitle) {
    // This CVR names no current snapshot, and its only snapshot is used. Its selections "c-ann"
    // and "c-dan" have IDs of their own, so the ballot shows that they were followed to the
    // candidates "ann" and "dan".
    const std::string json = report(
        R"({"UniqueId": "b1", "CVRSnapshot": [{"@id": "s", "CVRContest": [{"ContestId": "council",
            "CVRContestSelection": [{"ContestSelectionId": "c-ann", "Rank": 1}, {"ContestSelectionId": "c-dan", "Rank": 2}]}]}]})");
    // The first form matches the contest's @id and the second its Name, with the quotes belonging
    // to the directive and not to the name.
    for (const char* contest : {"council", "\"Council\""}) {
        for (bool first : {false, true}) {
            SCOPED_TRACE(std::string(contest) + (first ? ", election first" : ", CVRs first"));
            LoadHarness h;
            h.write("cvr.json", first ? electionFirst(json) : json);
            h.write("election.in",
                    std::string(".BALLOTS-FROM CDF-JSON cvr.json ") + contest + "\n");
            ASSERT_EQ(h.load(), kLoadOk) << h.report();
            EXPECT_EQ(h.election().rules.numToElect, 2);
            EXPECT_EQ(h.election().titles.at(0).view(), "Council");
            EXPECT_EQ(storedBallots(h.election()), "b1) ann, dan\n");
            const std::string r = h.report();
            // The candidates come in the order of the contest's selections, Dan first. The
            // expected text stops before the digest because the two orders are different bytes and
            // so have different digests.
            EXPECT_NE(r.find("(Reading CDF-JSON ballot file \"cvr.json\"...)\n"
                             "Candidates taken from the ballot file:\n"
                             "    .CANDIDATE dan, \"Dan Drew\"\n"
                             "    .CANDIDATE ann, \"Ann Archer\"\n"
                             "(Finished reading ballot file \"cvr.json\": 1 ballots, SHA-256 "),
                      std::string::npos)
                << r;
        }
    }
}

// With the "Election" list first, the contest is chosen as the CVRs begin; one that cannot be
// chosen then (none named, several defined) or whose selections cannot be counted gives the
// error it gives with the list last, and a file that defines more candidates or contests after
// its CVRs have been stored is refused.
TEST(CdfJson, TheElectionListFirst) {
    const std::string one = cvr("b1", sel("m-ann", 1));
    // The unknown selection is reported with a byte here, since the CVR is checked while it is
    // being read; with the election list last the same fault gives only the CVR's number.
    // ContestsAfterTheCvrs takes off the closing "}" and adds a second "Election" member, so new
    // contests turn up when ballots are already stored. The selection "m-x" has neither candidates
    // nor the write-in mark.
    const BadCase cases[] = {
        {"ContestNotNamed", electionFirst(report(one)), "",
         "ERROR in ballot file \"cvr.json\", its contests:\n   error type: the file holds 2 contests; name one after the file's name: \"Mayor\" (mayor), \"Council\" (council)\n"},
        {"SelectionOfNoCandidate",
         R"({"Election": [{"Contest": [{"@id": "mayor", "ContestSelection": [{"@id": "m-x"}]}]}],
             "CVR": [)" +
             one + "]}",
         "mayor",
         "ERROR in ballot file \"cvr.json\", its contests:\n   error type: the selection \"m-x\" names no candidate and is no write-in\n"},
        {"UnknownSelection", electionFirst(report(cvr("b1", sel("c-dan", 1)))), "mayor",
         "ERROR in ballot file \"cvr.json\", CVR #1 (byte "},
        {"ContestsAfterTheCvrs",
         electionFirst(report(one)).substr(0, electionFirst(report(one)).size() - 1) +
             R"(, "Election": [{"Contest": [{"@id": "sheriff", "Name": "Sheriff"}]}]})",
         "mayor",
         "ERROR in ballot file \"cvr.json\", its contests:\n   error type: the file defines candidates or contests after its first CVR\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("cvr.json", c.json);
        h.write("election.in", ".BALLOTS-FROM CDF-JSON cvr.json " + c.contest + "\n");
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        const std::string head = "(Reading CDF-JSON ballot file \"cvr.json\"...)\n";
        const std::string r = h.report();
        const std::size_t at = r.find(head);
        // Stopping here matters: with npos the start computed on the next line would wrap round to
        // a small number and compare unrelated text.
        ASSERT_NE(at, std::string::npos) << r;
        EXPECT_EQ(r.substr(at + head.size(), c.error.size()), c.error);
    }
}

// The file is read in pieces of 1 MiB: blanks before the CVRs move every token of the first
// CVR (keys, strings with escapes, numbers, the blanks between them) across the end of a
// piece in turn, and each file must give the ballots the file without blanks gives.
TEST(CdfJson, TokensAcrossTheEndOfAPieceReadTheSame) {
    // The doubled backslash leaves a JSON escape in the file, so the ID reads as "b1" only if the
    // escape is decoded, also when a piece ends in the middle of it.
    const std::string cvrs = cvr("b\\u0031", sel("m-ben", 2) + "," + sel("m-ann", 1)) + ", " +
                             cvr("b2", sel("m-cleo", 1));
    const std::string want = "b1) ann, ben\nb2) cleo\n";
    const std::size_t piece = 1 << 20;
    // With no CVRs, the first "[]" in the report is the empty CVR list, and adding 1 counts its
    // opening bracket, so this is the offset at which the inserted text begins.
    const std::size_t before = report("").find("[]") + 1;  // the bytes before the blanks
    const std::string blanks = " \n\t\r";
    // The blanks fill the file up to byte before + piece - end, where the first CVR starts, so the
    // piece ends (end - before) bytes into the CVRs: 4, then 7, and so on up to 331. The step of 3
    // still splits any token of four bytes or more that lies within that range.
    for (std::size_t end = before + 4; end < before + 4 + 330; end += 3) {
        SCOPED_TRACE(end);
        std::string pad;
        // The padding cycles through the four characters JSON allows as blanks and stops at
        // exactly piece - end bytes.
        for (std::size_t i = 0; pad.size() < piece - end; ++i) pad += blanks[i % blanks.size()];
        LoadHarness h;
        h.write("cvr.json", report(pad + cvrs));
        h.write("election.in", ".BALLOTS-FROM CDF-JSON \"cvr.json\" mayor\n");
        ASSERT_EQ(h.load(), kLoadOk) << h.report();
        EXPECT_EQ(storedBallots(h.election()), want);
    }
}

TEST(CdfJson, BadRecordsAreReported) {
    // Bytes count from 0, and an error at the end of the text gives its length. In
    // NotJsonAfterTwoPieces that is 9 bytes before the blanks, 2000000 blanks and "1,", so
    // 2000011. StringUnendedAcrossAPiece puts its opening quote at byte 1048574, so the first
    // piece ends between "a" and "b" and the text ends at 1048578. Truncated keeps 60 bytes: 46 up
    // to the CVR list's bracket and 14 of the CVR, which end just after the quote that opens its
    // ID.
    const BadCase cases[] = {
        {"NotJson", "{\"CVR\": [1,", "mayor",
         "ERROR in ballot file \"cvr.json\", byte 11:\n   error type: the file is not JSON: Invalid value.\n"},
        {"BadRank", report(cvr("b1", sel("m-ann", 1)) + "," + cvr("b2", sel("m-ann", 0))), "mayor",
         "ERROR in ballot file \"cvr.json\", CVR #2 (byte "},
        {"HugeRank", report(cvr("b1", R"({"ContestSelectionId": "m-ann", "Rank": 7.7e66})")),
         "mayor", "ERROR in ballot file \"cvr.json\", CVR #1 (byte "},
        {"UnknownSelection", report(cvr("b1", sel("c-dan", 1))), "mayor",
         "ERROR in ballot file \"cvr.json\", CVR #1:\n   error type: a ContestSelectionId is none of the contest's selections\n"},
        {"NoSuchContest", report(""), "sheriff",
         "ERROR in ballot file \"cvr.json\", its contests:\n   error type: the file holds no contest whose @id or Name is \"sheriff\"\n"},
        {"ContestNotNamed", report(""), "",
         "ERROR in ballot file \"cvr.json\", its contests:\n   error type: the file holds 2 contests; name one after the file's name: \"Mayor\" (mayor), \"Council\" (council)\n"},
        {"NotJsonAfterTwoPieces", "{\"CVR\": [" + std::string(2000000, ' ') + "1,", "mayor",
         "ERROR in ballot file \"cvr.json\", byte 2000011:\n   error type: the file is not JSON: Invalid value.\n"},
        {"StringUnendedAcrossAPiece", "{\"CVR\": [" + std::string((1 << 20) - 11, ' ') + "\"abc",
         "mayor",
         "ERROR in ballot file \"cvr.json\", byte 1048578:\n   error type: the file is not JSON: Missing a closing quotation mark in string.\n"},
        {"ArrayAtTheTop", "[]", "",
         "ERROR in ballot file \"cvr.json\", byte 0:\n   error type: the file must hold one JSON object, a cast vote record report\n"},
        {"Truncated", report(cvr("b1", sel("m-ann", 1))).substr(0, 60), "mayor",
         "ERROR in ballot file \"cvr.json\", CVR #1 (byte 60):\n   error type: the file is not JSON: "},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("cvr.json", c.json);
        h.write("election.in", ".BALLOTS-FROM CDF-JSON cvr.json " + c.contest + "\n");
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        const std::string head = "(Reading CDF-JSON ballot file \"cvr.json\"...)\n";
        const std::string r = h.report();
        const std::size_t at = r.find(head);
        ASSERT_NE(at, std::string::npos) << r;
        // Only as much of the report as the row spells out is compared, which lets rows leave out
        // offsets and reasons they do not pin down.
        EXPECT_EQ(r.substr(at + head.size(), c.error.size()), c.error);
    }
}

// Escapes, numbers and literals mean what JSON says, wherever they stand: a key spelled with
// escapes is the key, "\u" escapes (a surrogate pair among them) become UTF-8, a rank written
// 2.0 or 1e0 is that whole number, and values the reader does not use are passed over.
TEST(CdfJson, EscapesNumbersAndLiteralsReadAsTheyMean) {
    const Case cases[] = {
        {"EscapedKeyAndId",
         report(R"({"Uniq\u0075eId": "b\u00e9\ud83d\ude00\/\"", "CVRSnapshot": [{"@id": "s",
             "CVRContest": [{"ContestId": "may\u006Fr", "CVRContestSelection": [)" +
                sel("m-ann", 1) + "]}]}]}"),
         "b\xC3\xA9\xF0\x9F\x98\x80/\") ann\n"},
        {"RanksAsFractionAndExponent",
         report(cvr(
             "b1",
             R"({"ContestSelectionId": "m-ben", "Rank": 2.0}, {"ContestSelectionId": "m-ann", "Rank": 1e0})")),
         "b1) ann, ben\n"},
        {"UnusedValuesOfEveryKind",
         report(R"({"UniqueId": "b1", "X": [true, false, null, -0.5e-3, {"y": [[], {}]}, "\n"],
             "CVRSnapshot": [{"@id": "s", "CVRContest": [{"ContestId": "mayor", "Z": null,
             "CVRContestSelection": [)" +
                sel("m-cleo", 1) + "]}]}]}"),
         "b1) cleo\n"},
    };
    for (const Case& c : cases) {
        for (bool first : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (first ? ", election first" : ", CVRs first"));
            LoadHarness h;
            h.write("cvr.json", first ? electionFirst(c.json) : c.json);
            h.write("election.in", ".BALLOTS-FROM CDF-JSON \"cvr.json\" mayor\n");
            // Each of these rows holds a valid ballot, so unlike the selection cases above the
            // load itself must succeed.
            ASSERT_EQ(h.load(), kLoadOk) << h.report();
            EXPECT_EQ(storedBallots(h.election()), c.want);
        }
    }
}

// Text that is not JSON is refused at the byte where it stops being JSON, with the reason.
TEST(CdfJson, TextThatIsNotJsonIsRefusedWhereItGoesWrong) {
    // The byte is the offset from 0 at which reading stops, and the reason is the complete
    // sentence the report must give.
    struct Bad {
        std::string json;
        std::size_t byte;
        const char* why;
    };
    // In {"a": [1,]} the bracket that cannot be a value is byte 9. A faulty surrogate is placed
    // after its escape: the escape fills bytes 7 to 12, so the error is at 13. Nesting may reach
    // 512 levels: the object is one and 511 arrays fill the rest, so the next "[", at byte 6 +
    // 511, is refused. The long number starts at byte 6 and is refused 800 bytes later. The tab
    // case is no raw string because it needs a real tab in the file.
    const Bad cases[] = {
        {"", 0, "The document is empty."},
        {R"({"a": [1,]})", 9, "Invalid value."},
        {R"({"a": 1,})", 8, "Missing a name for object member."},
        {R"({"a": 01})", 7, "Missing a comma or '}' after an object member."},
        {R"({"a": [1 2]})", 9, "Missing a comma or ']' after an array element."},
        {R"({"a": 1.})", 8, "Missing fraction part in number."},
        {R"({"a": 1e+})", 9, "Missing exponent in number."},
        {R"({"a": -})", 7, "Invalid value."},
        {R"({"a": "\ud800x"})", 13, "The surrogate pair in string is invalid."},
        {R"({"a": "\udc00"})", 13, "The surrogate pair in string is invalid."},
        {R"({"a": "\q"})", 8, "Invalid escape character in string."},
        {R"({"a": "\u12g4"})", 11, "Incorrect hex digit after \\u escape in string."},
        {"{\"a\": \"x\ty\"}", 8,
         "Invalid encoding in string: a control character must be escaped."},
        {R"({"a": tru})", 9, "Invalid value."},
        {R"({"a" 1})", 5, "Missing a colon after a name of object member."},
        {R"({} {})", 3, "The document root must not be followed by other values."},
        {R"({"a": [)", 7, "Invalid value."},
        {R"({"a": {"b": 1)", 13, "Missing a comma or '}' after an object member."},
        {R"({"a": ")", 7, "Missing a closing quotation mark in string."},
        {"{\"a\": " + std::string(600, '['), 6 + 511,
         "The arrays and objects are nested too deeply."},
        {"{\"a\": 1" + std::string(900, '0') + "}", 6 + 800, "Number too long."},
    };
    for (const Bad& c : cases) {
        // The trace shows only the first 40 characters because some of these texts run to
        // hundreds.
        SCOPED_TRACE(c.json.substr(0, 40));
        LoadHarness h;
        h.write("cvr.json", c.json);
        h.write("election.in", ".BALLOTS-FROM CDF-JSON cvr.json mayor\n");
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        // None of these texts defines the contest "mayor" that the directive names, so the JSON
        // error must be the one reported, ahead of any complaint about the contest.
        const std::string want = "ERROR in ballot file \"cvr.json\", byte " +
                                 std::to_string(c.byte) +
                                 ":\n   error type: the file is not JSON: " + c.why + "\n";
        EXPECT_NE(h.report().find(want), std::string::npos) << h.report();
    }
    // A document that is no object is no cast vote record report.
    for (const char* json : {"5", "\"x\"", "true", "null", "[]"}) {
        SCOPED_TRACE(json);
        LoadHarness h;
        h.write("cvr.json", json);
        h.write("election.in", ".BALLOTS-FROM CDF-JSON cvr.json mayor\n");
        EXPECT_EQ(h.load(), kLoadBadBallotFile);
        // Only the reason is looked for, not the place, since these documents differ in where the
        // reader can tell that they are no object.
        EXPECT_NE(
            h.report().find(
                "   error type: the file must hold one JSON object, a cast vote record report\n"),
            std::string::npos)
            << h.report();
    }
}

}  // namespace
