// ResultText: the pieces the machine-readable result files are made of — text made valid
// UTF-8, JSON strings and numbers, RFC 4180 fields, the date of the count, and the names
// a result file gives the candidates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Clock;
struct CountResult;

// Appends text as valid UTF-8: every byte that does not begin or continue a well-formed
// UTF-8 sequence becomes U+FFFD, so a name typed in another encoding cannot make the file
// unreadable.
void appendUtf8(std::string& out, std::string_view text);

// Appends a JSON string: quotes, backslashes and control characters escaped, valid UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// A vote value as a JSON (and CSV) number: a whole value without a fraction ("3"), any other
// with 15 significant digits, as many as a reader's double-precision number holds exactly
// ("0.333333333333333"). A value under 1e-12 in size (a trace of rounding) is written 0.
std::string voteNumber(long double votes);
// The same appended to out.
void appendVoteNumber(std::string& out, long double votes);

// Appends one field of a CSV record (RFC 4180): quoted, with quotes doubled, when it holds a
// comma, a quote, a CR or an LF; valid UTF-8.
void appendCsvField(std::string& out, std::string_view text);

// The day the clock reads, YYYY-MM-DD (UTC when the clock is fixed, as the reports' timestamps).
std::string countDate(const Clock& clock);

// The name each candidate goes by in a result file, in the order of CountResult::candidates:
// the candidate's name, or "name (code)" where two candidates share a name or the name is
// "exhausted", so that the names are distinct keys.
std::vector<std::string> resultNames(const CountResult& result);
