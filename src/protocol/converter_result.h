// The records by which `convert` tells the runner how a run went, on a descriptor of their own
// (-result_fd N) that nothing ffmpeg prints can reach, and their forms for people when convert
// runs by hand. convert's CResultChannel writes them; the engine's CResultReader reads them.
//
// A record is one line: a key and its fields, each field after one space, ending in LF:
//   temporary PATH            the named temporary file, while it exists
//   quality-chose CRF WORDS   automatic quality chose CRF; WORDS tell people why
//   quality-kept CODE VALUE.. automatic quality kept the profile's crf, for this reason
//   short-source REACHED EXPECTED   the source ended at REACHED of its EXPECTED seconds
//   estimate BYTES LOW HIGH SECONDS LOW HIGH FIT   the samples' prediction of the output's size
//                             and the conversion's time; FIT: "none" without a size limit,
//                             "fits" when the normal quality fits in it, "over" when not
//   size-passes N             under a size limit: 1 for the normal encode, 2 for the encode at
//                             a bit rate set from the limit
//   estimated                 an estimate-only run is done; it wrote no output
//   done PATH                 the run is done: the output is at PATH
//   not-done CODE VALUE..     no output, for this reason (a ReasonCode and its values)
//   stopped SIGNAL            stopped by signal number SIGNAL; no output
// In a field '%', space, every control character and DEL are written %XX (hex), so a field
// holds any bytes; a record has no length limit. Numbers carry a decimal point whatever the
// locale. The last done, not-done or stopped record is the run's outcome.
#pragma once

#include "protocol/run_reason.h"
#include "protocol/size_estimate.h"

#include <string>
#include <utility>
#include <vector>

class CConverterResult {
public:
    static std::string TemporaryRecord(const std::string& path);
    static std::string QualityChoseRecord(int nCrf, const std::string& words);
    static std::string QualityKeptRecord(const CRunReason& reason);
    static std::string ShortSourceRecord(double dReached, double dExpected);
    static std::string EstimateRecord(const CSizeEstimate& estimate);
    static std::string SizePassesRecord(int nPasses);
    static std::string EstimatedRecord();
    static std::string DoneRecord(const std::string& path);
    static std::string NotDoneRecord(const CRunReason& reason);
    static std::string StoppedRecord(int nSignal);
    // A record's key and its decoded fields; false for a line that is no record.
    static bool SplitRecord(const std::string& record, std::string& key,
                            std::vector<std::string>& fields);

    // The forms for people, one line each without its end, as convert writes them to stderr
    // when it runs without a result channel.
    // "convert-output: PATH", the path with '%', CR and LF written as %25, %0D, %0A.
    static std::string FormatOutputLine(const std::string& path);
    // The fields of an estimate record back into the record; false when they are not one.
    static bool ReadEstimate(const std::vector<std::string>& fields, CSizeEstimate& estimate);
    // "about 42 MB (38-47 MB), about 1:10 (1:02-1:21) to convert", with en dashes.
    static std::string DescribeEstimate(const CSizeEstimate& estimate);
    // "fits in 25 MB at the profile's normal quality" or "needs two passes to fit in 25 MB".
    static std::string DescribeFit(bool bFits, long long llLimit);
    // "convert-short-source: REACHED EXPECTED", seconds.
    static std::string FormatShortSourceLine(double dReached, double dExpected);
    // "auto quality chose crf 24 (SSIM 0.9712 at crf 28, 0.9866 at crf 22; 3 samples of 2.0 s,
    // 4.1 s of sampling)": the words of a choice, from the probes (crf, SSIM) in the order they
    // ran.
    static std::string DescribeQualityChoice(int nCrf,
                                             const std::vector<std::pair<int, double>>& probes,
                                             size_t nSamples, double dSampleLength,
                                             double dSamplingSeconds);
    // "auto quality keeps the profile's crf: REASON": the samples could not be made, so the run
    // goes on at the profile's own quality.
    static std::string DescribeQualityKept(const CRunReason& reason);
    // "SIGKILL (signal 9)": how the converter and its ffmpeg name a signal that ended a run.
    static std::string DescribeSignal(int nSignal);
};
