// brimvale-cli: the conversion engine from a terminal, for scripts and headless machines.
// It reads the application folder's configuration, as the window does.
#pragma once

#include "configuration/profile_params.h"
#include "platform/trim.h"
#include "protocol/run_reason.h"

#include <string>
#include <vector>

// Exit statuses, one per reason, so a script can tell them apart.
enum CliExit {
    CLI_OK = 0,
    CLI_CONVERT_FAILED = 1,
    CLI_USAGE = 2,
    CLI_UNKNOWN_PROFILE = 3,
    CLI_SOURCE_MISSING = 4,
    CLI_CANNOT_OPEN = 5,
    CLI_NO_STREAM_INFO = 6,
    CLI_NO_AUDIO = 7,
    CLI_NO_VIDEO = 8,
    CLI_NO_CATALOGUE = 9,       // the profile catalogue (config/pfile.cf) cannot be read
    CLI_PICTURE_TOO_SMALL = 10, // the source's picture is too small for the profile's encoder
    CLI_NO_SUCH_TRACK = 11, // --audio-track or --subtitles burn:... names no track of the source
    CLI_SIZE_REFUSED = 12,  // --max-size cannot be met: too small, or the profile has no bit rate
    CLI_OVER_SIZE = 13,     // the output came out over --max-size, also when encoded once more
    CLI_STOPPED = 130,
};

class CCliApp {
public:
    int Run(const std::vector<std::string>& args);

    // Reads the value of --quality: "auto" or "profile". False for anything else.
    static bool ParseQuality(const std::string& value, QualityChoice& quality);
    // The usage line for a --quality value that is neither.
    static std::string DescribeBadQuality(const std::string& value);
    // "--quality auto" asked of a profile without a crf to search: says so, CLI_USAGE.
    static int RefuseAutoQuality(const std::string& profile);
    // Reads the value of --max-size into llBytes (0 when absent); an empty text and the usage
    // line when it is not a size.
    static std::string ReadMaxSize(const std::string& value, long long& llBytes);
    // The one line on stderr for a run that was not done, or a start refused, and the exit
    // status its reason calls for: the refusals have one each, a stop 130, a failed run 1.
    static int ReportNotDone(const CRunReason& reason);
    // The usage message on stderr and CLI_USAGE.
    static int Usage(const std::string& message, const std::string& command);

private:
    struct Request {
        std::string profile;
        std::string source;
        std::string output;
        bool printArgs = false; // command --args: the argument vector, one per line
        bool json = false;      // estimate --json
        QualityChoice quality = QUALITY_PROFILE;
        CTrackRequest tracks;
        CTrim trim;          // --start, --end, --duration
        std::string maxSize; // --max-size as given; empty for none
        long long llMaxSize = 0;
    };

    // CLI_OK when the profile catalogue was read; else says why on one line.
    static int CheckCatalogue();
    // The profile's options with the request's quality, tracks, part and size limit.
    static CProfileParams ParamsOf(const Request& request);
    int RunProfiles();
    int RunProbe(const std::vector<std::string>& args);
    int RunCommand(const std::vector<std::string>& args);
    int RunConvert(const std::vector<std::string>& args);
    int RunBatch(const std::vector<std::string>& args);
    int RunEstimate(const std::vector<std::string>& args);

    // Reads --profile TITLE SOURCE [OUTPUT]; checks the profile and the source, and proposes the
    // output when none is given. CLI_OK or the status to exit with.
    int ReadRequest(const std::vector<std::string>& args, const char* command, Request& request);
};
