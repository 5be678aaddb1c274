// Refuses inputs that ffmpeg must not be given: playlists and lists of files, which would pull
// other files into the output, and the output file itself. Called by `convert` before it runs
// ffmpeg.
#pragma once

#include "protocol/run_reason.h"

#include <string>
#include <vector>

class CInputGuard {
public:
    static constexpr int INPUT_OK = 0;
    static constexpr int INPUT_REFUSED = -1;

    // INPUT_OK, or INPUT_REFUSED with GetError() saying why (REASON_OUTPUT_IS_INPUT,
    // REASON_SOURCE_PLAYLIST). An input that
    // cannot be read passes: ffmpeg reports that itself.
    int Check(const std::vector<std::string>& inputPaths, const std::string& outputPath);
    const CRunReason& GetError() const { return m_error; }
    // The inputs (by number) that libavformat would read as a numbered sequence of pictures
    // because of a "%d" in the name, where the user meant that one file.
    const std::vector<size_t>& GetSequenceNamedInputs() const { return m_sequenceNamedInputs; }

private:
    int CheckFormat(size_t nInput, const std::string& inputPath);

    CRunReason m_error;
    std::vector<size_t> m_sequenceNamedInputs;
};
