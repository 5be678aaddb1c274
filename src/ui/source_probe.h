// Reads the chosen source off the window's thread, once for all the window shows of it: the
// details line, the early warning and the audio and subtitle lists. Start hands the check and the
// probe to a thread of their own, and the window's timer asks TakeResult until it has one. A new
// start, Cancel or the end of the object stops the probe under way at once.
#pragma once

#include "media/media_info.h"
#include "protocol/run_reason.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

// What was read of one source: why it cannot be a source (no reason when it can), else its
// media and its size in bytes.
struct CSourceReading {
    std::string m_strSource;
    CRunReason m_reason;
    CMediaInfo m_media;
    uintmax_t m_nBytes = 0;
};

class CSourceProbe {
public:
    CSourceProbe() = default;
    ~CSourceProbe();
    CSourceProbe(const CSourceProbe&) = delete;
    CSourceProbe& operator=(const CSourceProbe&) = delete;

    // False when no thread could be started; nothing is read then.
    bool Start(const std::string& source);
    // True once, when the reading has ended: reading holds it.
    bool TakeResult(CSourceReading& reading);
    // Ends the reading under way; its result is never taken.
    void Cancel();

private:
    // The window's thread owns both; the probe's thread reads *m_pStop and fills the result it
    // returns through the future.
    std::shared_ptr<std::atomic<bool>> m_pStop;
    std::future<std::unique_ptr<CSourceReading>> m_result;
};
