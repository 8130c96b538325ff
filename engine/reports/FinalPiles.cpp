// finpiles.out: final piles of ballots, sorted by candidate.
#include "reports/FinalPiles.h"

#include <cstddef>

#include "election/BallotLineWriter.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "foundation/Format.h"
#include "foundation/ReportSet.h"
#include "foundation/Reporter.h"
#include "tally/PileWalk.h"

namespace {

// The piles are formatted into a buffer of their own and reach the report a block at a time.
constexpr std::size_t kBlock = ReportSet::kBlock;

void writePile(ReportFile& out, LineBuffer& text, BallotLineWriter& lines, const Candidate& c) {
    if (!(c.votes > 0)) return;
    if (!c.isRegular()) text.append(format("# %s\n", c.name.text()));
    text.append(".FINAL-PILE ");
    text.append(c.code.view());
    text.append("\n");
    readPile(c, [&](const Ballot& b) {
        lines.append(b, 0, text);
        if (text.size() >= kBlock) {
            out.writeText(text.view());
            text.clear();
        }
    });
    text.append("\n\n");
}

// The rules finpiles.out is read back under: the defaults, or the Cambridge preset it names.
ElectionRules readBackRules(const Election& e) {
    ElectionRules rules;
    if (e.rules.compliance == kCambridge) {
        rules.duplicatesSkipped = 1;
        rules.duplicatesMustResolve = 0;
    }
    return rules;
}

}  // namespace

bool writePilesFile(Election& e) {
    ReportFile out(e.context().reportPath("finpiles.out").c_str());
    out.setReportSet(&e.context().reports());
    (void)out.open("wt");
    const bool cambridge = e.rules.compliance == kCambridge;
    out.writeText("# \"FINPILES.OUT\" -- Final piles of ballots, sorted by candidate.\n");
    out.writeText("# Created " + timestamp(e.context().clock()) + "\n");
    if (cambridge) {
        out.writeText("# This file can be used for auditing, or for filling mid-term vacancies\n");
        out.writeText("# in Cambridge.  To fill a vacancy, edit the line below that says,\n");
        out.writeText("# \"# CAMBRIDGE-VACANCY-RECOUNT candidate-code\".  Remove the '#', so\n");
        out.writeText("# that Quorvane will process the line, and replace \"candidate-code\"\n");
        out.writeText("# with the candidate code for whom the ballots are to be recounted.\n");
        out.writeText("#\n");
        out.writeText("# Be sure to rename the file when saving it!  E.g. to \"recount.in\".\n");
        out.writeText("\n\n\n");
        out.writeText(
            "# The following lines are the configuration lines necessary for a Cambridge\n");
        out.writeText("# style recount.\n");
        out.writeText(".COMPLY-WITH CAMBRIDGE\n");
        out.writeText(".ELECT 1\n\n");
    }
    out.writeText("# The Candidates:\n");
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        // An undeclared write-in stays one in a recount from this file.
        out.writeText((c.undeclaredWriteIn() ? ".UNDECLARED-WRITE-IN " : ".CANDIDATE ") +
                      std::string(c.code.view()) + ", \"" + std::string(c.name.view()) + "\"\n");
    }
    out.writeText("\n");
    out.writeText("# The following lines exclude those candidates who\n");
    out.writeText("# were elected or excluded from participating in a future runoff.\n");
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i) {
        const Candidate& c = e.candidates.get(i);
        if (c.status == ELECTED || c.status == EXCLUDED)
            out.writeText(".EXCLUDE-CANDIDATE " + std::string(c.code.view()) + "\n");
    }
    out.writeText("\n");
    if (cambridge) {
        out.writeText(
            "# ******* The following line must be edited for a Cambridge recount! *******\n");
        out.writeText("#.CAMBRIDGE-VACANCY-RECOUNT candidate-code\n\n");
        out.writeText(
            "# Suppose that Orlo Fenwick resigned mid-term, and Marla Quist was elected\n");
        out.writeText("# to fill that seat.  But then Marla Quist also resigned!  You can rerun\n");
        out.writeText("# the same recount, but specify that Marla Quist is excluded.\n");
        out.writeText("#.EXCLUDE-CANDIDATE candidate-code\n\n");
    }
    out.writeText("\n");
    BallotLineWriter lines(BallotLineWriter::Form::kPiles, e.candidates, readBackRules(e), false);
    LineBuffer text;
    for (int i = kFirstRealCandidate; i < e.candidates.count(); ++i)
        writePile(out, text, lines, e.candidates.get(i));
    for (int index : {CAND_EXHAUSTED, CAND_INVALID, CAND_NULL, CAND_NOTA})
        writePile(out, text, lines, e.candidates.get(index));
    lines.finish(text);
    out.writeText(text.view());
    out.close();
    return !out.failed();
}
