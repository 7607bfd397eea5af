// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {

// Attaches behaviour to existing Qt widgets without subclassing them: event filters catch clicks
// and Enter, and signal connections handle checked buttons and shortcut keys. Each filter object
// is a child of the widget it watches, which keeps it alive and deletes it with that widget. The
// filters return true for an event they have used, so the widget itself does not see it, and false
// to let everything else through.
class ClickWatch : public QObject
{
public:
    ClickWatch(QWidget* widget, std::function<void()> handler)
        : QObject(widget)
        , widget_(widget)
        , handler_(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != widget_ || event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so a press dragged off the widget is dropped here.
        if (mouse->button() != Qt::LeftButton ||
            !widget_->rect().contains(mouse->position().toPoint())) {
            return false;
        }
        handler_();
        return true;
    }

private:
    QWidget* widget_;
    std::function<void()> handler_;
};

// Takes Enter from the window's shortcuts while the edit has the focus, and runs the handler.
class EnterWatch : public QObject
{
public:
    EnterWatch(QLineEdit* edit, std::function<void()> handler)
        : QObject(edit)
        , handler_(std::move(handler))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        // One Enter stroke can arrive twice, first as ShortcutOverride and then as KeyPress. Both
        // are claimed, but the handler runs on the KeyPress alone, so once per stroke.
        const bool shortcut = event->type() == QEvent::ShortcutOverride;
        if (!shortcut && event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            return false;
        }
        // Accepting the override keeps the shortcut from firing; the key press then follows.
        event->accept();
        if (!shortcut) {
            handler_();
        }
        return true;
    }

private:
    std::function<void()> handler_;
};

} // namespace

void SetBackground(QWidget* widget, const QColor& colour, const QColor& text)
{
    // Changing a copy of the widget's own palette leaves its other colour roles as they were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

QColor ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

void SetEditText(QLineEdit* edit, const QString& text)
{
    // Besides signalling a change, setText moves the cursor to the end and clears the undo
    // history, so skipping an equal text leaves someone typing undisturbed.
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void OnChecked(QAbstractButton* button, std::function<void()> handler)
{
    // toggled also fires when a button loses its check, as when another radio button of its group
    // is chosen; that case is ignored.
    QObject::connect(button, &QAbstractButton::toggled, button, [handler](bool checked) {
        if (checked) {
            handler();
        }
    });
}

void OnClick(QWidget* widget, std::function<void()> handler)
{
    new ClickWatch(widget, std::move(handler));
}

void PressWithKey(QWidget* window, const QKeySequence& key, QAbstractButton* button)
{
    // The shortcut belongs to window, while button is the connection's context, so the connection
    // ends if button is deleted first. Whether it is enabled is read at each key press.
    QObject::connect(new QShortcut(key, window), &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

void PressWithEnterIn(QLineEdit* edit, QAbstractButton* button)
{
    // The button is held as a bare pointer, so it must live as long as edit can receive keys.
    // Enter is swallowed even while the button is disabled.
    OnEnterIn(edit, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

void OnEnterIn(QLineEdit* edit, std::function<void()> handler)
{
    new EnterWatch(edit, std::move(handler));
}

} // namespace ui
