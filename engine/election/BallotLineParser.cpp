// Ballot-line parsing: prelim fields by the layout, then the rankings with their ties.
#include "election/BallotLineParser.h"

#include <cstring>
#include <string_view>

#include "election/BallotRules.h"
#include "election/Election.h"
#include "election/KeywordCodes.h"
#include "election/Numbers.h"

namespace {

constexpr std::size_t kMaxRankings = 32766;

// One ranking token: candidate texts joined by "=" share a rank; text after a blank or "["
// is ignored unless it holds a further "=".
void parseRankingToken(std::string_view token, Election& election, Ballot& ballot,
                       std::vector<RankingEntry>& rankings, String& badWord) {
    std::size_t p = 0;
    while (p < token.size() && isBlank(token[p])) ++p;
    if (p == token.size()) {
        // A blank choice makes the ballot invalid, unless .SKIPPED-RANKINGS lets the ballot
        // pass over it.
        if (!ballotRulesGiven(election.rules))
            ballot.lineStatus = kLoadInvalidBallot;
        else
            rankings.push_back(kBlankRanking);
        return;
    }
    while (p < token.size()) {
        while (p < token.size() && isBlank(token[p])) ++p;
        if (p == token.size()) break;
        std::size_t end = p;
        while (end < token.size() && !isBlank(token[end]) && token[end] != '[' && token[end] != '=')
            ++end;
        std::string_view text = token.substr(p, end - p);
        int index = election.candidates.candidateIndexFor(text);
        bool appended = false;
        if (index >= kFirstRealCandidate && index < election.candidates.count()) {
            rankings.push_back(static_cast<RankingEntry>(index));
            appended = true;
        } else {
            ballot.lineStatus = kLoadBadWord;
            badWord.assign(text);
        }
        std::size_t eq = token.find('=', end);
        if (eq == std::string_view::npos) break;
        if (appended) rankings.back() |= TIED_WITH_NEXT;
        p = eq + 1;
    }
}

void takeValue(std::string_view token, Election& election, Ballot& ballot, String& badWord) {
    // A value that is no whole number ("2.5", "1e4", "x"), that a 16-bit field cannot hold,
    // or a negative one, would count the ballot with a value its voter never gave it: the
    // line is refused.
    long read = 0;
    switch (readWholeNumber(token, 0, 32767, &read)) {
        case NumberRead::kOk:
            break;
        case NumberRead::kOutOfRange:
            ballot.lineStatus = kLoadValueOutOfRange;
            return;
        case NumberRead::kNotANumber: {
            ballot.lineStatus = kLoadBadWord;
            std::size_t from = 0, to = token.size();
            while (from < to && isBlank(token[from])) ++from;
            while (to > from && isBlank(token[to - 1])) --to;
            badWord.assign(token.substr(from, to - from));
            return;
        }
    }
    ballot.value = static_cast<long double>(read);
    VaryingValuesCheck& check = election.varyingValues;
    if (check.armed && check.remembered && ballot.value != check.value) {
        ballot.lineStatus = kLoadVaryingValues;
        return;
    }
    check.remembered = true;
    check.value = ballot.value;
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

void parseBallotLine(const char* text, Election& election, Ballot& ballot,
                     std::vector<RankingEntry>& rankings, String& badWord,
                     BallotIdBuffer& idBuffer) {
    ballot = Ballot{};
    idBuffer.text[0] = '\0';
    ballot.id = idBuffer.text;
    rankings.clear();
    badWord.clear();

    // The separators as a set of byte values, so each byte of the line is tested once.
    std::uint64_t separatorSet[4] = {0, 0, 0, 0};
    bool noSeparators = true;
    for (const char* s = election.ballotSeparators.text(); *s != '\0'; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        separatorSet[c >> 6] |= std::uint64_t{1} << (c & 63);
        noSeparators = false;
    }
    auto isSeparator = [&separatorSet](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return ((separatorSet[c >> 6] >> (c & 63)) & 1) != 0;
    };

    const char* p = text;
    const char* const lineEnd = text + std::strlen(text);
    bool inRankings = false;
    int field = 0;
    for (;;) {
        // Next token: empty pieces between two separators do not exist.
        if (!noSeparators)
            while (p < lineEnd && isSeparator(*p)) ++p;
        if (p >= lineEnd) break;
        const char* q = p;
        if (noSeparators)
            q = lineEnd;
        else
            while (q < lineEnd && !isSeparator(*q)) ++q;
        std::string_view token(p, static_cast<std::size_t>(q - p));
        p = q < lineEnd ? q + 1 : q;

        if (ballot.lineStatus != kLoadOk) break;
        if (!inRankings) {
            std::int16_t kind =
                field <= kMaxFormatFields ? election.ballotFormat[field] : kFormatEnd;
            if (kind == kFormatEnd) break;
            ++field;
            switch (kind) {
                case kBallotIdAlpha:
                case kBallotIdNumeric:
                    if (token.size() < sizeof idBuffer.text) {
                        std::memcpy(idBuffer.text, token.data(), token.size());
                        idBuffer.text[token.size()] = '\0';
                    } else {
                        ballot.lineStatus = kLoadIdTooLong;
                    }
                    continue;
                case kBallotValue:
                    takeValue(token, election, ballot, badWord);
                    continue;
                case kRankingsNumeric:
                case kRankingsAlpha:
                    inRankings = true;  // this token is the first ranking
                    break;
                default:
                    continue;  // a field the count does not use
            }
        }
        parseRankingToken(token, election, ballot, rankings, badWord);
        // A ballot's place in its rankings is 16 bits wide: a longer ranking could not be
        // walked to its end (none is needed with at most 252 candidates).
        if (ballot.lineStatus == kLoadOk && rankings.size() > kMaxRankings)
            ballot.lineStatus = kLoadTooManyRankings;
    }

    if (ballot.lineStatus == kLoadOk && !rankings.empty() && rankings.back() == kBlankRanking) {
        // A line that ends in a blank choice is how ballot.out and finpiles.out mark an
        // invalid ballot: it stays invalid whatever the ballot rules of the file read back.
        std::erase_if(rankings, isRankingMarker);
        ballot.lineStatus = kLoadInvalidBallot;
    }
    if (ballot.lineStatus == kLoadOk) {
        // A ballot that ranks something but whose rules leave it no ranking to reach counts
        // for nobody, as a ballot without rankings or with a blank choice does.
        if (rankings.empty() || !applyRules(election.rules, rankings))
            ballot.lineStatus = kLoadInvalidBallot;
        else if (entryTied(rankings[0]) && election.rules.duplicatesMustResolve)
            ballot.lineStatus = kLoadInvalidBallot;
        else if (!election.rules.duplicatesAllowed && hasEqualRankings(rankings))
            ballot.lineStatus = kLoadInvalidBallot;  // .VALID-BALLOTS NO-DUPLICATES
    }
    rankings.push_back(0);
    ballot.rankings = rankings.data();
    ballot.holder = static_cast<std::uint8_t>(entryCandidate(rankings[0]));
    if (ballot.lineStatus == kLoadOk && entryTied(rankings[0]) &&
        election.rules.duplicatesSkipped) {
        if (!ballot.skipGroup(election.rules)) ballot.lineStatus = kLoadInvalidBallot;
    }
}
