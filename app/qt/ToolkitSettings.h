// ToolkitSettings: the toolkit's own profile settings, kept in TALMOREX.INI in INI format —
// the recent-file list of the document type and the print-preview page count. The program
// keeps no settings of its own; an election's configuration is its election file.
#pragma once

#include <QString>
#include <QStringList>

class ToolkitSettings {
public:
    static constexpr int kMaxRecentFiles = 4;

    // The profile file: TALMOREX.INI in the user's configuration folder.
    static QString fileName();

    void load();
    void save() const;

    // Puts the path at the head of the recent-file list, dropping an older copy of it.
    void addRecentFile(const QString& path);
    const QStringList& recentFiles() const { return recentFiles_; }
    int previewPages() const { return previewPages_; }

private:
    QStringList recentFiles_;
    int previewPages_ = 1;
};
