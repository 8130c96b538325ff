// audit.json: what an auditor needs beside results.json — the rules in words, the ballots
// valid and invalid, the winners in order of election, every tie with its candidates and
// their votes and how it was decided (the operator's answer, or the lot and the clock it was
// seeded from), and the SHA-256 of every file the load read. Written from the count result
// alone; doc/reports.md describes every member.
#pragma once

#include <string>

class Clock;
class Context;
struct CountResult;

std::string auditJsonText(const CountResult& result, const Clock& clock);
// Writes audit.json into the context's report folder through its report set; false when the
// file could not be written completely.
bool writeAuditJson(const CountResult& result, Context& context);
