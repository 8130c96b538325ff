// The result view and its two charts: a mapping of the count result onto widgets.
#include "ResultView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "reports/ResultWords.h"

namespace {

// What is shown and what is sorted by are kept apart because shown numbers compare badly as text,
// where "10" comes before "9". cell() fills both roles and RoundSortModel reads them.
constexpr int kSortRole = Qt::UserRole;      // the number (or text) a column sorts by
constexpr int kPileRole = Qt::UserRole + 1;  // set on the exhausted and total rows

QString text(const std::string& s) { return QString::fromStdString(s); }

QString votes(const CountResult& r, long double v) {
    return text(voteText(v, r.fractional, r.decimals));
}

QString candidateName(const CountResult& r, int candidate) {
    // The sign is tested before the index is used, since the exhausted pile goes by a negative
    // number that has no entry in candidates.
    return candidate < 0 ? QCoreApplication::translate("CResultView", "Exhausted")
                         : text(r.candidates[static_cast<std::size_t>(candidate)].name);
}

// What a bar says after its votes, as the page says it: a winner of an earlier round is not
// marked as elected again.
QString barMark(const CandidateRound& cr, int roundNumber) {
    // A status stays with a candidate in the rounds after it was reached, and statusRound tells
    // when that was. For a candidate elected in round 2, the bar of round 2 says "elected" and
    // that of round 3 "elected earlier". A continuing candidate gets an empty mark.
    if (cr.status == ResultStatus::kElected && cr.statusRound == roundNumber)
        return QCoreApplication::translate("CRoundBarChart", "elected");
    if (cr.status == ResultStatus::kElected)
        return QCoreApplication::translate("CRoundBarChart", "elected earlier");
    if (cr.status == ResultStatus::kDefeated)
        return QCoreApplication::translate("CRoundBarChart", "defeated");
    return {};
}

QColor candidateColour(int candidate) {
    static const QColor palette[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                     QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                     QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                                     QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};
    // Ten colours repeat in turn, so candidate 10 has the colour of candidate 0. A candidate keeps
    // its colour from round to round because it depends on the index alone; the exhausted pile
    // gets a dark grey of its own.
    return candidate < 0 ? QColor(0x55, 0x55, 0x55) : palette[candidate % 10];
}

// The exhausted and total rows stay under the candidates whichever way the table is sorted.
class RoundSortModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // For a descending sort Qt calls this with the two rows exchanged, which would carry the piles
    // to the top. Turning the comparison round for that case cancels the exchange, so pile 0
    // (candidates) stays above 1 (exhausted) and 2 (total). Rows of the same pile are compared by
    // the sort role.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const int pileLeft = left.data(kPileRole).toInt(),
                  pileRight = right.data(kPileRole).toInt();
        if (pileLeft != pileRight)
            return sortOrder() == Qt::AscendingOrder ? pileLeft < pileRight : pileLeft > pileRight;
        return QSortFilterProxyModel::lessThan(left, right);
    }
};

// The row takes over the item once it is in the model. Every cell of a row needs the same pile
// number, because the comparison reads it from whichever column is being sorted.
QStandardItem* cell(const QString& shown, const QVariant& sortBy, int pile = 0) {
    auto* item = new QStandardItem(shown);
    item->setData(sortBy, kSortRole);
    item->setData(pile, kPileRole);
    item->setEditable(false);
    return item;
}

}  // namespace

// Builds the widgets once and leaves them without data; setResult() fills them as often as there
// are counts. The charts get no copy of the result, only a pointer to result_ in this view, which
// is their parent and therefore outlives them as widgets.
CResultView::CResultView(QWidget* parent) : QWidget(parent) {
    setObjectName("resultView");
    outcome_ = new QLabel(this);
    outcome_->setObjectName("outcomeLabel");
    winners_ = new QLabel(this);
    winners_->setObjectName("winnersLabel");
    threshold_ = new QLabel(this);
    threshold_->setObjectName("thresholdLabel");
    for (QLabel* label : {outcome_, winners_, threshold_}) {
        label->setTextFormat(Qt::PlainText);  // names are the election file's, never markup
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QFont bold = outcome_->font();
    bold.setBold(true);
    outcome_->setFont(bold);
    winners_->setFont(bold);

    auto* open = new QAction(tr("&Open Reports Folder"), this);
    open->setObjectName("actionOpenReportsFolder");
    open->setStatusTip(tr("Show the folder with this count's reports in the file manager"));
    connect(open, &QAction::triggered, this, &CResultView::openReportsFolder);
    openFolder_ = new QToolButton(this);
    openFolder_->setObjectName("openReportsFolderButton");
    // The button takes its text, status tip and click from the action, so these are set in one
    // place.
    openFolder_->setDefaultAction(open);
    openFolder_->setToolButtonStyle(Qt::ToolButtonTextOnly);

    model_ = new QStandardItemModel(this);
    model_->setObjectName("roundModel");
    auto* sorted = new RoundSortModel(this);
    sorted->setObjectName("roundSortModel");
    sorted->setSourceModel(model_);
    sorted->setSortRole(kSortRole);
    table_ = new QTableView(this);
    table_->setObjectName("roundTable");
    table_->setModel(sorted);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Turning sorting on sorts at once by the column of the indicator. With -1 set beforehand
    // there is no such column, and the table opens in the order fillTable() wrote until the
    // operator clicks a header.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    table_->setAccessibleName(tr("Votes in every round"));
    auto* copy = new QAction(tr("&Copy"), table_);
    copy->setObjectName("copyAction");
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works while the table or a child of it has the focus, so Ctrl+C in the
    // selectable labels above still copies their own text.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &CResultView::copySelection);
    table_->addAction(copy);
    // The table would copy only its current cell on Ctrl+C; the whole selected rows go instead.
    table_->installEventFilter(this);
    // The context menu is made up of the table's own actions, so adding Copy to the table above is
    // what puts it there.
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    roundChooser_ = new QComboBox(this);
    roundChooser_->setObjectName("roundChooser");
    auto* chooserLabel = new QLabel(tr("&Round:"), this);
    chooserLabel->setObjectName("roundChooserLabel");
    chooserLabel->setBuddy(roundChooser_);
    bars_ = new CRoundBarChart(this);
    bars_->setObjectName("barChart");
    connect(roundChooser_, &QComboBox::currentIndexChanged, this, &CResultView::showRound);
    flow_ = new CTransferFlowChart(this);
    flow_->setObjectName("flowChart");
    flow_->setAccessibleName(tr("Flow of votes from round to round"));

    auto* barsPage = new QWidget(this);
    barsPage->setObjectName("barChartPage");
    auto* barsLayout = new QVBoxLayout(barsPage);
    auto* chooserRow = new QHBoxLayout;
    chooserRow->addWidget(chooserLabel);
    chooserRow->addWidget(roundChooser_, 1);
    barsLayout->addLayout(chooserRow);
    barsLayout->addWidget(bars_, 1);
    auto* charts = new QTabWidget(this);
    charts->setObjectName("chartTabs");
    charts->addTab(barsPage, tr("&Votes of a round"));
    charts->addTab(flow_, tr("&Transfers"));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("resultSplitter");
    split->addWidget(table_);
    split->addWidget(charts);
    // Equal stretch factors share additional height evenly between the table and the charts.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    auto* head = new QHBoxLayout;
    auto* facts = new QVBoxLayout;
    facts->addWidget(outcome_);
    facts->addWidget(winners_);
    facts->addWidget(threshold_);
    head->addLayout(facts, 1);
    head->addWidget(openFolder_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(split, 1);
}

// The result is copied first, since everything below, and the charts later when they repaint,
// reads the view's own copy. The caller's object may then change or go away. The folder is kept
// for openReportsFolder().
void CResultView::setResult(const CountResult& result, const QString& folder) {
    result_ = result;
    folder_ = folder;
    const std::string line = outcomeLine(result_.outcome);
    outcome_->setText(line.empty() ? tr("The count did not complete.") : text(line));
    QStringList names;
    for (int w : result_.winners) {
        const ResultCandidate& c = result_.candidates[static_cast<std::size_t>(w)];
        // Both values go in with one call of arg(), which fills the places in a single pass, so a
        // candidate's name containing "%2" is not taken for a place to fill.
        names << tr("%1 (%2)").arg(text(c.name), text(roundName(result_, c.statusRound)));
    }
    winners_->setText(names.isEmpty() ? tr("Nobody was elected.")
                                      : tr("Elected: %1").arg(names.join(", ")));
    // The result may bring its own word for the threshold; without one "threshold" is used. The
    // label begins with a capital, so "quota" is shown as "Quota".
    const QString word =
        text(result_.threshold.word.empty() ? std::string("threshold") : result_.threshold.word);
    threshold_->setText(
        tr("%1: %2 votes; %3 of %4 seats filled; %5 valid ballots")
            .arg(word.left(1).toUpper() + word.mid(1), text(thresholdText(result_.threshold.value)))
            .arg(result_.winners.size())
            .arg(result_.seats)
            .arg(result_.validBallots));
    fillTable();
    // Clearing and filling the chooser changes its current index, and each change would call
    // showRound() on a half-filled list. The signals stay blocked until the list is complete.
    roundChooser_->blockSignals(true);
    roundChooser_->clear();
    for (const ResultRound& round : result_.rounds)
        roundChooser_->addItem(text(roundName(result_, round.number) + ": " + round.actionText));
    roundChooser_->blockSignals(false);
    flow_->setResult(&result_);
    if (!result_.rounds.empty()) {
        // The last round is shown first. The direct call is needed because the signal comes only
        // on a change: with a single round, filling the list has already made index 0 current, and
        // setting it again says nothing. With more rounds the bars are merely set twice to the
        // same round.
        roundChooser_->setCurrentIndex(static_cast<int>(result_.rounds.size()) - 1);
        showRound(roundChooser_->currentIndex());
    }
}

void CResultView::fillTable() {
    // This removes the headers along with the rows, so the headers are written again for the new
    // number of rounds.
    model_->clear();
    QStringList headers{tr("Candidate")};
    for (const ResultRound& round : result_.rounds)
        headers << text(roundName(result_, round.number));
    headers << tr("Result");
    model_->setHorizontalHeaderLabels(headers);
    // A candidate has the same index k in the result's list and in every round's list; the row is
    // put together on that basis, so each round must hold an entry for each candidate.
    for (std::size_t k = 0; k < result_.candidates.size(); ++k) {
        const ResultCandidate& c = result_.candidates[k];
        QList<QStandardItem*> row{cell(text(c.name), text(c.name))};
        for (const ResultRound& round : result_.rounds) {
            const CandidateRound& cr = round.candidates[k];
            // The text follows the count's own number format, while the number itself goes into
            // the sort role so that 9 sorts below 10.
            QStandardItem* item = cell(votes(result_, cr.total), static_cast<double>(cr.total));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The colour marks just the round in which the status was reached. In later rounds
            // statusRound differs from the round's number and the cell stays plain.
            if (cr.statusRound == round.number && cr.status == ResultStatus::kElected) {
                item->setToolTip(tr("elected in this round"));
                item->setBackground(QColor(0xc8, 0xe6, 0xc9));
            } else if (cr.statusRound == round.number && cr.status == ResultStatus::kDefeated) {
                item->setToolTip(tr("defeated in this round"));
                item->setBackground(QColor(0xe0, 0xe0, 0xe0));
            }
            row << item;
        }
        QString standing;
        switch (c.status) {
            case ResultStatus::kElected:
                standing = tr("elected in %1").arg(text(roundName(result_, c.statusRound)));
                break;
            case ResultStatus::kDefeated:
                standing = tr("defeated in %1").arg(text(roundName(result_, c.statusRound)));
                break;
            case ResultStatus::kExcluded:
                standing = tr("excluded");
                break;
            case ResultStatus::kContinuing:
                standing = tr("continuing");
                break;
        }
        const std::string note = reasonNote(c.reason);
        if (!note.empty()) standing += " (" + text(note) + ")";
        // The status decides first and the round second, as long as rounds stay below 1000. Of two
        // candidates with the same status, one from round 5 has a key 3 lower than one from round
        // 2, so in ascending order the one that lasted longer comes first.
        row << cell(standing, static_cast<int>(c.status) * 1000 - c.statusRound);
        model_->appendRow(row);
    }
    // Their sort values in this column and the last may stay empty, since the pile numbers 1 and 2
    // already settle their place against every other row.
    QList<QStandardItem*> exhausted{cell(tr("Exhausted ballots"), QString(), 1)};
    QList<QStandardItem*> total{cell(tr("Total"), QString(), 2)};
    for (const ResultRound& round : result_.rounds) {
        // The sum starts with the exhausted pile and adds every candidate of the round, so the row
        // shows all votes the round accounts for and not only those of candidates still in the
        // count.
        long double sum = round.exhausted;
        for (const CandidateRound& cr : round.candidates) sum += cr.total;
        exhausted << cell(votes(result_, round.exhausted), static_cast<double>(round.exhausted), 1);
        total << cell(votes(result_, sum), static_cast<double>(sum), 2);
        exhausted.back()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        total.back()->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The empty cells fill the "Result" column and give both rows the same pile number there, so
    // sorting by that column keeps them at the bottom too.
    exhausted << cell(QString(), QString(), 1);
    total << cell(QString(), QString(), 2);
    model_->appendRow(exhausted);
    model_->appendRow(total);
    table_->resizeColumnsToContents();
}

// Gives tab-separated lines under a header line, a form that spreadsheets take. It reads the
// sorted model, so rows and text come in the order on the screen. Without a selected row the whole
// table is given, with the exhausted and total rows.
QString CResultView::selectionText() const {
    const QAbstractItemModel* m = table_->model();
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows << index.row();
    if (rows.isEmpty())
        for (int r = 0; r < m->rowCount(); ++r) rows << r;
    // The selection lists its rows in no promised order, for instance as they were clicked, so
    // they are put back into table order.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    QStringList header;
    for (int c = 0; c < m->columnCount(); ++c)
        header << m->headerData(c, Qt::Horizontal).toString();
    lines << header.join('\t');
    for (int r : rows) {
        QStringList fields;
        for (int c = 0; c < m->columnCount(); ++c) fields << m->index(r, c).data().toString();
        lines << fields.join('\t');
    }
    return lines.join('\n') + '\n';
}

bool CResultView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        // Returning true keeps the key from the table, whose own copy of the current cell would
        // otherwise replace the clipboard text just set.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CResultView::copySelection() { QApplication::clipboard()->setText(selectionText()); }

void CResultView::openReportsFolder() { QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)); }

// Runs from the chooser's signal and directly from setResult(). The index may be out of range when
// the chooser is empty; setRound() checks it for itself, and the check here protects the access
// for the accessible name.
void CResultView::showRound(int index) {
    bars_->setRound(&result_, index);
    if (index >= 0 && index < static_cast<int>(result_.rounds.size()))
        bars_->setAccessibleName(
            tr("Votes in %1")
                .arg(text(
                    roundName(result_, result_.rounds[static_cast<std::size_t>(index)].number))));
}

// The bar chart.

void CRoundBarChart::setRound(const CountResult* result, int index) {
    // The pointer is kept and read at each repaint, so the result must stay in place as long as
    // the chart shows it. shown_ is worked out again for each round; with no result or an index
    // out of range it stays empty and the chart draws only its background.
    result_ = result;
    index_ = index;
    shown_.clear();
    if (result_ != nullptr && index >= 0 && index < static_cast<int>(result_->rounds.size())) {
        const ResultRound& round = result_->rounds[static_cast<std::size_t>(index)];
        // As the page shows it: all but those excluded and those defeated in an earlier round.
        for (int i : round.displayOrder) {
            const CandidateRound& cr = round.candidates[static_cast<std::size_t>(i)];
            if (cr.status == ResultStatus::kExcluded ||
                (cr.status == ResultStatus::kDefeated && cr.statusRound < round.number))
                continue;
            shown_.push_back(i);
        }
        // A painted chart offers nothing to a screen reader, so the bars are also put into words,
        // with the same votes and marks.
        QStringList parts;
        for (int i : shown_) {
            const CandidateRound& cr = round.candidates[static_cast<std::size_t>(i)];
            const QString mark = barMark(cr, round.number);
            parts << (mark.isEmpty()
                          ? tr("%1 %2").arg(candidateName(*result_, i), votes(*result_, cr.total))
                          : tr("%1 %2 %3")
                                .arg(candidateName(*result_, i), votes(*result_, cr.total), mark));
        }
        setAccessibleDescription(parts.join("; "));
    }
    // The preferred height depends on how many bars there are, so the layout has to ask for it
    // again.
    updateGeometry();
    update();
}

// Where the threshold is set anew in each round, the shown round's value counts; otherwise, or
// when the index is out of range, it is the one of the whole count. Without a result it is zero.
long double CRoundBarChart::threshold() const {
    if (result_ == nullptr) return 0.0L;
    if (result_->thresholdPerRound && index_ >= 0 &&
        index_ < static_cast<int>(result_->rounds.size()))
        return result_->rounds[static_cast<std::size_t>(index_)].threshold;
    return result_->threshold.value;
}

QSize CRoundBarChart::sizeHint() const {
    // 26 pixels for each bar and 40 for the rest, with room for at least three bars: two bars ask
    // for a height of 118, ten for 300.
    return {560, 40 + 26 * static_cast<int>(std::max<std::size_t>(shown_.size(), 3))};
}

void CRoundBarChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (result_ == nullptr || index_ < 0 || index_ >= static_cast<int>(result_->rounds.size()))
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const ResultRound& round = result_->rounds[static_cast<std::size_t>(index_)];
    const long double threshold = this->threshold();
    // The scale covers the totals and thresholds of all rounds, not just the one shown, so equal
    // votes have equal bars when the operator moves from round to round. If everything is zero, 1
    // stands in to keep the divisions below defined.
    long double most = threshold;
    for (const ResultRound& r : result_->rounds) {
        most = std::max(most, result_->thresholdPerRound ? r.threshold : threshold);
        for (const CandidateRound& cr : r.candidates) most = std::max(most, cr.total);
    }
    if (!(most > 0)) most = 1;
    const QFontMetrics fm(font());
    int labelWidth = 60;
    for (int i : shown_)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(candidateName(*result_, i)) + 12);
    // Long names may take at most a third of the width and are cut with an ellipsis when drawn; at
    // 600 pixels that is 200.
    labelWidth = std::min(labelWidth, width() / 3);
    // Room for a long figure with the longest mark is kept free to the right of the bars, so the
    // full-length bar still has its votes beside it.
    const int valueWidth = fm.horizontalAdvance("0000.0000 elected earlier") + 12;
    const double barWidth = std::max(40, width() - labelWidth - valueWidth);
    // The space above the first bar belongs to the caption of the threshold line. Ten bars in a
    // height of 300 get (300 - 24 - 8) / 10 = 26 pixels each; the limits 18 and 28 keep them
    // readable and not too thick, and the divisor is at least 1 when no bar is shown.
    const int top = 24;
    const int rowHeight = std::max(
        18, std::min(28, (height() - top - 8) / std::max<int>(1, static_cast<int>(shown_.size()))));
    // The bars, then the threshold line across them, then each total on a clear ground, so
    // that the line never runs through the figures.
    const double x = labelWidth + static_cast<double>(threshold / most) * barWidth;
    std::vector<std::pair<QRectF, QString>> values;
    int y = top;
    for (int i : shown_) {
        const CandidateRound& cr = round.candidates[static_cast<std::size_t>(i)];
        QColor colour(0x15, 0x65, 0xc0);
        if (cr.status == ResultStatus::kElected)
            colour = QColor(0x2e, 0x7d, 0x32);
        else if (cr.status == ResultStatus::kDefeated)
            colour = QColor(0x9e, 0x9e, 0x9e);
        const QString mark = barMark(cr, round.number);
        p.setPen(palette().text().color());
        p.drawText(QRect(0, y, labelWidth - 6, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(candidateName(*result_, i), Qt::ElideRight, labelWidth - 8));
        // A total below zero would give a bar running left into the names, so it is drawn with no
        // length while its figure is still written.
        const double w = static_cast<double>(std::max(0.0L, cr.total) / most) * barWidth;
        p.fillRect(QRectF(labelWidth, y + 3, w, rowHeight - 6), colour);
        // The figures are only collected here, since they have to be painted after the threshold
        // line.
        values.emplace_back(
            QRectF(labelWidth + w + 6, y, valueWidth, rowHeight),
            mark.isEmpty() ? votes(*result_, cr.total) : votes(*result_, cr.total) + ' ' + mark);
        y += rowHeight;
    }
    QPen dashed(QColor(0xb7, 0x1c, 0x1c), 2, Qt::DashLine);
    p.setPen(dashed);
    // y has moved on to the lower edge of the last bar by now, so the line crosses all of them and
    // stands out a little at both ends.
    p.drawLine(QPointF(x, top - 4), QPointF(x, y + 2));
    p.setPen(palette().text().color());
    for (const auto& [box, value] : values) {
        const double textHeight = fm.height();
        p.fillRect(QRectF(box.left() - 2, box.center().y() - textHeight / 2,
                          fm.horizontalAdvance(value) + 4, textHeight),
                   palette().base());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, value);
    }
    p.setPen(dashed);
    const QString word =
        text(result_->threshold.word.empty() ? std::string("threshold") : result_->threshold.word);
    p.drawText(QRectF(x - 100, 2, 200, top - 6), Qt::AlignHCenter | Qt::AlignBottom,
               tr("%1 %2").arg(word, text(thresholdText(threshold))));
}

// The flow chart.

void CTransferFlowChart::setResult(const CountResult* result) {
    // The result stays with the caller and is read again at each repaint, so it has to outlive its
    // use here.
    result_ = result;
    updateGeometry();
    update();
}

int CTransferFlowChart::bandCount() const {
    if (result_ == nullptr) return 0;
    int n = 0;
    // The first round is left out because bands run from a round to the next and there is no
    // column before it. Rounds with 2 and 3 transfers after it give 5; the grey bands of kept
    // votes are not counted.
    for (std::size_t r = 1; r < result_->rounds.size(); ++r)
        n += static_cast<int>(result_->rounds[r].transfers.size());
    return n;
}

QSize CTransferFlowChart::sizeHint() const { return {600, 360}; }

void CTransferFlowChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (result_ == nullptr || result_->rounds.empty()) return;
    p.setRenderHint(QPainter::Antialiasing);
    const CountResult& r = *result_;
    // Position in rows is the vertical order of the piles in every column. Excluded candidates get
    // no row, so a position is not a candidate index, and rowOf() has to translate.
    std::vector<int> rows;  // candidates in the count, then -1 for the exhausted pile
    for (std::size_t i = 0; i < r.candidates.size(); ++i)
        if (r.candidates[i].status != ResultStatus::kExcluded) rows.push_back(static_cast<int>(i));
    rows.push_back(Transfer::kExhausted);
    // Reads a pile's votes for candidates and the exhausted pile alike; values below zero count as
    // zero because they become heights.
    auto value = [&](const ResultRound& round, int candidate) -> long double {
        return std::max(0.0L, candidate < 0
                                  ? round.exhausted
                                  : round.candidates[static_cast<std::size_t>(candidate)].total);
    };
    // The column with the most votes sets the scale, so each of the others fits as well and the
    // same height means the same votes throughout. If every column is empty, 1 avoids dividing by
    // zero.
    long double total = 0;
    for (const ResultRound& round : r.rounds) {
        long double sum = 0;
        for (int c : rows) sum += value(round, c);
        total = std::max(total, sum);
    }
    if (!(total > 0)) total = 1;
    const QFontMetrics fm(font());
    const int top = fm.height() + 8, gap = 6, node = 10;
    int labelWidth = 40;
    for (int c : rows)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(candidateName(r, c)) + 10);
    labelWidth = std::min(labelWidth, width() / 4);
    const int rounds = static_cast<int>(r.rounds.size());
    // The columns spread over what is left after the names, the last column's own width and 60
    // pixels for its figures. At width 600 with names of 100 and three rounds they stand (600 -
    // 100 - 10 - 60) / 2 = 215 apart. A single round has no distance, and the division is avoided.
    const double step = rounds > 1 ? (width() - labelWidth - node - 60.0) / (rounds - 1) : 0.0;
    // The gaps between the piles are taken off before the votes are scaled. With height 400, top
    // 24 and five rows, 400 - 24 - 30 - 4 = 342 pixels remain, so 1000 votes give 0.342 pixels a
    // vote. At least one pixel is kept for a very low widget.
    const double scale =
        std::max(1.0, height() - top - gap * static_cast<double>(rows.size()) - 4) /
        static_cast<double>(total);
    auto x = [&](int c) { return labelWidth + step * c; };
    // The upper edge of every pile by column and row, worked out before painting because a band
    // needs the edges at both of its ends.
    std::vector<std::vector<double>> tops(static_cast<std::size_t>(rounds),
                                          std::vector<double>(rows.size()));
    for (int c = 0; c < rounds; ++c) {
        double y = top;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            tops[static_cast<std::size_t>(c)][k] = y;
            y +=
                static_cast<double>(value(r.rounds[static_cast<std::size_t>(c)], rows[k])) * scale +
                gap;
        }
    }
    // A candidate without a row, such as an excluded one, gives rows.size(), which is no valid
    // position; callers must test for it before using it as an index.
    auto rowOf = [&](int candidate) {
        return static_cast<std::size_t>(std::find(rows.begin(), rows.end(), candidate) -
                                        rows.begin());
    };
    // Draws a ribbon between two upper edges, h thick when measured vertically. Both curves have
    // their control points halfway across at the height of their ends, so the ribbon leaves and
    // enters the columns level.
    auto band = [&](double x0, double y0, double x1, double y1, double h, const QColor& colour) {
        const double xm = (x0 + x1) / 2;
        QPainterPath path(QPointF(x0, y0));
        path.cubicTo(xm, y0, xm, y1, x1, y1);
        path.lineTo(x1, y1 + h);
        path.cubicTo(xm, y1 + h, xm, y0 + h, x0, y0 + h);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    for (int c = 1; c < rounds; ++c) {
        const ResultRound& before = r.rounds[static_cast<std::size_t>(c - 1)];
        const ResultRound& round = r.rounds[static_cast<std::size_t>(c)];
        // Copies of the upper edges serve as running positions: each band starts where the one
        // before it ended, on the way out and on the way in, so the bands lie below one another
        // without overlapping in a pile.
        std::vector<double> outY = tops[static_cast<std::size_t>(c - 1)],
                            inY = tops[static_cast<std::size_t>(c)];
        std::vector<long double> outgoing(rows.size(), 0.0L);
        for (const Transfer& t : round.transfers)
            if (rowOf(t.from) < rows.size()) outgoing[rowOf(t.from)] += t.votes;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // What a pile keeps is what it had less what it passed on, but no more than it holds
            // afterwards. From 100 votes with 30 passed on and 75 afterwards, 70 were kept and the
            // other 5 came from elsewhere. These grey bands come first and so take the upper part
            // of both piles.
            const long double kept = std::max(
                0.0L, std::min(value(before, rows[k]) - outgoing[k], value(round, rows[k])));
            const double h = static_cast<double>(kept) * scale;
            // A band too thin to see is not painted, but the positions below still move by its
            // exact height.
            if (h > 0.05)
                band(x(c - 1) + node, outY[k], x(c), inY[k], h, QColor(0xd0, 0xd0, 0xd0, 180));
            outY[k] += h;
            inY[k] += h;
        }
        for (const Transfer& t : round.transfers) {
            const std::size_t from = rowOf(t.from), to = rowOf(t.to);
            if (from >= rows.size() || to >= rows.size()) continue;
            const double h = static_cast<double>(std::max(0.0L, t.votes)) * scale;
            QColor colour = candidateColour(t.from);
            colour.setAlpha(140);
            // The band has the colour of the pile the votes leave. A tiny transfer is drawn half a
            // pixel thick so that it can be seen, while the positions advance by the true height
            // and do not drift.
            band(x(c - 1) + node, outY[from], x(c), inY[to], std::max(h, 0.5), colour);
            outY[from] += h;
            inY[to] += h;
        }
    }
    // The columns are painted after the bands so that they cover the bands' ends.
    p.setPen(palette().text().color());
    for (int c = 0; c < rounds; ++c) {
        p.drawText(QRectF(x(c) - 40, 0, node + 80, top - 4), Qt::AlignHCenter | Qt::AlignBottom,
                   text(roundName(r, r.rounds[static_cast<std::size_t>(c)].number)));
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const long double v = value(r.rounds[static_cast<std::size_t>(c)], rows[k]);
            // An empty pile is still drawn as a line one pixel high, so each candidate can be
            // followed through all columns.
            const double h = std::max(1.0, static_cast<double>(v) * scale);
            p.fillRect(QRectF(x(c), tops[static_cast<std::size_t>(c)][k], node, h),
                       candidateColour(rows[k]));
            // Names stand once, left of the first column, centred on their pile in a box two lines
            // high that may be taller than the pile itself.
            if (c == 0)
                p.drawText(
                    QRectF(0, tops[0][k] + h / 2 - fm.height(), labelWidth - 6, 2 * fm.height()),
                    Qt::AlignRight | Qt::AlignVCenter,
                    fm.elidedText(candidateName(r, rows[k]), Qt::ElideRight, labelWidth - 8));
            // Figures stand only right of the last column, where 60 pixels were left free for
            // them, and empty piles go without one.
            if (c + 1 == rounds && v > 0)
                p.drawText(QRectF(x(c) + node + 4,
                                  tops[static_cast<std::size_t>(c)][k] + h / 2 - fm.height(), 60,
                                  2 * fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, votes(r, v));
        }
    }
}
