// The toolkit's profile file.
#include "ToolkitSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

// The generic location carries no application name, so the result does not depend on the name set
// on QApplication.
QString ToolkitSettings::fileName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath("TALMOREX.INI");
}

void ToolkitSettings::load() {
    QSettings ini(fileName(), QSettings::IniFormat);
    // Cleared first so that a second load replaces the list instead of adding to it.
    recentFiles_.clear();
    for (int i = 1; i <= kMaxRecentFiles; ++i) {
        QString path = ini.value(QString("Recent File List/File%1").arg(i)).toString();
        // A missing File key reads as an empty string and is skipped, so gaps close up: File1 and
        // File3 alone give a list of two.
        if (!path.isEmpty()) recentFiles_ << path;
    }
    previewPages_ = ini.value("Settings/PreviewPages", 1).toInt();
    if (previewPages_ < 1 || previewPages_ > 2) previewPages_ = 1;
}

void ToolkitSettings::save() const {
    QDir().mkpath(QFileInfo(fileName()).absolutePath());
    QSettings ini(fileName(), QSettings::IniFormat);
    // Without this, a list that shrank from four entries to two would leave File3 and File4 behind
    // for the next load.
    ini.remove("Recent File List");
    for (int i = 0; i < recentFiles_.size(); ++i)
        ini.setValue(QString("Recent File List/File%1").arg(i + 1), recentFiles_[i]);
    ini.setValue("Settings/PreviewPages", previewPages_);
}

void ToolkitSettings::addRecentFile(const QString& path) {
    recentFiles_.removeAll(path);
    recentFiles_.prepend(path);
    while (recentFiles_.size() > kMaxRecentFiles) recentFiles_.removeLast();
}
