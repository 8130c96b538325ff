// Control characters from election files shown escaped on the terminal.
#include <gtest/gtest.h>

#include "ConsoleText.h"

TEST(ConsoleText, ControlCharactersAreEscapedAndTextIsKept) {
    struct Case {
        const char* name;
        std::string text;
        bool keepLineFeeds;
        std::string want;
    };
    // C2 80 to C2 9F encode the C1 controls and are escaped, while C2 A0, just past them, is kept.
    // Some literals are split because a hex escape would otherwise swallow the digits or letters
    // after it.
    const Case cases[] = {
        {"PlainText", "Ann Lee, 3rd", true, "Ann Lee, 3rd"},
        {"TabStays", "a\tb", true, "a\tb"},
        {"LineFeedKept", "one\ntwo\n", true, "one\ntwo\n"},
        {"LineFeedEscaped", "one\ntwo", false, "one\\x0atwo"},
        {"EscapeSequence", "\x1b[2J\x1b]0;title\x07", true, "\\x1b[2J\\x1b]0;title\\x07"},
        {"CarriageReturnAndBackspace", "ok\r\bno", true, "ok\\x0d\\x08no"},
        {"Nul", std::string("a\0b", 3), true, "a\\x00b"},
        {"Delete", "a\x7f", true, "a\\x7f"},
        {"C1ControlAsUtf8",
         "C\xc2\x9b"
         "31m",
         true, "C\\u009b31m"},
        {"C1FirstAndLast", "\xc2\x80\xc2\x9f", true, "\\u0080\\u009f"},
        {"Utf8Kept", "Ren\xc3\xa9 \xe6\x9d\x8e \xf0\x9f\x97\xb3 \xc2\xa0", true,
         "Ren\xc3\xa9 \xe6\x9d\x8e \xf0\x9f\x97\xb3 \xc2\xa0"},
        {"RawC1Byte",
         "a\x9b"
         "b",
         true, "a\\x9bb"},
        {"TruncatedSequence", "a\xe6\x9d", true, "a\\xe6\\x9d"},
        {"OverlongSlash", "\xc0\xaf", true, "\\xc0\\xaf"},
        {"Surrogate", "\xed\xa0\x80", true, "\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag affects line feeds alone.
        EXPECT_EQ(escapeControls(c.text, c.keepLineFeeds), c.want);
    }
}
