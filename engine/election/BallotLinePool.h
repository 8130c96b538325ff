// BallotLinePool: runs of ballot lines parsed on worker threads and handed back in file order.
//
// A reader thread copies the ballot lines that stand between two directives into chunks and
// submits them; the workers parse them (parseLineText: the layout, the candidates and the
// rules are only read, and no directive is carried out while a chunk is out); the load's
// thread takes them back in the order submitted and does everything that depends on the
// lines before (the varying-values check, where each ballot goes, the messages, the random
// keys), so the load is the same as when it parses every line itself. A line that is not a
// ballot line (a directive, a failure, the end) is handed over between the chunks: the
// load's thread meets it in file order, carries it out and answers, and the reader waits for
// the answer before it reads on.
//
// The workers start with the first chunk and take no signal. Where none can be started, a
// chunk is parsed at once by the thread that submits it. Nothing here allocates once the
// pool is made but the chunks themselves: those out and the spare ones are kept in lists
// through the chunks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
    // What the reader writes for each line it hands over: kept small, as it is written for
    // every ballot line of the file.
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
    BallotChunk* next = nullptr;  // the pool's: the next chunk out, or spare
};

class BallotLinePool {
public:
    // workers: the number of threads that parse (at least 1).
    explicit BallotLinePool(int workers);
    ~BallotLinePool();  // chunks still out are dropped; the threads end
    BallotLinePool(const BallotLinePool&) = delete;
    BallotLinePool& operator=(const BallotLinePool&) = delete;

    // --- The reader's side ---
    // An empty chunk to fill (one handed back before, when there is one).
    std::unique_ptr<BallotChunk> spare();
    // Parses chunk by layout, which must stay as it is until the chunk is taken back.
    void submit(std::unique_ptr<BallotChunk> chunk, const BallotLineLayout& layout);
    // Waits while more than most chunks are out; false once the pool is closed.
    bool waitForRoom(std::size_t most);
    // A line follows the chunks submitted so far: takeNext gives nullptr when it is next.
    // At most one line is handed over at a time.
    void handOverLine();
    // Waits until the line handed over was answered: true to read on, false when the load
    // ends (the answer was to stop, or the pool was closed).
    bool awaitAnswer();
    // close() was called, or a line was answered with a stop.
    bool closed() const { return closed_.load(std::memory_order_relaxed); }

    // --- The load's side ---
    // Waits for the oldest chunk submitted to be parsed and takes it back; nullptr when the
    // line handed over comes first. Something must be out or on its way.
    std::unique_ptr<BallotChunk> takeNext();
    // A chunk taken back and used up, for spare().
    void giveBack(std::unique_ptr<BallotChunk> chunk);
    // The line handed over is carried out: the reader reads on, or stops.
    void answerLine(bool goOn);
    // The load ends: a reader waiting, or about to wait, for room or an answer stops.
    void close();

    // Parses every line of chunk, as a worker does.
    static void parse(BallotChunk& chunk);

private:
    void start();
    void run();

    int workers_;
    std::mutex mutex_;
    std::condition_variable work_;  // a chunk was queued, or the pool stops
    std::condition_variable done_;  // a chunk was parsed, or a line handed over
    std::condition_variable room_;  // a chunk was taken back, a line answered, or the pool closed
    // The chunks out, in file order, first_ the oldest; from parseNext_ on no worker took
    // them yet.
    BallotChunk* first_ = nullptr;
    BallotChunk* last_ = nullptr;
    BallotChunk* parseNext_ = nullptr;
    std::size_t pending_ = 0;
    std::uint64_t submitted_ = 0;
    std::uint64_t taken_ = 0;
    bool lineWaiting_ = false;
    std::uint64_t lineAfter_ = 0;      // the chunks submitted before the line handed over
    std::atomic<bool> closed_{false};  // written under mutex_
    BallotChunk* spares_ = nullptr;
    std::vector<std::thread> threads_;
    bool started_ = false;
    bool stopping_ = false;
};
