// The About box.
#include "AboutDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "foundation/Reporter.h"

// Builds a modal box whose whole content is fixed at construction: an icon beside three plain-text
// labels, with an OK button below. The caller has only to run it with exec(); as the default
// button OK also answers Enter, and its click ends the dialog through accept(). The widgets are
// children of the dialog, so they are destroyed with it.
CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("aboutDialog");
    setWindowTitle(tr("About Quorvane"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* version = new QLabel(kProductLine, this);
    version->setObjectName("aboutVersion");
    auto* contact = new QLabel(tr("Quorvane developers\n"
                                  "Ranked-ballot tabulation for election officials\n"
                                  "Reports of faults: the project's issue tracker\n"
                                  "Questions: the project's discussion board"),
                               this);
    contact->setObjectName("aboutContact");
    auto* rights = new QLabel(kRightsNotice, this);
    rights->setObjectName("aboutRights");
    for (QLabel* label : {version, contact, rights}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::PlainText);
    }

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setVerticalSpacing(12);
    // The icon spans rows 0 to 2, beside the three labels, so its height does not stretch the
    // first label's row.
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(version, 0, 1);
    layout->addWidget(contact, 1, 1);
    layout->addWidget(rights, 2, 1);
    layout->addWidget(ok, 3, 0, 1, 2, Qt::AlignHCenter);
    layout->setColumnMinimumWidth(0, 48);
    // The dialog takes the size its contents ask for and cannot be resized, so a longer
    // translation widens the box instead of being cut off.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
