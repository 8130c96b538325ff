// The main frame.
#include "MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include "QvaneDoc.h"

namespace {

constexpr const char* kTitle = "Quorvane Lite";
constexpr const char* kReady = "Ready";
constexpr const char* kDocumentName = "Qvane";

// The program's icon: a ballot going into a box.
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
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(3, 14, 26, 16));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(9, 13, 14, 3));
    return QIcon(pixmap);
}

}  // namespace

CMainFrame::CMainFrame(CQvaneApp& app, QtOperations& ops, QWidget* parent)
    : QMainWindow(parent), app_(app), ops_(ops) {
    setObjectName("mainFrame");
    setWindowIcon(ballotBoxIcon());
    settings_.load();
    ops_.setOwner(this);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("mdiArea");
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::updateTitle);

    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("fileMenu");
    QAction* exit = addCommand(file, "E&xit", "actionExit", ID_APP_EXIT);
    exit->setStatusTip("Quit the application; prompts to save documents");
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* election = menuBar()->addMenu("&Election");
    election->setObjectName("electionMenu");
    connect(addCommand(election, "&Load", "actionLoad", ID_ELECTION_LOAD), &QAction::triggered,
            this, &CMainFrame::loadElection);
    connect(addCommand(election, "&Tally", "actionTally", ID_ELECTION_TALLY), &QAction::triggered,
            this, &CMainFrame::tallyElection);

    QMenu* ballots = menuBar()->addMenu("&Ballots");
    ballots->setObjectName("ballotsMenu");
    connect(addCommand(ballots, "&Randomize", "actionRandomize", ID_BALLOTS_RANDOMIZE),
            &QAction::triggered, this, &CMainFrame::randomizeBallots);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("helpMenu");
    QAction* about = addCommand(help, "&About Quorvane...", "actionAbout", ID_APP_ABOUT);
    about->setStatusTip("Display program information, version number and copyright");
    connect(about, &QAction::triggered, this, &CMainFrame::showAbout);

    for (QMenu* menu : {file, election, ballots, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateMenus);

    // The document type's standard commands have accelerators but no menu items. The edit and
    // pane keys of the accelerator table have no handler, so they are left out.
    connect(addAccelerator("actionNew", QKeySequence(Qt::CTRL | Qt::Key_N)), &QAction::triggered,
            this, &CMainFrame::newDocument);
    connect(addAccelerator("actionOpen", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            this, &CMainFrame::openDocument);
    connect(addAccelerator("actionSave", QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered,
            this, &CMainFrame::saveDocument);
    connect(addAccelerator("actionPrint", QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered,
            this, &CMainFrame::printDocument);

    messagePane_ = new QLabel(kReady, this);
    messagePane_->setObjectName("messagePane");
    statusBar()->setObjectName("statusBar");
    statusBar()->addWidget(messagePane_, 1);
    const char* names[3] = {"capIndicator", "numIndicator", "scrlIndicator"};
    const char* texts[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        indicators_[i] = new QLabel(texts[i], this);
        indicators_[i]->setObjectName(names[i]);
        indicators_[i]->setAlignment(Qt::AlignCenter);
        indicators_[i]->setMinimumWidth(indicators_[i]->fontMetrics().horizontalAdvance("SCRL") +
                                        12);
        indicators_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addPermanentWidget(indicators_[i]);
    }
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CMainFrame::updateIndicators);
    poll->start(400);
    updateIndicators();

    updateTitle();
    updateMenus();
    resize(800, 560);
}

CMainFrame::~CMainFrame() {
    // The document windows close after this destructor has run; their activation signals
    // must no longer reach the frame.
    disconnect(mdi_, nullptr, this, nullptr);
    ops_.setOwner(nullptr);
}

QAction* CMainFrame::addCommand(QMenu* menu, const QString& text, const char* name, int command) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setData(command);
    commands_ << action;
    return action;
}

QAction* CMainFrame::addAccelerator(const char* name, const QKeySequence& keys) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    action->setShortcut(keys);
    addAction(action);
    commands_ << action;
    return action;
}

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

void CMainFrame::loadElectionFile(const QString& path) {
    runCommand([this, path] { (void)app_.loadElectionFile(QFile::encodeName(path).toStdString()); });
}

void CMainFrame::tallyElection() {
    runCommand([this] {
        if (app_.canTally()) app_.tallyElection();
    });
}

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

void CMainFrame::newDocument() {
    runCommand([this] {
        auto* document = new CQvaneDoc;
        if (!document->newDocument()) {
            delete document;
            return;
        }
        openDocumentWindow(QString("%1%2").arg(kDocumentName).arg(++untitledCount_));
        delete document;
    });
}

void CMainFrame::openDocument() {
    runCommand([this] {
        QString path = QFileDialog::getOpenFileName(this, "Open", QString(), "All Files (*)");
        if (path.isEmpty()) return;
        settings_.addRecentFile(QFileInfo(path).absoluteFilePath());
        openDocumentWindow(QFileInfo(path).fileName());
    });
}

void CMainFrame::saveDocument() {
    runCommand([this] {
        if (auto* window = mdi_->activeSubWindow())
            if (auto* view = qobject_cast<CQvaneView*>(window->widget()))
                (void)view->document()->saveDocument();
    });
}

void CMainFrame::printDocument() {
    runCommand([this] {
        if (auto* window = mdi_->activeSubWindow())
            if (auto* view = qobject_cast<CQvaneView*>(window->widget())) view->print();
    });
}

void CMainFrame::openDocumentWindow(const QString& title) {
    auto* view = new CQvaneView(new CQvaneDoc);
    QMdiSubWindow* window = mdi_->addSubWindow(view);
    window->setObjectName("documentWindow");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->setWindowIcon(windowIcon());
    window->resize(360, 240);
    window->show();
    updateTitle();
}

void CMainFrame::updateMenus() {
    if (running_) return;
    for (QAction* action : commands_) {
        bool ok = false;
        int command = action->data().toInt(&ok);
        if (ok) action->setEnabled(app_.isEnabled(command));
    }
}

void CMainFrame::updateTitle() {
    QMdiSubWindow* window = mdi_->activeSubWindow();
    setWindowTitle(window ? QString("%1 - %2").arg(kTitle, window->windowTitle())
                          : QString(kTitle));
}

void CMainFrame::updateIndicators() {
    KeyboardLocks locks = keyboardLocks();
    bool on[3] = {locks.caps, locks.num, locks.scroll};
    for (int i = 0; i < 3; ++i) indicators_[i]->setEnabled(locks.known && on[i]);
}

bool CMainFrame::event(QEvent* event) {
    // The message pane shows the prompt of the highlighted menu item, else "Ready".
    if (event->type() == QEvent::StatusTip) {
        QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        messagePane_->setText(tip.isEmpty() ? QString(kReady) : tip);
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
    settings_.save();
    QMainWindow::closeEvent(event);
}
