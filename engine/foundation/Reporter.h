// Reporting the program's own limits and consistency failures to the operator, and the
// trailer and timestamp that close every report.
//
// report() shows the message in a message box and copies it into the results report of the
// current election (set by the shell with setReportCopy). Codes of 5000 and more are errors,
// lower codes warnings, 5001 is silent. No report stops the program.
#pragma once

#include <cstdint>
#include <string>

class ReportFile;

std::int16_t report(std::int16_t code, const char* text);
std::int16_t reportError(const char* text);  // report(20000, text)

// The file that receives a copy of every report: election.out of the current election, or
// nullptr when there is none.
void setReportCopy(ReportFile* file);
ReportFile* reportCopy();

// The product line of the About box and of every trailer.
inline constexpr const char* kProductLine = "Quorvane Lite Version 1.32";
inline constexpr const char* kRightsNotice = "Copyright (c) Quorvane developers. All rights reserved.";

// Five line feeds, the timestamp line, the product line and the rights notice.
std::string trailer();
// The current local date and time, "%A, %B %d %Y, %I:%M %p\n", with English names (UTC when
// the clock is fixed by SOURCE_DATE_EPOCH).
std::string timestamp();
