// talmorex: the desktop tabulator. Starts the application object and the "Quorvane Lite"
// frame with no document open; --screenshots DIR renders the program's windows to PNG files.
#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "InterruptCleanup.h"
#include "MainFrame.h"
#include "QtOperations.h"
#include "QvaneApp.h"
#include "Screenshots.h"

namespace {

constexpr const char* kProgram = "talmorex";

// Exit statuses; talmorex(1) lists them.
enum ExitStatus : int {
    kExitOk = 0,      // the window was closed
    kExitFailed = 1,  // the pictures of --screenshots could not be written
    kExitUsage = 2,   // the command line was not understood
};

void usage() {
    std::printf(
        "Usage: talmorex [QT_OPTION]... [ELECTION_FILE]\n"
        "       talmorex --screenshots DIR\n"
        "Starts the desktop tabulator. Choose Election > Load to read an election file and\n"
        "Election > Tally to count it; the reports go into the folder of the file. Given an\n"
        "ELECTION_FILE, the program loads it at start.\n"
        "\n"
        "  --screenshots DIR  write PNG pictures of the main window and the dialogs to DIR\n"
        "  -h, --help         show this text and exit\n"
        "  --version          show the version and exit\n"
        "Qt's own options (such as -platform offscreen or -style NAME) are understood too.\n"
        "\n"
        "Exit status: 0 when the window was closed, 1 when the pictures could not be\n"
        "written, 2 usage error.\n");
}

int usageError(const char* problem, const char* argument) {
    std::fprintf(stderr, "%s: %s '%s'\n", kProgram, problem, argument);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own long options are read before Qt starts, so that --help, --version and
    // a mistyped option are answered without a display. Single-dash options are Qt's.
    const char* screenshots = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            usage();
            return kExitOk;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s (Quorvane Lite) %s\n", kProgram, QUORVANE_VERSION);
            return kExitOk;
        }
        if (std::strcmp(arg, "--screenshots") == 0) {
            if (i + 1 >= argc) return usageError("a folder must follow", arg);
            screenshots = argv[++i];
        } else if (std::strncmp(arg, "--", 2) == 0) {
            return usageError("unknown option", arg);
        }
    }

    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Quorvane");
    // Qt takes the locale from the environment; numbers the program reads and writes keep the
    // point whatever the user's language (a "1,5" in a report or a ballot file's weight read
    // as 1 would be a wrong count).
    std::setlocale(LC_NUMERIC, "C");

    // What Qt left: the program's name, its own options, at most one election file, and
    // anything not understood.
    const QStringList args = QApplication::arguments();
    QString electionFile;
    for (qsizetype i = 1; i < args.size(); ++i) {
        QByteArray arg = args[i].toLocal8Bit();
        if (args[i] == "--screenshots")
            ++i;
        else if (args[i].startsWith('-'))
            return usageError("unknown option", arg.constData());
        else if (!electionFile.isEmpty() || screenshots != nullptr)
            return usageError("unexpected argument", arg.constData());
        else
            electionFile = args[i];
    }
    if (screenshots != nullptr) return writeScreenshots(QString::fromLocal8Bit(screenshots));

    QtOperations ops;
    CQvaneApp app(ops);
    InterruptCleanup cleanup(app.reports());  // a killed program leaves no temporary report
    CMainFrame frame(app, ops);
    frame.show();
    // A file named at start (as the desktop does for an election file) is loaded once the
    // window is up, as if chosen in the file dialog of Election > Load.
    if (!electionFile.isEmpty())
        QTimer::singleShot(0, &frame,
                           [&frame, electionFile] { frame.loadElectionFile(electionFile); });
    return QApplication::exec();
}
