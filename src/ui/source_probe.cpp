/*
 * Runs one reading of a source on its own thread and hands the result back by polling. Start
 * launches ReadSource through std::async, TakeResult moves the result out once the future is
 * ready, and Cancel raises the stop flag and waits. Start and the destructor both go through
 * Cancel, so two readings never overlap.
 */
#include "ui/source_probe.h"

#include "engine/start_result.h"
#include "media/media_probe.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

// The start's own checks, in its order: the file, then what libavformat makes of it.
std::unique_ptr<CSourceReading> ReadSource(const std::string& source,
                                           const std::atomic<bool>* pStop) {
    auto reading = std::make_unique<CSourceReading>();
    reading->m_strSource = source;
    reading->m_reason = CheckSourceFile(source);
    if (reading->m_reason.IsSet()) {
        return reading;
    }
    CMediaProbe probe;
    probe.SetStopFlag(pStop);
    if (const int probed = probe.Probe(source, reading->m_media); probed != 0) {
        reading->m_reason = DescribeStartResult(StartResultOfProbe(probed), source, "");
        // Whatever the probe put there before it failed is dropped, so a reading with a reason
        // carries no media.
        reading->m_media = CMediaInfo();
        return reading;
    }
    std::error_code error;
    const uintmax_t nBytes = std::filesystem::file_size(source, error);
    reading->m_nBytes = error ? 0 : nBytes;
    return reading;
}

} // namespace

CSourceProbe::~CSourceProbe() {
    Cancel();
}

bool CSourceProbe::Start(const std::string& source) {
    Cancel();
    // A fresh flag for each start: the old one stays true after a Cancel and would stop the new
    // probe too.
    m_pStop = std::make_shared<std::atomic<bool>>(false);
    try {
        m_result = std::async(std::launch::async, [source, pStop = m_pStop] {
            return ReadSource(source, pStop.get());
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CSourceProbe::TakeResult(CSourceReading& reading) {
    if (!m_result.valid() ||
        m_result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    // get() leaves the future invalid, so later calls return false until the next Start.
    reading = std::move(*m_result.get());
    return true;
}

void CSourceProbe::Cancel() {
    if (m_result.valid()) {
        // The probe ends at its next check of the flag; the future's end waits for it.
        m_pStop->store(true);
        m_result.wait();
        m_result = {};
    }
}
