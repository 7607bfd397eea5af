// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ThumpPass.h"

#include "engine/Messages.h"
#include "engine/PassRun.h"
#include "engine/restoration/ThumpChannels.h"
#include "wave/Int24.h"
#include "wave/Wave.h"

#include <new>
#include <optional>
#include <span>
#include <vector>

namespace engine {

namespace {

// Frames read from the input at a time.
constexpr std::uint32_t kBlockFrames = 8192;

// The thump restorer as the pass run's filter: the input's frames decoded to samples and pushed,
// the finished ones encoded back, their changes told to the run before they are handed out.
class ThumpFilter
{
public:
    ThumpFilter(const wave::SampleLayout& layout,
                std::uint32_t sampleRate,
                std::int32_t strength,
                RepairObserver* repairs,
                int pass)
        : layout_(layout)
        , restorer_(static_cast<int>(layout.channels),
                    static_cast<std::int32_t>(sampleRate),
                    layout.bytesPerSample == 3 ? 8388608 : 32768,
                    strength,
                    true)
        , repairs_(repairs)
        , pass_(pass)
    {}

    std::uint32_t FramesAdded() const { return added_; }

    std::uint32_t BlockFrames() const { return kBlockFrames; }

    std::uint8_t* Room(std::uint32_t frames)
    {
        raw_.resize(std::size_t{frames} * layout_.FrameBytes());
        return raw_.data();
    }

    void Add(std::uint32_t frames)
    {
        samples_.resize(std::size_t{frames} * layout_.channels);
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const std::uint8_t* p = raw_.data() + i * layout_.bytesPerSample;
            samples_[i] = layout_.bytesPerSample == 3 ? wave::ReadInt24(p)
                                                      : static_cast<std::int16_t>(wave::ReadU16(p));
        }
        restorer_.Push(samples_);
        added_ += frames;
    }

    std::span<const std::uint8_t> TakeFinished()
    {
        samples_.resize(restorer_.Available() * layout_.channels);
        const std::size_t frames = restorer_.Pull(samples_);
        // Every change among these frames has been reported by now: tell them before they go.
        for (const restoration::ThumpRepair& r : restorer_.TakeRepairs()) {
            ++spans_[r.channel == 0 ? 0 : 1];
            if (repairs_ != nullptr) {
                repairs_->Repaired(pass_,
                                   r.channel + 1,
                                   static_cast<std::uint32_t>(r.first + 1),
                                   static_cast<std::uint32_t>(r.last + 1));
            }
        }
        out_.resize(frames * layout_.FrameBytes());
        for (std::size_t i = 0; i < frames * layout_.channels; ++i) {
            std::uint8_t* p = out_.data() + i * layout_.bytesPerSample;
            if (layout_.bytesPerSample == 3) {
                wave::WriteInt24(p, samples_[i]);
            } else {
                p[0] = static_cast<std::uint8_t>(samples_[i]);
                p[1] = static_cast<std::uint8_t>(samples_[i] >> 8);
            }
        }
        return out_;
    }

    std::span<const std::uint8_t> TakeRest()
    {
        restorer_.Finish();
        return TakeFinished();
    }

    // Each span is one repair, as a detection pass counts them, so that the status, the labels
    // and the review agree (a thump whose redrawing matches the source somewhere inside it is
    // more than one span).
    std::uint32_t LeftPops() const { return spans_[0]; }

    std::uint32_t RightPops() const { return spans_[1]; }

private:
    const wave::SampleLayout layout_;
    restoration::ThumpChannels restorer_;
    RepairObserver* repairs_;
    const int pass_;
    std::uint32_t added_ = 0;
    std::uint32_t spans_[2] = {0, 0}; // repairs told, left and right
    std::vector<std::uint8_t> raw_;
    std::vector<std::int32_t> samples_;
    std::vector<std::uint8_t> out_;
};

} // namespace

ThumpPass::ThumpPass(std::int32_t strength)
    : strength_(strength)
{}

PassResult ThumpPass::Run(const PassContext& context)
{
    PassRun run(context);
    if (!run.Open()) {
        return PassResult::Failed;
    }
    std::optional<ThumpFilter> filter;
    try {
        filter.emplace(run.Layout(), run.SampleRate(), strength_, run.Repairs(), context.number);
    } catch (const std::bad_alloc&) {
        context.host.ShowFailure(messages::kNoMemory);
        return PassResult::Failed;
    }
    const bool outputStarted = run.StartOutput();
    const LoopEnd end = run.Stream(*filter, outputStarted);
    filter.reset();
    return run.Finish(end);
}

} // namespace engine
