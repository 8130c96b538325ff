// results.csv: the count as a spreadsheet — one row per candidate, then the exhausted ballots
// and the totals; for every round a column of votes and a column of the change; the winners
// marked with their place in the order of election. UTF-8 with a byte order mark (so that
// spreadsheets take it as UTF-8), a header row, CRLF line ends and RFC 4180 quoting.
#pragma once

#include <string>
#include <string_view>

class Context;
struct CountResult;

std::string resultsCsvText(const CountResult& result);
// Writes results.csv into the context's report folder through its report set; false when the
// file could not be written completely.
bool writeResultsCsv(const CountResult& result, Context& context);
// Writes a text made by resultsCsvText() as results.csv (it may be made on another thread).
bool writeResultsCsvText(std::string_view text, Context& context);
