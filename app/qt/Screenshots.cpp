// Rendering the program's windows to PNG files.
#include "Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "AboutDialog.h"
#include "MainFrame.h"
#include "QtOperations.h"
#include "QtProgressDialog.h"
#include "QvaneApp.h"
#include "ResultView.h"
#include "SelectCandidatesDialog.h"

namespace {

// Four ballots for one seat: Ben and Cy tie for last in the first round, which the
// previous-round method cannot break, so the operator is asked.
constexpr const char* kTieElection =
    ".TITLE Screenshot election\n"
    ".ELECT 1\n"
    ".CANDIDATE A, \"Ann Alder\"\n"
    ".CANDIDATE B, \"Ben Birch\"\n"
    ".CANDIDATE C, \"Cy Cedar\"\n"
    "1) A\n"
    "2) A\n"
    "3) B\n"
    "4) C\n";

// The sample election of examples/sample.in: two seats filled in four rounds, for the picture
// of the result window.
constexpr const char* kSampleElection =
    ".TITLE Sample City Council Election\n"
    ".TITLE Two seats, default rules\n"
    ".ELECT 2\n"
    ".CANDIDATE A, \"Alice Archer\"\n"
    ".CANDIDATE B, \"Bruno Baker\"\n"
    ".CANDIDATE C, \"Carla Cruz\"\n"
    ".CANDIDATE D, \"Dmitri Dahl\"\n"
    "1) A, B, C\n2) A, C\n3) A, B\n4) A, D, B\n5) B, A\n6) B, C\n"
    "7) C, A, B\n8) C, D\n9) D, C\n10) A = B, C\n11) D\n12) A, C, B\n";

// Answers the file dialog with the tie election, keeps its messages quiet, and photographs
// the real candidate-selection dialog before stopping the count.
class ScreenshotOperations : public QtOperations {
public:
    ScreenshotOperations(std::string path, QString picture)
        : path_(std::move(path)), picture_(std::move(picture)) {}

    bool ok = true;
    void setPath(std::string path) { path_ = std::move(path); }

    void showMessage(const std::string&, MessageKind, const MessageContext&) override {}
    bool chooseFileToOpen(const std::string&, const std::string&, std::string& path) override {
        path = path_;
        return true;
    }
    int selectCandidate(const CandidateSelection& selection, int& chosenIndex) override {
        CSelectCandidatesDialog dialog(selection, owner());
        dialog.show();
        QApplication::processEvents();
        ok = dialog.grab().save(picture_) && ok;
        chosenIndex = -1;
        return kDialogCancel;
    }

private:
    std::string path_;
    QString picture_;
};

// The frame with its Election menu pulled down: the menu is a window of its own, so its
// picture is laid over the frame's at the place where it opens.
bool saveFrameWithMenu(CMainFrame& frame, const QString& path) {
    frame.show();
    QApplication::processEvents();
    QPixmap picture = frame.grab();
    auto* menu = frame.findChild<QMenu*>("electionMenu");
    if (menu != nullptr) {
        QPoint at = frame.menuBar()->mapTo(
            &frame, frame.menuBar()->actionGeometry(menu->menuAction()).bottomLeft());
        menu->popup(frame.mapToGlobal(at));
        QApplication::processEvents();
        QPainter painter(&picture);
        painter.drawPixmap(at, menu->grab());
        menu->hide();
    }
    bool ok = picture.save(path);
    if (!ok) std::fprintf(stderr, "talmorex: cannot write %s\n", qPrintable(path));
    return ok;
}

bool save(QWidget* widget, const QString& path) {
    widget->show();
    QApplication::processEvents();
    bool ok = widget->grab().save(path);
    if (!ok) std::fprintf(stderr, "talmorex: cannot write %s\n", qPrintable(path));
    return ok;
}

}  // namespace

int writeScreenshots(const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "talmorex: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    QTemporaryDir work;
    QString electionPath = QDir(work.path()).filePath("election.in");
    QFile file(electionPath);
    if (!work.isValid() || !file.open(QIODevice::WriteOnly)) return 1;
    QTextStream(&file) << kTieElection;
    file.close();

    ScreenshotOperations ops(QFile::encodeName(electionPath).toStdString(),
                             dir.absoluteFilePath("select-candidates.png"));
    bool ok = true;
    {
        CQvaneApp app(ops);
        CMainFrame frame(app, ops);
        frame.resize(640, 400);
        ok = saveFrameWithMenu(frame, dir.absoluteFilePath("main-window.png")) && ok;

        CProgressDialog progress("Reading in ballots...", 50, &frame);
        progress.show();
        for (int i = 0; i < 150; ++i) {
            progress.setBytes(static_cast<std::uint64_t>(i + 1) * 27, 10000);
            progress.step();
        }
        if (progress.window() != nullptr)
            ok = save(progress.window(), dir.absoluteFilePath("progress-dialog.png")) && ok;
        progress.close();

        // Load and count the tie election; the candidate-selection dialog is photographed when
        // the count asks for it.
        if (app.loadElection() == kLoadOk) app.tallyElection();
        ok = ok && ops.ok && QFile::exists(dir.absoluteFilePath("select-candidates.png"));

        CAboutDialog about(&frame);
        ok = save(&about, dir.absoluteFilePath("about.png")) && ok;

        // The sample election counted from the frame's Tally: the result in its window.
        const QString samplePath = QDir(work.path()).filePath("sample/election.in");
        QDir(work.path()).mkpath("sample");
        QFile sample(samplePath);
        if (!sample.open(QIODevice::WriteOnly)) return 1;
        QTextStream(&sample) << kSampleElection;
        sample.close();
        ops.setPath(QFile::encodeName(samplePath).toStdString());
        frame.resize(980, 720);
        frame.loadElection();
        frame.tallyElection();
        ok = ok && frame.resultView() != nullptr;
        ok = save(&frame, dir.absoluteFilePath("result-window.png")) && ok;
        if (auto* tabs = frame.findChild<QTabWidget*>("chartTabs")) {
            tabs->setCurrentIndex(1);
            ok = save(&frame, dir.absoluteFilePath("result-transfers.png")) && ok;
        }
    }
    return ok ? 0 : 1;
}
