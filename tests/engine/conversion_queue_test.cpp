// The queue over its slots with the real converter: every job ends in its record, files added
// while it runs go to the end, and a stop cancels what had not begun.
#include "engine/conversion_queue.h"

#include "engine_app_fixture.h"

#include <filesystem>
#include <set>

namespace {

// Every test starts with a.mkv, b.mkv and c.mkv in its media folder, whether it uses them or not.
// The stop test compares the folder's whole list of names, so a clip added or dropped here changes
// that list too.
class ConversionQueueTest : public EngineAppTest {
protected:
    void SetUp() override {
        for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) {
            ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File(name), 1.0));
        }
    }
    CBatchJob Job(const std::string& source, const std::string& output) const {
        return CBatchJob{m_media.File(source), m_media.File(output)};
    }
    // Polls until the queue is idle; the items in the order they ended.
    static std::vector<size_t> PollToEnd(CConversionQueue& queue) {
        std::vector<size_t> ended;
        // The ended items are taken after each poll and before the idle check, so those that end
        // in the very last poll are still collected. A timeout fails the test through EXPECT_TRUE,
        // but the items gathered so far are still returned.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            const bool bBusy = queue.Poll();
            for (const size_t nItem : queue.TakeEnded()) {
                ended.push_back(nItem);
            }
            return !bBusy;
        }));
        return ended;
    }
};

TEST_F(ConversionQueueTest, EveryJobEndsInTheRecordAndAFileAddedMeanwhileGoesLast) {
    ASSERT_TRUE(testsupport::MakeAudioOnly(m_media.File("tone.mp3")));
    CConversionQueue queue(2);
    queue.SetProfile("MP4 H.264");
    queue.Add(Job("a.mkv", "a.mp4"));
    queue.Add(Job("tone.mp3", "tone.mp4"));
    // A skipped file takes a place in the record as well: it becomes item 2, so the file added
    // later is item 3.
    queue.AddSkipped(m_media.File("notes.txt"), {REASON_OTHER, {"not a file Brimvale converts"}});
    EXPECT_TRUE(queue.Poll());
    EXPECT_TRUE(queue.IsActive());
    queue.Add(Job("b.mkv", "b.mp4"));
    const std::vector<size_t> ended = PollToEnd(queue);
    // Compared as a set, since the order in which the jobs end is not fixed. Item 2 is absent
    // because it was skipped and never ran.
    EXPECT_EQ(std::set<size_t>(ended.begin(), ended.end()), (std::set<size_t>{0, 1, 3}));

    const std::vector<CQueueItem>& items = queue.GetItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].m_status, QUEUE_DONE);
    EXPECT_EQ(items[0].m_outcome.m_strOutputPath, m_media.File("a.mp4"));
    EXPECT_EQ(items[1].m_status, QUEUE_FAILED);
    EXPECT_EQ(items[1].m_outcome.m_reason.m_code, REASON_SOURCE_NO_VIDEO);
    EXPECT_EQ(items[2].m_status, QUEUE_SKIPPED);
    EXPECT_EQ(items[3].m_status, QUEUE_DONE);
    EXPECT_GT(items[3].m_dDuration, 0.0);
    EXPECT_EQ(queue.CountLeft(), 0u);
    // Nothing is left, yet the expected figure is 99 and not 100, with two items done, one failed
    // and one skipped.
    EXPECT_EQ(queue.GetPercent(), 99);
    EXPECT_FALSE(queue.IsStopped());
}

// The record keeps the name the job asked for beside the free one the run wrote, so a front end
// can tell the user that the name was changed.
TEST_F(ConversionQueueTest, ATakenNameGivesWayAndTheRecordKeepsTheOneAskedFor) {
    testsupport::WriteTextFile(m_media.File("b.mp4"), "keep me");
    CConversionQueue queue(1);
    queue.SetProfile("MP4 H.264");
    queue.Add(Job("b.mkv", "b.mp4"));
    PollToEnd(queue);

    const CQueueItem& item = queue.GetItems().at(0);
    ASSERT_EQ(item.m_status, QUEUE_DONE);
    EXPECT_EQ(item.m_strAskedOutput, m_media.File("b.mp4"));
    EXPECT_NE(item.m_outcome.m_strOutputPath, item.m_strAskedOutput);
    EXPECT_EQ(std::filesystem::path(item.m_outcome.m_strOutputPath).parent_path(), m_media.Path());
    EXPECT_TRUE(std::filesystem::exists(item.m_outcome.m_strOutputPath));
    EXPECT_EQ(testsupport::ReadTextFile(m_media.File("b.mp4")), "keep me");
}

TEST_F(ConversionQueueTest, AStopEndsTheRunAndCancelsTheRest) {
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("long.mkv")));
    CConversionQueue queue(1);
    queue.SetProfile("MP4 H.264 1080p (AAC)");
    queue.Add(Job("long.mkv", "long.mp4"));
    queue.Add(Job("a.mkv", "a.mp4"));
    // Polling is what moves the queue on, and FindRun(0) may be null until the run exists. A media
    // time above zero means the converter is at work, so the stop meets a running job while a.mkv
    // still waits.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        queue.Poll();
        const CConversionRun* pRun = queue.FindRun(0);
        return pRun != nullptr && pRun->GetMediaTime() > 0.0;
    }));
    EXPECT_EQ(queue.FirstRunning(), 0u);
    queue.Stop();
    // The queue is no longer active at once, before any further poll; the polling below then lets
    // item 0 reach its end.
    EXPECT_FALSE(queue.IsActive());
    PollToEnd(queue);
    EXPECT_EQ(queue.GetItems()[0].m_status, QUEUE_STOPPED);
    EXPECT_EQ(queue.GetItems()[1].m_status, QUEUE_CANCELLED);
    EXPECT_TRUE(queue.IsStopped());
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    // The exact list shows that neither long.mp4, a.mp4 nor a partial file remains.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"a.mkv", "b.mkv", "c.mkv", "long.mkv"}));
}

} // namespace
