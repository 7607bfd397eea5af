#include "FormWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {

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

} // namespace

void SetBackground(QWidget* widget, const QColor& colour, const QColor& text)
{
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
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void OnChecked(QAbstractButton* button, std::function<void()> handler)
{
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
    QObject::connect(new QShortcut(key, window), &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

} // namespace ui
