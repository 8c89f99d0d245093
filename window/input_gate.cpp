/*
 * Blocks input to a set of controls in two stages, through an event filter that stays installed
 * throughout. Close starts dropping events at once and starts a timer; when that fires, ShowClosed
 * moves the focus, sets the cursors and disables the controls. Open stops the timer and reverses
 * the second stage if looksClosed_ says it was reached.
 */
#include "window/input_gate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Every way a user acts on a control: the mouse, the keyboard, the context
// menu (a line edit's pastes), dropping text, an input method.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

TInputGate::TInputGate(QWidget* area, const QList<QWidget*>& blocked, const QList<QWidget*>& live,
                       QWidget* focusHolder)
    : QObject(area), area_(area), blocked_(blocked), live_(live), focusHolder_(focusHolder)
{
    looksDelay_.setSingleShot(true);
    connect(&looksDelay_, &QTimer::timeout, this, &TInputGate::ShowClosed);
    for (QWidget* control : blocked_)
        control->installEventFilter(this);
}

void TInputGate::Close(int looksDelayMs)
{
    closed_ = true;
    // Noted now, because ShowClosed may move the focus later; the QPointer turns null if the
    // widget is deleted meanwhile.
    focusBefore_ = QApplication::focusWidget();
    looksDelay_.start(looksDelayMs);
}

void TInputGate::ShowClosed()
{
    looksClosed_ = true;
    // Must come before the disabling below, since Qt moves the focus on from a widget that gets
    // disabled.
    if (blocked_.contains(QApplication::focusWidget()))
        focusHolder_->setFocus(Qt::OtherFocusReason);
    cursorsBefore_.clear();
    cursorsBefore_ << CursorSetting(area_);
    area_->setCursor(Qt::WaitCursor);
    for (QWidget* control : live_) {
        cursorsBefore_ << CursorSetting(control);
        // A live control without its own cursor would inherit the wait cursor just set on the
        // area.
        if (!control->testAttribute(Qt::WA_SetCursor))
            control->setCursor(Qt::ArrowCursor);
    }
    for (QWidget* control : blocked_)
        control->setEnabled(false);
}

void TInputGate::Open()
{
    // Without this, a run shorter than the delay would have its controls disabled after it ended.
    looksDelay_.stop();
    closed_ = false;
    if (!looksClosed_)
        return;
    looksClosed_ = false;
    for (QWidget* control : blocked_)
        control->setEnabled(true);
    for (const TCursorSetting& setting : cursorsBefore_)
        Restore(setting);
    cursorsBefore_.clear();
    // Back where it was, unless the user has put it somewhere else meanwhile.
    QWidget* const focus = QApplication::focusWidget();
    if (focusBefore_ && (focus == focusHolder_ || !focus))
        focusBefore_->setFocus(Qt::OtherFocusReason);
}

bool TInputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (closed_ && IsInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

TInputGate::TCursorSetting TInputGate::CursorSetting(QWidget* widget)
{
    return {widget, widget->testAttribute(Qt::WA_SetCursor), widget->cursor()};
}

void TInputGate::Restore(const TCursorSetting& setting)
{
    if (setting.Own)
        setting.Widget->setCursor(setting.Cursor);
    else
        setting.Widget->unsetCursor();
}
