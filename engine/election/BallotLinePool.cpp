// BallotLinePool: the chunks of ballot lines, the worker threads and the hand-back in order.
#include "election/BallotLinePool.h"

#include <new>
#include <utility>

#include "foundation/BlockedSignals.h"

bool BallotChunk::add(std::string_view line, int number, std::uint64_t consumed) {
    const std::size_t oldSize = text.size();
    try {
        text.append(line);
        // Written in place: an entry built aside and copied in makes the processor wait for
        // its own stores.
        Line& entry = lines.emplace_back();
        // Offsets, not pointers, because a later append may move the buffer. Adding "ab" and then
        // "cde" gives at 0, length 2 and at 2, length 3.
        entry.at = static_cast<std::uint32_t>(oldSize);
        entry.length = static_cast<std::uint32_t>(line.size());
        entry.number = number;
        entry.consumed = consumed;
    } catch (const std::bad_alloc&) {
        // Undoes the append when only the line entry found no room, so text and lines stay in
        // step.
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
    // Both are reused from line to line; parseLineText empties them before it fills them.
    std::vector<RankingEntry> entries;
    String word;
    for (const BallotChunk::Line& line : chunk.lines) {
        BallotChunk::Parse& parse = chunk.parses.emplace_back();  // within the room reserved
        try {
            // The parsed ID is a view into chunk.text, so the text must not change while the
            // parses are in use.
            parseLineText(line.textIn(chunk.text), *chunk.layout, parse.parsed, entries, word);
            // The rankings of all lines lie end to end: if the first line leaves 3 entries, the
            // second starts at 3.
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
        // An invalid ballot is still a parsed line, so the loop goes on past it.
        if (status != kLoadOk && status != kLoadInvalidBallot) break;
    }
}

BallotLinePool::BallotLinePool(int workers) : workers_(workers < 1 ? 1 : workers) {}

BallotLinePool::~BallotLinePool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Chunks no worker has taken yet stay unparsed; one being parsed is finished before its
        // thread can be joined.
        parseNext_ = nullptr;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    // Only after the joins: until then a worker may still be writing to a chunk in the first list.
    for (BallotChunk* lists : {first_, spares_}) {
        while (lists != nullptr) {
            BallotChunk* next = lists->next;
            delete lists;
            lists = next;
        }
    }
}

void BallotLinePool::start() {
    started_ = true;
    try {
        // With the room reserved, push_back cannot throw and destroy a running thread that was
        // never joined, which would end the program.
        threads_.reserve(static_cast<std::size_t>(workers_));
    } catch (const std::bad_alloc&) {
        return;  // no thread: submit() parses
    }
    for (int i = 0; i < workers_; ++i) {
        // Fewer threads than asked for: those there are do the work, or, without any,
        // submit() does.
        std::thread worker;
        if (!startWithoutSignals(worker, [this] { run(); })) break;
        threads_.push_back(std::move(worker));
    }
}

std::unique_ptr<BallotChunk> BallotLinePool::spare() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (BallotChunk* chunk = spares_; chunk != nullptr) {
            spares_ = chunk->next;
            chunk->next = nullptr;
            return std::unique_ptr<BallotChunk>(chunk);
        }
    }
    return std::make_unique<BallotChunk>();
}

void BallotLinePool::submit(std::unique_ptr<BallotChunk> chunk, const BallotLineLayout& layout) {
    if (!started_) start();
    chunk->layout = &layout;
    chunk->next = nullptr;
    // threads_ changes only in start(), on the submitting thread, so it is read here without the
    // lock.
    const bool parsedHere = threads_.empty();
    if (parsedHere) {
        parse(*chunk);
        chunk->done = true;
    }
    BallotChunk* added = chunk.release();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (last_ != nullptr)
            last_->next = added;
        else
            first_ = added;
        last_ = added;
        // If a chunk already waits for a worker, the new one is reached through the next links.
        // With A being parsed and none waiting, B becomes parseNext_; C is then only linked behind
        // B.
        if (!parsedHere && parseNext_ == nullptr) parseNext_ = added;
        ++pending_;
        ++submitted_;
    }
    if (parsedHere)
        done_.notify_all();
    else
        work_.notify_one();
}

bool BallotLinePool::waitForRoom(std::size_t most) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With most 4, a fifth chunk out makes the reader wait until one is taken back. A closed pool
    // ends the wait at any count.
    room_.wait(lock, [this, most] { return closed_ || pending_ <= most; });
    return !closed_;
}

void BallotLinePool::handOverLine() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lineWaiting_ = true;
        // A running total, compared with taken_: a line handed over after 3 submitted chunks is
        // met once 3 have been taken.
        lineAfter_ = submitted_;
    }
    done_.notify_all();
}

bool BallotLinePool::awaitAnswer() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return closed_ || !lineWaiting_; });
    return !closed_;
}

std::unique_ptr<BallotChunk> BallotLinePool::takeNext() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto lineNext = [this] { return lineWaiting_ && taken_ == lineAfter_; };
    // Workers may finish out of order, so only the oldest chunk counts: a second one done early
    // waits behind the first.
    done_.wait(lock,
               [this, &lineNext] { return lineNext() || (first_ != nullptr && first_->done); });
    // The line stays next, and nullptr is returned again, until answerLine is called.
    if (lineNext()) return nullptr;
    BallotChunk* oldest = first_;
    first_ = oldest->next;
    if (first_ == nullptr) last_ = nullptr;
    oldest->next = nullptr;
    --pending_;
    ++taken_;
    lock.unlock();
    room_.notify_one();
    return std::unique_ptr<BallotChunk>(oldest);
}

void BallotLinePool::giveBack(std::unique_ptr<BallotChunk> chunk) {
    // Cleared before the lock is taken, as the chunk is still the caller's alone.
    chunk->clear();
    std::lock_guard<std::mutex> lock(mutex_);
    chunk->next = spares_;
    spares_ = chunk.release();
}

void BallotLinePool::answerLine(bool goOn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lineWaiting_ = false;
        if (!goOn) closed_ = true;
    }
    room_.notify_all();
}

void BallotLinePool::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a reader between testing its condition and going to sleep
        // cannot miss the wake-up.
        closed_ = true;
    }
    room_.notify_all();
}

void BallotLinePool::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || parseNext_ != nullptr; });
        if (stopping_) return;
        BallotChunk* chunk = parseNext_;
        // Moved on under the lock, so no two workers get the same chunk. The chunk itself stays in
        // the first_ list until takeNext removes it.
        parseNext_ = chunk->next;
        lock.unlock();
        // The chunk is this worker's alone until it is marked done.
        parse(*chunk);
        lock.lock();
        // From here the load's thread may take the chunk once the lock is free, so the worker must
        // not touch it again.
        chunk->done = true;
        done_.notify_all();
    }
}
