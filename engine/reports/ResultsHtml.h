// results.html: the count as one page for people — the contest, the winners and the threshold,
// a bar chart of every round, a flow chart of the transfers, the round table, the ties and how
// each was decided, and the rules. Self-contained (inline CSS and SVG, no script, nothing
// fetched), readable without JavaScript, on a phone, in print and with a screen reader.
// Written from the count result alone; every text of the election file is escaped.
#pragma once

#include <cstddef>
#include <string>

class Clock;
class Context;
struct CountResult;

// How the page is made: on `workers` threads (0: one, or a few for a page of many candidates
// and rounds) in runs of `runItems` rounds or rows at a time (0: a size to suit). The page is
// the same whatever they are.
struct HtmlThreads {
    unsigned workers = 0;
    std::size_t runItems = 0;
};

// The whole page; the clock gives the time of the count shown at its foot.
std::string resultsHtmlText(const CountResult& result, const Clock& clock,
                            HtmlThreads threads = {});
// Writes results.html into the context's report folder through its report set; false when
// the file could not be written completely.
bool writeResultsHtml(const CountResult& result, Context& context, HtmlThreads threads = {});
