// The ffmpeg command lines of a run under a size limit, made from the run's translated
// arguments: the first pass (statistics only, into nothing), the final pass at a bit rate, and a
// sound-only run at a lowered sound bit rate; and what the arguments say of the run's size.
// Pure; convert's main runs them.
#pragma once

#include "protocol/size_budget.h"

#include <string>
#include <vector>

class CFitCommands {
public:
    // The share of a two-pass run's time that its first pass takes: it writes no file and
    // skips the analysis of the second, so about a third.
    static constexpr double FIRST_PASS_SHARE = 0.3;

    // arguments: the run's ffmpeg arguments, "ffmpeg" first and the output last.
    explicit CFitCommands(const std::vector<std::string>& arguments);

    // Whether the run's video encoder has a second pass (x264, x265, libvpx-vp9); any other
    // encodes in one pass with its bit rate capped.
    bool HasTwoPasses() const;
    // How many frames apart the run's encoder places key frames where nothing else asks for
    // one: the run's -g, else the encoder's own distance; 0 when not known.
    int KeyframeDistance() const;
    // How many times the profile's own encode the run under a limit takes, as measured by
    // bench/fit_size.sh (medians); 1 for an encoder with its one capped pass.
    double PassesTimeFactor() const;
    bool HasVideo() const;
    // The size request of the run: its muxer, encoders and sound bit rate, with the limit, the
    // playing time and the number of sound tracks given.
    CSizeRequest Request(long long llLimit, double dSeconds, int nAudioTracks) const;
    // The sound bit rate the profile asks for (all tracks), bits per second; 0 when none.
    long long AudioBitRate(int nAudioTracks) const;

    // The first pass: the run at llVideoRate into /dev/null in its own container, sound
    // included, its statistics written under logPrefix.
    std::vector<std::string> FirstPass(long long llVideoRate, const std::string& logPrefix) const;
    // The pass that writes the output, at first and once more at a lower rate after it came out
    // over the limit: the second pass over logPrefix's statistics, or the one pass with its bit
    // rate capped.
    std::vector<std::string> FinalPass(long long llVideoRate, const std::string& logPrefix) const;
    // Sound alone at llAudioRate for each track.
    std::vector<std::string> SoundPass(long long llAudioRate) const;

private:
    std::vector<std::string> m_arguments;
    std::string m_strVideoCodec;

    // The arguments with the video's quality options replaced by llVideoRate and pass nPass
    // (0: a single pass) before the output.
    std::vector<std::string> WithRate(long long llVideoRate, int nPass,
                                      const std::string& logPrefix) const;
};
