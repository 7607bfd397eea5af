// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/AsSaved.h"
#include "review/Envelope.h"
#include "review/RepairList.h"
#include "review/SpanSet.h"
#include "review/WavAudio.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

// Both channels of a stretch of the recording, left above right (a mono file's one channel over
// the whole height): the source in grey under the
// result in colour, each repaired span shaded by its pass (hatched when it is to be taken back,
// and then the result shows the source there, as saving would write it). Zoomed in far enough,
// the samples are points joined by lines. The wheel zooms around the pointer, dragging scrolls,
// Home and End go to the ends. Each lane is named by its channel, with its amplitude at the top
// and bottom edges; the selected repairs are outlined. Reads only the frames on screen, at each
// paint. Shift and a drag mark a span, in the lanes the drag goes over. GUI thread.
//
// Positions are in frames counted from 0, fractional: frame number n covers n - 1 .. n.
class DetailView : public QWidget
{
    Q_OBJECT

public:
    explicit DetailView(QWidget* parent = nullptr);
    ~DetailView() override;

    // The files shown and the repairs shaded; the list stays the caller's and must outlive this
    // view's use of it. Call RepairsChanged after a tick changed.
    void SetRecording(std::unique_ptr<review::WavAudio> source,
                      std::unique_ptr<review::WavAudio> result,
                      const review::RepairList* repairs);
    void RepairsChanged();
    // The result file was written anew (a save, or its undo): reads on from the new one, since
    // the one opened before is the replaced file.
    void ResultRewritten(std::unique_ptr<review::WavAudio> result);

    // Sets the frame at the left edge and the zoom, within the limits below.
    void SetView(double firstFrame, double framesPerPixel);
    void CentreOn(double frame);
    // Zooms so that frames first .. end (end not included) fill a readable part of the middle of
    // the view, with as much again on either side: at least kSpanShare of the width, and
    // never fewer than kLeastShownFrames frames across, so a one-frame repair is wide too.
    void ShowSpan(double first, double end);
    // Zooms by factor (above 1 in, below 1 out), keeping the middle where it is.
    void ZoomBy(double factor);
    // As far out as the view goes, from the start, or the whole recording when it is shorter.
    void ZoomToFit();

    // The vertical zoom: 1 shows full scale over a lane's height, 2 half of it, and so on.
    void SetGain(double gain);

    double Gain() const { return gain_; }

    // Shows result minus source, magnified so that the largest difference in view fills the
    // lane, in place of the two waveforms: what the repairs removed.
    void SetDifference(bool on);

    bool Difference() const { return difference_; }

    // A span marked with Shift and the mouse: frames first .. last (counted from 1) of the
    // channels the drag went over.
    struct Mark
    {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::vector<int> channels;
    };

    std::optional<Mark> Marked() const;
    void ClearMark();

    // The rows drawn outlined: the repairs selected in the list.
    void SetSelection(std::vector<std::size_t> rows);

    // The lane a channel (1 left, 2 right; a mono file's 1) is drawn in.
    QRect LaneRect(int channel) const;

    // The repair drawn at a point of the view, the shortest where several are; none when the
    // point is in no shaded span (give or take two pixels, so a thin one can be hit).
    std::optional<std::size_t> RepairAt(QPointF point) const;

    // The source's and the result's sample of one frame (indexed from 0), the result as saving
    // would leave it.
    std::pair<review::Frame, review::Frame> SamplesAt(std::uint64_t frame);

    double FirstFrame() const { return first_; }

    double FramesPerPixel() const { return framesPerPixel_; }

    double VisibleFrames() const { return width() * framesPerPixel_; }

    // Zoomed in to at most this many frames a pixel, samples become points joined by lines.
    static constexpr double kLinesBelow = 1.0;
    static constexpr double kMinFramesPerPixel = 1.0 / 64;
    // The widest view: this many seconds across, so a paint never reads much.
    static constexpr double kMaxSeconds = 30.0;
    static constexpr double kSpanShare = 0.25;
    static constexpr double kLeastShownFrames = 32.0;
    static constexpr double kMaxGain = 1024.0;

signals:
    void ViewChanged(double firstFrame, double visibleFrames);
    // A click (a press and release without dragging) on a shaded span.
    void RepairClicked(std::size_t row);
    // A span was marked or the mark cleared.
    void MarkChanged();
    // The pointer is over this frame (indexed from 0) of the channel's lane.
    void PointerAt(std::uint64_t frame, int channel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Visible; // what one paint reads
    Visible Read(std::uint64_t first, std::uint64_t count, std::size_t columns);
    void PaintLane(QPainter& painter, const QRect& lane, int channel, const Visible& visible);
    void PaintScale(QPainter& painter, const QRect& lane, int channel, double magnified);
    int Channels() const;
    int ChannelAt(double y) const;
    double BoundaryAt(double x) const;
    void PaintMark(QPainter& painter);
    double MaxFramesPerPixel() const;
    double TotalFrames() const;

    std::unique_ptr<review::WavAudio> source_;
    std::unique_ptr<review::WavAudio> result_;
    const review::RepairList* repairs_ = nullptr;
    review::SpanSet takenBack_{{}};
    review::SpanSet allRepairs_{{}};
    std::unique_ptr<review::AsSaved> asSaved_;
    double first_ = 0.0;
    double framesPerPixel_ = 8.0;
    double gain_ = 1.0;
    bool difference_ = false;
    std::vector<std::size_t> selection_;
    bool marking_ = false;
    double markStart_ = 0.0; // frame boundaries
    double markEnd_ = 0.0;
    int markLanes_ = 0;  // bit 0 the left (or mono) lane, bit 1 the right
    int shownWidth_ = 0; // the width first_ was last set for
    QPointF dragStart_;
    double dragFirst_ = 0.0;
};

} // namespace ui
