// The empty document type.
#include "QvaneDoc.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

CQvaneView::CQvaneView(CQvaneDoc* document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("qvaneView");
    document_->setParent(this);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    setMinimumSize(200, 120);
}

void CQvaneView::print() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("printDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    // The view draws nothing, so the page stays empty.
    QPainter painter(&printer);
    painter.end();
}

void CQvaneView::paintEvent(QPaintEvent*) {}
