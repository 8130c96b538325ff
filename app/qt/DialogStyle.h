// The look shared by every dialog and message box of the program: light grey background,
// black text.
#pragma once

class QWidget;

// Gives the dialog the grey background (192, 192, 192) and black text; its controls inherit
// the colours, while lists and edit boxes keep their white field.
void applyDialogColours(QWidget* dialog);
