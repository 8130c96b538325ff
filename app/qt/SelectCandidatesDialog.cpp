// The candidate-selection dialog.
#include "SelectCandidatesDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The explanation comes with CR LF line breaks; the edit box wants plain line feeds.
QString withLineFeeds(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    return s;
}

// Votes as the round report prints them: whole, or with four decimals.
QString votesText(long double votes) {
    const double v = static_cast<double>(votes);
    return v == static_cast<double>(static_cast<long long>(v))
               ? QString::number(static_cast<long long>(v))
               : QString::number(v, 'f', 4);
}

}  // namespace

CSelectCandidatesDialog::CSelectCandidatesDialog(const CandidateSelection& selection,
                                                 QWidget* parent)
    : QDialog(parent), selection_(selection) {
    setObjectName("selectCandidatesDialog");
    setWindowTitle(tr("Select Candidates"));
    setModal(true);

    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName("okButton");
    ok_->setDefault(true);
    stop_ = new QPushButton(tr("&Stop Tally"), this);
    stop_->setObjectName("stopTallyButton");
    stop_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(stop_, &QPushButton::clicked, this, &QDialog::reject);

    prompt_ = new QLabel(QString::fromStdString(selection_.prompt), this);
    prompt_->setObjectName("prompt");
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setWordWrap(true);
    prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The labels' mnemonics (Alt+C, Alt+I) move the focus to the control each one names.
    auto* listLabel = new QLabel(tr("&Candidates To Choose From:"), this);
    listLabel->setObjectName("candidatesLabel");
    auto* infoLabel = new QLabel(tr("&Informational Text:"), this);
    infoLabel->setObjectName("infoLabel");

    // Rows go in at their own positions, in the caller's order; the list never sorts.
    list_ = new QListWidget(this);
    list_->setObjectName("candidateList");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(false);
    list_->clear();
    for (std::size_t i = 0; i < selection_.candidates.size(); ++i) {
        const CandidateChoice& c = selection_.candidates[i];
        const QString name = QString::fromStdString(c.name);
        list_->insertItem(static_cast<int>(i),
                          c.votes == 1 ? tr("%1 \u2014 1 vote").arg(name)
                                       : tr("%1 \u2014 %2 votes").arg(name, votesText(c.votes)));
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
    // A single-selection list must always keep a row selected, as OK reads it.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (list_->selectedItems().isEmpty() && list_->currentItem() != nullptr)
            list_->currentItem()->setSelected(true);
    });
    listLabel->setBuddy(list_);

    info_ = new QPlainTextEdit(this);
    info_->setObjectName("infoText");
    info_->setReadOnly(true);
    info_->setLineWrapMode(QPlainTextEdit::NoWrap);
    info_->setPlainText(withLineFeeds(selection_.infoText));
    infoLabel->setBuddy(info_);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addWidget(prompt_, 0, 0, 1, 2);
    layout->addWidget(listLabel, 1, 0);
    layout->addWidget(infoLabel, 1, 1);
    layout->addWidget(list_, 2, 0);
    layout->addWidget(info_, 2, 1);
    layout->setColumnStretch(0, 4);
    layout->setColumnStretch(1, 5);
    layout->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addSpacing(24);
    buttons->addWidget(stop_);
    buttons->addStretch();
    layout->addLayout(buttons, 3, 0, 1, 2);
    resize(720, 440);

    // The list is the first tab stop and has the focus, so the arrow keys move the selection
    // at once; Enter presses the default button, OK, for the selected row.
    setTabOrder(list_, info_);
    setTabOrder(info_, ok_);
    setTabOrder(ok_, stop_);
    list_->setFocus();
}

int CSelectCandidatesDialog::run() {
    chosenIndex_ = -1;
    if (selection_.candidates.empty()) return kDialogFailed;
    list_->setFocus();
    return exec() == QDialog::Accepted ? kDialogOk : kDialogCancel;
}

void CSelectCandidatesDialog::accept() {
    int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(selection_.candidates.size())) return;
    QDialog::accept();
    chosenIndex_ = selection_.candidates[static_cast<std::size_t>(row)].index;
}
