// talmorex: the desktop tabulator. Starts the application object and the "Quorvane Lite"
// frame with no document open; --screenshots DIR renders the program's windows to PNG files.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "MainFrame.h"
#include "QtOperations.h"
#include "QvaneApp.h"
#include "Screenshots.h"

namespace {

void usage() {
    std::printf(
        "Usage: talmorex [--screenshots DIR]\n"
        "  Starts the desktop tabulator. Choose Election > Load to read an election file and\n"
        "  Election > Tally to count it; the reports go into the folder of the file.\n"
        "  --screenshots DIR  write PNG pictures of the main window and the dialogs to DIR.\n");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("Quorvane");

    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == "--screenshots") return writeScreenshots(args[2]);
    if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        usage();
        return 0;
    }
    if (args.size() > 1) {
        usage();
        return 2;
    }

    QtOperations ops;
    CQvaneApp app(ops);
    CMainFrame frame(app, ops);
    frame.show();
    return QApplication::exec();
}
