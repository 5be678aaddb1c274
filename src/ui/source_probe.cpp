#include "ui/track_list_probe.h"

#include "media/media_probe.h"

#include <chrono>
#include <system_error>

CTrackListProbe::~CTrackListProbe() {
    Cancel();
}

bool CTrackListProbe::Start(const std::string& source) {
    Cancel();
    m_pStop = std::make_shared<std::atomic<bool>>(false);
    try {
        m_result = std::async(std::launch::async, [source, pStop = m_pStop] {
            auto media = std::make_unique<CMediaInfo>();
            CMediaProbe probe;
            probe.SetStopFlag(pStop.get());
            return probe.Probe(source, *media) == 0 ? std::move(media)
                                                    : std::make_unique<CMediaInfo>();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CTrackListProbe::TakeResult(CMediaInfo& media) {
    if (!m_result.valid() ||
        m_result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    media = std::move(*m_result.get());
    return true;
}

void CTrackListProbe::Cancel() {
    if (m_result.valid()) {
        // The probe ends at its next check of the flag; the future's end waits for it.
        m_pStop->store(true);
        m_result.wait();
        m_result = {};
    }
}
