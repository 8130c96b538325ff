// CResultView: the result of a count in a document window — the winners, the threshold and
// the outcome line; the round table (a column per round, sortable, copyable); the bar chart of
// a chosen round and the flow of transfers; and a button that opens the reports folder. It
// shows a copy of the count result and nothing else of the election.
#pragma once

#include <QString>
#include <QWidget>

#include "tally/CountResult.h"

class QComboBox;
class QLabel;
class QToolButton;
class QStandardItemModel;
class QTableView;
class CRoundBarChart;
class CTransferFlowChart;

class CResultView : public QWidget {
    Q_OBJECT
public:
    CResultView(QWidget* parent = nullptr);

    // Shows this result; folder is where its reports are.
    void setResult(const CountResult& result, const QString& folder);
    const CountResult& result() const { return result_; }
    QString reportsFolder() const { return folder_; }

    // The rows the table has selected, tab-separated with a line per row, headers first.
    QString selectionText() const;

public slots:
    void copySelection();
    void openReportsFolder();
    void showRound(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTable();

    CountResult result_;
    QString folder_;
    QLabel* outcome_;
    QLabel* winners_;
    QLabel* threshold_;
    QTableView* table_;
    QStandardItemModel* model_;
    QComboBox* roundChooser_;
    CRoundBarChart* bars_;
    CTransferFlowChart* flow_;
    QToolButton* openFolder_;
};

// The bars of one round: a bar per candidate still in the count, the threshold as a line.
class CRoundBarChart : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setRound(const CountResult* result, int index);
    int roundIndex() const { return index_; }
    // The candidates drawn, top to bottom.
    const std::vector<int>& shown() const { return shown_; }
    // The threshold the line marks: the round's own when it is recomputed every round.
    long double threshold() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CountResult* result_ = nullptr;
    int index_ = -1;
    std::vector<int> shown_;
};

// The flow of votes: a column per round, a block per candidate and for the exhausted pile,
// and between columns the bands of what each kept and of every transfer.
class CTransferFlowChart : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setResult(const CountResult* result);
    // The transfer bands drawn (one per transfer of every round after the first).
    int bandCount() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CountResult* result_ = nullptr;
};
