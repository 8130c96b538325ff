// The main frame.
#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include "AboutDialog.h"
#include "KeyboardIndicators.h"
#include "QtOperations.h"
#include "QvaneApp.h"
#include "ResultView.h"
#include "election/Election.h"

namespace {

// The window icon: a ballot going into a box, like the installed talmorex.svg.
QIcon ballotBoxIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 255, 240));
    p.drawRect(QRectF(10, 2, 12, 14));
    p.drawLine(QPointF(13, 6), QPointF(19, 6));
    p.drawLine(QPointF(13, 9), QPointF(19, 9));
    // The box is painted after the ballot so that it covers the ballot's lower edge: the ballot
    // reaches from y 2 to 16, the box starts at 14 and the slot lies over both from 13 to 16.
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(3, 14, 26, 16));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(9, 13, 14, 3));
    return QIcon(pixmap);
}

}  // namespace

// The order of the steps matters: the menus fill commands_ before updateMenus() walks it, and the
// three indicator labels exist before updateIndicators() touches them. Both references are kept
// for the frame's lifetime, so the application object and the operations must outlive it.
CMainFrame::CMainFrame(CQvaneApp& app, QtOperations& ops, QWidget* parent)
    : QMainWindow(parent), app_(app), ops_(ops) {
    setObjectName("mainFrame");
    setWindowIcon(ballotBoxIcon());
    setWindowTitle(tr("Quorvane Lite"));
    settings_.load();
    ops_.setOwner(this);

    // The client area stays empty: every election command works on the application's
    // election, and no document window is ever opened.
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("mdiArea");
    setCentralWidget(mdi_);

    // Every command tells in the status bar what it does.
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName("fileMenu");
    QAction* exit = addCommand(file, tr("E&xit"), "actionExit", ID_APP_EXIT,
                               tr("Quit the application; prompts to save documents"));
    // Exit goes straight to close() and not through runCommand(), so closeEvent() decides about it
    // as it does for the window's close box.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* election = menuBar()->addMenu(tr("&Election"));
    election->setObjectName("electionMenu");
    connect(addCommand(election, tr("&Load"), "actionLoad", ID_ELECTION_LOAD,
                       tr("Read and check an election file; the reports go into its folder")),
            &QAction::triggered, this, &CMainFrame::loadElection);
    connect(addCommand(election, tr("&Tally"), "actionTally", ID_ELECTION_TALLY,
                       tr("Count the loaded election and write the results reports")),
            &QAction::triggered, this, &CMainFrame::tallyElection);

    QMenu* ballots = menuBar()->addMenu(tr("&Ballots"));
    ballots->setObjectName("ballotsMenu");
    connect(addCommand(ballots, tr("&Randomize"), "actionRandomize", ID_BALLOTS_RANDOMIZE,
                       tr("Put the ballots into random order and write ballot.out")),
            &QAction::triggered, this, &CMainFrame::randomizeBallots);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName("helpMenu");
    QAction* about = addCommand(help, tr("&About Quorvane..."), "actionAbout", ID_APP_ABOUT,
                                tr("Display program information, version number and copyright"));
    connect(about, &QAction::triggered, this, &CMainFrame::showAbout);

    // What is enabled can change between commands, so the states are asked for again just before a
    // menu opens.
    for (QMenu* menu : {file, election, ballots, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateMenus);

    messagePane_ = new QLabel(tr("Ready"), this);
    messagePane_->setObjectName("messagePane");
    statusBar()->setObjectName("statusBar");
    statusBar()->addWidget(messagePane_, 1);
    const char* names[3] = {"capIndicator", "numIndicator", "scrlIndicator"};
    const QString texts[3] = {tr("CAP"), tr("NUM"), tr("SCRL")};
    for (int i = 0; i < 3; ++i) {
        indicators_[i] = new QLabel(texts[i], this);
        indicators_[i]->setObjectName(names[i]);
        indicators_[i]->setAlignment(Qt::AlignCenter);
        // The width of the third text, "SCRL", serves as the minimum for the three panes, so the
        // shorter "CAP" and "NUM" get panes of the same width in the usual font.
        indicators_[i]->setMinimumWidth(indicators_[i]->fontMetrics().horizontalAdvance(texts[2]) +
                                        12);
        indicators_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addPermanentWidget(indicators_[i]);
    }
    // keyboardLocks() only answers when asked, so the locks are polled, every 400 ms or two and a
    // half times a second. The direct call below sets the panes at once instead of leaving them
    // enabled until the first tick.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CMainFrame::updateIndicators);
    poll->start(400);
    updateIndicators();

    updateMenus();
    resize(800, 560);
}

// The operations outlive the frame, so they must not go on naming it as the parent of their
// dialogs.
CMainFrame::~CMainFrame() { ops_.setOwner(nullptr); }

// The command number travels in the action's data, where updateMenus() reads it back to ask the
// application about it. An action must also be in commands_, or runCommand() would leave it
// enabled while another command runs.
QAction* CMainFrame::addCommand(QMenu* menu, const QString& text, const char* name, int command,
                                const QString& statusTip) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setData(command);
    action->setStatusTip(statusTip);
    commands_ << action;
    return action;
}

// Commands open dialogs that run their own event loops, so another trigger can arrive before the
// first command has returned; running_ turns it away. Afterwards everything is enabled first and
// updateMenus() then shuts off what the application does not allow. running_ has to be false by
// then, because updateMenus() does nothing while it is set.
template <typename F>
void CMainFrame::runCommand(F&& command) {
    if (running_) return;
    running_ = true;
    for (QAction* action : commands_) action->setEnabled(false);
    menuBar()->setEnabled(false);
    command();
    menuBar()->setEnabled(true);
    for (QAction* action : commands_) action->setEnabled(true);
    running_ = false;
    updateMenus();
}

void CMainFrame::loadElection() {
    runCommand([this] { (void)app_.loadElection(); });
}

// The path becomes bytes in the encoding the system uses for file names, so names with letters
// outside ASCII still reach the right file.
void CMainFrame::loadElectionFile(const QString& path) {
    runCommand(
        [this, path] { (void)app_.loadElectionFile(QFile::encodeName(path).toStdString()); });
}

void CMainFrame::tallyElection() {
    runCommand([this] {
        // The slot is public and can be called without its menu item, so the permission is asked
        // for here again. showResult() then runs as part of the same command, before the menus
        // come back.
        if (!app_.canTally()) return;
        app_.tallyElection();
        showResult();
    });
}

void CMainFrame::showResult() {
    const CountResult& result = app_.result();
    // Without a completed count there is nothing new to show, and a window from an earlier count
    // stays as it is.
    if (result.outcome == CountOutcome::kNotCounted) return;
    // One result window: a second count shows its result in the same window.
    CResultView* view = resultView();
    QMdiSubWindow* window = nullptr;
    if (view == nullptr) {
        view = new CResultView;
        window = mdi_->addSubWindow(view);
        window->setObjectName("resultWindow");
        // Closing the window deletes it together with the view inside, so resultView() finds
        // nothing afterwards and the next count builds a new window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowIcon(windowIcon());
    } else {
        // addSubWindow() made the sub-window the parent of the view, which is how the existing
        // window is found again.
        window = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    }
    view->setResult(result, QString::fromStdString(app_.context().reportFolder().string()));
    if (window != nullptr) {
        window->setWindowTitle(
            result.titles.empty()
                ? tr("Result")
                : tr("Result: %1").arg(QString::fromStdString(result.titles.front())));
        window->showMaximized();
    }
}

// The search goes by the object name that the CResultView constructor sets; changing it there
// alone would make every count open another window.
CResultView* CMainFrame::resultView() const { return mdi_->findChild<CResultView*>("resultView"); }

void CMainFrame::randomizeBallots() {
    runCommand([this] {
        if (app_.canRandomize()) app_.randomizeBallots();
    });
}

void CMainFrame::showAbout() {
    runCommand([this] {
        CAboutDialog about(this);
        about.exec();
    });
}

// While a command runs the items have to stay shut, so the call is ignored; runCommand() calls
// again at the end. An action whose data is not a number keeps its state.
void CMainFrame::updateMenus() {
    if (running_) return;
    for (QAction* action : commands_) {
        bool ok = false;
        int command = action->data().toInt(&ok);
        if (ok) action->setEnabled(app_.isEnabled(command));
    }
}

void CMainFrame::updateIndicators() {
    KeyboardLocks locks = keyboardLocks();
    bool on[3] = {locks.caps, locks.num, locks.scroll};
    // A pane is shown enabled for a lit lock and greyed otherwise, so an unknown state looks the
    // same as three locks that are off.
    for (int i = 0; i < 3; ++i) indicators_[i]->setEnabled(locks.known && on[i]);
}

bool CMainFrame::event(QEvent* event) {
    // The message pane shows the prompt of the highlighted menu item, else "Ready".
    if (event->type() == QEvent::StatusTip) {
        QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        messagePane_->setText(tip.isEmpty() ? tr("Ready") : tip);
        // The event is consumed here. QMainWindow would show the tip as a temporary status bar
        // message, which hides the message pane while it stands.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A command runs to its end; the frame cannot be closed under it.
    if (running_) {
        event->ignore();
        return;
    }
    // The settings are written only once the close is certain to go ahead, after the check for a
    // running command.
    settings_.save();
    QMainWindow::closeEvent(event);
}
