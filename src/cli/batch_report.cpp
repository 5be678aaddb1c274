/*
 * Turns the queue's items into text for the terminal and for scripts. StatusWord and ReasonOf
 * choose the wording from an item's status and outcome, and both the lines on the stream and the
 * JSON lines draw on them. Names and reasons pass through Shown on their way to the stream, while
 * the JSON takes them raw and leaves the escaping to the JSON library. The methods that print
 * flush at their end, so a line is out before the conversion goes on, even when the output goes to
 * a file.
 */
#include "cli/batch_report.h"

#include "engine/time_left_estimator.h"
#include "platform/string_util.h"
#include "platform/terminal_text.h"

#include <algorithm>
#include <nlohmann/json.hpp>

void CBatchReport::ListSkipped(const std::vector<CQueueItem>& items) const {
    for (const CQueueItem& item : items) {
        if (item.m_status == QUEUE_SKIPPED) {
            std::fprintf(m_stream, "skipped: %s (%s)\n", Shown(item.m_strSource).c_str(),
                         Shown(ReasonOf(item)).c_str());
        }
    }
    std::fflush(m_stream);
}

// Meant for an item that has ended: a pending or running one would match the second branch and be
// printed as "stopped". On a done item the reason is a warning, added only when there is one.
void CBatchReport::FileEnded(const CQueueItem& item) const {
    const std::string reason = Shown(ReasonOf(item));
    if (item.m_status == QUEUE_DONE) {
        std::fprintf(m_stream, "done: %s -> %s%s%s\n", Shown(item.m_strSource).c_str(),
                     Shown(item.m_outcome.m_strOutputPath).c_str(),
                     reason.empty() ? "" : "; warning: ", reason.c_str());
    } else if (item.m_status != QUEUE_CANCELLED) {
        std::fprintf(m_stream, "%s: %s: %s\n", StatusWord(item), Shown(item.m_strSource).c_str(),
                     reason.c_str());
    }
    std::fflush(m_stream);
}

const char* CBatchReport::StatusWord(const CQueueItem& item) {
    switch (item.m_status) {
    case QUEUE_DONE:
        return "done";
    case QUEUE_FAILED:
        return "failed";
    case QUEUE_SKIPPED:
        return "skipped";
    default:
        return "stopped";
    }
}

std::string CBatchReport::ReasonOf(const CQueueItem& item) {
    const CRunOutcome& outcome = item.m_outcome;
    switch (item.m_status) {
    case QUEUE_DONE:
        // A source end of zero or less stands for no warning, so the done line then ends with the
        // output path.
        if (outcome.m_dSourceEnd <= 0.0) {
            return "";
        }
        return "the source ended at " + CStringUtil::FormatFixed(outcome.m_dSourceEnd, 1) +
               " s of " + CStringUtil::FormatFixed(outcome.m_dSourceLength, 1) + " s";
    case QUEUE_FAILED:
    case QUEUE_SKIPPED:
        return outcome.m_reason.ToEnglish();
    default:
        return "stopped";
    }
}

std::string CBatchReport::Shown(const std::string& name) const {
    return CTerminalText::For(m_stream, name);
}

std::string CBatchReport::CountLabel(const std::vector<CQueueItem>& items) {
    const auto count = [&items](auto predicate) {
        return std::to_string(std::count_if(items.begin(), items.end(), predicate));
    };
    // Failed, stopped and cancelled files count as ended, and skipped ones are in neither number.
    // With two done, one failed, one running and one skipped, the label is "3/4".
    return count([](const CQueueItem& item) {
               return item.m_status != QUEUE_SKIPPED && item.m_status != QUEUE_PENDING &&
                      item.m_status != QUEUE_RUNNING;
           }) +
           "/" + count([](const CQueueItem& item) { return item.m_status != QUEUE_SKIPPED; });
}

void CBatchReport::Summary(const std::vector<CQueueItem>& items, double dSeconds, bool bStopped,
                           std::FILE* jsonStream) const {
    // Stopped and cancelled items are in none of the three counts, so after a stop the counts can
    // add up to less than the number of files.
    const auto count = [&items](QueueItemStatus status) {
        return static_cast<long>(
            std::count_if(items.begin(), items.end(),
                          [status](const CQueueItem& item) { return item.m_status == status; }));
    };
    std::fprintf(m_stream, "brimvale-cli: %ld done, %ld failed, %ld skipped%s in %s\n",
                 count(QUEUE_DONE), count(QUEUE_FAILED), count(QUEUE_SKIPPED),
                 bStopped ? ", stopped" : "",
                 CTimeLeftEstimator::FormatClock(static_cast<int>(dSeconds)).c_str());
    std::fflush(m_stream);
    if (jsonStream == nullptr) {
        return;
    }
    // The jobs in their order, then the skipped files.
    std::vector<const CQueueItem*> ordered;
    // The first pass takes the items that are not skipped, the second the skipped ones, and both
    // keep the queue's order.
    for (const bool bSkipped : {false, true}) {
        for (const CQueueItem& item : items) {
            if ((item.m_status == QUEUE_SKIPPED) == bSkipped) {
                ordered.push_back(&item);
            }
        }
    }
    for (const CQueueItem* item : ordered) {
        // The output stays empty unless the file is done, so a script cannot take the path planned
        // for a failed run for a finished file.
        const nlohmann::ordered_json line = {
            {"source", item->m_strSource},
            {"output", item->m_status == QUEUE_DONE ? item->m_outcome.m_strOutputPath : ""},
            {"status", StatusWord(*item)},
            {"reason", ReasonOf(*item)},
            {"seconds", item->m_dSeconds},
        };
        // A name that is no UTF-8 is shown with replacement characters rather than dropped.
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::fprintf(jsonStream, "%s\n", text.c_str());
    }
    std::fflush(jsonStream);
}
