// BallotLinePool: the chunks of ballot lines, the worker threads and the hand-back in order.
#include "election/BallotLinePool.h"

#include <new>
#include <system_error>
#include <utility>

#include "foundation/BlockedSignals.h"

bool BallotChunk::add(std::string_view line, int number, std::uint64_t consumed) {
    const std::size_t oldSize = text.size();
    try {
        text.append(line);
        // Written in place: an entry built aside and copied in makes the processor wait for
        // its own stores.
        Line& entry = lines.emplace_back();
        entry.at = static_cast<std::uint32_t>(oldSize);
        entry.length = static_cast<std::uint32_t>(line.size());
        entry.number = number;
        entry.consumed = consumed;
    } catch (const std::bad_alloc&) {
        text.resize(oldSize);
        return false;
    }
    return true;
}

void BallotChunk::clear() {
    text.clear();
    lines.clear();
    parses.clear();
    rankings.clear();
    badWord.clear();
    layout = nullptr;
    done = false;
}

void BallotLinePool::parse(BallotChunk& chunk) {
    try {
        chunk.parses.reserve(chunk.lines.size());
    } catch (const std::bad_alloc&) {
        return;  // no line parsed: the first fails as one the reader had no room for
    }
    std::vector<RankingEntry> entries;
    String word;
    for (const BallotChunk::Line& line : chunk.lines) {
        BallotChunk::Parse& parse = chunk.parses.emplace_back();  // within the room reserved
        try {
            parseLineText(line.textIn(chunk.text), *chunk.layout, parse.parsed, entries, word);
            parse.rankingsAt = static_cast<std::uint32_t>(chunk.rankings.size());
            parse.rankingCount = static_cast<std::uint32_t>(entries.size());
            chunk.rankings.insert(chunk.rankings.end(), entries.begin(), entries.end());
            if (parse.parsed.status == kLoadBadWord) chunk.badWord.assign(word.view());
        } catch (const std::bad_alloc&) {
            // The line fails as one the reader had no room for.
            parse = BallotChunk::Parse{};
            parse.parsed.status = kLoadNoMemory;
        }
        // A refused line ends the load: the lines after it are never stored.
        const LoadStatus status = parse.parsed.status;
        if (status != kLoadOk && status != kLoadInvalidBallot) break;
    }
}

BallotLinePool::BallotLinePool(int workers) : workers_(workers < 1 ? 1 : workers) {}

BallotLinePool::~BallotLinePool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void BallotLinePool::start() {
    started_ = true;
    const BlockedSignals blocked;  // the workers never take a signal
    try {
        for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those there are do the work, or, without any,
        // submit() does.
    }
}

std::unique_ptr<BallotChunk> BallotLinePool::spare() {
    if (spare_.empty()) return std::make_unique<BallotChunk>();
    std::unique_ptr<BallotChunk> chunk = std::move(spare_.back());
    spare_.pop_back();
    return chunk;
}

void BallotLinePool::submit(std::unique_ptr<BallotChunk> chunk, const BallotLineLayout& layout) {
    if (!started_) start();
    chunk->layout = &layout;
    BallotChunk* queued = chunk.get();
    if (threads_.empty()) {
        parse(*chunk);
        chunk->done = true;
        order_.push_back(std::move(chunk));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        order_.push_back(std::move(chunk));
        queue_.push_back(queued);
    }
    work_.notify_one();
}

std::unique_ptr<BallotChunk> BallotLinePool::takeNext() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (order_.empty()) return nullptr;
    BallotChunk* oldest = order_.front().get();
    done_.wait(lock, [oldest] { return oldest->done; });
    std::unique_ptr<BallotChunk> chunk = std::move(order_.front());
    order_.pop_front();
    return chunk;
}

void BallotLinePool::giveBack(std::unique_ptr<BallotChunk> chunk) {
    chunk->clear();
    spare_.push_back(std::move(chunk));
}

void BallotLinePool::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        BallotChunk* chunk = queue_.front();
        queue_.pop_front();
        lock.unlock();
        // The chunk is this worker's alone until it is marked done.
        parse(*chunk);
        lock.lock();
        chunk->done = true;
        done_.notify_all();
    }
}
