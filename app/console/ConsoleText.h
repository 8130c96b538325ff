// Text from election files on the operator's terminal: control characters shown escaped.
#pragma once

#include <string>
#include <string_view>

// `text` with every control character written as a visible escape, so that a candidate name or
// a line of an election file cannot move the cursor, change colours or retitle the terminal:
// C0 controls and DEL as \xHH (tab and, when keepLineFeeds is set, line feed are kept), C1
// controls (U+0080 to U+009F) as \u0080 ... \u009f, and bytes that are not UTF-8 as \xHH.
// Other UTF-8 characters stay as they are.
std::string escapeControls(std::string_view text, bool keepLineFeeds = true);
