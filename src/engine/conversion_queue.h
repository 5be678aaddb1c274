// Several conversions over a fixed number of slots, each slot a CConversionRun: jobs start in
// the order they were added, files added while the queue runs go to the end, and one record
// tells how each file ended. brimvale-cli batch runs its slots side by side, the window's queue
// has one slot, and brimvale-cli convert is a queue of one job. Owner thread only.
#pragma once

#include "engine/batch_plan.h"
#include "engine/conversion_run.h"

#include <memory>
#include <string>
#include <vector>

enum QueueItemStatus {
    QUEUE_PENDING,
    QUEUE_RUNNING,
    QUEUE_DONE,
    QUEUE_FAILED,    // not done: a refused start or a failed run; the outcome says why
    QUEUE_SKIPPED,   // never meant to run (a file of a kind Brimvale does not convert)
    QUEUE_STOPPED,   // its run was stopped
    QUEUE_CANCELLED, // the queue was stopped before its turn
};

struct CQueueItem {
    std::string m_strSource;
    // Planned; once its run has started, the path the converter was started to write.
    std::string m_strOutput;
    QueueItemStatus m_status = QUEUE_PENDING;
    // Once ended: the run's outcome (done: where the output went), or the reason it was skipped.
    CRunOutcome m_outcome;
    double m_dSeconds = 0.0;  // from its start to its end
    double m_dDuration = 0.0; // the part's playing time, once its converter runs
    CTrim m_trim{};           // the part of the source to convert
    // The output as the job asked for it: a name taken by then gives way to a free one.
    std::string m_strAskedOutput{};
};

class CConversionQueue {
public:
    explicit CConversionQueue(int nSlots = 1);
    // Stops every run and waits for each, so no converter outlives the queue.
    ~CConversionQueue();
    CConversionQueue(const CConversionQueue&) = delete;
    CConversionQueue& operator=(const CConversionQueue&) = delete;

    // For the starts that follow.
    void SetRegPath(const std::string& regPath);
    void SetProfile(const std::string& profile) { m_strProfile = profile; }
    void SetQuality(QualityChoice quality);
    // The size each output may take at most, in bytes; 0 for none.
    void SetMaxSize(long long llBytes);
    void SetTracks(const CTrackRequest& tracks);
    void SetThreadsPerRun(int nThreads);

    // Adds a job at the end and returns its item's index; it starts at the next Poll with a
    // free slot.
    size_t Add(const CBatchJob& job);
    // Records a file that is not converted, with why.
    void AddSkipped(const std::string& source, const CRunReason& reason);
    // Forgets every item, for a queue begun anew; a run still stopping goes on stopping, and a
    // new start on its slot waits for it.
    void Clear();

    // Ends what has ended, starts pending jobs on free slots. True while a job is pending,
    // starting, running or stopping.
    bool Poll();
    // Stops every run and cancels the jobs not begun; Poll then reports the runs' ends.
    void Stop();
    bool IsStopped() const { return m_bStopped; }
    // A job pending, or a run starting or running (a stopping one does not count: the user may
    // start anew over it).
    bool IsActive() const;

    const std::vector<CQueueItem>& GetItems() const { return m_items; }
    // The items that ended since the last call, in the order they ended.
    std::vector<size_t> TakeEnded();
    size_t CountWith(QueueItemStatus status) const;
    // Pending and running items.
    size_t CountLeft() const;
    // The run of an item being converted; null for any other item.
    const CConversionRun* FindRun(size_t nItem) const;
    // The first item being converted, or the number of items when none is.
    size_t FirstRunning() const;
    // The share of the whole queue done, 0..100, weighted by playing time: ended items in full,
    // running ones by their media time; 100 only once every item has ended.
    int GetPercent() const;

private:
    struct Slot {
        std::unique_ptr<CConversionRun> pRun = std::make_unique<CConversionRun>();
        size_t nItem = SIZE_MAX; // the item it runs, SIZE_MAX: free
    };
    void EndItem(Slot& slot);
    void StartNext(Slot& slot);
    double WeightOf(const CQueueItem& item) const;

    std::vector<Slot> m_slots;
    std::vector<CQueueItem> m_items;
    size_t m_nNext = 0; // the first item not yet started
    std::vector<size_t> m_ended;
    std::string m_strProfile;
    bool m_bStopped = false;
};
