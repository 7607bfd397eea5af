// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/Envelope.h"
#include "review/RepairList.h"

#include <QWidget>

#include <cstdint>
#include <optional>

namespace ui {

// The whole recording at a glance: the envelope of each channel (left above right), a tick for
// every repair in its pass's hue, and the stretch the detail view shows as a box. Clicking
// centres the detail view there, or selects the repair whose tick is clicked; dragging the box
// moves it, and so do Left and Right, by the box's width. Until the envelope has been
// computed, the strip shows how far that has come. GUI thread.
class OverviewStrip : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewStrip(QWidget* parent = nullptr);

    // The list stays the caller's; it must outlive this strip's use of it.
    // channels: 1 draws a mono file's one channel over the strip's height, 2 left above right.
    void SetRecording(std::uint64_t totalFrames, int channels, const review::RepairList* repairs);
    void SetProgress(double fraction);
    void SetEnvelope(review::Envelope envelope);
    void SetVisibleRange(double firstFrame, double frames);

    bool HasEnvelope() const { return envelope_.has_value(); }

    // The box around the visible stretch, in this widget's coordinates.
    QRectF VisibleBox() const;

signals:
    // The user asked for the detail view to be centred on this frame.
    void CentreRequested(double frame);
    // A click on the tick of this repair (within two pixels of it).
    void RepairClicked(std::size_t row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double FrameAt(double x) const;
    double XOf(double frame) const;
    void PaintEnvelope(QPainter& painter);
    void PaintTicks(QPainter& painter);

    std::uint64_t totalFrames_ = 0;
    int channels_ = 2;
    const review::RepairList* repairs_ = nullptr;
    std::optional<review::Envelope> envelope_;
    double progress_ = 0.0;
    double visibleFirst_ = 0.0;
    double visibleFrames_ = 0.0;
    double grabOffset_ = 0.0; // from the pointer to the box's centre while dragging, in frames
};

} // namespace ui
