// Ballot-line parsing: prelim fields by the layout, then the rankings with their ties.
#include "election/BallotLineParser.h"

#include <cstring>
#include <string_view>

#include "election/BallotRules.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/Numbers.h"
#include "election/RankingWalk.h"

namespace {

constexpr std::size_t kMaxRankings = 32766;

// One ranking token: candidate texts joined by "=" share a rank; text after a blank or "["
// is ignored unless it holds a further "=".
void parseRankingToken(std::string_view token, const Election& election, ParsedLine& line,
                       std::vector<RankingEntry>& rankings, String& badWord) {
    std::size_t p = 0;
    while (p < token.size() && isBlank(token[p])) ++p;
    if (p == token.size()) {
        // A blank choice makes the ballot invalid, unless .SKIPPED-RANKINGS lets the ballot
        // pass over it.
        if (!ballotRulesGiven(election.rules))
            line.status = kLoadInvalidBallot;
        else
            rankings.push_back(kBlankRanking);
        return;
    }
    const CandidateCollection& candidates = election.candidates;
    while (p < token.size()) {
        while (p < token.size() && isBlank(token[p])) ++p;
        if (p == token.size()) break;
        std::size_t end = p;
        while (end < token.size() && !isBlank(token[end]) && token[end] != '[' && token[end] != '=')
            ++end;
        std::string_view text = token.substr(p, end - p);
        int index = candidates.candidateIndexFor(text);
        bool appended = false;
        if (index >= kFirstRealCandidate && index < candidates.count()) {
            rankings.push_back(static_cast<RankingEntry>(index));
            appended = true;
        } else {
            line.status = kLoadBadWord;
            badWord.assign(text);
        }
        std::size_t eq = token.find('=', end);
        if (eq == std::string_view::npos) break;
        if (appended) rankings.back() |= TIED_WITH_NEXT;
        p = eq + 1;
    }
}

void takeValue(std::string_view token, ParsedLine& line, String& badWord) {
    // A value that is no whole number ("2.5", "1e4", "x"), that a 16-bit field cannot hold,
    // or a negative one, would count the ballot with a value its voter never gave it: the
    // line is refused.
    long read = 0;
    switch (readWholeNumber(token, 0, 32767, &read)) {
        case NumberRead::kOk:
            break;
        case NumberRead::kOutOfRange:
            line.status = kLoadValueOutOfRange;
            return;
        case NumberRead::kNotANumber: {
            line.status = kLoadBadWord;
            std::size_t from = 0, to = token.size();
            while (from < to && isBlank(token[from])) ++from;
            while (to > from && isBlank(token[to - 1])) --to;
            badWord.assign(token.substr(from, to - from));
            return;
        }
    }
    line.value = static_cast<std::int16_t>(read);
    // The check against the values before is made in file order (finishInOrder); should it
    // fail, nothing after the value matters, as the line is refused.
    line.valueTaken = true;
}

// Two candidates ranked equally: an entry tied with a following one.
bool hasEqualRankings(const std::vector<RankingEntry>& rankings) {
    for (std::size_t i = 0; i + 1 < rankings.size(); ++i)
        if (entryTied(rankings[i])) return true;
    return false;
}

// The ballot rules, when any was given; false when they make the ballot invalid or leave it
// no ranking.
bool applyRules(const ElectionRules& rules, std::vector<RankingEntry>& rankings) {
    if (!ballotRulesGiven(rules)) return true;
    return applyBallotRules(rules, rankings) && !rankings.empty();
}

}  // namespace

BallotLineLayout::BallotLineLayout(const Election& e) : election(&e), idKeys(e.ballots.sorted) {
    for (const char* s = e.ballotSeparators.text(); *s != '\0'; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        separators[c >> 6] |= std::uint64_t{1} << (c & 63);
        noSeparators = false;
    }
}

void parseLineText(std::string_view text, const BallotLineLayout& layout, ParsedLine& line,
                   std::vector<RankingEntry>& rankings, String& badWord) {
    const Election& election = *layout.election;
    line = ParsedLine{};
    rankings.clear();
    badWord.clear();

    const char* p = text.data();
    const char* const lineEnd = p + text.size();
    bool inRankings = false;
    int field = 0;
    for (;;) {
        // Next token: empty pieces between two separators do not exist.
        if (!layout.noSeparators)
            while (p < lineEnd && layout.isSeparator(*p)) ++p;
        if (p >= lineEnd) break;
        const char* q = p;
        if (layout.noSeparators)
            q = lineEnd;
        else
            while (q < lineEnd && !layout.isSeparator(*q)) ++q;
        std::string_view token(p, static_cast<std::size_t>(q - p));
        p = q < lineEnd ? q + 1 : q;

        if (line.status != kLoadOk) break;
        if (!inRankings) {
            std::int16_t kind =
                field <= kMaxFormatFields ? election.ballotFormat[field] : kFormatEnd;
            if (kind == kFormatEnd) break;
            ++field;
            switch (kind) {
                case kBallotIdAlpha:
                case kBallotIdNumeric:
                    if (token.size() <= static_cast<std::size_t>(Ballot::kMaxIdLength))
                        line.id = token;
                    else
                        line.status = kLoadIdTooLong;
                    continue;
                case kBallotValue:
                    takeValue(token, line, badWord);
                    continue;
                case kRankingsNumeric:
                case kRankingsAlpha:
                    inRankings = true;  // this token is the first ranking
                    break;
                default:
                    continue;  // a field the count does not use
            }
        }
        parseRankingToken(token, election, line, rankings, badWord);
        // A ballot's place in its rankings is 16 bits wide: a longer ranking could not be
        // walked to its end (none is needed with at most 252 candidates).
        if (line.status == kLoadOk && rankings.size() > kMaxRankings)
            line.status = kLoadTooManyRankings;
    }

    const ElectionRules& rules = election.rules;
    if (line.status == kLoadOk && !rankings.empty() && rankings.back() == kBlankRanking) {
        // A line that ends in a blank choice is how ballot.out and finpiles.out mark an
        // invalid ballot: it stays invalid whatever the ballot rules of the file read back.
        std::erase_if(rankings, isRankingMarker);
        line.status = kLoadInvalidBallot;
    }
    if (line.status == kLoadOk) {
        // A ballot that ranks something but whose rules leave it no ranking to reach counts
        // for nobody, as a ballot without rankings or with a blank choice does.
        if (rankings.empty() || !applyRules(rules, rankings))
            line.status = kLoadInvalidBallot;
        else if (entryTied(rankings[0]) && rules.duplicatesMustResolve)
            line.status = kLoadInvalidBallot;
        else if (!rules.duplicatesAllowed && hasEqualRankings(rankings))
            line.status = kLoadInvalidBallot;  // .VALID-BALLOTS NO-DUPLICATES
    }
    rankings.push_back(0);
    line.idNumeric = idAsNumber(line.id, line.idNumber);
    if (layout.idKeys) {
        line.idKey = IdIndex::prekeyOf(line.id.data(), line.id.size());
        line.idKeyed = true;
    }
    if (line.status == kLoadOk && entryTied(rankings[0]) && rules.duplicatesSkipped) {
        const int p = rankingwalk::skipGroupAt(rankings.data(), 0, rules);
        if (entryCandidate(rankings[static_cast<std::size_t>(p)]) == 0)
            line.status = kLoadInvalidBallot;
        line.position = static_cast<std::int16_t>(p);
    }
}

LoadStatus finishInOrder(const ParsedLine& line, Election& election) {
    if (line.valueTaken) {
        VaryingValuesCheck& check = election.varyingValues;
        const auto value = static_cast<long double>(line.value);
        if (check.armed && check.remembered && value != check.value) return kLoadVaryingValues;
        check.remembered = true;
        check.value = value;
    }
    return line.status;
}

void parseBallotLine(const char* text, Election& election, Ballot& ballot,
                     std::vector<RankingEntry>& rankings, String& badWord) {
    ParsedLine line;
    parseLineText(text, BallotLineLayout(election), line, rankings, badWord);
    ballot = Ballot{};
    ballot.lineStatus = static_cast<std::int8_t>(finishInOrder(line, election));
    ballot.value = static_cast<long double>(line.value);
    if (putRankingsAndId(rankings, rankings.data(), rankings.size(), line.id))
        ballot.flags = Ballot::kNumericId;
    ballot.rankings = LooseRankings::kReference;
    ballot.holder = static_cast<std::uint8_t>(entryCandidate(rankings[0]));
    ballot.position = line.position;
}
