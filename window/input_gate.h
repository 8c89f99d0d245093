#pragma once

// Keeps a set of controls from taking input while a run goes on. Closing
// takes effect at once, by dropping the controls' mouse and keyboard
// events; the looks follow after a delay (the controls disabled, a busy
// cursor over them), so that a run shorter than that does not flash.

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QEvent;
class QWidget;

class TInputGate : public QObject {
    Q_OBJECT

public:
    // `blocked` take no input while closed. The busy cursor goes on `area`,
    // the window that holds them, and `live` (the controls that stay usable)
    // keep the arrow; the keyboard focus moves to `focusHolder` rather than
    // on to the next control when the focused one is disabled.
    TInputGate(QWidget* area, const QList<QWidget*>& blocked, const QList<QWidget*>& live, QWidget* focusHolder);

    // Drops input to the blocked controls from now on; they look disabled
    // after `looksDelayMs`.
    void Close(int looksDelayMs);

    // Gives the controls back as they were, the focus included.
    void Open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowClosed();

    // A widget's own cursor, or none when it takes its parent's.
    struct TCursorSetting {
        QWidget* Widget;
        bool Own;
        QCursor Cursor;
    };
    static TCursorSetting CursorSetting(QWidget* widget);
    static void Restore(const TCursorSetting& setting);

    QWidget* area_;
    QList<QWidget*> blocked_;
    QList<QWidget*> live_;
    QWidget* focusHolder_;
    QTimer looksDelay_;
    QList<TCursorSetting> cursorsBefore_;
    QPointer<QWidget> focusBefore_;
    bool closed_ = false;
    bool looksClosed_ = false;
};
