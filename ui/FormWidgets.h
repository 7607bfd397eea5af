// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QKeySequence>
#include <QString>

#include <functional>

class QAbstractButton;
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

// Runs handler whenever button becomes checked, by the user or by the program.
void OnChecked(QAbstractButton* button, std::function<void()> handler);

// Runs handler at each left click on widget (a press and a release inside it).
void OnClick(QWidget* widget, std::function<void()> handler);

// The key presses button from anywhere in window, only while button is enabled.
void PressWithKey(QWidget* window, const QKeySequence& key, QAbstractButton* button);

// Enter (either key) in edit presses button, only while button is enabled, and never reaches
// the window's own Enter key.
void PressWithEnterIn(QLineEdit* edit, QAbstractButton* button);

// Enter (either key) in edit runs handler, and never reaches the window's own Enter key.
void OnEnterIn(QLineEdit* edit, std::function<void()> handler);

} // namespace ui
