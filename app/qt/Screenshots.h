// The pictures of the user guide: the main window, the progress window, the candidate-selection
// dialog of a real tie, the About box and the result of a count, each rendered to a PNG file.
#pragma once

#include <QString>

// Writes main-window.png, progress-dialog.png, select-candidates.png, about.png,
// result-window.png and result-transfers.png into the folder (created if missing). Returns 0, or 1
// when a file could not be written. Needs a QApplication.
int writeScreenshots(const QString& folder);
