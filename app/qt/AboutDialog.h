// CAboutDialog: Help > About Quorvane..., the program's version, rights notice and contact
// block with an OK button.
#pragma once

#include <QDialog>

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};
