#include "cli/queue_loop.h"

#include "cli/stop_signals.h"

#include <chrono>
#include <thread>

namespace {

// The progress is redrawn four times a second; the end of a run is looked for more often, so a
// script waiting on us does not lose up to a quarter of a second per file.
constexpr auto DRAW_PERIOD = std::chrono::milliseconds(250);
constexpr auto POLL_PERIOD = std::chrono::milliseconds(10);

} // namespace

bool CQueueLoop::Run(CConversionQueue& queue, const std::function<void(size_t)>& onEnded,
                     const std::function<void()>& draw) {
    auto nextDraw = std::chrono::steady_clock::now();
    for (;;) {
        // The converters settle whether a stop came before their output was in place, so the
        // runs are still waited for.
        if (CStopSignals::IsRequested() && !queue.IsStopped()) {
            queue.Stop();
        }
        const bool bBusy = queue.Poll();
        for (const size_t nItem : queue.TakeEnded()) {
            onEnded(nItem);
        }
        if (!bBusy) {
            return queue.IsStopped();
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= nextDraw) {
            draw();
            nextDraw = now + DRAW_PERIOD;
        }
        std::this_thread::sleep_for(POLL_PERIOD);
    }
}
