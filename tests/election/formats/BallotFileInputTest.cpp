// BallotFileInput on files of one, two and more pieces: every byte handed out once and in
// order, the offsets, the digest of the whole file, and a reader that stops early.
#include <gtest/gtest.h>

#include <string>

#include "election/formats/BallotFileInput.h"
#include "foundation/Sha256.h"
#include "support/Golden.h"

namespace {

constexpr std::size_t kPiece = 1 << 20;  // the size of the pieces the input reads

// Bytes that differ from one place to the next, so a lost, doubled or moved piece shows.
std::string pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    return text;
}

std::string digestOf(const std::string& text) {
    Sha256 h;
    h.update(text.data(), text.size());
    return h.hexDigest();
}

TEST(BallotFileInput, HandsOutEveryByteOnceWithItsOffsetAndTheDigest) {
    const struct {
        const char* name;
        std::string text;
        std::size_t skipped;  // the byte order mark
    } cases[] = {
        {"Empty", "", 0},
        {"OneByte", "x", 0},
        {"OnlyAByteOrderMark", "\xEF\xBB\xBF", 3},
        {"ByteOrderMarkAndText", "\xEF\xBB\xBF" + pattern(100), 3},
        {"OneByteShortOfAPiece", pattern(kPiece - 1), 0},
        {"OnePiece", pattern(kPiece), 0},
        {"OneByteIntoTheSecondPiece", pattern(kPiece + 1), 0},
        {"FivePiecesAndABit", "\xEF\xBB\xBF" + pattern(5 * kPiece + 17), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        golden::TempDir dir;
        const auto path = dir.path() / "ballots";
        golden::writeFile(path, c.text);
        // Half of the file by the piece, the rest byte by byte.
        BallotFileInput in;
        ASSERT_TRUE(in.open(path.string()));
        std::string got;
        while (c.skipped + got.size() < c.text.size() / 2) {
            const std::string_view rest = in.rest();
            ASSERT_FALSE(rest.empty());
            EXPECT_EQ(in.offset(), c.skipped + got.size());
            got.append(rest);
            in.skip(rest.size());
        }
        while (!in.atEnd()) {
            EXPECT_EQ(in.offset(), c.skipped + got.size());
            got += in.take();
        }
        EXPECT_TRUE(in.rest().empty());
        EXPECT_EQ(in.offset(), c.text.size());
        EXPECT_TRUE(got == c.text.substr(c.skipped)) << got.size() << " bytes read";
        EXPECT_EQ(in.finishDigest(), digestOf(c.text));
        EXPECT_FALSE(in.readFailed());
    }
}

TEST(BallotFileInput, LinesAcrossPieces) {
    std::string text;
    for (int i = 0; text.size() < 3 * kPiece; ++i) text += pattern(i % 5000) + "\r\n";
    golden::TempDir dir;
    golden::writeFile(dir.path() / "ballots", text);
    BallotFileInput in;
    ASSERT_TRUE(in.open((dir.path() / "ballots").string()));
    std::string line;
    std::string joined;
    while (in.readLine(line)) joined += line + "\r\n";
    EXPECT_TRUE(joined == text) << joined.size() << " of " << text.size() << " bytes";
    EXPECT_EQ(in.finishDigest(), digestOf(text));
}

// A reader that stops at an error leaves the rest unread: the input closes at once, and a
// digest asked for after a part is read still covers the whole file.
TEST(BallotFileInput, StoppingEarly) {
    const std::string text = pattern(4 * kPiece + 5);
    golden::TempDir dir;
    const auto path = (dir.path() / "ballots").string();
    golden::writeFile(path, text);
    for (std::size_t taken : {std::size_t{0}, std::size_t{10}, kPiece + 3}) {
        SCOPED_TRACE(taken);
        BallotFileInput in;
        ASSERT_TRUE(in.open(path));
        for (std::size_t i = 0; i < taken; ++i) ASSERT_EQ(in.take(), text[i]);
    }
    BallotFileInput in;
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.take(), text[0]);
    EXPECT_EQ(in.finishDigest(), digestOf(text));
}

TEST(BallotFileInput, OnlyARegularFileOpens) {
    golden::TempDir dir;
    BallotFileInput missing;
    EXPECT_FALSE(missing.open((dir.path() / "none").string()));
    BallotFileInput folder;
    EXPECT_FALSE(folder.open(dir.path().string()));
    EXPECT_TRUE(folder.atEnd());
}

}  // namespace
