// The first line of `ffmpeg -version` of the ffmpeg convert would run, for convert --version.
#pragma once

#include <string>

class CFfmpegVersion {
public:
    // "ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024 the FFmpeg developers"; empty when
    // program cannot be run or writes nothing.
    static std::string ReadFirstLine(const std::string& program);
    // The line convert --version prints about ffmpeg: where it is and what it says, or that there
    // is none. program is CFfmpegSupervisor::FindFfmpeg()'s answer.
    static std::string Describe(const std::string& program);
};
