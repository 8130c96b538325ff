// Sha256: the published test vectors, and a digest fed in pieces equal to one fed at once.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Sha256.h"

TEST(Sha256, PublishedVectors) {
    struct Case {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Sha256 h;
        h.update(c.input, std::string(c.input).size());
        EXPECT_EQ(h.hexDigest(), c.digest);
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::string text(100000, 'q');
    Sha256 whole;
    whole.update(text.data(), text.size());
    Sha256 pieces;
    for (std::size_t at = 0; at < text.size(); at += 777)
        pieces.update(text.data() + at, std::min<std::size_t>(777, text.size() - at));
    EXPECT_EQ(pieces.hexDigest(), whole.hexDigest());
}

// The digest so far leaves the state to go on; a reset forgets what was fed.
TEST(Sha256, DigestSoFarAndReset) {
    Sha256 h;
    h.update("ab", 2);
    EXPECT_EQ(h.hexDigestSoFar(),
              "fb8e20fc2e4c3f248c60c39bd652f3c1347298bb977b8b4d5903b85055620603");
    h.update("c", 1);
    EXPECT_EQ(h.hexDigestSoFar(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    h.reset();
    h.update("abc", 3);
    EXPECT_EQ(h.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
