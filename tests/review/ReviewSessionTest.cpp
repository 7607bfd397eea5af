// SPDX-License-Identifier: GPL-3.0-or-later
#include "review/ReviewSession.h"

#include "review/LineRepair.h"
#include "review/ModelFill.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/review/RepairedRecording.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using review::Repair;
using review::ReviewSession;
using review::TakeBackResult;
using testing_support::ReadFile;

// Drives review sessions over a freshly repaired recording and compares the result file with
// contents the tests work out themselves. Unticking, adding, saving, undoing and redoing thus act
// on real WAV files in a temporary directory. SetUp keeps the repaired bytes and a sorted copy of
// the repairs before a session touches anything. The row numbers in the tests are positions in
// that sorted copy until a save removes rows or a test adds some.
class ReviewSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        recording = review_test::MakeRepairedRecording(
            dir.path(), 30000, {5000, 12000, 20000}, {7000, 25000});
        repaired = ReadFile(recording.result);
        sorted = recording.repairs;
        // The repairs arrive in the order they were made; a session's rows are matched to the
        // sorted order instead, so that sorted[1] is the repair in row 1.
        std::sort(sorted.begin(), sorted.end());
        // The tests untick rows up to number 4, so fewer than five repairs would send them past
        // the end of the list.
        ASSERT_GE(sorted.size(), 5u);
    }

    std::vector<std::uint8_t> TakenBack(const std::vector<Repair>& spans) const
    {
        return review_test::TakenBack(
            repaired, testing_support::FramesOf(ReadFile(recording.source)), spans);
    }

    engine_test::TempDir dir;
    review_test::RepairedRecording recording;
    std::vector<std::uint8_t> repaired;
    std::vector<Repair> sorted;
};

TEST_F(ReviewSessionTest, UndoAndRedoWalkKeepChangesAndSavesBothWays)
{
    ReviewSession review({recording.source, recording.result, recording.repairs});
    // One call makes one undo step however many rows it names: rows 1 and 3 go together here, row
    // 4 on its own in the next call.
    review.SetKept({1, 3}, false);
    review.SetKept({4}, false);
    EXPECT_TRUE(review.Unsaved());
    ASSERT_EQ(review.Undo(), TakeBackResult::Saved); // row 4 kept again
    EXPECT_TRUE(review.Repairs().Kept(4));
    EXPECT_FALSE(review.Repairs().Kept(3));

    ASSERT_EQ(review.Save(), TakeBackResult::Saved);
    const auto saved = ReadFile(recording.result);
    // Row 4 was kept again before the save, so only rows 1 and 3 hold the source's samples.
    EXPECT_EQ(saved, TakenBack({sorted[1], sorted[3]}));
    EXPECT_EQ(review.Repairs().Count(), sorted.size() - 2);
    EXPECT_FALSE(review.Unsaved());
    EXPECT_FALSE(review.CanRedo()); // the save replaced the undone change

    // Undoing the save puts the repaired samples back, byte for byte, and the unticked rows.
    ASSERT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(recording.result), repaired);
    EXPECT_EQ(review.Repairs().Count(), sorted.size());
    EXPECT_FALSE(review.Repairs().Kept(1));
    EXPECT_TRUE(review.Unsaved());
    // This second undo reverts the unticking of rows 1 and 3, the oldest step, so nothing is left
    // to save or to undo.
    ASSERT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_FALSE(review.Unsaved());
    EXPECT_FALSE(review.CanUndo());

    // The first redo unticks rows 1 and 3 again, the second repeats the save and so writes the
    // file.
    ASSERT_EQ(review.Redo(), TakeBackResult::Saved);
    ASSERT_EQ(review.Redo(), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(recording.result), saved);
    EXPECT_EQ(review.Repairs().Count(), sorted.size() - 2);
    // After a save, its undo and its redo, no working file may be left beside the two recordings.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"result.wav", "source.wav"}));
}

TEST_F(ReviewSessionTest, FailedUndoOfASaveLeavesTheStepAndTheResult)
{
    ReviewSession review({recording.source, recording.result, recording.repairs});
    review.SetKept({0}, false);
    ASSERT_EQ(review.Save(), TakeBackResult::Saved);
    const auto saved = ReadFile(recording.result);
    // Without write permission the undo of the save must be refused, with neither the file nor the
    // list changed.
    ASSERT_EQ(::chmod(recording.result.c_str(), 0444), 0);
    EXPECT_EQ(review.Undo(), TakeBackResult::ResultReadOnly);
    EXPECT_EQ(ReadFile(recording.result), saved);
    EXPECT_EQ(review.Repairs().Count(), sorted.size() - 1);
    ASSERT_EQ(::chmod(recording.result.c_str(), 0644), 0);
    // The same step succeeds once the file is writable again, which shows that the refused attempt
    // did not use it up.
    EXPECT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(recording.result), repaired);
}

TEST_F(ReviewSessionTest, DiscardUndoesOnlyWhatIsUnsaved)
{
    ReviewSession review({recording.source, recording.result, recording.repairs});
    review.SetKept({0}, false);
    ASSERT_EQ(review.Save(), TakeBackResult::Saved);
    // The save removed the first row, so rows 0 and 1 of the shorter list are now sorted[1] and
    // sorted[2].
    review.SetKept({0, 1}, false);
    review.Discard();
    EXPECT_FALSE(review.Unsaved());
    EXPECT_EQ(review.Repairs().Count(), sorted.size() - 1);
    EXPECT_FALSE(review.CanRedo());
    // The save itself can still be undone.
    ASSERT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(recording.result), repaired);
}

// A repair added by hand is the straight line of LineSamples once saved; undone, the result
// holds its old samples again and the row is gone.
TEST_F(ReviewSessionTest, AddedRepairIsWrittenBySaveAndUndone)
{
    ReviewSession review({recording.source, recording.result, recording.repairs});
    // Right channel, well away from the clicks the fixture puts there at 7000 and 25000.
    const Repair manual{15000, 15012, 2, review::kManualPass};
    review.AddRepairs({manual});
    const auto row = review.Repairs().FindPending(manual);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(review.Repairs().At(*row), manual);
    EXPECT_TRUE(review.Unsaved());
    ASSERT_EQ(review.Save(), TakeBackResult::Saved);
    EXPECT_FALSE(review.Unsaved());

    // The expectation starts from the repaired bytes, not from the source, because an added repair
    // is drawn over the result as it stands.
    auto expected = testing_support::FramesOf(repaired);
    const auto line = review::LineSamples(
        expected[manual.first - 2].second, expected[manual.last - 1].second, manual.Length());
    for (std::uint32_t i = 0; i < manual.Length(); ++i) {
        // Spans count frames from 1 and the vector from 0: the first sample of the line, for frame
        // 15000, goes to element 14999.
        expected[manual.first - 1 + i].second = static_cast<std::int16_t>(line[i]);
    }
    const auto saved = ReadFile(recording.result);
    EXPECT_EQ(testing_support::FramesOf(saved), expected);
    // The comparison of frames says nothing about the header, so the 44 bytes before the samples
    // are compared on their own.
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 44, repaired.begin()));
    EXPECT_NE(saved, repaired);

    ASSERT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_EQ(ReadFile(recording.result), repaired);
    // The first undo took back the save; this one takes back the adding, so the row disappears.
    ASSERT_EQ(review.Undo(), TakeBackResult::Saved);
    EXPECT_EQ(review.Repairs().Count(), sorted.size());
    EXPECT_FALSE(review.Unsaved());

    // Added and unticked, it is never made: saving leaves it out of the list and the result
    // as it is.
    review.AddRepairs({manual});
    review.SetKept({*review.Repairs().FindPending(manual)}, false);
    EXPECT_TRUE(review.Unsaved());
    ASSERT_EQ(review.Save(), TakeBackResult::Saved);
    EXPECT_EQ(review.Repairs().Count(), sorted.size());
    EXPECT_FALSE(review.Unsaved());
    EXPECT_EQ(ReadFile(recording.result), repaired);
}

// A model repair beside a repair that the same save takes back is drawn as the line, and the
// list keeps saying so once the repair beside it has gone; one with room is the model fill.
TEST_F(ReviewSessionTest, ModelFillWithoutRoomIsSavedAndListedAsTheLine)
{
    ReviewSession review({recording.source, recording.result, recording.repairs});
    const Repair& neighbour = sorted[1];
    // Begins 10 frames after the neighbour's last frame in the same channel, which is too close
    // for the model.
    const Repair beside{neighbour.last + 10,
                        neighbour.last + 16,
                        neighbour.channel,
                        review::kManualPass,
                        review::Fill::Model};
    const Repair alone{15000, 15012, 2, review::kManualPass, review::Fill::Model};
    review.AddRepairs({beside, alone});
    // A copy taken after the adding: the neighbour's row has to be searched for, since the two new
    // repairs may have shifted it.
    const std::vector<Repair> all = review.Repairs().All();
    review.SetKept(
        {static_cast<std::size_t>(std::find(all.begin(), all.end(), neighbour) - all.begin())},
        false);
    // The set still contains the unticked neighbour, which is why it counts against the model fill
    // although this save takes it back.
    const review::SpanSet set(all);
    ASSERT_EQ(review::WhyNoModel(beside, set, recording.frames, 44100),
              review::NoModel::NearRepair);
    ASSERT_FALSE(review::WhyNoModel(alone, set, recording.frames, 44100));
    // The expected fills are computed before the save, while the file still holds the samples they
    // are drawn from.
    auto audio = review::WavAudio::Open(recording.result);
    const auto besideDrawn = review::FilledSamples(*audio, beside, set);
    const auto aloneDrawn = review::FilledSamples(*audio, alone, set);
    // Lets go of the reader before Save writes the file it was opened on.
    audio.reset();
    ASSERT_EQ(review.Save(), TakeBackResult::Saved);

    // Both fills are laid over a result in which the neighbour already holds the source again.
    auto expected = testing_support::FramesOf(TakenBack({neighbour}));
    for (const auto& [r, drawn] :
         {std::pair{beside, *besideDrawn}, std::pair{alone, *aloneDrawn}}) {
        for (std::uint32_t i = 0; i < r.Length(); ++i) {
            auto& frame = expected[r.first - 1 + i];
            (r.channel == 1 ? frame.first : frame.second) = static_cast<std::int16_t>(drawn[i]);
        }
    }
    EXPECT_EQ(testing_support::FramesOf(ReadFile(recording.result)), expected);
    // The same span with only the fill changed: after the save the list must hold this entry for
    // the repair without room.
    Repair besideAsLine = beside;
    besideAsLine.fill = review::Fill::Line;
    const auto& rows = review.Repairs().All();
    EXPECT_NE(std::find(rows.begin(), rows.end(), besideAsLine), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), alone), rows.end());
}

} // namespace
