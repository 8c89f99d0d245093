#include "window/message_box.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QIcon>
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
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

void ShowNotice(const QString& text, QWidget* parent)
{
    TCentredMessageBox box(QMessageBox::NoIcon, text, parent);
    box.exec();
}
