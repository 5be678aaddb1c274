// verify_cost: what convert's whole-file check costs, timed in one process. Given the converter's
// arguments of a run that has finished (its output in place), it repeats the two reads convert
// adds to every run: the source's summary with the expectation drawn from it, before ffmpeg
// starts, and the verification of the output after it ends. bench/verify_cost.sh sets these
// against the conversion's own time.
//   verify_cost RUNS CONVERTER_ARGS...
#include "converter/option_translator.h"
#include "converter/output_verifier.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using CClock = std::chrono::steady_clock;

double MillisecondsSince(CClock::time_point start) {
    return std::chrono::duration<double, std::milli>(CClock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t nMiddle = values.size() / 2;
    return values.size() % 2 != 0 ? values[nMiddle] : (values[nMiddle - 1] + values[nMiddle]) / 2;
}

// convert makes each of these reads once per process, so the first one, which meets cold
// libraries, is printed beside the median.
void PrintLine(const char* name, const std::vector<double>& times, const char* what) {
    printf("%-6s median %8.3f ms  first %8.3f ms  (%s, %zu runs)\n", name, Median(times),
           times.front(), what, times.size());
}

} // namespace

int main(int argc, char** argv) {
    int nRuns = 0;
    const std::string_view runsText = argc > 1 ? argv[1] : "";
    const auto parsed = std::from_chars(runsText.data(), runsText.data() + runsText.size(), nRuns);
    if (argc < 3 || parsed.ec != std::errc() || parsed.ptr != runsText.data() + runsText.size() ||
        nRuns < 1) {
        fputs("usage: verify_cost RUNS CONVERTER_ARGS...\n", stderr);
        return 2;
    }
    COptionTranslator translator;
    if (translator.Translate(std::vector<std::string>(argv + 2, argv + argc), "1") !=
        COptionTranslator::TRANSLATE_OK) {
        fprintf(stderr, "verify_cost: %s\n", translator.GetError().c_str());
        return 2;
    }
    const std::string& source = translator.GetInputPaths().front();
    const std::string& output = translator.GetOutputPath();

    std::vector<double> sourceTimes;
    std::vector<double> outputTimes;
    for (int i = 0; i < nRuns; ++i) {
        // In convert's order, so each read finds the libraries as convert leaves them.
        CClock::time_point start = CClock::now();
        CMediaSummary summary;
        const bool bOpened = COutputVerifier::ReadSummary(source, true, summary);
        const CExpectedOutput expected = COutputVerifier::Expect(translator, summary);
        sourceTimes.push_back(MillisecondsSince(start));
        if (!bOpened) {
            fprintf(stderr, "verify_cost: cannot open the source %s\n", source.c_str());
            return 1;
        }

        // The time ffmpeg reports reaching is about the expected one on a whole run.
        start = CClock::now();
        COutputVerifier verifier;
        const int nVerified = verifier.Verify(output, expected, expected.m_dDuration);
        outputTimes.push_back(MillisecondsSince(start));
        // Timing a refusal would time a different path.
        if (nVerified != COutputVerifier::VERIFY_OK) {
            fprintf(stderr, "verify_cost: the output %s does not pass: %s\n", output.c_str(),
                    verifier.GetError().c_str());
            return 1;
        }
    }
    PrintLine("source", sourceTimes, "ReadSummary of the source + Expect");
    PrintLine("output", outputTimes, "Verify of the output");
    return 0;
}
