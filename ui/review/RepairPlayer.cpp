// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/review/RepairPlayer.h"

#include <QAudioSink>

namespace ui {

// Plays one clip at a time by letting the audio sink pull it. Play puts the clip into stream_ and
// starts a fresh QAudioSink, which fetches samples through readData. When the sink goes idle or
// stops, SinkStateChanged calls Stop, which drops the sink, empties the stream and emits Stopped.
// The stream remembers the listen and loop settings and applies them to each new clip, so they can
// be set before or during playing. Its mutex guards the clip, as the sink may read on another
// thread.
void RepairPlayer::ClipStream::Set(std::optional<review::ListeningClip> clip)
{
    const std::lock_guard lock(guard_);
    clip_ = std::move(clip);
    if (clip_) {
        clip_->SetListen(listen_);
        clip_->SetLoop(loop_);
    }
}

void RepairPlayer::ClipStream::SetListen(review::Listen listen)
{
    const std::lock_guard lock(guard_);
    listen_ = listen;
    if (clip_) {
        clip_->SetListen(listen);
    }
}

void RepairPlayer::ClipStream::SetLoop(bool loop)
{
    const std::lock_guard lock(guard_);
    loop_ = loop;
    if (clip_) {
        clip_->SetLoop(loop);
    }
}

// Hands out whole stereo frames only: with 4 bytes a frame, a request for 4099 bytes renders at
// most 1024 frames and returns at most 4096. Without a clip it returns 0.
qint64 RepairPlayer::ClipStream::readData(char* data, qint64 maxSize)
{
    const std::lock_guard lock(guard_);
    if (!clip_) {
        return 0;
    }
    constexpr qint64 kFrameBytes = 2 * sizeof(std::int16_t);
    const auto frames = static_cast<std::size_t>(maxSize / kFrameBytes);
    return static_cast<qint64>(clip_->Render(reinterpret_cast<std::int16_t*>(data), frames)) *
           kFrameBytes;
}

RepairPlayer::RepairPlayer(const QAudioDevice& device, std::uint32_t sampleRate, QObject* parent)
    : QObject(parent)
    , device_(device)
{
    format_.setSampleRate(static_cast<int>(sampleRate));
    format_.setChannelCount(2);
    format_.setSampleFormat(QAudioFormat::Int16);
    if (device_.isNull()) {
        unavailable_ = tr("No audio output device was found, so nothing can be played.");
    } else if (!device_.isFormatSupported(format_)) {
        unavailable_ =
            tr("The audio output cannot play %1 Hz 16-bit stereo, so nothing can be played.")
                .arg(sampleRate);
    }
    // A QIODevice must be open to be read. It stays open while clips are swapped inside it.
    stream_.open(QIODevice::ReadOnly);
}

RepairPlayer::~RepairPlayer()
{
    if (sink_) {
        // Disconnected first, because stop() changes the state and would call back into an object
        // being destroyed.
        sink_->disconnect(this);
        sink_->stop();
    }
}

void RepairPlayer::Play(review::ListeningClip clip)
{
    Stop();
    if (!Available()) {
        return;
    }
    stream_.Set(std::move(clip));
    sink_ = std::make_unique<QAudioSink>(device_, format_);
    connect(sink_.get(), &QAudioSink::stateChanged, this, &RepairPlayer::SinkStateChanged);
    sink_->start(&stream_);
}

void RepairPlayer::Stop()
{
    if (!sink_) {
        return;
    }
    // Stop may run inside the sink's own state signal, so the sink goes once that has returned.
    QAudioSink* sink = sink_.release();
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();
    stream_.Set(std::nullopt);
    // Emitted last, so that listeners asking Playing() already get false.
    emit Stopped();
}

void RepairPlayer::SetListen(review::Listen listen)
{
    stream_.SetListen(listen);
}

void RepairPlayer::SetLoop(bool loop)
{
    stream_.SetLoop(loop);
}

void RepairPlayer::SinkStateChanged()
{
    // Idle: the clip ran out (a looping clip never does); Stopped: the output gave up.
    if (sink_ && (sink_->state() == QAudio::IdleState || sink_->state() == QAudio::StoppedState)) {
        Stop();
    }
}

} // namespace ui
