// Election construction: the defaults, the pseudo-candidates, the election's words, and the
// candidate collection's lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/LoadHarness.h"
#include "foundation/Reporter.h"
#include "support/ScriptedOperations.h"

// Builds an Election directly on a Context, with no election file read, and checks its public
// state; the last test alone loads a whole file, through LoadHarness. Candidate lines go in
// through appendLine and are looked up by code or by index. Four pseudo-candidates are there from
// construction, so the first real candidate has index 4, and the index arithmetic in these tests
// rests on that. Tests that expect an internal error read its text back from the operations
// object, since the call that raises it returns to the caller.
TEST(Election, ConstructionGivesTheDefaultRules) {
    SilentOperations ops;
    Context context(ops, "/no/such/folder");
    Election e(context);
    EXPECT_EQ(e.candidates.count(), 4);
    EXPECT_STREQ(e.candidates.get(0).code.text(), "CAND_NULL");
    EXPECT_STREQ(e.candidates.get(1).name.text(), "EXHAUSTED BALLOTS");
    EXPECT_STREQ(e.candidates.get(2).name.text(), "INVALID BALLOTS");
    EXPECT_STREQ(e.candidates.get(3).name.text(), "\"NONE OF THE ABOVE\"");
    EXPECT_EQ(e.candidates.get(3).type, CAND_NOTA);
    EXPECT_EQ(e.rules.numToElect, 1);
    EXPECT_EQ(e.rules.hareThreshold, 0);
    EXPECT_EQ(e.rules.fractionalThreshold, 0);
    EXPECT_EQ(e.rules.surplusFractional, 1);
    EXPECT_EQ(e.rules.fromAllBallots, 1);
    EXPECT_EQ(e.rules.tieMethods[0], kPreviousRound);
    EXPECT_EQ(e.rules.tieMethods[1], kByHuman);
    // Two tie methods are set, and the slot after them holds 0; the ballot format below has -1
    // after its two fields instead.
    EXPECT_EQ(e.rules.tieMethods[2], 0);
    EXPECT_STREQ(e.ballotSeparators.text(), ",);");
    EXPECT_EQ(e.ballotFormat[0], kBallotIdNumeric);
    EXPECT_EQ(e.ballotFormat[1], kRankingsNumeric);
    EXPECT_EQ(e.ballotFormat[2], -1);
    EXPECT_EQ(e.ballots.sorted, 0);
    // Double entry is on while sorting is off. That pair compares nothing: two ballots keyed "7"
    // under the default rules both count as valid.
    EXPECT_EQ(e.ballots.doubleEntry, 1);
    // The reports are named by full path in the context's folder, not relative to whatever
    // folder the program runs in.
    EXPECT_EQ(e.electionOut.name(), "/no/such/folder/election.out");
    EXPECT_EQ(e.loadReport.name(), "/no/such/folder/loadrep.out");
    EXPECT_EQ(e.ballots.ballotOut.name(), "/no/such/folder/ballot.out");
}

TEST(Election, TermTextGivesTheElectionsWords) {
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    struct Case {
        int which, style, plural;
        const char* want;
    } cases[] = {
        {0, 2, 0, "Threshold"}, {1, 0, 0, "ROUND"},     {1, 1, 1, "rounds"},
        {1, 2, 1, "Rounds"},    {0, 0, 0, "THRESHOLD"}, {0, 3, 0, "threshold"},
    };
    // Style 0 gives capitals, 1 small letters and 2 a leading capital; style 3 gives small letters
    // here as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_STREQ(e.termText(c.which, c.style, c.plural), c.want);
    }
    std::snprintf(e.rules.quotaWord, sizeof e.rules.quotaWord, "quota");
    EXPECT_STREQ(e.termText(0, 2, 0), "Quota");
    // This depends on the call just before it, which left "Quota". The style is still applied to
    // the kept word, so style 0 turns it into "QUOTA".
    EXPECT_STREQ(e.termText(7, 0, 0), "QUOTA");  // any other word keeps the previous text
}

TEST(CandidateCollection, LookupsIgnoreCaseAndReadNumbers) {
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    ReportFile none;
    ASSERT_EQ(e.candidates.appendLine("AB, \"Ann Bee\"", e.loadReport), kLoadOk);
    ASSERT_EQ(e.candidates.appendLine("cd , \"Cy Dee\"", e.loadReport), kLoadOk);
    EXPECT_EQ(e.candidates.findByCode("ab"), &e.candidates.get(4));
    EXPECT_EQ(e.candidates.findByCode("cd"), nullptr);  // defined with a blank before its comma
    EXPECT_EQ(e.candidates.findByCode("cd "), &e.candidates.get(5));
    // An index below 0 or equal to count(), here 6, gives the exhausted-ballots entry. Comparing
    // addresses shows it is that very entry and not a copy.
    EXPECT_EQ(&e.candidates.get(-1), &e.candidates.get(CAND_EXHAUSTED));
    EXPECT_EQ(&e.candidates.get(e.candidates.count()), &e.candidates.get(CAND_EXHAUSTED));
    EXPECT_EQ(e.candidates.candidateIndexFor("AB"), 4);
    // An unknown code gives 0, the index of the CAND_NULL entry, so callers must not take 0 for a
    // real candidate.
    EXPECT_EQ(e.candidates.candidateIndexFor("zz"), 0);

    Election numeric(context);
    for (const char* line : {"1, \"One\"", "2, \"Two\"", "3, \"Three\""})
        ASSERT_EQ(numeric.candidates.appendLine(line, numeric.loadReport), kLoadOk);
    // From here codes are looked up as numbers. "2" is the second real candidate, 4 + 1 = 5, and
    // an unknown number gives 511, not the 0 of an unknown letter code.
    numeric.candidates.setAlphaCodes(false);
    EXPECT_EQ(numeric.candidates.candidateIndexFor("2"), 5);
    EXPECT_EQ(numeric.candidates.candidateIndexFor("4"), 511);
    EXPECT_EQ(numeric.candidates.get(6).codeNumber, 3);
}

TEST(CandidateCollection, EveryCodeOfAFullCollectionFindsItsOwnCandidate) {
    // 252 codes, most sharing their first letters and many one another's prefixes: each is
    // found at its own index in any case of its letters, and the codes around it are not.
    SilentOperations ops;
    Context context(ops);
    Election e(context);
    std::vector<std::string> codes;
    for (int i = 0; i < 252; ++i) {
        // The first 26 codes are single letters, and pairs follow: 26 gives AA, 27 gives AB, and
        // 251 gives IR. No code repeats, so each has just one right index.
        std::string code = i < 26 ? std::string(1, static_cast<char>('A' + i))
                                  : std::string(1, static_cast<char>('A' + i / 26 - 1)) +
                                        static_cast<char>('A' + i % 26);
        // The first codes to get the digit are D9 (3) and K9 (10).
        if (i % 7 == 3) code += "9";  // some codes end in a digit: A9 beside A and AA
        codes.push_back(code);
        ASSERT_EQ(e.candidates.appendLine((code + ", \"Name " + code + "\"").c_str(), e.loadReport),
                  kLoadOk);
    }
    ASSERT_EQ(e.candidates.count(), 256);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        std::string lower = codes[i];
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(e.candidates.candidateIndexFor(codes[i]), static_cast<int>(i) + 4);
        EXPECT_EQ(e.candidates.candidateIndexFor(lower), static_cast<int>(i) + 4);
        // No code contains an underscore, so a hit here would mean that a code had matched as a
        // mere prefix of the text. The line after it shows that a leading blank is not skipped.
        EXPECT_EQ(e.candidates.candidateIndexFor(codes[i] + "_"), 0);
        EXPECT_EQ(e.candidates.candidateIndexFor(" " + codes[i]), 0);
    }
    EXPECT_EQ(e.candidates.candidateIndexFor(""), 0);
    // Pseudo-candidates can be found by code too, again in any case of the letters.
    EXPECT_EQ(e.candidates.findByCode("cand_nota"), &e.candidates.get(CAND_NOTA));
}

TEST(CandidateCollection, TheTwoHundredFiftyThirdRealCandidateIsRefused) {
    ScriptedOperations ops;
    Context context(ops);
    Election e(context);
    for (int i = 1; i <= 252; ++i) {
        std::string line = "C" + std::to_string(i) + ", \"Candidate " + std::to_string(i) + "\"";
        ASSERT_EQ(e.candidates.appendLine(line.c_str(), e.loadReport), kLoadOk) << i;
    }
    // The 4 pseudo-candidates and 252 real ones make 256, which is the limit. The refused line
    // leaves the count unchanged.
    EXPECT_EQ(e.candidates.appendLine("C253, \"One Too Many\"", e.loadReport), kLoadBadWord);
    EXPECT_EQ(e.candidates.count(), 256);
    // Exactly one message also shows that the 252 accepted lines raised none. It has to be an
    // ASSERT, because messages()[0] on an empty list would be undefined.
    ASSERT_EQ(ops.messages().size(), 1u);
    EXPECT_EQ(
        ops.messages()[0],
        "ERROR!  Stopping program.   (Code #20000).\nCandidateCollection::append(char *)  can't add candidate!\n");
}

TEST(StringList, TheTwentyFirstTitleIsRefused) {
    StringList titles(20);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(titles.add(("Title " + std::to_string(i)).c_str()));
    // The limit is the 20 given to the constructor. A refused add returns false and leaves the
    // stored titles as they were.
    EXPECT_FALSE(titles.add("Title 20"));
    EXPECT_EQ(titles.count(), 20);
    EXPECT_STREQ(titles.at(19).text(), "Title 19");
}

TEST(StringList, TheTwentyFirstTitleLineIsReportedAsAnInternalError) {
    LoadHarness h;
    std::string text;
    for (int i = 0; i < 21; ++i) text += ".TITLE Title " + std::to_string(i) + "\n";
    h.write("election.in", text + kThreeCandidates + "1) A\n");
    // The title beyond the limit does not fail the load: the status stays kLoadOk, the first 20
    // titles are kept, and the error appears only among the operations' messages.
    ASSERT_EQ(h.load(), kLoadOk) << h.report();
    EXPECT_EQ(h.election().titles.count(), 20);
    EXPECT_STREQ(h.election().titles.at(19).text(), "Title 19");
    ASSERT_EQ(h.ops().messages().size(), 1u);
    EXPECT_EQ(h.ops().messages()[0],
              "ERROR!  Stopping program.   (Code #20000).\nCan't add string\n");
}
