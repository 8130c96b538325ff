// CQvaneDoc and CQvaneView: the empty document type that the multiple-document frame opens
// with Ctrl+N and Ctrl+O. The document holds nothing and the view draws nothing; all election
// state lives in the application object.
#pragma once

#include <QObject>
#include <QWidget>

class CQvaneDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // A new document is always made.
    bool newDocument() { return true; }
    // Saving stores nothing, opening reads nothing.
    bool saveDocument() { return true; }
    bool openDocument() { return true; }
};

class CQvaneView : public QWidget {
    Q_OBJECT
public:
    CQvaneView(CQvaneDoc* document, QWidget* parent = nullptr);
    CQvaneDoc* document() const { return document_; }

    // Print: the print dialog, then an empty page to the chosen printer.
    void print();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CQvaneDoc* document_;
};
