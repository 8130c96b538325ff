// The ballot rules of .OVERVOTE, .SKIPPED-RANKINGS, .REPEATED-CANDIDATE and .MAX-RANKINGS:
// which rankings of a ballot the count may reach, applied once when a ballot is stored.
//
// A reader (a ballot line, a ballot file) collects a ballot's rankings as entries, tied groups
// marked as usual, with two marker entries that live only until the rules are applied: a
// ranking left blank and an overvote whose candidates the file does not name. The rules keep,
// drop or end at each ranking; an ending leaves the ballot exhausted there. What the count
// still decides (whether more than one candidate of an overvote continues) rides on the
// entries as kExhaustIfSeveralEntry and is read by Ballot::findCurrentChoice.
#pragma once

#include <vector>

#include "election/Ballot.h"

struct ElectionRules;

// Marker entries: no candidate bits, so they are never taken for a candidate.
inline constexpr RankingEntry kBlankRanking = 0x2000;
inline constexpr RankingEntry kUnnamedOvervote = 0x4000;
// On every entry of a ranking of several candidates under EXHAUST-IF-SEVERAL-CONTINUING.
inline constexpr RankingEntry kExhaustIfSeveralEntry = 0x8000;

inline bool isRankingMarker(RankingEntry e) { return e == kBlankRanking || e == kUnnamedOvervote; }

// True when a directive of these rules was given; without any, readers keep today's handling
// (a blank ranking makes the ballot invalid at once) and applyBallotRules is not needed.
// With any, readers hand blank rankings on as kBlankRanking.
bool ballotRulesGiven(const ElectionRules& rules);

// Rewrites entries (without the end entry) to the rankings the count may reach under rules:
// rankings after the .MAX-RANKINGS-th are dropped; a blank ranking is passed over unless it
// makes more than .SKIPPED-RANKINGS in a row, which ends the ballot; an unnamed overvote is
// passed over under SKIP-RANK and ends the ballot otherwise; a candidate named at an earlier
// ranking is dropped (SKIP) or ends the ballot (EXHAUST); a ranking left with several
// candidates is kept (SPLIT), ends the ballot (EXHAUST), is passed over (SKIP-RANK) or is
// kept marked with kExhaustIfSeveralEntry. No marker entry is left. Entries may end empty:
// the ballot then reaches no candidate. Returns false when a blank ranking among those read
// makes the ballot invalid (no .SKIPPED-RANKINGS); entries then keep the rankings before the
// first blank, as stored for an invalid ballot.
bool applyBallotRules(const ElectionRules& rules, std::vector<RankingEntry>& entries);
