#include "window/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QString>

TCentredMessageBox::TCentredMessageBox(QMessageBox::Icon icon, const QString& text, QWidget* parent)
    : QMessageBox(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent)
{
    // Some styles (Fusion among them) put an icon on the button.
    button(QMessageBox::Ok)->setIcon(QIcon());
}

void TCentredMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    // Qt centres on the parent with a guessed frame; centre on the screen instead.
    CentreOnScreen();
}

bool TCentredMessageBox::event(QEvent* event)
{
    const bool handled = QMessageBox::event(event);
    // A window manager's frame is known only after the box has been shown:
    // centre once more, with the frame.
    if (!frameCentred_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && frameGeometry().size() != geometry().size()) {
        frameCentred_ = true;
        CentreOnScreen();
    }
    return handled;
}

void TCentredMessageBox::CentreOnScreen()
{
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

void ShowNotice(const QString& text, QWidget* parent)
{
    TCentredMessageBox box(QMessageBox::NoIcon, text, parent);
    box.exec();
}
