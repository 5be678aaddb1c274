// brimvale-cli's one loop over a conversion queue, for convert and batch alike: polls the queue,
// stops it at the first stop signal, tells each ended item and redraws the progress.
#pragma once

#include "engine/conversion_queue.h"

#include <functional>

class CQueueLoop {
public:
    // Runs until every item has ended. onEnded gets each ended item's index, draw is called four
    // times a second. True when a stop signal stopped the queue.
    static bool Run(CConversionQueue& queue, const std::function<void(size_t)>& onEnded,
                    const std::function<void()>& draw);
};
