/*
 * Helpers that recolour a widget through a copy of its own palette, so its other colours stay,
 * read the application's palette, and compare before writing an edit box.
 */
#include "WidgetLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace ui {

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

} // namespace ui
