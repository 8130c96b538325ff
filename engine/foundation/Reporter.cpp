// Error and warning reports, the report trailer and the timestamp.
#include "foundation/Reporter.h"

#include <ctime>

#include "foundation/Clock.h"
#include "foundation/Context.h"
#include "foundation/Format.h"
#include "foundation/Operations.h"
#include "foundation/ReportFile.h"
#include "foundation/Status.h"

// Builds one message and sends it to the operator's display first, then to the report copy when
// the context has one. Every path returns 0, so a caller cannot tell from the result whether
// anything was shown.
std::int16_t report(Context& context, std::int16_t code, const char* text) {
    if (code == kReportSilent) return 0;
    // A null text becomes an empty string here, so the %s below never receives a null pointer.
    const char* detail = text ? text : "";
    std::string message =
        code >= kReportErrorFloor
            ? format("ERROR!  Stopping program.  %s (Code #%d).\n%s", "", code, detail)
            : format("WARNING!: %s (Code #%d).\n%s", "", code, detail);
    context.operations().showMessage(
        message, code >= kReportErrorFloor ? MessageKind::kCritical : MessageKind::kWarning, {});
    if (ReportFile* copyTarget = context.reportCopy(); copyTarget != nullptr) {
        copyTarget->writeText(message);
        if (text != nullptr) copyTarget->writeText(text);
    }
    return 0;
}

std::int16_t reportError(Context& context, const char* text) {
    return report(context, kReportInternalError, text);
}

std::string timestamp(const Clock& clock) {
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    std::time_t now = clock.now();
    std::tm parts{};
    // A fixed clock is read as UTC, so its timestamp does not change with the machine's time zone.
    if (clock.isFixed())
        gmtime_r(&now, &parts);
    else
        localtime_r(&now, &parts);
    // Hours 0 and 12 both leave remainder 0 and must print as 12: 00:05 gives "12:05 AM", 12:05
    // gives "12:05 PM" and 13:05 gives "01:05 PM".
    int hour12 = parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12;
    // tm_year counts from 1900, while tm_mon and tm_wday start at 0 and index the tables directly.
    return format("%s, %s %02d %d, %02d:%02d %s\n", kDays[parts.tm_wday % 7],
                  kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_year + 1900, hour12,
                  parts.tm_min, parts.tm_hour < 12 ? "AM" : "PM");
}

std::string trailer(const Clock& clock) {
    // The timestamp ends in its own newline, so the product line starts on a fresh line without
    // one added here.
    return "\n\n\n\n\n" + timestamp(clock) + kProductLine + "\n" + kRightsNotice + "\n";
}
