// Helpers of the desktop-program tests: toolkit operations whose file dialog is answered in
// advance and whose message boxes are recorded, tiny election files in a temporary folder, and
// key presses for a modal dialog once it is open.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "QtOperations.h"

// The file dialog answers with the queued paths (an empty one means Cancel) and the message
// boxes are written down; the progress window and the candidate-selection dialog stay real.
class TestOperations : public QtOperations {
public:
    void answerFile(const QString& path) {
        files_.push_back(QFile::encodeName(path).toStdString());
    }
    void cancelFile() { files_.push_back(std::string()); }
    bool filesLeft() const { return !files_.empty(); }

    std::vector<std::string> messages;
    // What the file dialog was asked, and the cursor shown when it was asked.
    std::string askedName, askedFilter;
    Qt::CursorShape cursorAtFileDialog = Qt::ArrowCursor;
    bool unscripted = false;
    // Run while the file dialog is "open", to look at the frame in the middle of a command.
    std::function<void()> whileFileDialogOpen;

    std::vector<MessageKind> kinds;
    std::vector<MessageContext> contexts;
    void showMessage(const std::string& text, MessageKind kind,
                     const MessageContext& context) override {
        messages.push_back(text);
        kinds.push_back(kind);
        contexts.push_back(context);
    }
    bool chooseFileToOpen(const std::string& initialName, const std::string& filter,
                          std::string& path) override {
        askedName = initialName;
        askedFilter = filter;
        const QCursor* cursor = QApplication::overrideCursor();
        cursorAtFileDialog = cursor ? cursor->shape() : Qt::ArrowCursor;
        if (whileFileDialogOpen) whileFileDialogOpen();
        if (files_.empty()) {
            unscripted = true;
            return false;
        }
        std::string answer = files_.front();
        files_.pop_front();
        if (answer.empty()) return false;
        path = answer;
        return true;
    }

private:
    std::deque<std::string> files_;
};

inline QString writeText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    return path;
}

inline QByteArray readText(const QTemporaryDir& dir, const QString& name) {
    QFile file(QDir(dir.path()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Once the next modal dialog is running, hands it to the action (which may press keys in it).
inline void whenModalOpens(std::function<void(QWidget*)> action, int triesLeft = 200) {
    QTimer::singleShot(0, [action, triesLeft] {
        if (QWidget* modal = QApplication::activeModalWidget())
            action(modal);
        else if (triesLeft > 0)
            whenModalOpens(action, triesLeft - 1);
    });
}

// The key goes where the operator's key would: to the dialog's focus widget.
inline void pressKey(QWidget* dialog, Qt::Key key) {
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
}
