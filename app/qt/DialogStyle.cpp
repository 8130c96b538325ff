// The dialog colours.
#include "DialogStyle.h"

#include <QPalette>
#include <QWidget>

// Changes a copy of the dialog's own palette and sets it back, so colour roles not named here keep
// their values. The disabled group gets only the grey window colour; its text colours are left
// alone, so disabled controls can still look different from enabled ones.
void applyDialogColours(QWidget* dialog) {
    QPalette palette = dialog->palette();
    const QColor grey(192, 192, 192);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, grey);
        palette.setColor(group, QPalette::Button, grey);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, grey);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}
