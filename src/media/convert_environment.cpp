/*
 * Keeps one lazily created environment object and, apart from it, an atomic flag that Initialize
 * sets.
 */
#include "media/convert_environment.h"

#include "media/real_video_decoder.h"
#include "platform/app_util.h"

#include <atomic>
#include <memory>

namespace {
std::unique_ptr<CConvertEnvironment> g_instance;
// Kept outside the object, so IsInitialized needs no instance, and ReleaseInstance leaves it set.
std::atomic<bool> g_librariesReady{false};
} // namespace

CConvertEnvironment* CConvertEnvironment::GetInstance() {
    if (!g_instance) {
        g_instance.reset(new CConvertEnvironment());
    }
    return g_instance.get();
}

// Pointers handed out by GetInstance dangle after this call; the next GetInstance builds a fresh
// object.
void CConvertEnvironment::ReleaseInstance() {
    g_instance.reset();
}

int CConvertEnvironment::Initialize() {
    // FFmpeg 5.1 registers its own formats and codecs; only our flag is left to set.
    g_librariesReady = true;
    if (IsExtendedDecodingEnabled()) {
        CRealVideoDecoder::RegisterRealVideoDecoders();
    }
    return 1;
}

bool CConvertEnvironment::IsInitialized() {
    return g_librariesReady;
}

std::string CConvertEnvironment::GetConverterFolder() const {
    return CAppUtil::GetAppPath();
}

std::string CConvertEnvironment::GetWorkFolder() const {
    return "";
}

bool CConvertEnvironment::NeedsAvisynth(const std::string&) const {
    return false;
}
