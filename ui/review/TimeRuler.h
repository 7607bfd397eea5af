// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <cstdint>

namespace ui {

// The time scale over the detail view: ticks at round times labelled h:mm:ss.mmm, or, zoomed in
// so far that a millisecond spans most of the gap between labels, at round frame numbers
// (counted from 1). It shows what the detail view reports through SetVisibleRange. GUI thread.
class TimeRuler : public QWidget
{
    Q_OBJECT

public:
    explicit TimeRuler(QWidget* parent = nullptr);

    void SetSampleRate(std::uint32_t rate);
    void SetVisibleRange(double firstFrame, double frames);

    // The labels drawn, left to right: what a reader sees at each tick.
    QStringList Labels() const;

    QSize sizeHint() const override;

    // Labels are at least this far apart.
    static constexpr int kLeastLabelGap = 90;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tick
    {
        double x;
        QString label;
    };

    std::vector<Tick> Ticks() const;

    std::uint32_t rate_ = 44100;
    double first_ = 0.0;
    double frames_ = 0.0;
};

} // namespace ui
