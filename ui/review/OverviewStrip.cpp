// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/OverviewStrip.h"

#include "ui/review/PassShades.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace ui {

namespace {

// Draws the whole recording in one strip, with a box over the visible range and a row of repair
// ticks at the bottom. Until SetEnvelope delivers the waveform, the strip shows the reading
// progress. XOf and FrameAt convert between frames and pixels for drawing and for the mouse. Mouse
// and keys do not move the box: they emit CentreRequested, and the box changes when
// SetVisibleRange is called. A press on a tick emits RepairClicked instead.
constexpr int kTickHeight = 6;
const QColor kEnvelopeColours[2] = {QColor(20, 80, 200), QColor(0, 130, 60)};

} // namespace

OverviewStrip::OverviewStrip(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(56);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void OverviewStrip::SetRecording(std::uint64_t totalFrames,
                                 int channels,
                                 const review::RepairList* repairs)
{
    totalFrames_ = totalFrames;
    channels_ = channels;
    repairs_ = repairs;
    update();
}

void OverviewStrip::SetProgress(double fraction)
{
    progress_ = fraction;
    update();
}

void OverviewStrip::SetEnvelope(review::Envelope envelope)
{
    envelope_ = std::move(envelope);
    update();
}

void OverviewStrip::SetVisibleRange(double firstFrame, double frames)
{
    visibleFirst_ = firstFrame;
    visibleFrames_ = frames;
    update();
}

double OverviewStrip::FrameAt(double x) const
{
    // With 1000000 frames over 500 pixels, x = 100 gives 200000, and XOf turns that back into 100.
    // Both return 0 where they would divide by zero.
    return width() > 0 ? x * static_cast<double>(totalFrames_) / width() : 0.0;
}

double OverviewStrip::XOf(double frame) const
{
    return totalFrames_ > 0 ? frame * width() / static_cast<double>(totalFrames_) : 0.0;
}

QRectF OverviewStrip::VisibleBox() const
{
    const double x0 = XOf(visibleFirst_);
    // At least a few pixels, so the box can be seen and grabbed in a long recording.
    const double w = std::max(3.0, XOf(visibleFirst_ + visibleFrames_) - x0);
    return QRectF(x0, 0.5, w, height() - 1.0);
}

void OverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(248, 248, 248));
    if (envelope_) {
        PaintEnvelope(painter);
    } else {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect(),
                         Qt::AlignCenter,
                         tr("Reading the recording... %1%").arg(static_cast<int>(progress_ * 100)));
    }
    PaintTicks(painter);
    // A thicker box shows where the keys go.
    painter.setPen(QPen(Qt::black, hasFocus() ? 2 : 1));
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawRect(VisibleBox());
}

void OverviewStrip::PaintEnvelope(QPainter& painter)
{
    const std::size_t columns = envelope_->size();
    // The tick row at the bottom is kept free: 56 pixels and two channels give lanes of 25.
    // channels_ must be 1 or 2, as it divides here and indexes two colours.
    const int lane = (height() - kTickHeight) / channels_;
    for (int side = 0; side < channels_; ++side) {
        const double middle = side * lane + lane / 2.0;
        painter.setPen(kEnvelopeColours[side]);
        for (int x = 0; x < width(); ++x) {
            // The envelope's columns under this pixel, merged.
            const std::size_t from = columns * x / width();
            // With 1000 columns on 300 pixels, pixel 1 merges columns 3 to 5. With 100 columns it
            // would get none, so from + 1 makes it repeat column 0.
            const std::size_t to = std::max(from + 1, columns * (x + 1) / width());
            review::Extent merged;
            for (std::size_t c = from; c < std::min(to, columns); ++c) {
                const review::Extent& e = (*envelope_)[c][side];
                if (!e.Empty()) {
                    merged.low = std::min(merged.low, e.low);
                    merged.high = std::max(merged.high, e.high);
                }
            }
            if (!merged.Empty()) {
                const double scale = lane / 2.0 - 1.0;
                painter.drawLine(QPointF(x + 0.5, middle - merged.high * scale),
                                 QPointF(x + 0.5, middle - merged.low * scale));
            }
        }
    }
}

void OverviewStrip::PaintTicks(QPainter& painter)
{
    if (repairs_ == nullptr || width() <= 0) {
        return;
    }
    // One mark per pixel and pass however many repairs share it, drawn in the order the passes
    // are made, so that a later pass's mark lies over an earlier one's.
    constexpr std::size_t kPasses = review::kPassesInOrder.size();
    std::vector<std::array<bool, kPasses>> marks(static_cast<std::size_t>(width()));
    for (std::size_t row = 0; row < repairs_->Count(); ++row) {
        const review::Repair& r = repairs_->At(row);
        // Repair frames count from 1, hence the 1 taken off. The clamp keeps the index inside
        // marks even for a position at the very end.
        const auto x = std::clamp(static_cast<int>(XOf(r.first - 1.0)), 0, width() - 1);
        // A rank past the last pass would index outside the array, so such a repair gets no mark.
        if (const std::size_t rank = review::PassRank(r.pass); rank < kPasses) {
            marks[static_cast<std::size_t>(x)][rank] = true;
        }
    }
    for (std::size_t rank = 0; rank < kPasses; ++rank) {
        painter.setPen(PassShade(review::kPassesInOrder[rank]).darker(170));
        for (int x = 0; x < width(); ++x) {
            if (marks[static_cast<std::size_t>(x)][rank]) {
                painter.drawLine(x, height() - kTickHeight, x, height() - 1);
            }
        }
    }
}

void OverviewStrip::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (repairs_ != nullptr && event->position().y() >= height() - kTickHeight) {
        constexpr double kTickSlack = 2.0;
        std::optional<std::size_t> nearest;
        double distance = kTickSlack;
        for (std::size_t row = 0; row < repairs_->Count(); ++row) {
            const double d = std::abs(XOf(repairs_->At(row).first - 1.0) - x);
            // The allowed distance starts at 2 pixels and shrinks to that of the nearest tick so
            // far; at equal distance the later row wins. With no tick that near, the press goes on
            // to the box.
            if (d <= distance) {
                nearest = row;
                distance = d;
            }
        }
        if (nearest) {
            emit RepairClicked(*nearest);
            return;
        }
    }
    const QRectF box = VisibleBox();
    // Grabbing the box keeps the pointer where it took hold; elsewhere the box jumps there.
    grabOffset_ = box.contains(event->position()) ? FrameAt(box.center().x()) - FrameAt(x) : 0.0;
    // With the box centred on frame 5000 and a press at 4800, the offset is 200, so the request is
    // 5000 and nothing moves.
    emit CentreRequested(FrameAt(x) + grabOffset_);
}

void OverviewStrip::keyPressEvent(QKeyEvent* event)
{
    // The arrows move by the full visible width, so the new stretch adjoins the old one; the
    // request is not limited to the recording here.
    const double centre = visibleFirst_ + visibleFrames_ / 2;
    switch (event->key()) {
    case Qt::Key_Left:
        emit CentreRequested(centre - visibleFrames_);
        break;
    case Qt::Key_Right:
        emit CentreRequested(centre + visibleFrames_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        emit CentreRequested(FrameAt(event->position().x()) + grabOffset_);
    }
}

} // namespace ui
