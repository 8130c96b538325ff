// results.json: the count as the summary that visualisers of ranked counts read — the contest
// and its threshold, then for every round the tally of the candidates still counted and the
// candidates elected or eliminated in it with the votes that moved from each of them.
// Written from the count result alone; doc/reports.md describes every member.
#pragma once

#include <string>
#include <string_view>

class Clock;
class Context;
struct CountResult;

// The whole file's text; the date is the day the clock reads.
std::string resultsJsonText(const CountResult& result, const Clock& clock);
// Writes results.json into the context's report folder through its report set; false when
// the file could not be written completely.
bool writeResultsJson(const CountResult& result, Context& context);
// Writes a text made by resultsJsonText() as results.json (it may be made on another thread).
bool writeResultsJsonText(std::string_view text, Context& context);
