#pragma once

// The program's message boxes: one "OK" button, the application's title as
// caption, centred on the screen.

#include <QMessageBox>

class QEvent;
class QShowEvent;
class QString;
class QWidget;

class TCentredMessageBox : public QMessageBox {
public:
    TCentredMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CentreOnScreen();

    bool frameCentred_ = false;
};

// A notice without icon; returns once the user has closed it.
void ShowNotice(const QString& text, QWidget* parent);
