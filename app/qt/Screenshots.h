// The pictures of the user guide: the main window, the progress window, the candidate-selection
// dialog of a real tie and the About box, each rendered to a PNG file.
#pragma once

#include <QString>

// Writes main-window.png, progress-dialog.png, select-candidates.png and about.png into the
// folder (created if missing). Returns 0, or 1 when a file could not be written. Needs a
// QApplication.
int writeScreenshots(const QString& folder);
