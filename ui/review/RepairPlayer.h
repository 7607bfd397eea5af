// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "review/ListeningClip.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QAudioSink;

namespace ui {

// Plays listening clips on an audio output at the recording's own rate, 16-bit stereo. Without
// a usable output nothing plays and Unavailable() says why. GUI thread.
class RepairPlayer : public QObject
{
    Q_OBJECT

public:
    // A null device means there is no audio output.
    RepairPlayer(const QAudioDevice& device, std::uint32_t sampleRate, QObject* parent = nullptr);
    ~RepairPlayer() override;

    bool Available() const { return unavailable_.isEmpty(); }

    // Why nothing can be played; empty when something can.
    const QString& Unavailable() const { return unavailable_; }

    void Play(review::ListeningClip clip);
    void Stop();

    bool Playing() const { return sink_ != nullptr; }

    // What is heard from now on, at the same position.
    void SetListen(review::Listen listen);
    void SetLoop(bool loop);

signals:
    // Playing ended: the clip ran out, Stop was called or the output failed.
    void Stopped();

private:
    // The clip as the stream the audio output pulls from, on whichever thread it reads.
    class ClipStream : public QIODevice
    {
    public:
        void Set(std::optional<review::ListeningClip> clip);
        void SetListen(review::Listen listen);
        void SetLoop(bool loop);

        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 maxSize) override;

        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        std::mutex guard_;
        std::optional<review::ListeningClip> clip_;
        review::Listen listen_ = review::Listen::Result;
        bool loop_ = false;
    };

    void SinkStateChanged();

    QAudioDevice device_;
    QAudioFormat format_;
    QString unavailable_;
    ClipStream stream_;
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace ui
