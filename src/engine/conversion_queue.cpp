/*
 * Spreads a list of items over a fixed set of slots, each owning one reusable run. Adding only
 * appends to the list; Poll does the work, so the caller has to keep calling it: it collects runs
 * that have ended and puts pending items on free slots. Slots refer to items by index, which stays
 * valid because items are never removed singly, only all together by Clear. Indices of finished or
 * cancelled items gather in a separate list until the caller takes them.
 */
#include "engine/conversion_queue.h"

#include <algorithm>

// A count of zero or less still gives one slot, since with none a pending item would never start.
CConversionQueue::CConversionQueue(int nSlots)
    : m_slots(static_cast<size_t>(std::max(1, nSlots))) {}

CConversionQueue::~CConversionQueue() {
    // All asked first, so the converters end side by side, then each waited for.
    for (Slot& slot : m_slots) {
        slot.pRun->Stop();
    }
    for (Slot& slot : m_slots) {
        slot.pRun->Close();
    }
}

// Goes to every slot, because any of them may take the next item.
void CConversionQueue::SetRegPath(const std::string& regPath) {
    for (Slot& slot : m_slots) {
        slot.pRun->SetRegPath(regPath);
    }
}

void CConversionQueue::SetQuality(QualityChoice quality) {
    for (Slot& slot : m_slots) {
        slot.pRun->SetQuality(quality);
    }
}

void CConversionQueue::SetMaxSize(long long llBytes) {
    for (Slot& slot : m_slots) {
        slot.pRun->SetMaxSize(llBytes);
    }
}

void CConversionQueue::SetTracks(const CTrackRequest& tracks) {
    for (Slot& slot : m_slots) {
        slot.pRun->SetTracks(tracks);
    }
}

void CConversionQueue::SetThreadsPerRun(int nThreads) {
    for (Slot& slot : m_slots) {
        slot.pRun->SetThreadsPerRun(nThreads);
    }
}

size_t CConversionQueue::Add(const CBatchJob& job) {
    CQueueItem item;
    item.m_strSource = job.m_strSource;
    item.m_strOutput = job.m_strOutput;
    item.m_strAskedOutput = job.m_strOutput;
    item.m_trim = job.m_trim;
    m_items.push_back(std::move(item));
    return m_items.size() - 1;
}

// The item is born ended: StartNext steps over it, and it is not put in m_ended, so TakeEnded does
// not report it.
void CConversionQueue::AddSkipped(const std::string& source, const CRunReason& reason) {
    CQueueItem item;
    item.m_strSource = source;
    item.m_status = QUEUE_SKIPPED;
    item.m_outcome.m_end = RUN_END_NOT_DONE;
    item.m_outcome.m_reason = reason;
    m_items.push_back(std::move(item));
}

// Slots are freed along with the items, or the next Poll would index into an emptied list. The
// profile and the runs' settings stay. This is also the one place that lifts a stop.
void CConversionQueue::Clear() {
    for (Slot& slot : m_slots) {
        slot.nItem = SIZE_MAX;
    }
    m_items.clear();
    m_ended.clear();
    m_nNext = 0;
    m_bStopped = false;
}

bool CConversionQueue::Poll() {
    for (Slot& slot : m_slots) {
        const RunState state = slot.pRun->Poll();
        // The run is polled even on a free slot, as it may still be stopping after Clear; its
        // result then belongs to no item.
        if (slot.nItem != SIZE_MAX) {
            CQueueItem& item = m_items[slot.nItem];
            item.m_strOutput = slot.pRun->GetLaunchedPath();
            item.m_dDuration = slot.pRun->GetDuration();
            if (CConversionRun::IsEnd(state)) {
                EndItem(slot);
            }
        }
        // Tested again rather than as an else, so a slot freed just above takes its next item in
        // the same pass.
        if (slot.nItem == SIZE_MAX && !m_bStopped) {
            StartNext(slot);
        }
    }
    const bool bAnyRunning = std::any_of(m_slots.begin(), m_slots.end(),
                                         [](const Slot& slot) { return slot.nItem != SIZE_MAX; });
    return bAnyRunning || (!m_bStopped && CountWith(QUEUE_PENDING) > 0);
}

void CConversionQueue::EndItem(Slot& slot) {
    const CConversionRun& run = *slot.pRun;
    CQueueItem& item = m_items[slot.nItem];
    const RunState state = run.GetState();
    item.m_status = state == RUN_DONE      ? QUEUE_DONE
                    : state == RUN_STOPPED ? QUEUE_STOPPED
                                           : QUEUE_FAILED;
    item.m_outcome = run.GetOutcome();
    item.m_dSeconds = run.GetSecondsTaken();
    m_ended.push_back(slot.nItem);
    // Freed last, since the lines above still need the index.
    slot.nItem = SIZE_MAX;
}

void CConversionQueue::StartNext(Slot& slot) {
    // Skipped items may lie between pending ones. The cursor only moves forward, so no item starts
    // twice.
    while (m_nNext < m_items.size() && m_items[m_nNext].m_status != QUEUE_PENDING) {
        ++m_nNext;
    }
    if (m_nNext >= m_items.size()) {
        return;
    }
    CQueueItem& item = m_items[m_nNext];
    item.m_status = QUEUE_RUNNING;
    slot.nItem = m_nNext++;
    slot.pRun->Start(CRunRequest{item.m_strSource, item.m_strOutput, m_strProfile, item.m_trim});
}

// Running items keep their status until Poll sees their runs end, while pending ones are cancelled
// and reported at once. An item added after this stays pending until Clear drops it.
void CConversionQueue::Stop() {
    m_bStopped = true;
    for (Slot& slot : m_slots) {
        if (slot.nItem != SIZE_MAX) {
            slot.pRun->Stop();
        }
    }
    for (size_t i = m_nNext; i < m_items.size(); ++i) {
        if (m_items[i].m_status == QUEUE_PENDING) {
            m_items[i].m_status = QUEUE_CANCELLED;
            m_ended.push_back(i);
        }
    }
}

bool CConversionQueue::IsActive() const {
    const bool bRunActive = std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& slot) {
        return slot.nItem != SIZE_MAX && slot.pRun->IsActive();
    });
    return bRunActive || (!m_bStopped && CountWith(QUEUE_PENDING) > 0);
}

std::vector<size_t> CConversionQueue::TakeEnded() {
    std::vector<size_t> ended;
    ended.swap(m_ended);
    return ended;
}

size_t CConversionQueue::CountWith(QueueItemStatus status) const {
    return static_cast<size_t>(
        std::count_if(m_items.begin(), m_items.end(),
                      [status](const CQueueItem& item) { return item.m_status == status; }));
}

size_t CConversionQueue::CountLeft() const {
    return CountWith(QUEUE_PENDING) + CountWith(QUEUE_RUNNING);
}

const CConversionRun* CConversionQueue::FindRun(size_t nItem) const {
    for (const Slot& slot : m_slots) {
        // The second test keeps a SIZE_MAX argument from matching a free slot.
        if (slot.nItem == nItem && nItem != SIZE_MAX) {
            return slot.pRun.get();
        }
    }
    return nullptr;
}

size_t CConversionQueue::FirstRunning() const {
    size_t nFirst = m_items.size();
    for (const Slot& slot : m_slots) {
        // Free slots hold SIZE_MAX and so never win the minimum.
        nFirst = std::min(nFirst, slot.nItem);
    }
    return nFirst;
}

// An item whose converter has not run yet weighs as much as the others do on average.
double CConversionQueue::WeightOf(const CQueueItem& item) const {
    if (item.m_dDuration > 0.0) {
        return item.m_dDuration;
    }
    double dKnown = 0.0;
    int nKnown = 0;
    for (const CQueueItem& other : m_items) {
        if (other.m_dDuration > 0.0) {
            dKnown += other.m_dDuration;
            ++nKnown;
        }
    }
    // With known durations of 60 and 120, an unknown one weighs 90; with none known, all weigh the
    // same.
    return nKnown > 0 ? dKnown / nKnown : 1.0;
}

int CConversionQueue::GetPercent() const {
    double dTotal = 0.0;
    double dDone = 0.0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const CQueueItem& item = m_items[i];
        if (item.m_status == QUEUE_SKIPPED) {
            continue;
        }
        const double dWeight = WeightOf(item);
        dTotal += dWeight;
        if (item.m_status == QUEUE_RUNNING) {
            if (const CConversionRun* pRun = FindRun(i)) {
                // While the duration is still 0 the clamp gives 0, though the item already counts
                // in the total.
                dDone += std::clamp(pRun->GetMediaTime(), 0.0, item.m_dDuration);
            }
        } else if (item.m_status != QUEUE_PENDING) {
            // Failed, stopped and cancelled items count in full too, as nothing more will come of
            // them.
            dDone += dWeight;
        }
    }
    // The list is empty or holds only skipped items.
    if (dTotal <= 0.0) {
        return 0;
    }
    return std::min(99, static_cast<int>(dDone * 100.0 / dTotal));
}
