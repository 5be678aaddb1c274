// What brimvale-cli batch tells as it goes: the skipped files first, a line as each file ends
// (done with its output, failed with its reason, stopped), and the summary at the end, also as
// JSON lines for scripts. It reads the queue's record of each file.
#pragma once

#include "engine/conversion_queue.h"

#include <cstdio>
#include <string>
#include <vector>

class CBatchReport {
public:
    explicit CBatchReport(std::FILE* stream) : m_stream(stream) {}

    void ListSkipped(const std::vector<CQueueItem>& items) const;
    // The line for an ended item; a cancelled one, which never started, has none.
    void FileEnded(const CQueueItem& item) const;
    // "files ended/files", for the progress line.
    static std::string CountLabel(const std::vector<CQueueItem>& items);
    // The closing line on the stream; one JSON object per file on jsonStream when given.
    void Summary(const std::vector<CQueueItem>& items, double dSeconds, bool bStopped,
                 std::FILE* jsonStream) const;

private:
    // "done", "failed", "skipped" or "stopped" (also for a file whose turn never came).
    static const char* StatusWord(const CQueueItem& item);
    // A done file's warning, the reason of any other; empty when there is none.
    static std::string ReasonOf(const CQueueItem& item);
    std::string Shown(const std::string& name) const;

    std::FILE* m_stream;
};
