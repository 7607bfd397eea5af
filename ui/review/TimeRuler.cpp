// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/TimeRuler.h"

#include <QPainter>

#include <cmath>

namespace ui {

namespace {

// Round steps: 1, 2 and 5 times a power of ten, at least `least`.
double RoundStep(double least)
{
    // Example: for 0.03 the power is 0.01, and 0.01 and 0.02 are too small, so the step is 0.05.
    // The argument must be above zero for the logarithm to exist; Ticks sees to that by returning
    // early on an empty range or width.
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= least) {
            return m * power;
        }
    }
    return 10.0 * power;
}

QString TimeLabel(double seconds, double step)
{
    // Rounding to whole milliseconds comes before the split, so a carry reaches every field:
    // 59.9996 s becomes 60000 ms and reads 0:01:00, not 59 seconds and 1000 thousandths.
    const auto millis = static_cast<std::int64_t>(std::llround(seconds * 1000.0));
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(millis / 3600000)
                       .arg(millis / 60000 % 60, 2, 10, QLatin1Char('0'))
                       .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'));
    // Three decimals are enough, because Ticks changes to frame numbers before the least step
    // falls under a millisecond.
    if (step < 1.0) {
        text += QStringLiteral(".%1").arg(millis % 1000, 3, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace

TimeRuler::TimeRuler(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TimeRuler::sizeHint() const
{
    return {200, fontMetrics().height() + 8};
}

void TimeRuler::SetSampleRate(std::uint32_t rate)
{
    // Ticks divides by the rate, so zero is replaced by 1.
    rate_ = rate == 0 ? 1 : rate;
    update();
}

void TimeRuler::SetVisibleRange(double firstFrame, double frames)
{
    first_ = firstFrame;
    frames_ = frames;
    update();
}

std::vector<TimeRuler::Tick> TimeRuler::Ticks() const
{
    std::vector<Tick> ticks;
    if (frames_ <= 0.0 || width() <= 0) {
        return ticks;
    }
    // Example: 441000 frames at 44100 Hz over 900 pixels are 490 frames per pixel, so labels need
    // 90 * 490 = 44100 frames between them, which gives a step of one second.
    const double framesPerPixel = frames_ / width();
    const double leastFrames = kLeastLabelGap * framesPerPixel;
    // Zoomed in below a millisecond between labels, frames name the places more exactly.
    const bool inFrames = leastFrames < rate_ / 1000.0;
    const double stepFrames =
        inFrames ? RoundStep(std::max(1.0, leastFrames)) : RoundStep(leastFrames / rate_) * rate_;
    // Starts at the first multiple of the step inside the range, so ticks stay on the same round
    // places while the view scrolls.
    for (double at = std::ceil(first_ / stepFrames) * stepFrames; at <= first_ + frames_;
         at += stepFrames) {
        const double x = (at - first_) / framesPerPixel;
        const QString label = inFrames ? tr("frame %1").arg(static_cast<qint64>(at) + 1)
                                       : TimeLabel(at / rate_, stepFrames / rate_);
        ticks.push_back({x, label});
    }
    return ticks;
}

QStringList TimeRuler::Labels() const
{
    QStringList labels;
    for (const Tick& tick : Ticks()) {
        labels << tick.label;
    }
    return labels;
}

void TimeRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().windowText().color());
    for (const Tick& tick : Ticks()) {
        painter.drawLine(QPointF(tick.x, height() - 5), QPointF(tick.x, height()));
        painter.drawText(QPointF(tick.x + 3, height() - 6), tick.label);
    }
}

} // namespace ui
