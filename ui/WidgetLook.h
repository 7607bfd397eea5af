#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

namespace ui {

// Fills a panel or label with colour and writes its text in text.
void SetBackground(QWidget* widget, const QColor& colour, const QColor& text);

// The system's button face colour, the normal background of the window's panels.
QColor ButtonFace();

// Sets an edit box's text unless it already holds it, so that no change handler fires for a text
// set to its own value.
void SetEditText(QLineEdit* edit, const QString& text);

} // namespace ui
