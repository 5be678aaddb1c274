// Reads a source's track list for the window's audio and subtitle lists, off the window's
// thread: Start hands the probe to a thread of its own, and the window's timer asks TakeResult
// until it has one. A new start or the end of the object stops the probe under way at once.
#pragma once

#include "media/media_info.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>

class CTrackListProbe {
public:
    CTrackListProbe() = default;
    ~CTrackListProbe();
    CTrackListProbe(const CTrackListProbe&) = delete;
    CTrackListProbe& operator=(const CTrackListProbe&) = delete;

    // False when no thread could be started; the lists then keep their defaults.
    bool Start(const std::string& source);
    // True once, when the probe has ended: media holds what it read (nothing when it failed).
    bool TakeResult(CMediaInfo& media);

private:
    void Cancel();

    // The window's thread owns both; the probe's thread reads *m_pStop and fills the result it
    // returns through the future.
    std::shared_ptr<std::atomic<bool>> m_pStop;
    std::future<std::unique_ptr<CMediaInfo>> m_result;
};
