#include "converter/input_guard.h"

#include "media/demuxer_policy.h"

#include <filesystem>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

int CInputGuard::Check(const std::vector<std::string>& inputPaths, const std::string& outputPath) {
    m_sequenceNamedInputs.clear();
    for (size_t nInput = 0; nInput < inputPaths.size(); ++nInput) {
        const std::string& inputPath = inputPaths[nInput];
        std::error_code ec;
        // ffmpeg no longer sees that the output is its input, since it writes to another name.
        if (std::filesystem::equivalent(inputPath, outputPath, ec)) {
            m_error = {REASON_OUTPUT_IS_INPUT, {outputPath}};
            return INPUT_REFUSED;
        }
        if (CheckFormat(nInput, inputPath) != INPUT_OK) {
            return INPUT_REFUSED;
        }
    }
    return INPUT_OK;
}

// Probes the input exactly as ffmpeg will (same library, same whitelist) without opening it as
// a container, since opening a playlist already reads what it names.
int CInputGuard::CheckFormat(size_t nInput, const std::string& inputPath) {
    struct stat info {};
    if (stat(inputPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return INPUT_OK;
    }
    av_log_set_level(AV_LOG_QUIET);
    const std::string url = "file:" + inputPath;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVIOContext* io = nullptr;
    const int nOpen = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    if (nOpen < 0) {
        return INPUT_OK;
    }
    const AVInputFormat* format = nullptr;
    const int nProbe = av_probe_input_buffer2(io, &format, url.c_str(), nullptr, 0, 0);
    avio_closep(&io);
    if (nProbe < 0 || format == nullptr) {
        return INPUT_OK;
    }
    if (!CDemuxerPolicy::IsSelfContained(format)) {
        m_error = {REASON_SOURCE_PLAYLIST, {inputPath, format->name}};
        return INPUT_REFUSED;
    }
    // The name, not the content, made the sequence reader win the probe.
    if (std::string(format->name) == "image2") {
        m_sequenceNamedInputs.push_back(nInput);
    }
    return INPUT_OK;
}
