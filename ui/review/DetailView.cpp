// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/DetailView.h"

#include "review/AsSaved.h"
#include "ui/review/PassShades.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Draws a recording's waveforms before and after repair, and turns wheel, mouse and keys into
// scrolling, zooming and marking. Changes of position or zoom go through SetView, which limits
// them, asks for a repaint and emits ViewChanged. A paint works out the whole frames in view, has
// Read reduce both files to envelopes, then draws a lane per channel and lays the mark on top.
// RepairsChanged must run after the repair list or the result changes, since painting uses the
// sets it builds.
constexpr std::size_t kBlockFrames = 16384;
const QColor kSourceColour(150, 150, 150);
const QColor kResultColours[2] = {QColor(20, 80, 200), QColor(0, 130, 60)};
const QColor kDifferenceColour(200, 30, 30);
// One notch of the wheel zooms by this factor.
constexpr double kZoomStep = 1.25;

} // namespace

// One column per pixel when zoomed out; one per frame when zoomed in, so that each column is
// then the frame's own sample.
struct DetailView::Visible
{
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    review::Envelope source;
    review::Envelope result;
    review::Envelope difference; // result minus source; read only for the difference view
    // Stays 0 unless the difference is shown and the files differ in view; PaintLane then scales
    // by the gain rather than divide by it.
    float largestDifference = 0.0f;
};

DetailView::DetailView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, PointerAt would be emitted only while a button is held.
    setMouseTracking(true);
    setMinimumHeight(160);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget before it can
    // return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DetailView::~DetailView() = default;

void DetailView::SetRecording(std::unique_ptr<review::WavAudio> source,
                              std::unique_ptr<review::WavAudio> result,
                              const review::RepairList* repairs)
{
    source_ = std::move(source);
    result_ = std::move(result);
    repairs_ = repairs;
    // Runs after the members are set, as it reads repairs_; SetView follows to limit the old
    // position to the new result's length.
    RepairsChanged();
    SetView(first_, framesPerPixel_);
}

void DetailView::ResultRewritten(std::unique_ptr<review::WavAudio> result)
{
    result_ = std::move(result);
    // Rebuilds asSaved_, whose drawn repairs belong to the replaced result. Position and zoom
    // stay, and no ViewChanged is emitted.
    RepairsChanged();
}

void DetailView::RepairsChanged()
{
    takenBack_ = review::SpanSet(repairs_ != nullptr ? repairs_->TakenBack()
                                                     : std::vector<review::Repair>{});
    allRepairs_ =
        review::SpanSet(repairs_ != nullptr ? repairs_->All() : std::vector<review::Repair>{});
    // Repairs still to be made are drawn as saving will make them, each drawn once until the
    // list (or, through a save or an undo, the result) changes.
    asSaved_ = std::make_unique<review::AsSaved>(
        takenBack_,
        repairs_ != nullptr ? repairs_->PendingKept() : std::vector<review::Repair>{},
        allRepairs_);
    update();
}

double DetailView::TotalFrames() const
{
    return result_ ? static_cast<double>(result_->FrameCount()) : 0.0;
}

double DetailView::MaxFramesPerPixel() const
{
    const double rate = result_ ? result_->SampleRate() : 44100.0;
    // At 44100 frames a second and 1000 pixels the limit is 30 * 44100 / 1000 = 1323 frames a
    // pixel. The outer max keeps it from falling below the lower limit, which std::clamp requires.
    return std::max(kMinFramesPerPixel, kMaxSeconds * rate / std::max(1, width()));
}

void DetailView::SetView(double firstFrame, double framesPerPixel)
{
    // The zoom is set first, because VisibleFrames depends on it. With 100000 frames, 1000 pixels
    // and 8 frames a pixel, 8000 are visible and the left edge may go up to 92000; a recording
    // shorter than the view is held at 0.
    framesPerPixel_ = std::clamp(framesPerPixel, kMinFramesPerPixel, MaxFramesPerPixel());
    const double last = std::max(0.0, TotalFrames() - VisibleFrames());
    first_ = std::clamp(firstFrame, 0.0, last);
    shownWidth_ = width();
    update();
    emit ViewChanged(first_, VisibleFrames());
}

void DetailView::CentreOn(double frame)
{
    SetView(frame - VisibleFrames() / 2, framesPerPixel_);
}

void DetailView::ShowSpan(double first, double end)
{
    // A span of 100 frames asks for 100 / 0.25 = 400 across, which is 0.5 frames a pixel at 800
    // pixels, so the span takes 200 of them. A single frame would ask for 4 and gets 32.
    const double shown = std::max({(end - first) / kSpanShare, kLeastShownFrames});
    const double zoom = shown / std::max(1, width());
    SetView((first + end) / 2 - width() * zoom / 2, zoom);
}

void DetailView::ZoomBy(double factor)
{
    const double middle = first_ + VisibleFrames() / 2;
    // Limited here as well as in SetView, because the left edge is worked out from it: with an
    // unlimited zoom the middle would shift once a limit is reached.
    const double zoom =
        std::clamp(framesPerPixel_ / factor, kMinFramesPerPixel, MaxFramesPerPixel());
    SetView(middle - width() * zoom / 2, zoom);
}

void DetailView::ZoomToFit()
{
    SetView(0.0, TotalFrames() / std::max(1, width()));
}

void DetailView::SetGain(double gain)
{
    gain_ = std::clamp(gain, 1.0, kMaxGain);
    update();
}

void DetailView::SetDifference(bool on)
{
    difference_ = on;
    update();
}

DetailView::Visible DetailView::Read(std::uint64_t first, std::uint64_t count, std::size_t columns)
{
    Visible visible;
    visible.first = first;
    visible.count = count;
    review::EnvelopeBuilder source(count, columns);
    review::EnvelopeBuilder result(count, columns);
    review::EnvelopeBuilder difference(count, columns);
    std::vector<review::Frame> s;
    std::vector<review::Frame> r;
    std::vector<review::Frame> d;
    for (std::uint64_t done = 0; done < count;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, count - done));
        s = source_->Read(first + done, want);
        r = result_->Read(first + done, want);
        // The shorter of the two reads counts, so that source and result stay paired frame by
        // frame. When either file runs out, the loop must end here, as done would no longer
        // advance.
        const std::size_t got = std::min(s.size(), r.size());
        if (got == 0) {
            break;
        }
        s.resize(got);
        r.resize(got);
        // Goes before the envelopes and the difference are fed, so that they are built from the
        // samples as saving would write them.
        if (asSaved_) {
            asSaved_->Apply(*result_, first + done, s, r);
        }
        source.Add(s.data(), got);
        result.Add(r.data(), got);
        if (difference_) {
            d.resize(got);
            for (std::size_t i = 0; i < got; ++i) {
                d[i] = {r[i].left - s[i].left, r[i].right - s[i].right};
                // Taken over left and right together, so both lanes of the difference share one
                // magnification.
                visible.largestDifference = std::max(
                    {visible.largestDifference, std::abs(d[i].left), std::abs(d[i].right)});
            }
            difference.Add(d.data(), got);
        }
        done += got;
    }
    visible.source = source.Take();
    visible.result = result.Take();
    visible.difference = difference.Take();
    return visible;
}

void DetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!source_ || !result_ || width() <= 0) {
        return;
    }
    // Widens the view to whole frames: a view of 10.4 to 30.4 reads frames 10 to 31, counted from
    // 0. The extra one past the edge lets the joined line run out of sight rather than stop short.
    const auto first = static_cast<std::uint64_t>(std::floor(first_));
    const auto end = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(first_ + VisibleFrames())) + 1, result_->FrameCount());
    if (end <= first) {
        return;
    }
    const std::uint64_t count = end - first;
    const bool lines = framesPerPixel_ < kLinesBelow;
    const Visible visible = Read(
        first, count, lines ? static_cast<std::size_t>(count) : static_cast<std::size_t>(width()));
    for (int channel = 1; channel <= Channels(); ++channel) {
        PaintLane(painter, LaneRect(channel), channel, visible);
    }
    if (Channels() == 2) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawLine(0, height() / 2, width(), height() / 2);
    }
    PaintMark(painter);
}

void DetailView::PaintMark(QPainter& painter)
{
    if (!Marked()) {
        return;
    }
    const double x0 = (std::min(markStart_, markEnd_) - first_) / framesPerPixel_;
    const double x1 = (std::max(markStart_, markEnd_) - first_) / framesPerPixel_;
    for (int channel = 1; channel <= Channels(); ++channel) {
        if (markLanes_ & (1 << (channel - 1))) {
            const QRect lane = LaneRect(channel);
            painter.fillRect(QRectF(x0, lane.top(), std::max(1.0, x1 - x0), lane.height()),
                             QColor(60, 120, 255, 70));
        }
    }
}

double DetailView::BoundaryAt(double x) const
{
    // Rounds to the nearest boundary between frames: with first_ at 100 and 0.25 frames a pixel, x
    // = 9 gives 102.25 and so 102. A pointer outside the recording gives its start or end.
    return std::clamp(std::round(first_ + x * framesPerPixel_), 0.0, TotalFrames());
}

std::optional<DetailView::Mark> DetailView::Marked() const
{
    const double from = std::min(markStart_, markEnd_);
    const double to = std::max(markStart_, markEnd_);
    if (markLanes_ == 0 || to - from < 1.0) {
        return std::nullopt;
    }
    // Boundaries 102 and 105 enclose the frames 103 to 105 when counted from 1, hence the 1 added
    // to the start alone.
    Mark mark{static_cast<std::uint32_t>(from) + 1, static_cast<std::uint32_t>(to), {}};
    for (int channel = 1; channel <= Channels(); ++channel) {
        if (markLanes_ & (1 << (channel - 1))) {
            mark.channels.push_back(channel);
        }
    }
    return mark;
}

void DetailView::ClearMark()
{
    markLanes_ = 0;
    markStart_ = markEnd_ = 0.0;
    update();
    emit MarkChanged();
}

int DetailView::Channels() const
{
    return result_ && result_->Format().channels == 1 ? 1 : 2;
}

QRect DetailView::LaneRect(int channel) const
{
    if (Channels() == 1) {
        return rect(); // a mono file's one channel, over the whole height
    }
    // An odd height gives the lower lane the spare pixel: 161 splits into 80 and 81. ChannelAt
    // divides at the same height.
    const int half = height() / 2;
    return channel == 1 ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
}

int DetailView::ChannelAt(double y) const
{
    return Channels() == 2 && y >= height() / 2 ? 2 : 1;
}

void DetailView::SetSelection(std::vector<std::size_t> rows)
{
    selection_ = std::move(rows);
    update();
}

std::optional<std::size_t> DetailView::RepairAt(QPointF point) const
{
    if (repairs_ == nullptr) {
        return std::nullopt;
    }
    const double frame = first_ + point.x() * framesPerPixel_;
    const double slack = 2 * framesPerPixel_;
    const int channel = ChannelAt(point.y());
    std::optional<std::size_t> found;
    for (std::size_t row = 0; row < repairs_->Count(); ++row) {
        const review::Repair& r = repairs_->At(row);
        // Repair positions count from 1, so 103 to 105 covers 102 to 105 here; at 8 frames a pixel
        // the slack of 16 widens that to 86 to 121. Of equally short repairs the lower row wins.
        if (r.channel == channel && r.first - 1.0 - slack <= frame && frame < r.last + slack &&
            (!found || r.Length() < repairs_->At(*found).Length())) {
            found = row;
        }
    }
    return found;
}

std::pair<review::Frame, review::Frame> DetailView::SamplesAt(std::uint64_t frame)
{
    if (!source_ || !result_) {
        return {};
    }
    std::vector<review::Frame> s = source_->Read(frame, 1);
    std::vector<review::Frame> r = result_->Read(frame, 1);
    if (s.empty() || r.empty()) {
        return {};
    }
    takenBack_.Restore(frame, s, r);
    return {s[0], r[0]};
}

void DetailView::PaintLane(QPainter& painter,
                           const QRect& lane,
                           int channel,
                           const Visible& visible)
{
    const auto x = [this](double frame) { return (frame - first_) / framesPerPixel_; };
    // Shading first, so the waveforms lie on top of it.
    if (repairs_ != nullptr) {
        for (std::size_t row = 0; row < repairs_->Count(); ++row) {
            const review::Repair& r = repairs_->At(row);
            if (r.channel != channel || r.last < first_ ||
                r.first - 1.0 > first_ + VisibleFrames()) {
                continue;
            }
            const double x0 = x(r.first - 1.0);
            const double x1 = x(r.last);
            const QRectF span(x0, lane.top(), std::max(1.0, x1 - x0), lane.height());
            const QColor shade = PassShade(r.pass);
            painter.fillRect(span,
                             repairs_->Kept(row) ? QBrush(shade)
                                                 : QBrush(shade.darker(130), Qt::BDiagPattern));
        }
    }
    painter.save();
    // At a high gain the trace reaches beyond its lane; the clip keeps it out of the other one
    // until restore lifts it.
    painter.setClipRect(lane);
    const double middle = lane.top() + lane.height() / 2.0;
    // Two pixels stay free at the top and bottom, so a lane 80 high has 38 to full scale. A
    // largest difference of 0.05 then gives a scale of 38 * 0.9 / 0.05 = 684: the peak reaches
    // 34.2 pixels, and PaintScale is told 18.
    const double fullScale = lane.height() / 2.0 - 2.0;
    // The difference fills the lane at its largest; the waveforms are as the vertical zoom says.
    const double scale = difference_ && visible.largestDifference > 0.0f
                             ? fullScale * 0.9 / visible.largestDifference
                             : fullScale * gain_;
    const auto y = [&](float sample) { return middle - sample * scale; };
    const int side = channel - 1;
    const bool lines = framesPerPixel_ < kLinesBelow;
    std::vector<std::pair<const review::Envelope*, QColor>> traces;
    if (difference_) {
        traces.emplace_back(&visible.difference, kDifferenceColour);
    } else {
        traces.emplace_back(&visible.source, kSourceColour);
        traces.emplace_back(&visible.result, kResultColours[side]);
    }
    for (const auto& [trace, colour] : traces) {
        const review::Envelope& envelope = *trace;
        painter.setPen(QPen(colour, 1));
        if (lines) {
            QPainterPath path;
            for (std::size_t i = 0; i < envelope.size(); ++i) {
                // The half puts a sample in the middle of its frame: index 102 covers 102 to 103
                // and is drawn at 102.5.
                const QPointF point(x(visible.first + i + 0.5), y(envelope[i][side].high));
                if (i == 0) {
                    path.moveTo(point);
                } else {
                    path.lineTo(point);
                }
            }
            painter.drawPath(path);
            // Dots appear from four pixels a frame on, where, at 3 pixels across, they still stand
            // apart.
            if (framesPerPixel_ <= 0.25) {
                painter.setBrush(painter.pen().color());
                for (std::size_t i = 0; i < envelope.size(); ++i) {
                    painter.drawEllipse(
                        QPointF(x(visible.first + i + 0.5), y(envelope[i][side].high)), 1.5, 1.5);
                }
                // A brush left set would fill the next trace's path as an area.
                painter.setBrush(Qt::NoBrush);
            }
        } else {
            // Columns were read from the first whole frame on; the view may begin inside it.
            const double shift = x(static_cast<double>(visible.first));
            for (std::size_t c = 0; c < envelope.size(); ++c) {
                const review::Extent& e = envelope[c][side];
                if (!e.Empty()) {
                    const double px = shift + c;
                    painter.drawLine(QPointF(px, y(e.high)), QPointF(px, y(e.low)));
                }
            }
        }
    }
    if (repairs_ != nullptr) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        for (const std::size_t row : selection_) {
            if (row < repairs_->Count() && repairs_->At(row).channel == channel) {
                const review::Repair& r = repairs_->At(row);
                const double x0 = x(r.first - 1.0);
                const double x1 = std::max(x(r.last), x0 + 1.0);
                // A pixel outside the span, so the outline does not cover a narrow repair, and a
                // pixel inside the lane, so the clip spares it.
                painter.drawRect(QRectF(x0 - 1, lane.top() + 1, x1 - x0 + 2, lane.height() - 2));
            }
        }
    }
    PaintScale(painter, lane, channel, scale / fullScale);
    painter.restore();
}

void DetailView::PaintScale(QPainter& painter, const QRect& lane, int channel, double magnified)
{
    const QString name = Channels() == 1 ? tr("Mono") : channel == 1 ? tr("Left") : tr("Right");
    // At a gain of 4 the lane's edges stand for 0.25, so they read +0.25 and -0.25; the difference
    // view names its magnification instead.
    const QString top = difference_ ? tr("difference \u00d7%1").arg(magnified, 0, 'f', 1)
                                    : QStringLiteral("+%1").arg(1.0 / gain_, 0, 'g', 3);
    const QString bottom =
        difference_ ? QString() : QStringLiteral("\u2212%1").arg(1.0 / gain_, 0, 'g', 3);
    painter.setPen(QColor(90, 90, 90));
    const QRect text = lane.adjusted(4, 2, -4, -2);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, name);
    painter.drawText(text, Qt::AlignRight | Qt::AlignTop, top);
    painter.drawText(text, Qt::AlignRight | Qt::AlignBottom, bottom);
}

void DetailView::wheelEvent(QWheelEvent* event)
{
    // Qt counts 120 to a notch; a fine wheel or touchpad may send less, such as 30, which gives a
    // quarter step.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        SetGain(gain_ * std::pow(kZoomStep, notches));
        event->accept();
        return;
    }
    // The frame under the pointer stays under it.
    const double px = event->position().x();
    const double under = first_ + px * framesPerPixel_;
    const double zoomed = std::clamp(
        framesPerPixel_ * std::pow(kZoomStep, -notches), kMinFramesPerPixel, MaxFramesPerPixel());
    // At first_ 1000 and 8 frames a pixel, pixel 100 lies on frame 1800. One notch in gives 6.4,
    // and 1800 - 640 = 1160 becomes the left edge, which puts 1800 at pixel 100 again.
    SetView(under - px * zoomed, zoomed);
    event->accept();
}

void DetailView::mousePressEvent(QMouseEvent* event)
{
    dragStart_ = event->position();
    // mouseMoveEvent scrolls from this position and not from the last move, so being held at an
    // end adds up no error.
    dragFirst_ = first_;
    setFocus();
    marking_ = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    if (marking_) {
        markStart_ = markEnd_ = BoundaryAt(event->position().x());
        markLanes_ = 1 << (ChannelAt(event->position().y()) - 1);
        update();
    }
}

void DetailView::mouseMoveEvent(QMouseEvent* event)
{
    if (marking_ && (event->buttons() & Qt::LeftButton)) {
        markEnd_ = BoundaryAt(event->position().x());
        // Lanes are added and not taken away, so a drag that returns to its first lane still marks
        // both.
        markLanes_ |= 1 << (ChannelAt(event->position().y()) - 1);
        update();
    } else if (event->buttons() & Qt::LeftButton) {
        SetView(dragFirst_ - (event->position().x() - dragStart_.x()) * framesPerPixel_,
                framesPerPixel_);
    }
    const double frame = first_ + event->position().x() * framesPerPixel_;
    if (frame >= 0.0 && frame < TotalFrames()) {
        emit PointerAt(static_cast<std::uint64_t>(frame), ChannelAt(event->position().y()));
    }
}

void DetailView::mouseReleaseEvent(QMouseEvent* event)
{
    constexpr double kClickSlack = 3.0; // pixels a click may move and not be a drag
    // Returns early so that a Shift click does not also count as a click on a repair.
    if (marking_) {
        marking_ = false;
        emit MarkChanged();
        return;
    }
    if (event->button() == Qt::LeftButton &&
        std::abs(event->position().x() - dragStart_.x()) < kClickSlack) {
        if (const auto row = RepairAt(event->position())) {
            emit RepairClicked(*row);
        }
    }
}

void DetailView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        SetView(0.0, framesPerPixel_);
        break;
    case Qt::Key_End:
        SetView(TotalFrames(), framesPerPixel_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Growing from 800 to 1000 pixels at 8 frames a pixel moves the left edge 800 frames back, half of
// the 1600 gained. shownWidth_ holds the old width until SetView updates it.
void DetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // What was in the middle stays there.
    SetView(first_ + (shownWidth_ - width()) * framesPerPixel_ / 2, framesPerPixel_);
}

} // namespace ui
