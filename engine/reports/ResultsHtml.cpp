// results.html: the page, section by section, from the count result.
#include "reports/ResultsHtml.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/BlockedSignals.h"
#include "foundation/Context.h"
#include "foundation/Figures.h"
#include "foundation/Format.h"
#include "foundation/ReportFile.h"
#include "foundation/Reporter.h"
#include "reports/ResultWords.h"
#include "tally/CountResult.h"

namespace {

// Text of the election file (titles, names, codes) into the page: valid UTF-8, every byte
// that begins no well-formed sequence shown as U+FFFD, control characters as blanks, and the
// characters HTML gives a meaning escaped, so a name can never become markup.
template <class Text>
void appendEscaped(Text& out, std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    out += (c < 0x20 && c != '\n') || c == 0x7f ? ' ' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            min = 0x80;
            code = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            min = 0x800;
            code = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            min = 0x10000;
            code = c & 0x07u;
        }
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xc0u) != 0x80u) ok = false;
            code = (code << 6) | (s[i + k] & 0x3fu);
        }
        if (ok && (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))) ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xef\xbf\xbd";
            ++i;
        }
    }
}

// A name short enough for a chart's label column: at most 22 characters, the rest cut off
// with an ellipsis (the bar's title holds the whole name).
std::string shortened(std::string_view text) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0u) != 0x80u && ++chars > 21 &&
            text.size() - i > 3) {
            std::string cut(text.substr(0, i));
            return cut + "\xe2\x80\xa6";
        }
    }
    return std::string(text);
}

std::string escaped(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

// Coordinates in the SVG, to one decimal.
std::string px(double v) { return fixedText(v, 1); }

// The page's text as it is made: a string whose bytes past the text's end are room to write
// into, so that the many short pieces of the charts go in without a call each.
class PageText {
public:
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    void clear() { n_ = 0; }
    std::string_view view() const { return {s_.data(), n_}; }
    void reserve(std::size_t n) { s_.reserve(n); }
    // Where k more bytes go; advance() says how many were written there.
    [[gnu::always_inline]] char* room(std::size_t k) {
        if (s_.size() - n_ < k) grow(k);
        return s_.data() + n_;
    }
    void advance(std::size_t k) { n_ += k; }
    [[gnu::always_inline]] void append(std::string_view t) {
        std::memcpy(room(t.size()), t.data(), t.size());
        n_ += t.size();
    }
    // A text of the program's own, of a length known where it is written.
    template <std::size_t N>
    [[gnu::always_inline]] void append(const char (&t)[N]) {
        std::memcpy(room(N - 1), t, N - 1);
        n_ += N - 1;
    }
    PageText& operator+=(std::string_view t) {
        append(t);
        return *this;
    }
    PageText& operator+=(char c) {
        *room(1) = c;
        ++n_;
        return *this;
    }
    // The text, given away: this one is empty afterwards.
    std::string take() {
        s_.resize(n_);
        n_ = 0;
        return std::move(s_);
    }

private:
    // The room is made a step at a time, so that no more of the memory reserved is touched
    // than the text needs.
    [[gnu::noinline]] void grow(std::size_t k) {
        const std::size_t size = std::max(s_.size() + kStep, n_ + k);
        if (size > s_.capacity()) s_.reserve(std::max(2 * s_.capacity(), size));
        s_.resize(size);
    }
    static constexpr std::size_t kStep = 1 << 14;

    std::string s_;  // the text, then room
    std::size_t n_ = 0;
};

const char* const kPalette[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
constexpr const char* kExhaustedColour = "#555555";

const char* colourOf(int candidate) {
    return candidate < 0 ? kExhaustedColour : kPalette[static_cast<std::size_t>(candidate) % 10];
}

const char* statusClass(ResultStatus s) {
    switch (s) {
        case ResultStatus::kElected:
            return "elected";
        case ResultStatus::kDefeated:
            return "defeated";
        case ResultStatus::kExcluded:
            return "excluded";
        case ResultStatus::kContinuing:
            break;
    }
    return "continuing";
}

// A page with at least this many figures of a candidate in a round (candidates times rounds)
// is made on several threads: below it, starting them would cost more than they save.
constexpr std::size_t kThreadsFrom = 10000;
// At most this many threads make one page; other contests may be counting meanwhile.
constexpr unsigned kMaxWorkers = 4;

// The cores this process may run on, which may be fewer than the machine has.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

class Page {
public:
    Page(const CountResult& r, const Clock& clock, HtmlThreads threads)
        : r_(r), clock_(clock), runItems_(threads.runItems) {
        for (std::size_t i = 0; i < r_.candidates.size(); ++i)
            if (r_.candidates[i].status != ResultStatus::kExcluded)
                shown_.push_back(static_cast<int>(i));
        for (const ResultCandidate& c : r_.candidates) {
            names_.push_back(escaped(c.name));
            labels_.push_back(escaped(shortened(c.name)));
        }
        workers_ = threads.workers;
        if (workers_ == 0) {
            workers_ = 1;
            if (r_.candidates.size() * r_.rounds.size() >= kThreadsFrom)
                workers_ = std::clamp(usableCores(), 1u, kMaxWorkers);
        }
        // Every round's name is made before any thread copies the page, so no copy makes one.
        for (const ResultRound& rd : r_.rounds) (void)round(rd.number);
    }

    // The whole page, kept in one text; with a file given, written into it a block at a time
    // as it is made (and nothing kept): a count of many candidates and rounds makes a page of
    // tens of megabytes.
    std::string text(ReportFile* file = nullptr) {
        file_ = file;
        const std::vector<Part> parts = plan();
        if (workers_ <= 1) {
            for (const Part& part : parts) {
                for (std::size_t i = 0; i < part.count; ++i) {
                    part.make(*this, i);
                    spill();
                }
            }
        } else {
            made(parts);
        }
        if (file_ != nullptr) {
            file_->writeText(out_.view());
            out_.clear();
        }
        return out_.take();
    }

private:
    struct Part;
    // The page's parts in order: the head and summary, a bar chart of every round, the flow
    // chart's bands and columns, the round table's rows, the transfers, the ties and the rules,
    // with the texts between them. What every part reads is made first, so the parts can be
    // made in any order.
    std::vector<Part> plan() {
        most_ = chartMax();
        word_ = thresholdWord();
        flow_ = std::make_shared<const FlowLayout>(flowLayout());
        anyTransfers_ = anyTransfer();
        const std::size_t rounds = r_.rounds.size();
        std::vector<Part> parts;
        parts.push_back({1, [](Page& p, std::size_t) {
                             p.head();
                             p.summary();
                             p.barsHead();
                         }});
        parts.push_back(
            {rounds, [](Page& p, std::size_t k) { p.barChart(p.r_.rounds[k], p.most_, p.word_); }});
        parts.push_back({1, [](Page& p, std::size_t) {
                             p.put("</section>\n");
                             p.flowHead(*p.flow_);
                         }});
        // Bands first, so the blocks are drawn over their ends.
        if (rounds > 1)
            parts.push_back(
                {rounds - 1, [](Page& p, std::size_t k) { p.flowStep(*p.flow_, k + 1); }});
        parts.push_back({rounds, [](Page& p, std::size_t c) { p.flowColumn(*p.flow_, c); }});
        parts.push_back({1, [](Page& p, std::size_t) {
                             p.put("</svg>\n</figure>\n</section>\n");
                             p.roundTableHead();
                         }});
        // Every candidate, as the round report lists them: those the election file excluded too.
        parts.push_back({r_.candidates.size(), [](Page& p, std::size_t k) { p.tableRow(k); }});
        parts.push_back({1, [](Page& p, std::size_t) {
                             p.roundTableTail();
                             p.transferTableHead();
                         }});
        if (anyTransfers_)
            parts.push_back({rounds, [](Page& p, std::size_t k) { p.transferRows(k); }});
        parts.push_back({1, [](Page& p, std::size_t) {
                             if (p.anyTransfers_)
                                 p.out_ += "</tbody>\n</table>\n</div>\n</section>\n";
                             p.ties();
                             p.rules();
                             p.foot();
                         }});
        return parts;
    }

    void foot() {
        out_ += "<footer><p>Counted ";
        appendEscaped(out_, timestamp(clock_));
        out_ += " by ";
        appendEscaped(out_, kProductLine);
        out_ += ".</p></footer>\n</main>\n</body>\n</html>\n";
    }

    // The figures put() writes: a coordinate to one decimal, votes as the round report
    // prints them, a whole number.
    struct Px {
        double v;
    };
    struct Votes {
        long double v;
    };
    struct Whole {
        long long v;
    };
    // Hands what is made so far to the file, once it is a block's worth.
    void spill() {
        if (file_ == nullptr || out_.size() < kSpill) return;
        file_->writeText(out_.view());
        out_.clear();
    }
    static constexpr std::size_t kSpill = 1 << 19;
    // The length of a run the threads make: the report set writes one of this length as it
    // is, without a copy, and a few of them wait in memory at once.
    static constexpr std::size_t kRunBytes = 1 << 18;

    // A stretch of the page: pieces 0 to count - 1, make(page, i) appending piece i to
    // page.out_. The page is its parts in order.
    struct Part {
        std::size_t count;
        void (*make)(Page& page, std::size_t i);
    };

    // Puts the parts on the page in order, made on several threads: the page is cut into runs
    // of pieces (a part of one piece is a run of its own), and the threads make runs in order,
    // each in a copy of the page of its own, while this thread puts the finished ones on the
    // page (or into the file) in order, making a run itself only when no other thread has
    // taken the one it is to put next. So the page is the same as made on one thread. Runs
    // made ahead of the one being put wait in memory: at most a few per thread.
    void made(const std::vector<Part>& parts) {
        struct Run {
            const Part* part;
            std::size_t begin, end;
        };
        // The copies are made here, before any helper starts: this page's text changes while
        // they work.
        std::vector<Page> copies;
        copies.reserve(workers_);
        {
            PageText held;
            std::swap(held, out_);
            for (unsigned i = 0; i < workers_; ++i) {
                copies.push_back(*this);
                copies.back().file_ = nullptr;
                copies.back().workers_ = 1;
            }
            std::swap(out_, held);
        }
        std::vector<Run> list;
        for (const Part& part : parts) {
            std::size_t per = runItems_;
            if (per == 0 && part.count < 2) {
                per = 1;
            } else if (per == 0) {
                // As many pieces as make a run's worth by the length of the first, and enough
                // runs for every thread to make some.
                part.make(copies[0], 0);
                const std::size_t first = std::max<std::size_t>(1, copies[0].out_.size());
                copies[0].out_.clear();
                per = std::clamp<std::size_t>(
                    kRunBytes / first, 1, std::max<std::size_t>(1, part.count / (2 * workers_)));
            }
            for (std::size_t i = 0; i < part.count; i += per)
                list.push_back({&part, i, std::min(part.count, i + per)});
        }
        const std::size_t runs = list.size();
        const std::size_t window = 2 * static_cast<std::size_t>(workers_);
        std::vector<std::string> texts(runs);
        std::vector<char> done(runs, 0);
        std::mutex lock;
        std::condition_variable changed;
        std::size_t next = 0;     // the first run nobody took yet; guarded by lock
        std::size_t written = 0;  // runs on this page; guarded by lock
        auto makeRun = [&](Page& page, std::size_t k) {
            const Run& run = list[k];
            // Room for a run as long as the longest this copy made, and a little more: the
            // text then never grows by copying itself.
            page.out_.reserve(page.runRoom_);
            for (std::size_t i = run.begin; i < run.end; ++i) run.part->make(page, i);
            page.runRoom_ = std::max(page.runRoom_, page.out_.size() + page.out_.size() / 8);
            texts[k] = page.out_.take();
        };
        std::vector<std::thread> helpers;
        {
            // The helpers only format; an interrupt is taken by the thread that writes the
            // reports.
            const BlockedSignals blocked;
            for (unsigned i = 1; i < workers_; ++i) {
                try {
                    helpers.emplace_back([&, i] {
                        Page& page = copies[i];
                        for (;;) {
                            std::size_t k = 0;
                            {
                                std::unique_lock<std::mutex> hold(lock);
                                changed.wait(
                                    hold, [&] { return next >= runs || next < written + window; });
                                if (next >= runs) return;
                                k = next++;
                            }
                            makeRun(page, k);
                            {
                                std::lock_guard<std::mutex> hold(lock);
                                done[k] = 1;
                            }
                            changed.notify_all();
                        }
                    });
                } catch (const std::system_error&) {
                    break;  // fewer helpers, or this thread alone
                }
            }
        }
        Page& own = copies[0];
        for (std::size_t k = 0; k < runs; ++k) {
            bool mine = false;
            {
                std::unique_lock<std::mutex> hold(lock);
                if (done[k] == 0) {
                    if (next == k) {
                        ++next;
                        mine = true;
                    } else {
                        changed.wait(hold, [&] { return done[k] != 0; });
                    }
                }
            }
            if (mine) makeRun(own, k);
            if (file_ != nullptr) {
                // Written as made, without a copy: what the page holds goes first.
                if (!out_.empty()) {
                    file_->writeText(out_.view());
                    out_.clear();
                }
                file_->handOver(std::move(texts[k]));
            } else {
                out_ += texts[k];
            }
            std::string().swap(texts[k]);
            {
                std::lock_guard<std::mutex> hold(lock);
                written = k + 1;
            }
            changed.notify_all();
        }
        for (std::thread& t : helpers) t.join();
    }

    void append(std::string_view text) { out_.append(text); }
    template <std::size_t N>
    void append(const char (&text)[N]) {
        out_.append(text);
    }
    void append(Px p) {
        // The figure is written to end in the middle of a buffer of twice its room, and a
        // room's worth of bytes copied from its first: a copy of a size known here.
        char figureRoom[2 * kTenthsRoom];
        char* const end = figureRoom + kTenthsRoom;
        const char* figure = writeTenths(end, p.v);
        if (figure == nullptr) {
            scratch_.clear();
            appendFixed(scratch_, p.v, 1);
            out_.append(scratch_);
            return;
        }
        std::memcpy(out_.room(kTenthsRoom), figure, kTenthsRoom);
        out_.advance(static_cast<std::size_t>(end - figure));
    }
    void append(Votes v) {
        scratch_.clear();
        appendVoteText(scratch_, v.v, r_.fractional, r_.decimals);
        out_.append(scratch_);
    }
    void append(Whole w) {
        scratch_.clear();
        appendWhole(scratch_, w.v);
        out_.append(scratch_);
    }
    // Appends the pieces in order straight to the page: its charts and tables have a piece
    // for every candidate in every round.
    template <class... Pieces>
    void put(const Pieces&... pieces) {
        (append(pieces), ...);
    }

    // The names, escaped once each: the page names each candidate in every round.
    const std::string& name(int candidate) const {
        if (candidate < 0 || static_cast<std::size_t>(candidate) >= names_.size())
            return exhausted_;
        return names_[static_cast<std::size_t>(candidate)];
    }
    const std::string& label(int candidate) const {
        if (candidate < 0 || static_cast<std::size_t>(candidate) >= labels_.size())
            return exhausted_;
        return labels_[static_cast<std::size_t>(candidate)];
    }
    std::string votes(long double v) const { return voteText(v, r_.fractional, r_.decimals); }
    // "Round 3": made once for each number. The texts stay where they are while the page is
    // made, so an expression may hold two.
    const std::string& round(int number) const {
        auto [at, added] = roundNames_.try_emplace(number);
        if (added) at->second = roundName(r_, number);
        return at->second;
    }
    // "round" or "count", and with a capital.
    std::string roundWord() const {
        return r_.roundWord.empty() ? std::string("round") : escaped(r_.roundWord);
    }
    std::string RoundWord() const {
        const std::string name = round(1);
        return name.substr(0, name.find(' '));
    }
    std::string thresholdWord() const {
        return r_.threshold.word.empty() ? std::string("threshold") : escaped(r_.threshold.word);
    }
    std::string contest() const {
        return r_.titles.empty() ? std::string("Election") : escaped(r_.titles.front());
    }

    void head() {
        out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        out_ += "<title>" + contest() + " \xe2\x80\x94 results</title>\n";
        out_ += R"(<style>
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;margin:0;color:#1a1a1a;background:#fff;line-height:1.45}
main{max-width:60rem;margin:0 auto;padding:1rem;overflow-wrap:break-word}
h1{font-size:1.7rem;margin:.2rem 0}h2{font-size:1.3rem;margin-top:2rem;border-bottom:2px solid #ccc}
.outcome{font-weight:bold}.subtitle{margin:0;color:#444}
dl.facts{display:grid;grid-template-columns:max-content minmax(0,1fr);gap:.2rem 1rem}dl.facts dt{font-weight:bold}dl.facts dd{margin:0}
ol#winners li{font-size:1.15rem;font-weight:bold}
figure{overflow-x:auto;max-width:100%;margin:1rem 0;break-inside:avoid;page-break-inside:avoid}figcaption{font-weight:bold;margin-bottom:.3rem}
svg{width:100%;height:auto;display:block}svg text{font-size:13px;fill:#1a1a1a}
.bar.elected rect{fill:#2e7d32}.bar.continuing rect{fill:#1565c0}.bar.defeated rect{fill:#9e9e9e}
.bar text.value{paint-order:stroke;stroke:#fff;stroke-width:4px;stroke-linejoin:round}.bar .mark{font-weight:bold}.bar.elected .mark{fill:#2e7d32}.bar.defeated .mark{fill:#b71c1c}
line.threshold{stroke:#b71c1c;stroke-width:2;stroke-dasharray:6 4}text.threshold{fill:#b71c1c}
path.kept{fill:#d0d0d0;opacity:.7}path.transfer{opacity:.55}
.scroll{overflow-x:auto}
table{border-collapse:collapse;margin:.5rem 0;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.3rem 0}
th,td{border:1px solid #bbb;padding:.25rem .5rem}td{text-align:right}th[scope=row]{text-align:left}
thead th{background:#eee}tr.elected th[scope=row]{color:#1b5e20}tr.defeated th[scope=row]{color:#555}
.change{display:block;font-size:.8em;color:#555}.status{display:block;font-size:.8em;font-weight:bold}
td.elected .status{color:#1b5e20}td.defeated .status{color:#b71c1c}
pre{white-space:pre-wrap;background:#f5f5f5;padding:.5rem;border-radius:4px}
footer{margin-top:2rem;color:#555;font-size:.9rem}
@media (max-width:40rem){svg{min-width:34rem}dl.facts{grid-template-columns:minmax(0,1fr);gap:0}dl.facts dd{margin-bottom:.4rem}}
@media print{svg{min-width:0}main{max-width:none}h2{break-after:avoid;page-break-after:avoid}.scroll{overflow:visible}a{color:inherit}}
</style>
</head>
<body>
<main>
)";
        out_ += "<header>\n<h1 id=\"contest\">" + contest() + "</h1>\n";
        for (std::size_t i = 1; i < r_.titles.size(); ++i)
            out_ += "<p class=\"subtitle\">" + escaped(r_.titles[i]) + "</p>\n";
        const std::string line = outcomeLine(r_.outcome);
        if (!line.empty())
            out_ += "<p class=\"outcome\" id=\"outcome\">" + escaped(line) + "</p>\n";
        out_ += "</header>\n";
    }

    void summary() {
        out_ += "<section id=\"summary\" aria-labelledby=\"summary-heading\">\n";
        out_ += format("<h2 id=\"summary-heading\">Elected (%zu of %d %s)</h2>\n",
                       r_.winners.size(), r_.seats, r_.seats == 1 ? "seat" : "seats");
        if (r_.winners.empty()) {
            out_ += "<p id=\"winners\">Nobody was elected.</p>\n";
        } else {
            out_ += "<ol id=\"winners\">\n";
            for (int w : r_.winners) {
                const ResultCandidate& c = r_.candidates[static_cast<std::size_t>(w)];
                out_ += "<li class=\"winner\"><span class=\"name\">" + name(w) +
                        "</span> <small>(" + round(c.statusRound) + ")</small></li>\n";
            }
            out_ += "</ol>\n";
        }
        std::string word = thresholdWord();
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        out_ += "<dl class=\"facts\">\n";
        out_ += "<dt>Seats</dt><dd>" + format("%d", r_.seats) + "</dd>\n";
        if (r_.thresholdPerRound)
            out_ += "<dt>" + word +
                    "</dt><dd id=\"threshold\">more than half of the continuing votes, each " +
                    roundWord() + "</dd>\n";
        else
            out_ += "<dt>" + word + "</dt><dd id=\"threshold\">" +
                    thresholdText(r_.threshold.value) + " votes</dd>\n";
        out_ += "<dt>Valid ballots</dt><dd>" + format("%d", r_.validBallots) + "</dd>\n";
        out_ += "<dt>Invalid ballots</dt><dd>" + format("%d", r_.invalidBallots) + "</dd>\n";
        out_ += format("<dt>%ss</dt><dd>%zu</dd>\n", RoundWord().c_str(), r_.rounds.size());
        out_ += "</dl>\n</section>\n";
    }

    // The threshold a round's chart marks: the count's, or the round's own when it is
    // recomputed every round.
    long double roundThreshold(const ResultRound& rd) const {
        return r_.thresholdPerRound ? rd.threshold : r_.threshold.value;
    }

    // The greatest value a chart must hold: the threshold or any candidate's total.
    long double chartMax() const {
        long double most = r_.threshold.value;
        for (const ResultRound& rd : r_.rounds)
            for (int i : shown_)
                most = std::max(most, rd.candidates[static_cast<std::size_t>(i)].total);
        return most > 0 ? most : 1.0L;
    }

    // One horizontal bar chart per round: a bar per candidate, the threshold as a dashed line,
    // the candidates elected or defeated marked in words as well as in colour.
    void barsHead() {
        put("<section id=\"bars\" aria-labelledby=\"bars-heading\">\n<h2 id=\"bars-heading\">Votes in each ",
            roundWord(), "</h2>\n");
    }

    void barChart(const ResultRound& rd, long double most, const std::string& word) {
        const double labelWidth = 170, barWidth = 360, rowHeight = 26, top = 24;
        const double width = labelWidth + barWidth + 170;
        std::string id = "round-";
        appendWhole(id, rd.number);
        const std::vector<int> order = displayOrder(rd);
        const double height = top + rowHeight * static_cast<double>(order.size()) + 8;
        const std::string& roundText = round(rd.number);
        const std::string threshold = thresholdText(roundThreshold(rd));
        put("<figure class=\"round-chart\" id=\"", id, "\">\n<figcaption id=\"", id, "-caption\">",
            roundText, ": ");
        appendEscaped(out_, rd.actionText);
        put("</figcaption>\n");
        put("<svg role=\"img\" aria-labelledby=\"", id, "-title\" viewBox=\"0 0 ", Px{width}, " ",
            Px{height}, "\" xmlns=\"http://www.w3.org/2000/svg\">\n");
        put("<title id=\"", id, "-title\">Votes of each candidate in ", roundText, "; ", word, " ",
            threshold, "</title>\n");
        put("<g class=\"round-bars\" data-round=\"", Whole{rd.number}, "\">\n");
        // The threshold line goes under the bars, so that a total written across it stays
        // legible on its white halo.
        const double tx = labelWidth + static_cast<double>(roundThreshold(rd) / most) * barWidth;
        const double bottom = top + rowHeight * static_cast<double>(order.size());
        put("<line class=\"threshold\" x1=\"", Px{tx}, "\" y1=\"", Px{top - 6}, "\" x2=\"", Px{tx},
            "\" y2=\"", Px{bottom + 2}, "\"/>");
        put("<text class=\"threshold\" x=\"", Px{tx}, "\" y=\"", Px{top - 10},
            "\" text-anchor=\"middle\">", word, " ", threshold, "</text>\n");
        double y = top;
        for (int i : order) {
            const CandidateRound& cr = rd.candidates[static_cast<std::size_t>(i)];
            const double w = static_cast<double>(std::max(0.0L, cr.total) / most) * barWidth;
            std::string_view mark;
            if (cr.status == ResultStatus::kElected)
                mark = cr.statusRound == rd.number ? "elected" : "elected earlier";
            else if (cr.status == ResultStatus::kDefeated)
                mark = "defeated";
            put("<g class=\"bar ", statusClass(cr.status), "\">");
            put("<title>", name(i), ": ", Votes{cr.total}, " votes");
            if (!mark.empty()) put(", ", mark);
            put("</title>");
            put("<text x=\"", Px{labelWidth - 6}, "\" y=\"", Px{y + 17}, "\" text-anchor=\"end\">",
                label(i), "</text>");
            put("<rect x=\"", Px{labelWidth}, "\" y=\"", Px{y + 3}, "\" width=\"", Px{w},
                "\" height=\"", Px{rowHeight - 6}, "\"/>");
            put("<text class=\"value\" x=\"", Px{labelWidth + w + 6}, "\" y=\"", Px{y + 17}, "\">",
                Votes{cr.total});
            if (!mark.empty()) put(" <tspan class=\"mark\">", mark, "</tspan>");
            put("</text></g>\n");
            y += rowHeight;
        }
        put("</g>\n</svg>\n</figure>\n");
    }

    // The candidates a round's chart shows, in the order of its report: all but those
    // excluded and those defeated in an earlier round.
    std::vector<int> displayOrder(const ResultRound& rd) const {
        std::vector<int> order = rd.displayOrder;
        if (order.size() != rd.candidates.size()) order = shown_;
        std::erase_if(order, [&](int i) {
            const CandidateRound& cr = rd.candidates[static_cast<std::size_t>(i)];
            return cr.status == ResultStatus::kExcluded ||
                   (cr.status == ResultStatus::kDefeated && cr.statusRound < rd.number);
        });
        return order;
    }

    // Where the flow chart puts things: shared, unchanged, by every piece of it.
    struct FlowLayout {
        std::size_t rounds = 0;
        std::size_t rows = 0;  // the candidates shown, then the exhausted pile
        double labelWidth = 150, node = 12, step = 90;
        double scale = 1;
        std::vector<std::vector<double>> tops;  // the top of every block, column by column
        std::vector<std::size_t> rowByCandidate;
        double width = 0, height = 0;  // of the whole chart
        double x(std::size_t c) const { return labelWidth + step * static_cast<double>(c); }
    };

    long double flowValue(const ResultRound& rd, std::size_t row) const {
        if (row == shown_.size()) return std::max(0.0L, rd.exhausted);
        return std::max(0.0L, rd.candidates[static_cast<std::size_t>(shown_[row])].total);
    }
    // The row of each candidate; the exhausted pile's for any the chart does not show.
    std::size_t flowRow(const FlowLayout& f, int candidate) const {
        if (candidate < 0 || static_cast<std::size_t>(candidate) >= f.rowByCandidate.size())
            return shown_.size();
        return f.rowByCandidate[static_cast<std::size_t>(candidate)];
    }

    // The flow of votes: a column per round with a block per candidate (and the exhausted
    // pile) as tall as its votes, and between two columns a band for what each kept and one
    // for every transfer, as wide as the votes it moved.
    FlowLayout flowLayout() const {
        FlowLayout f;
        f.rounds = r_.rounds.size();
        f.rows = shown_.size() + 1;  // the exhausted pile last
        const std::size_t rounds = f.rounds;
        f.step = rounds > 1 ? std::max(90.0, 540.0 / static_cast<double>(rounds - 1)) : 90.0;
        const double gap = 8, top = 28, chartHeight = 360;
        f.width = f.labelWidth + f.node + f.step * static_cast<double>(rounds - 1) + 80;
        long double total = 0;
        for (const ResultRound& rd : r_.rounds) {
            long double sum = rd.exhausted;
            for (int i : shown_)
                sum += std::max(0.0L, rd.candidates[static_cast<std::size_t>(i)].total);
            total = std::max(total, sum);
        }
        if (!(total > 0)) total = 1;
        f.scale = chartHeight / static_cast<double>(total);
        f.height = top + chartHeight + gap * static_cast<double>(f.rows) + 10;

        f.rowByCandidate.assign(r_.candidates.size(), shown_.size());
        for (std::size_t row = 0; row < shown_.size(); ++row)
            if (shown_[row] >= 0 && static_cast<std::size_t>(shown_[row]) < f.rowByCandidate.size())
                f.rowByCandidate[static_cast<std::size_t>(shown_[row])] = row;
        f.tops.assign(rounds, std::vector<double>(f.rows));
        for (std::size_t c = 0; c < rounds; ++c) {
            double y = top;
            for (std::size_t row = 0; row < f.rows; ++row) {
                f.tops[c][row] = y;
                y += static_cast<double>(flowValue(r_.rounds[c], row)) * f.scale + gap;
            }
        }
        return f;
    }

    // The flow chart's section up to its bands: the heading, the caption and the titles of
    // the columns.
    void flowHead(const FlowLayout& f) {
        const std::size_t rounds = f.rounds;
        out_ +=
            "<section id=\"flow\" aria-labelledby=\"flow-heading\">\n<h2 id=\"flow-heading\">How the votes moved</h2>\n";
        out_ +=
            "<figure id=\"flow-chart\">\n<figcaption id=\"flow-caption\">Votes of each candidate in every " +
            roundWord() +
            ", and the transfers between them (the table of transfers below gives the figures)</figcaption>\n";
        out_ +=
            "<svg role=\"img\" aria-labelledby=\"flow-title\" viewBox=\"0 0 " + px(f.width) + " " +
            px(f.height) +
            "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"flow-title\">Flow of votes from " +
            round(1) + " to " + round(static_cast<int>(rounds)) + "</title>\n";
        for (std::size_t c = 0; c < rounds; ++c)
            put("<text x=\"", Px{f.x(c) + f.node / 2}, "\" y=\"16\" text-anchor=\"middle\">",
                round(r_.rounds[c].number), "</text>\n");
    }

    // The bands from column c - 1 to column c.
    void flowStep(const FlowLayout& f, std::size_t c) {
        const ResultRound& before = r_.rounds[c - 1];
        const ResultRound& rd = r_.rounds[c];
        std::vector<double> outY(f.rows), inY(f.rows);
        std::vector<long double> outgoing(f.rows, 0.0L);
        for (const Transfer& t : rd.transfers) outgoing[flowRow(f, t.from)] += t.votes;
        for (std::size_t row = 0; row < f.rows; ++row) {
            outY[row] = f.tops[c - 1][row];
            inY[row] = f.tops[c][row];
        }
        put("<g class=\"flow-step\" data-round=\"", Whole{rd.number}, "\">\n");
        for (std::size_t row = 0; row < f.rows; ++row) {
            const long double kept = std::max(
                0.0L, std::min(flowValue(before, row) - outgoing[row], flowValue(rd, row)));
            const double h = static_cast<double>(kept) * f.scale;
            if (h > 0.05) {
                band("kept", nullptr, f.x(c - 1) + f.node, outY[row], f.x(c), inY[row], h);
                put(name(row == shown_.size() ? -1 : shown_[row]), " keeps ", Votes{kept},
                    "</title></path>\n");
            }
            outY[row] += h;
            inY[row] += h;
        }
        const std::string& roundText = round(rd.number);
        for (const Transfer& t : rd.transfers) {
            const std::size_t from = flowRow(f, t.from), to = flowRow(f, t.to);
            if (from >= f.rows || to >= f.rows) continue;
            const double h = static_cast<double>(std::max(0.0L, t.votes)) * f.scale;
            band("transfer", colourOf(t.from), f.x(c - 1) + f.node, outY[from], f.x(c), inY[to],
                 std::max(h, 0.5));
            put(roundText, ": ", name(t.from), " to ", name(t.to), ", ", Votes{t.votes},
                " votes</title></path>\n");
            outY[from] += h;
            inY[to] += h;
        }
        put("</g>\n");
    }

    // The blocks of column c, with the labels before the first and the totals after the last.
    void flowColumn(const FlowLayout& f, std::size_t c) {
        const std::string& roundText = round(r_.rounds[c].number);
        for (std::size_t row = 0; row < f.rows; ++row) {
            const int candidate = row == shown_.size() ? -1 : shown_[row];
            const long double v = flowValue(r_.rounds[c], row);
            const double h = std::max(static_cast<double>(v) * f.scale, 1.0);
            put("<rect class=\"node\" x=\"", Px{f.x(c)}, "\" y=\"", Px{f.tops[c][row]},
                "\" width=\"", Px{f.node}, "\" height=\"", Px{h}, "\" fill=\"", colourOf(candidate),
                "\"><title>", name(candidate), ", ", roundText, ": ", Votes{v},
                " votes</title></rect>\n");
            if (c == 0)
                put("<text x=\"", Px{f.x(0) - 6}, "\" y=\"",
                    Px{f.tops[0][row] + std::max(h / 2, 0.0) + 4}, "\" text-anchor=\"end\">",
                    label(candidate), "</text>\n");
            if (c + 1 == f.rounds && v > 0)
                put("<text x=\"", Px{f.x(c) + f.node + 6}, "\" y=\"",
                    Px{f.tops[c][row] + h / 2 + 4}, "\">", Votes{v}, "</text>\n");
        }
    }

    // A band's path up to its title, which the caller writes and closes.
    void band(const char* cls, const char* colour, double x0, double y0, double x1, double y1,
              double h) {
        const double xm = (x0 + x1) / 2;
        put("<path class=\"", cls, "\"");
        if (colour) put(" fill=\"", colour, "\"");
        put(" d=\"M", Px{x0}, " ", Px{y0}, "C", Px{xm}, " ", Px{y0}, " ", Px{xm}, " ", Px{y1}, " ",
            Px{x1}, " ", Px{y1}, "L", Px{x1}, " ", Px{y1 + h}, "C", Px{xm}, " ", Px{y1 + h}, " ",
            Px{xm}, " ", Px{y0 + h}, " ", Px{x0}, " ", Px{y0 + h}, "Z\"><title>");
    }

    void roundTableHead() {
        out_ +=
            "<section id=\"table\" aria-labelledby=\"table-heading\">\n<h2 id=\"table-heading\">" +
            RoundWord() + " by " + roundWord() + "</h2>\n";
        out_ +=
            "<div class=\"scroll\">\n<table id=\"round-table\">\n<caption>Votes at the end of each " +
            roundWord() +
            ", with the change from the one before</caption>\n<thead><tr><th scope=\"col\">Candidate</th>";
        for (const ResultRound& rd : r_.rounds)
            put("<th scope=\"col\">", round(rd.number), "</th>");
        put("<th scope=\"col\">Result</th></tr></thead>\n<tbody>\n");
    }

    // The rows after every candidate's: the exhausted ballots and the total.
    void roundTableTail() {
        put("<tr class=\"exhausted\"><th scope=\"row\">Exhausted ballots</th>");
        for (const ResultRound& rd : r_.rounds) {
            put("<td>", Votes{rd.exhausted});
            if (rd.number > 1) {
                put("<span class=\"change\">");
                appendSigned(rd.exhaustedChange);
                put("</span>");
            }
            put("</td>");
        }
        put("<td></td></tr>\n<tr class=\"total\"><th scope=\"row\">Total</th>");
        for (const ResultRound& rd : r_.rounds) {
            long double sum = rd.exhausted;
            for (const CandidateRound& cr : rd.candidates) sum += cr.total;
            put("<td>", Votes{sum}, "</td>");
        }
        put("<td></td></tr>\n</tbody>\n</table>\n</div>\n</section>\n");
    }

    void tableRow(std::size_t k) {
        const int i = static_cast<int>(k);
        const ResultCandidate& c = r_.candidates[k];
        put("<tr class=\"candidate ", statusClass(c.status), "\"><th scope=\"row\">", name(i),
            "</th>");
        for (const ResultRound& rd : r_.rounds) {
            const CandidateRound& cr = rd.candidates[static_cast<std::size_t>(i)];
            const bool decided =
                cr.statusRound == rd.number &&
                (cr.status == ResultStatus::kElected || cr.status == ResultStatus::kDefeated);
            put("<td");
            if (decided) put(" class=\"", statusClass(cr.status), "\"");
            put(">", Votes{cr.total});
            if (rd.number > 1) {
                put("<span class=\"change\">");
                appendSigned(cr.change);
                put("</span>");
            }
            if (decided) put("<span class=\"status\">", statusClass(cr.status), "</span>");
            put("</td>");
        }
        put("<td>", standing(c), "</td></tr>\n");
    }

    // A change: "+" before a figure above 0 that does not read as 0.
    void appendSigned(long double v) {
        scratch_.clear();
        appendVoteText(scratch_, v, r_.fractional, r_.decimals);
        if (v > 0 && scratch_.find_first_not_of("0.") != std::string::npos) out_ += '+';
        out_ += scratch_;
    }

    std::string standing(const ResultCandidate& c) const {
        const std::string note = reasonNote(c.reason);
        return note.empty() ? status(c) : status(c) + " (" + escaped(note) + ")";
    }

    std::string status(const ResultCandidate& c) const {
        switch (c.status) {
            case ResultStatus::kElected:
                return "elected in " + round(c.statusRound);
            case ResultStatus::kDefeated:
                return c.statusRound > 0 ? "defeated in " + round(c.statusRound)
                                         : std::string("defeated");
            case ResultStatus::kExcluded:
                return "excluded";
            case ResultStatus::kContinuing:
                break;
        }
        return "continuing";
    }

    // The same transfers as the flow chart, in figures.
    bool anyTransfer() const {
        bool any = false;
        for (const ResultRound& rd : r_.rounds) any = any || !rd.transfers.empty();
        return any;
    }

    // The table's section up to its rows, or the whole section when nothing was transferred.
    void transferTableHead() {
        out_ +=
            "<section id=\"transfers\" aria-labelledby=\"transfers-heading\">\n<h2 id=\"transfers-heading\">Transfers</h2>\n";
        if (!anyTransfers_) {
            out_ += "<p>No votes were transferred.</p>\n</section>\n";
            return;
        }
        out_ +=
            "<div class=\"scroll\">\n<table id=\"transfer-table\">\n<caption>Votes moved in each " +
            roundWord() + "</caption>\n<thead><tr><th scope=\"col\">" + RoundWord() +
            "</th><th scope=\"col\">From</th><th scope=\"col\">To</th><th scope=\"col\">Votes</th></tr></thead>\n<tbody>\n";
    }

    void transferRows(std::size_t k) {
        const ResultRound& rd = r_.rounds[k];
        for (const Transfer& t : rd.transfers)
            put("<tr><td>", Whole{rd.number}, "</td><td>", name(t.from), "</td><td>", name(t.to),
                "</td><td>", Votes{t.votes}, "</td></tr>\n");
    }

    void ties() {
        out_ +=
            "<section id=\"ties\" aria-labelledby=\"ties-heading\">\n<h2 id=\"ties-heading\">Ties</h2>\n";
        bool any = false;
        for (const ResultRound& rd : r_.rounds) {
            for (const Tie& tie : rd.ties) {
                any = true;
                out_ += "<div class=\"tie\">\n<h3>" + round(rd.number) + ": " +
                        (tie.forSeats          ? std::string("a tie for the last open seats")
                         : tie.forSurplusOrder ? std::string("a tie of equal surpluses")
                                               : std::string("a tie for the candidate to defeat")) +
                        "</h3>\n<ul class=\"tied\">\n";
                for (const TiedCandidate& t : tie.tied)
                    out_ += "<li>" + name(t.candidate) + ": " + votes(t.votes) + " votes</li>\n";
                out_ += "</ul>\n<ol class=\"steps\">\n";
                for (const TieStep& s : tie.steps) out_ += "<li>" + stepText(tie, s) + "</li>\n";
                out_ += "</ol>\n<p class=\"decision\">";
                if (tie.chosen < 0)
                    out_ += "The count was stopped at this tie.";
                else
                    out_ += (tie.forSeats          ? "Left out of the seats: "
                             : tie.forSurplusOrder ? "Surplus passed on later: "
                                                   : "Defeated: ") +
                            name(tie.chosen) + ".";
                out_ += "</p>\n</div>\n";
            }
        }
        if (!any) out_ += "<p>The count met no ties.</p>\n";
        out_ += "</section>\n";
    }

    std::string stepText(const Tie& tie, const TieStep& s) const {
        const std::string chose =
            s.chosen < 0 ? std::string("it chose nobody.") : "it chose " + name(s.chosen) + ".";
        switch (s.method) {
            case TieMethod::kPreviousRound: {
                std::string text = "By the earlier " + roundWord() + "s: " + chose;
                if (!s.explanation.empty()) {
                    std::string plain;
                    for (char c : s.explanation)
                        if (c != '\r') plain += c;
                    text += "<pre>" + escaped(plain) + "</pre>";
                }
                return text;
            }
            case TieMethod::kLot:
                return format(
                           "By lot: the generator, seeded with %u from the clock reading %lld, drew %d; %d "
                           "divided by the %zu tied candidates leaves %zu, so ",
                           s.seed, static_cast<long long>(s.clock), s.draw, s.draw, tie.tied.size(),
                           tie.tied.empty() ? std::size_t{0}
                                            : static_cast<std::size_t>(s.draw) % tie.tied.size()) +
                       chose;
            case TieMethod::kOperator:
                if (s.stopped) return "By the operator: the operator stopped the count.";
                return "By the operator: " + chose;
            case TieMethod::kCandidateOrder:
                return "By the order of the candidates: " + chose;
            case TieMethod::kGivenOrder:
                return "By the order the election file gives: " + chose;
            case TieMethod::kRandomSeed:
                return format("By a draw from the generator seeded with the election's number %u: ",
                              s.seed) +
                       chose;
        }
        return chose;
    }

    void rules() {
        out_ +=
            "<section id=\"rules\" aria-labelledby=\"rules-heading\">\n<h2 id=\"rules-heading\">Rules</h2>\n<dl class=\"facts\">\n";
        for (const RuleText& rule : r_.rules)
            out_ += "<dt>" + escaped(rule.label) + "</dt><dd>" + escaped(rule.text) + "</dd>\n";
        const ThresholdInfo& t = r_.threshold;
        std::string how;
        switch (t.formula) {
            case ThresholdFormula::kDroopWhole:
                how = "the whole part of v / (s + 1) + 1";
                break;
            case ThresholdFormula::kHareWhole:
                how = "the whole part of v / s";
                break;
            case ThresholdFormula::kHare:
                how = "v / s";
                break;
            case ThresholdFormula::kMinimumOne:
                how = "1, because the rule gave less than one vote";
                break;
            case ThresholdFormula::kDroopFractional:
                how = "more than v / (s + 1)";
                break;
            case ThresholdFormula::kContinuingMajority:
                how =
                    "more than half of the votes of the continuing candidates, recomputed every " +
                    roundWord() + "; this is the first " + roundWord() + "'s";
                break;
        }
        out_ += "<dt>" + thresholdWord() + "</dt><dd>" + thresholdText(t.value) + " votes: " + how +
                format(", with v = %s valid votes and s = %d %s", votes(t.validVotes).c_str(),
                       t.seats, t.seats == 1 ? "seat" : "seats") +
                "</dd>\n";
        if (!r_.thresholdNote.empty())
            out_ += "<dt>Note</dt><dd>" + escaped(r_.thresholdNote) + "</dd>\n";
        if (r_.earlyDropLimit > 0)
            out_ += format(
                "<dt>Early drop</dt><dd>Candidates with less than %d votes after the first %s%s</dd>\n",
                r_.earlyDropLimit, roundWord().c_str(),
                r_.earlyDropWithdrawn ? "; not in force, because too few candidates reached it"
                                      : "");
        out_ += "</dl>\n</section>\n";
    }

    const CountResult& r_;
    const Clock& clock_;
    std::vector<int> shown_;  // the candidates the count counted, in the order of the election file
    PageText out_;
    ReportFile* file_ = nullptr;
    const std::string exhausted_ = "Exhausted";
    std::vector<std::string> names_, labels_;  // escaped, by candidate
    mutable std::map<int, std::string> roundNames_;
    std::string scratch_;
    std::size_t runItems_ = 0;  // pieces of a section a thread makes at a time; 0: a size to suit
    std::size_t runRoom_ = 0;   // bytes to reserve for the next run this copy makes
    unsigned workers_ = 1;      // threads that make the page
    // Read by the parts; made before any of them.
    long double most_ = 1;  // the greatest value a bar chart holds
    std::string word_;      // "threshold", or the election's word for it
    std::shared_ptr<const FlowLayout> flow_;
    bool anyTransfers_ = false;
};

}  // namespace

std::string resultsHtmlText(const CountResult& result, const Clock& clock, HtmlThreads threads) {
    return Page(result, clock, threads).text();
}

bool writeResultsHtml(const CountResult& result, Context& context, HtmlThreads threads) {
    ReportFile out(context.reportPath("results.html").c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    (void)Page(result, context.clock(), threads).text(&out);
    out.close();
    return !out.failed();
}
