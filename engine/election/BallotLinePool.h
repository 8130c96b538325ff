// BallotLinePool: runs of ballot lines parsed on worker threads and handed back in file order.
//
// The load's thread copies the ballot lines that stand between two directives into chunks and
// submits them; the workers parse them (parseLineText: the layout, the candidates and the
// rules are only read, and no directive is carried out while a chunk is out); the load's
// thread takes them back in the order submitted and does everything that depends on the
// lines before (the varying-values check, where each ballot goes, the messages, the random
// keys), so the load is the same as when it parses every line itself.
//
// The threads start with the first chunk and take no signal. Where no thread can be started,
// a chunk is parsed at once by the thread that submits it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "election/Ballot.h"
#include "election/BallotLineParser.h"
#include "foundation/String.h"

struct BallotChunk {
    // What the load's thread writes for each line it hands over: kept small, as it is written
    // for every ballot line of the file.
    struct Line {
        std::uint32_t at = 0;  // the line's text is text[at, at + length)
        std::uint32_t length = 0;
        int number = 0;              // in its file
        std::uint64_t consumed = 0;  // bytes of the file taken up by the lines up to this one
        std::string_view textIn(const std::string& all) const { return {all.data() + at, length}; }
    };
    // What a worker finds in the line of the same index.
    struct Parse {
        std::uint32_t rankingsAt = 0;  // its rankings, with the end entry, in rankings
        std::uint32_t rankingCount = 0;
        ParsedLine parsed;  // its id lies in text
    };

    // Appends a line (the text is copied); false when memory ran out, the chunk unchanged.
    bool add(std::string_view line, int number, std::uint64_t consumed);
    // Full enough to be handed to a worker: maxLines lines, or text of kTextSize bytes.
    bool full(std::size_t maxLines = kLines) const {
        return text.size() >= kTextSize || lines.size() >= maxLines;
    }
    bool empty() const { return lines.empty(); }
    void clear();

    static constexpr std::size_t kTextSize = std::size_t{128} << 10;
    static constexpr std::size_t kLines = 4096;

    std::string text;
    std::vector<Line> lines;
    // Filled by the parse: the lines up to and with the first one refused are parsed (a
    // refused line ends the load); badWord is that line's unrecognised word. Fewer parses
    // than lines and none refused: the line after the last parse found no memory.
    std::vector<Parse> parses;
    std::vector<RankingEntry> rankings;
    String badWord;
    const BallotLineLayout* layout = nullptr;
    bool done = false;
};

class BallotLinePool {
public:
    // workers: the number of threads that parse (at least 1).
    explicit BallotLinePool(int workers);
    ~BallotLinePool();  // chunks still out are dropped; the threads end
    BallotLinePool(const BallotLinePool&) = delete;
    BallotLinePool& operator=(const BallotLinePool&) = delete;

    // An empty chunk to fill (one handed back before, when there is one).
    std::unique_ptr<BallotChunk> spare();
    // Parses chunk by layout, which must stay as it is until the chunk is taken back.
    void submit(std::unique_ptr<BallotChunk> chunk, const BallotLineLayout& layout);
    // The chunks submitted and not yet taken back.
    std::size_t pending() const { return order_.size(); }
    // The oldest chunk submitted, once parsed; nullptr when none is out.
    std::unique_ptr<BallotChunk> takeNext();
    // A chunk taken back and used up, for spare().
    void giveBack(std::unique_ptr<BallotChunk> chunk);

    // Parses every line of chunk, as a worker does.
    static void parse(BallotChunk& chunk);

private:
    void start();
    void run();

    int workers_;
    std::mutex mutex_;
    std::condition_variable work_;                    // a chunk was queued, or the pool stops
    std::condition_variable done_;                    // a chunk was parsed
    std::deque<std::unique_ptr<BallotChunk>> order_;  // submitted, in file order
    std::deque<BallotChunk*> queue_;                  // of those, the ones no worker took yet
    std::vector<std::unique_ptr<BallotChunk>> spare_;
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stopping_ = false;
};
