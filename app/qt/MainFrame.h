// CMainFrame: the main window of TALMOREX — a frame titled "Quorvane Lite" with the File,
// Election, Ballots and Help menus, an empty client area and a status bar with the message
// pane and the CAP, NUM and SCRL indicators. It maps each menu command onto the application
// object and holds no election state. The document type's New, Open, Save and Print are not
// offered: a document of the program holds nothing, so they would only open blank windows.
#pragma once

#include <QMainWindow>

#include "ToolkitSettings.h"

class CQvaneApp;
class CResultView;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QtOperations;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // The frame becomes the owner of the operations' dialogs.
    CMainFrame(CQvaneApp& app, QtOperations& ops, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return mdi_; }
    // True while a command runs.
    bool commandRunning() const { return running_; }
    // The window that shows the result of the last count, nullptr before a count.
    CResultView* resultView() const;

public slots:
    void loadElection();
    // Election > Load with the file already chosen (a file named on the command line).
    void loadElectionFile(const QString& path);
    void tallyElection();
    void randomizeBallots();
    void showAbout();
    // Asks the application which election commands are enabled; run before a menu is shown.
    void updateMenus();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const QString& text, const char* name, int command,
                        const QString& statusTip);
    // Runs one command to its end with every other command of the frame shut off meanwhile.
    template <typename F>
    void runCommand(F&& command);
    void updateIndicators();
    // After Tally: the count's result in its document window.
    void showResult();

    CQvaneApp& app_;
    QtOperations& ops_;
    QMdiArea* mdi_;
    QLabel* messagePane_;
    QLabel* indicators_[3];
    QList<QAction*> commands_;  // the frame's menu commands
    ToolkitSettings settings_;
    bool running_ = false;
};
