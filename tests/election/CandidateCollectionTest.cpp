// Candidate definitions in election files: repeated codes, lines without a quoted name, codes
// that only match as written, and the candidate limit as a load sees it.
#include <gtest/gtest.h>

#include <string>

#include "election/LoadHarness.h"

namespace {

TEST(CandidateLines, ARepeatedCodeKeepsTheFirstDefinition) {
    LoadHarness h;
    h.write("election.in",
            ".CANDIDATE A, \"Ann Archer\"\n"
            ".CANDIDATE a, \"Ann Archer\"\n"   // same code and name: silent
            ".CANDIDATE A, \"Anne Archer\"\n"  // another name: a warning
            "1) A\n");
    EXPECT_EQ(h.load(), kLoadOk);
    EXPECT_EQ(h.election().candidates.count(), 5);
    EXPECT_STREQ(h.election().candidates.get(4).name.text(), "Ann Archer");
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "Warning: The candidate with code \"A\" has two different names.\n"
              "(Finished reading file \"election.in\".)\n"
              "\nBallot Verification Successful.\n");
}

TEST(CandidateLines, ALineWithoutAQuotedNameFails) {
    LoadHarness h;
    h.write("election.in", ".CANDIDATE A, \"Ann\"\n.CANDIDATE B, Ben Baker\n1) A\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_EQ(h.report(),
              "(Reading file \"election.in\"...)\n"
              "ERROR on reading a line:  file \"election.in\", line #2\n"
              "  line contents: \".CANDIDATE B, Ben Baker\"\n"
              "   error type: did not recognize a word or term:  \"B, Ben Baker\"\n"
              "(Finished reading file \"election.in\".)\n");
    EXPECT_TRUE(h.ops().messages().empty());  // the refusal is silent apart from the load report
}

TEST(CandidateLines, CodesMatchAsWrittenIgnoringCase) {
    struct Case {
        const char* name;
        const char* definition;
        const char* ballot;
        LoadStatus status;
    } cases[] = {
        {"SmallLettersFindCapitals", ".CANDIDATE JS, \"Jo Smith\"\n", "1) js\n", kLoadOk},
        {"ABlankBeforeTheCommaBelongsToTheCode", ".CANDIDATE JS , \"Jo Smith\"\n", "1) JS\n",
         kLoadBadWord},
        {"TwoBlanksAfterTheDirectiveBelongToTheCode", ".CANDIDATE  JS, \"Jo Smith\"\n", "1) JS\n",
         kLoadBadWord},
        {"NoPrefixMatch", ".CANDIDATE JSM, \"Jo Smith\"\n", "1) JS\n", kLoadBadWord},
        {"MixedCase", ".CANDIDATE JS, \"Jo Smith\"\n", "1) jS\n", kLoadOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadHarness h;
        h.write("election.in", std::string(c.definition) + c.ballot);
        EXPECT_EQ(h.load(), c.status);
    }
}

TEST(CandidateLines, TheTwoHundredFiftyThirdCandidateFailsTheLoad) {
    LoadHarness h;
    std::string lines;
    for (int i = 1; i <= 253; ++i)
        lines += ".CANDIDATE C" + std::to_string(i) + ", \"Candidate " + std::to_string(i) + "\"\n";
    h.write("election.in", lines + "1) C252\n");
    EXPECT_EQ(h.load(), kLoadBadWord);
    EXPECT_NE(
        h.report().find("line #253\n  line contents: \".CANDIDATE C253, \"Candidate 253\"\"\n"),
        std::string::npos)
        << h.report();
    EXPECT_EQ(h.election().candidates.count(), 256);
    ASSERT_EQ(h.ops().messages().size(), 1u);
    EXPECT_NE(h.ops().messages()[0].find("can't add candidate!"), std::string::npos);
}

}  // namespace

namespace {

// Codes of every length are found whole, whatever their case, codes of up to 8 bytes and
// longer ones alike; a code is never found by a text it begins with or that begins with it,
// bytes outside A-Z are compared as they are, and the first of two equal codes is found.
TEST(CandidateLookup, FindsWholeCodesOfEveryLength) {
    ScriptedOperations ops;
    Context context(ops);
    Election e(context);
    const char* codes[] = {"A",         "AB",  "ABCDEFG",   "ABCDEFGH",  "ABCDEFGHI",
                           "abcdefgh1", "Z9",  "\xC3\x89T", "\xC3\xA9T", "LONG-CODE-OF-MANY-BYTES",
                           "ab",        "[x]", "~"};
    for (const char* code : codes) (void)e.candidates.append(code, code, CAND_REGULAR);
    const struct {
        const char* text;
        const char* found;  // the code of the candidate found, nullptr for none
    } cases[] = {
        {"A", "A"},
        {"a", "A"},
        {"Ab", "AB"},  // "ab" was defined after "AB": the first is found
        {"abcdefg", "ABCDEFG"},
        {"ABCDEF", nullptr},
        {"abcdefgh", "ABCDEFGH"},
        {"ABCDEFGHI", "ABCDEFGHI"},
        {"ABCDEFGH1", "abcdefgh1"},
        {"ABCDEFGHIJ", nullptr},
        {"z9", "Z9"},
        {"\xC3\x89T", "\xC3\x89T"},
        {"\xC3\xA9t", "\xC3\xA9T"},  // only A-Z fold: these two stay apart
        {"long-code-of-many-bytes", "LONG-CODE-OF-MANY-BYTES"},
        {"LONG-CODE-OF-MANY-BYTE", nullptr},
        {"[X]", "[x]"},
        {"~", "~"},
        {"^", nullptr},  // '~' and '^' differ by the bit that folds A-Z
        {"", nullptr},
        {"B", nullptr},
        {"cand_null", "CAND_NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Candidate* got = e.candidates.findByCode(c.text);
        if (c.found == nullptr) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(e.candidates.candidateIndexFor(c.text), 0);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->code.view(), c.found);
            EXPECT_EQ(e.candidates.candidateIndexFor(c.text), got->index);
        }
    }
}

// With 250 candidates every code is found as its own, in any case.
TEST(CandidateLookup, EveryOfTwoHundredFiftyCodesIsFound) {
    ScriptedOperations ops;
    Context context(ops);
    Election e(context);
    for (int i = 0; i < 250; ++i) {
        const std::string code = "C" + std::to_string(i) + (i % 3 == 0 ? "-LONGER-CODE" : "");
        ASSERT_TRUE(e.candidates.append(code.c_str(), code.c_str(), CAND_REGULAR));
    }
    for (int i = 0; i < 250; ++i) {
        const std::string code = "c" + std::to_string(i) + (i % 3 == 0 ? "-longer-code" : "");
        EXPECT_EQ(e.candidates.candidateIndexFor(code), kFirstRealCandidate + i) << code;
    }
}

}  // namespace
