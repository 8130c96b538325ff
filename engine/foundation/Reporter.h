// Reporting the program's own limits and consistency failures to the operator, and the
// trailer and timestamp that close every report.
//
// report() shows the message through the context's operations and copies it into the
// context's report copy (election.out of its contest). Codes of 5000 and more are errors,
// lower codes warnings, 5001 is silent. No report stops the program.
#pragma once

#include <cstdint>
#include <string>

class Clock;
class Context;

std::int16_t report(Context& context, std::int16_t code, const char* text);
std::int16_t reportError(Context& context, const char* text);  // report(context, 20000, text)

// The version comes from the project's one version number in the top CMakeLists.txt.
#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION is set by the build (project VERSION)"
#endif

// The product line of the About box and of every trailer.
inline constexpr const char* kProductLine = "Quorvane Lite Version " QUORVANE_VERSION;
inline constexpr const char* kRightsNotice =
    "Copyright (c) Quorvane developers. All rights reserved.";

// Five line feeds, the timestamp line, the product line and the rights notice.
std::string trailer(const Clock& clock);
// The clock's local date and time, "%A, %B %d %Y, %I:%M %p\n", with English names (UTC when
// the clock is fixed).
std::string timestamp(const Clock& clock);
