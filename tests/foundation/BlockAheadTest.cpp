// Blocks made ready ahead: every block handed out is whole, aligned and the caller's, with the
// helper thread or without it, and a block made ready has every page in memory already.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/BlockAhead.h"

namespace {

constexpr std::size_t kSize = std::size_t{2} << 20;
constexpr std::size_t kAlignment = std::size_t{2} << 20;

void release(void* block) { ::operator delete (block, std::align_val_t{kAlignment}); }

// Pages of block not in memory.
std::size_t pagesOut(void* block) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((kSize + page - 1) / page);
    EXPECT_EQ(mincore(block, kSize, in.data()), 0);
    std::size_t out = 0;
    for (unsigned char c : in) out += (c & 1) == 0;
    return out;
}

TEST(BlockAhead, EveryBlockIsWholeAlignedAndTheCallers) {
    struct Case {
        const char* name;
        bool thread;
        bool ask;  // each block is asked for before it is taken
        std::size_t madeReady;
    } cases[] = {
        {"NothingAsked", true, false, 0},
        {"AskedAhead", true, true, 3},
        {"NoThread", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockAhead ahead(kSize, kAlignment, true);
        if (!c.thread) ahead.withoutThread();
        std::vector<void*> blocks;
        for (int i = 0; i < 3; ++i) {
            if (c.ask) ahead.ask();
            void* block = ahead.take();
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kAlignment, 0u);
            // Every byte is the caller's: a block handed out twice would be overwritten here.
            std::memset(block, 'a' + i, kSize);
            blocks.push_back(block);
        }
        for (int i = 0; i < 3; ++i) {
            const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
            EXPECT_EQ(bytes[0], 'a' + i);
            EXPECT_EQ(bytes[kSize - 1], 'a' + i);
        }
        EXPECT_EQ(ahead.madeReady(), c.madeReady);
        for (void* block : blocks) release(block);
    }
}

TEST(BlockAhead, ABlockMadeReadyHasItsPagesInMemory) {
    BlockAhead ahead(kSize, kAlignment, false);
    ahead.ask();
    void* block = ahead.take();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(ahead.madeReady(), 1u);
    EXPECT_EQ(pagesOut(block), 0u);
    release(block);
}

// finish() frees the block made ready and ends the helper; asking again starts it afresh, and
// a block made ready and never taken goes with the object (the leak check of the sanitizer
// build sees it otherwise).
TEST(BlockAhead, FinishingFreesTheBlockAndAskingAgainStartsAfresh) {
    BlockAhead ahead(kSize, kAlignment, true);
    ahead.ask();
    ahead.finish();
    ahead.finish();                                // twice does no harm
    const std::size_t before = ahead.madeReady();  // 0 or 1, as the helper was quick or not
    ahead.ask();
    void* block = ahead.take();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pagesOut(block), 0u);
    release(block);
    EXPECT_EQ(ahead.madeReady(), before + 1);
    ahead.ask();  // left for the destructor
}

}  // namespace
