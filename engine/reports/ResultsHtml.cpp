// results.html: the page, section by section, from the count result.
#include "reports/ResultsHtml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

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
void appendEscaped(std::string& out, std::string_view text) {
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

class Page {
public:
    Page(const CountResult& r, const Clock& clock) : r_(r), clock_(clock) {
        for (std::size_t i = 0; i < r_.candidates.size(); ++i)
            if (r_.candidates[i].status != ResultStatus::kExcluded)
                shown_.push_back(static_cast<int>(i));
    }

    std::string text() {
        head();
        summary();
        bars();
        flow();
        roundTable();
        transferTable();
        ties();
        rules();
        out_ += "<footer><p>Counted ";
        appendEscaped(out_, timestamp(clock_));
        out_ += " by ";
        appendEscaped(out_, kProductLine);
        out_ += ".</p></footer>\n</main>\n</body>\n</html>\n";
        return std::move(out_);
    }

private:
    std::string name(int candidate) const {
        return candidate < 0 ? std::string("Exhausted")
                             : escaped(r_.candidates[static_cast<std::size_t>(candidate)].name);
    }
    std::string label(int candidate) const {
        return candidate < 0
                   ? std::string("Exhausted")
                   : escaped(shortened(r_.candidates[static_cast<std::size_t>(candidate)].name));
    }
    std::string votes(long double v) const { return voteText(v, r_.fractional, r_.decimals); }
    std::string round(int number) const { return roundName(r_, number); }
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
    void bars() {
        out_ +=
            "<section id=\"bars\" aria-labelledby=\"bars-heading\">\n<h2 id=\"bars-heading\">Votes in each " +
            roundWord() + "</h2>\n";
        const double labelWidth = 170, barWidth = 360, rowHeight = 26, top = 24;
        const double width = labelWidth + barWidth + 170;
        const long double most = chartMax();
        for (const ResultRound& rd : r_.rounds) {
            const std::string id = format("round-%d", rd.number);
            const std::vector<int> order = displayOrder(rd);
            const double height = top + rowHeight * static_cast<double>(order.size()) + 8;
            out_ += "<figure class=\"round-chart\" id=\"" + id + "\">\n<figcaption id=\"" + id +
                    "-caption\">" + round(rd.number) + ": " + escaped(rd.actionText) +
                    "</figcaption>\n";
            out_ += "<svg role=\"img\" aria-labelledby=\"" + id + "-title\" viewBox=\"0 0 " +
                    px(width) + " " + px(height) + "\" xmlns=\"http://www.w3.org/2000/svg\">\n";
            out_ += "<title id=\"" + id + "-title\">Votes of each candidate in " +
                    round(rd.number) + "; " + thresholdWord() + " " +
                    thresholdText(roundThreshold(rd)) + "</title>\n";
            out_ += format("<g class=\"round-bars\" data-round=\"%d\">\n", rd.number);
            // The threshold line goes under the bars, so that a total written across it stays
            // legible on its white halo.
            const double tx =
                labelWidth + static_cast<double>(roundThreshold(rd) / most) * barWidth;
            const double bottom = top + rowHeight * static_cast<double>(order.size());
            out_ += "<line class=\"threshold\" x1=\"" + px(tx) + "\" y1=\"" + px(top - 6) +
                    "\" x2=\"" + px(tx) + "\" y2=\"" + px(bottom + 2) + "\"/>";
            out_ += "<text class=\"threshold\" x=\"" + px(tx) + "\" y=\"" + px(top - 10) +
                    "\" text-anchor=\"middle\">" + thresholdWord() + " " +
                    thresholdText(roundThreshold(rd)) + "</text>\n";
            double y = top;
            for (int i : order) {
                const CandidateRound& cr = rd.candidates[static_cast<std::size_t>(i)];
                const double w = static_cast<double>(std::max(0.0L, cr.total) / most) * barWidth;
                std::string mark;
                if (cr.status == ResultStatus::kElected)
                    mark = cr.statusRound == rd.number ? "elected" : "elected earlier";
                else if (cr.status == ResultStatus::kDefeated)
                    mark = "defeated";
                out_ += "<g class=\"bar " + std::string(statusClass(cr.status)) + "\">";
                out_ += "<title>" + name(i) + ": " + votes(cr.total) + " votes" +
                        (mark.empty() ? "" : ", " + mark) + "</title>";
                out_ += "<text x=\"" + px(labelWidth - 6) + "\" y=\"" + px(y + 17) +
                        "\" text-anchor=\"end\">" + label(i) + "</text>";
                out_ += "<rect x=\"" + px(labelWidth) + "\" y=\"" + px(y + 3) + "\" width=\"" +
                        px(w) + "\" height=\"" + px(rowHeight - 6) + "\"/>";
                out_ += "<text class=\"value\" x=\"" + px(labelWidth + w + 6) + "\" y=\"" +
                        px(y + 17) + "\">" + votes(cr.total) +
                        (mark.empty() ? "" : " <tspan class=\"mark\">" + mark + "</tspan>") +
                        "</text></g>\n";
                y += rowHeight;
            }
            out_ += "</g>\n</svg>\n</figure>\n";
        }
        out_ += "</section>\n";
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

    // The flow of votes: a column per round with a block per candidate (and the exhausted
    // pile) as tall as its votes, and between two columns a band for what each kept and one
    // for every transfer, as wide as the votes it moved.
    void flow() {
        out_ +=
            "<section id=\"flow\" aria-labelledby=\"flow-heading\">\n<h2 id=\"flow-heading\">How the votes moved</h2>\n";
        const std::size_t rounds = r_.rounds.size();
        const std::size_t rows = shown_.size() + 1;  // the exhausted pile last
        const double labelWidth = 150, node = 12,
                     step = rounds > 1 ? std::max(90.0, 540.0 / static_cast<double>(rounds - 1))
                                       : 90.0;
        const double gap = 8, top = 28, chartHeight = 360;
        const double width = labelWidth + node + step * static_cast<double>(rounds - 1) + 80;
        long double total = 0;
        for (const ResultRound& rd : r_.rounds) {
            long double sum = rd.exhausted;
            for (int i : shown_)
                sum += std::max(0.0L, rd.candidates[static_cast<std::size_t>(i)].total);
            total = std::max(total, sum);
        }
        if (!(total > 0)) total = 1;
        const double scale = chartHeight / static_cast<double>(total);
        const double height = top + chartHeight + gap * static_cast<double>(rows) + 10;

        auto valueOf = [&](const ResultRound& rd, std::size_t row) -> long double {
            if (row == shown_.size()) return std::max(0.0L, rd.exhausted);
            return std::max(0.0L, rd.candidates[static_cast<std::size_t>(shown_[row])].total);
        };
        auto rowOf = [&](int candidate) -> std::size_t {
            if (candidate == Transfer::kExhausted) return shown_.size();
            return static_cast<std::size_t>(std::find(shown_.begin(), shown_.end(), candidate) -
                                            shown_.begin());
        };
        // The top of every block, column by column.
        std::vector<std::vector<double>> tops(rounds, std::vector<double>(rows));
        for (std::size_t c = 0; c < rounds; ++c) {
            double y = top;
            for (std::size_t row = 0; row < rows; ++row) {
                tops[c][row] = y;
                y += static_cast<double>(valueOf(r_.rounds[c], row)) * scale + gap;
            }
        }
        auto x = [&](std::size_t c) { return labelWidth + step * static_cast<double>(c); };

        out_ +=
            "<figure id=\"flow-chart\">\n<figcaption id=\"flow-caption\">Votes of each candidate in every " +
            roundWord() +
            ", and the transfers between them (the table of transfers below gives the figures)</figcaption>\n";
        out_ +=
            "<svg role=\"img\" aria-labelledby=\"flow-title\" viewBox=\"0 0 " + px(width) + " " +
            px(height) +
            "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title id=\"flow-title\">Flow of votes from " +
            round(1) + " to " + round(static_cast<int>(rounds)) + "</title>\n";
        for (std::size_t c = 0; c < rounds; ++c)
            out_ += "<text x=\"" + px(x(c) + node / 2) + "\" y=\"16\" text-anchor=\"middle\">" +
                    round(r_.rounds[c].number) + "</text>\n";
        // Bands first, so the blocks are drawn over their ends.
        for (std::size_t c = 1; c < rounds; ++c) {
            const ResultRound& before = r_.rounds[c - 1];
            const ResultRound& rd = r_.rounds[c];
            std::vector<double> outY(rows), inY(rows);
            std::vector<long double> outgoing(rows, 0.0L);
            for (const Transfer& t : rd.transfers) outgoing[rowOf(t.from)] += t.votes;
            for (std::size_t row = 0; row < rows; ++row) {
                outY[row] = tops[c - 1][row];
                inY[row] = tops[c][row];
            }
            out_ += format("<g class=\"flow-step\" data-round=\"%d\">\n", rd.number);
            for (std::size_t row = 0; row < rows; ++row) {
                const long double kept = std::max(
                    0.0L, std::min(valueOf(before, row) - outgoing[row], valueOf(rd, row)));
                const double h = static_cast<double>(kept) * scale;
                if (h > 0.05)
                    band("kept", nullptr, x(c - 1) + node, outY[row], x(c), inY[row], h,
                         name(row == shown_.size() ? -1 : shown_[row]) + " keeps " + votes(kept));
                outY[row] += h;
                inY[row] += h;
            }
            for (const Transfer& t : rd.transfers) {
                const std::size_t from = rowOf(t.from), to = rowOf(t.to);
                if (from >= rows || to >= rows) continue;
                const double h = static_cast<double>(std::max(0.0L, t.votes)) * scale;
                band("transfer", colourOf(t.from), x(c - 1) + node, outY[from], x(c), inY[to],
                     std::max(h, 0.5),
                     round(rd.number) + ": " + name(t.from) + " to " + name(t.to) + ", " +
                         votes(t.votes) + " votes");
                outY[from] += h;
                inY[to] += h;
            }
            out_ += "</g>\n";
        }
        for (std::size_t c = 0; c < rounds; ++c) {
            for (std::size_t row = 0; row < rows; ++row) {
                const int candidate = row == shown_.size() ? -1 : shown_[row];
                const long double v = valueOf(r_.rounds[c], row);
                const double h = std::max(static_cast<double>(v) * scale, 1.0);
                out_ += "<rect class=\"node\" x=\"" + px(x(c)) + "\" y=\"" + px(tops[c][row]) +
                        "\" width=\"" + px(node) + "\" height=\"" + px(h) + "\" fill=\"" +
                        colourOf(candidate) + "\"><title>" + name(candidate) + ", " +
                        round(r_.rounds[c].number) + ": " + votes(v) + " votes</title></rect>\n";
                if (c == 0)
                    out_ += "<text x=\"" + px(x(0) - 6) + "\" y=\"" +
                            px(tops[0][row] + std::max(h / 2, 0.0) + 4) +
                            "\" text-anchor=\"end\">" + label(candidate) + "</text>\n";
                if (c + 1 == rounds && v > 0)
                    out_ += "<text x=\"" + px(x(c) + node + 6) + "\" y=\"" +
                            px(tops[c][row] + h / 2 + 4) + "\">" + votes(v) + "</text>\n";
            }
        }
        out_ += "</svg>\n</figure>\n</section>\n";
    }

    void band(const char* cls, const char* colour, double x0, double y0, double x1, double y1,
              double h, const std::string& title) {
        const double xm = (x0 + x1) / 2;
        out_ += std::string("<path class=\"") + cls + "\"" +
                (colour ? std::string(" fill=\"") + colour + "\"" : "") + " d=\"M" + px(x0) + " " +
                px(y0) + "C" + px(xm) + " " + px(y0) + " " + px(xm) + " " + px(y1) + " " + px(x1) +
                " " + px(y1) + "L" + px(x1) + " " + px(y1 + h) + "C" + px(xm) + " " + px(y1 + h) +
                " " + px(xm) + " " + px(y0 + h) + " " + px(x0) + " " + px(y0 + h) + "Z\"><title>" +
                title + "</title></path>\n";
    }

    void roundTable() {
        out_ +=
            "<section id=\"table\" aria-labelledby=\"table-heading\">\n<h2 id=\"table-heading\">" +
            RoundWord() + " by " + roundWord() + "</h2>\n";
        out_ +=
            "<div class=\"scroll\">\n<table id=\"round-table\">\n<caption>Votes at the end of each " +
            roundWord() +
            ", with the change from the one before</caption>\n<thead><tr><th scope=\"col\">Candidate</th>";
        for (const ResultRound& rd : r_.rounds)
            out_ += "<th scope=\"col\">" + round(rd.number) + "</th>";
        out_ += "<th scope=\"col\">Result</th></tr></thead>\n<tbody>\n";
        // Every candidate, as the round report lists them: those the election file excluded too.
        for (std::size_t k = 0; k < r_.candidates.size(); ++k) {
            const int i = static_cast<int>(k);
            const ResultCandidate& c = r_.candidates[k];
            out_ += "<tr class=\"candidate " + std::string(statusClass(c.status)) +
                    "\"><th scope=\"row\">" + name(i) + "</th>";
            for (const ResultRound& rd : r_.rounds) {
                const CandidateRound& cr = rd.candidates[static_cast<std::size_t>(i)];
                const bool decided =
                    cr.statusRound == rd.number &&
                    (cr.status == ResultStatus::kElected || cr.status == ResultStatus::kDefeated);
                out_ += std::string("<td") +
                        (decided ? std::string(" class=\"") + statusClass(cr.status) + "\"" : "") +
                        ">" + votes(cr.total);
                if (rd.number > 1)
                    out_ += "<span class=\"change\">" + signedVotes(cr.change) + "</span>";
                if (decided)
                    out_ +=
                        std::string("<span class=\"status\">") + statusClass(cr.status) + "</span>";
                out_ += "</td>";
            }
            out_ += "<td>" + standing(c) + "</td></tr>\n";
        }
        out_ += "<tr class=\"exhausted\"><th scope=\"row\">Exhausted ballots</th>";
        for (const ResultRound& rd : r_.rounds) {
            out_ += "<td>" + votes(rd.exhausted);
            if (rd.number > 1)
                out_ += "<span class=\"change\">" + signedVotes(rd.exhaustedChange) + "</span>";
            out_ += "</td>";
        }
        out_ += "<td></td></tr>\n<tr class=\"total\"><th scope=\"row\">Total</th>";
        for (const ResultRound& rd : r_.rounds) {
            long double sum = rd.exhausted;
            for (const CandidateRound& cr : rd.candidates) sum += cr.total;
            out_ += "<td>" + votes(sum) + "</td>";
        }
        out_ += "<td></td></tr>\n</tbody>\n</table>\n</div>\n";
        out_ += "</section>\n";
    }

    std::string signedVotes(long double v) const {
        const std::string text = votes(v);
        return v > 0 && text.find_first_not_of("0.") != std::string::npos ? "+" + text : text;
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
    void transferTable() {
        out_ +=
            "<section id=\"transfers\" aria-labelledby=\"transfers-heading\">\n<h2 id=\"transfers-heading\">Transfers</h2>\n";
        bool any = false;
        for (const ResultRound& rd : r_.rounds) any = any || !rd.transfers.empty();
        if (!any) {
            out_ += "<p>No votes were transferred.</p>\n</section>\n";
            return;
        }
        out_ +=
            "<div class=\"scroll\">\n<table id=\"transfer-table\">\n<caption>Votes moved in each " +
            roundWord() + "</caption>\n<thead><tr><th scope=\"col\">" + RoundWord() +
            "</th><th scope=\"col\">From</th><th scope=\"col\">To</th><th scope=\"col\">Votes</th></tr></thead>\n<tbody>\n";
        for (const ResultRound& rd : r_.rounds)
            for (const Transfer& t : rd.transfers)
                out_ += format("<tr><td>%d</td>", rd.number) + "<td>" + name(t.from) + "</td><td>" +
                        name(t.to) + "</td><td>" + votes(t.votes) + "</td></tr>\n";
        out_ += "</tbody>\n</table>\n</div>\n</section>\n";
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
    std::string out_;
};

}  // namespace

std::string resultsHtmlText(const CountResult& result, const Clock& clock) {
    return Page(result, clock).text();
}

bool writeResultsHtml(const CountResult& result, Context& context) {
    ReportFile out(context.reportPath("results.html").c_str());
    out.setReportSet(&context.reports());
    (void)out.open("wt");
    out.writeText(resultsHtmlText(result, context.clock()));
    out.close();
    return !out.failed();
}
