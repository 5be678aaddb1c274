/*
 * Runs one brimvale-cli command: the first argument names it, the rest are its options, and the
 * result is an exit status. Run answers help, version and unknown names first, then checks the
 * catalogue, sets up the environment and hands over to the command's own method. ReadRequest turns
 * arguments into a Request, and ParamsOf lays that over the profile's options for the engine.
 * Refusals travel as a CRunReason to ReportNotDone, which picks the message and the status, while
 * mistakes in the arguments go to Usage. The static helpers serve the batch command too, so both
 * accept the same values and word their errors alike.
 */
#include "cli/cli_app.h"

#include "cli/cli_help.h"
#include "cli/media_info_writer.h"
#include "cli/track_options.h"
#include "cli/trim_arguments.h"
#include "configuration/app_config.h"
#include "configuration/product_config.h"
#include "configuration/profile_params.h"
#include "engine/command_line.h"
#include "engine/convert_controller.h"
#include "engine/convert_process.h"
#include "engine/convert_task.h"
#include "engine/output_path_proposer.h"
#include "engine/size_limit_check.h"
#include "engine/start_result.h"
#include "media/convert_environment.h"
#include "media/media_info.h"
#include "media/media_probe.h"
#include "media/version_report.h"
#include "platform/file_util.h"
#include "platform/shell_quote.h"
#include "platform/terminal_text.h"
#include "protocol/size_budget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Asks about the profile's own options, without the request's settings on top, so the answer can
// be had before the source is looked at.
bool SuitsAutoQuality(const std::string& profile) {
    CProfileParams params;
    CConvertController::FillProfileParams(profile, 1, params);
    return CConvertProcess::SuitsAutoQuality(params);
}

bool CanFit(const std::string& profile) {
    CProfileParams params;
    CConvertController::FillProfileParams(profile, 1, params);
    return CSizeLimitCheck::CanFit(params);
}

// Looks at every argument, also one in the place of an option's value: "convert --profile --help"
// prints the help and does not look for a profile of that name.
bool WantsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

} // namespace

int CCliApp::Run(const std::vector<std::string>& args) {
    // Help that was asked for is output, on stdout with status 0. A call without arguments is a
    // mistake, so the same text goes to stderr with status 2, and a script that reads stdout gets
    // nothing.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(CCliHelp::Overview(), args.empty() ? stderr : stdout);
        return args.empty() ? CLI_USAGE : CLI_OK;
    }
    if (args[0] == "--version") {
        std::fputs(CVersionReport::GetText("brimvale-cli").c_str(), stdout);
        return CLI_OK;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // The name is checked before --help is looked for, so CCliHelp::ForCommand gets no name but
    // these six. A new command has to be added here as well as to the dispatch below.
    if (command != "profiles" && command != "probe" && command != "command" &&
        command != "convert" && command != "batch" && command != "estimate") {
        return Usage("unknown command '" + CTerminalText::For(stderr, command) + "'", "");
    }
    // Answered ahead of the catalogue check, so a command's help can be read even when the
    // configuration cannot.
    if (WantsHelp(rest)) {
        std::fputs(CCliHelp::ForCommand(command).c_str(), stdout);
        return CLI_OK;
    }
    // Every command but probe lives on the catalogue; without it, one line says why.
    if (command != "probe") {
        if (const int status = CheckCatalogue(); status != CLI_OK) {
            return status;
        }
    }
    CConvertEnvironment::GetInstance()->Initialize();
    if (command == "profiles") {
        return RunProfiles();
    }
    if (command == "probe") {
        return RunProbe(rest);
    }
    if (command == "command") {
        return RunCommand(rest);
    }
    if (command == "batch") {
        return RunBatch(rest);
    }
    if (command == "estimate") {
        return RunEstimate(rest);
    }
    // "convert" is the one name left here: the list above refused the unknown ones and the other
    // five have returned.
    return RunConvert(rest);
}

int CCliApp::CheckCatalogue() {
    const CProductConfig* config = CProductConfig::GetInstance();
    if (config->GetLoadResult() == 0) {
        return CLI_OK;
    }
    std::fprintf(stderr, "brimvale-cli: %s\n", config->DescribeLoadFailure().c_str());
    return CLI_NO_CATALOGUE;
}

int CCliApp::RunProfiles() {
    CProductConfig* config = CProductConfig::GetInstance();
    std::vector<std::string> titles;
    config->GetProfileTitles(titles);
    for (const auto& title : titles) {
        CProfileParams params;
        config->GetProfileParams(title, params);
        // Tab-separated, with the title as the catalogue gives it, so a script can split the line
        // and pass the first field back to --profile.
        std::printf("%s\t%s\t%s\n", title.c_str(), params.m_type.c_str(),
                    params.m_extension.c_str());
    }
    return CLI_OK;
}

int CCliApp::RunProbe(const std::vector<std::string>& args) {
    bool json = false;
    std::string source;
    for (const auto& arg : args) {
        if (arg == "--json") {
            // --json may stand before or after the source. An empty source means that none has
            // been seen yet, so a second name is refused, and an empty name ends in the message
            // below that a source is needed.
            json = true;
        } else if (source.empty()) {
            source = arg;
        } else {
            return Usage("probe takes one source", "probe");
        }
    }
    if (source.empty()) {
        return Usage("probe needs a source file", "probe");
    }
    // The file itself is checked before the probe opens it, so a missing or unreadable source gets
    // its own reason and status rather than that of a failed probe.
    if (const CRunReason refusal = CheckSourceFile(source); refusal.IsSet()) {
        return ReportNotDone(refusal);
    }
    CMediaInfo info;
    const int result = CMediaProbe().Probe(source, info);
    if (result != 0) {
        return ReportNotDone(DescribeStartResult(result, source, ""));
    }
    std::fputs(json ? CMediaInfoWriter::ToJson(info).c_str()
                    : CMediaInfoWriter::ToText(info).c_str(),
               stdout);
    return CLI_OK;
}

CProfileParams CCliApp::ParamsOf(const Request& request) {
    CProfileParams params;
    // The profile's options go in first and the request's are set over them; the other way round,
    // filling could undo what the user asked for. Options that were not given carry their
    // defaults, such as a size of 0 for no limit, so they need no test here.
    CConvertController::FillProfileParams(request.profile, 1, params);
    params.m_quality = request.quality;
    params.m_tracks = request.tracks;
    params.m_trim = request.trim;
    params.m_llMaxSize = request.llMaxSize;
    return params;
}

int CCliApp::RunCommand(const std::vector<std::string>& args) {
    Request request;
    if (const int status = ReadRequest(args, "command", request); status != CLI_OK) {
        return status;
    }
    const CProfileParams params = ParamsOf(request);
    CConvertProcess process;
    CConvertTask task;
    CCommandLine command;
    // Prepare goes as far as the finished argument vector, and nothing here starts it: the command
    // is shown, not run.
    const int result = process.Prepare(request.source, request.output, params, &task, command);
    if (result != 0) {
        // Some refusals are found while the task is prepared and leave their full reason in it.
        // The others are bare codes, which DescribeStartResult words with the source, the profile
        // and the tracks.
        return ReportNotDone(
            IsRefusalInTask(result)
                ? task.m_outcome.m_reason
                : DescribeStartResult(result, request.source, request.profile, request.tracks));
    }
    if (request.printArgs) {
        for (const auto& arg : command.m_args) {
            std::printf("%s\n", arg.c_str());
        }
    } else {
        // Quoted for a shell, since this is the line a user pastes: the text form's double
        // quotes would let a name like "$(...)" run.
        std::printf("%s\n", CShellQuote::QuoteCommand(command.m_args).c_str());
    }
    return CLI_OK;
}

// Works in stages: first the arguments alone, then the profile, then the source on disk, and last
// the output. The stage decides the status when several things are wrong: with an unknown profile
// and a missing source, the profile is reported, with status 3 and not 4. The request may be
// partly filled when the status is not CLI_OK.
int CCliApp::ReadRequest(const std::vector<std::string>& args, const char* command,
                         Request& request) {
    std::vector<std::string> positional;
    CTrimArguments trim;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string error;
        // The trim options are offered each argument first; TAKEN_NONE means that it is not one of
        // theirs and the branches below may try it.
        if (const auto taken = trim.Take(args, i, error); taken != CTrimArguments::TAKEN_NONE) {
            if (taken == CTrimArguments::TAKEN_BAD) {
                return Usage(error, command);
            }
        } else if (args[i] == "--args" && std::string(command) == "command") {
            request.printArgs = true;
        } else if (args[i] == "--json" && std::string(command) == "estimate") {
            request.json = true;
        } else if (args[i] == "--profile") {
            if (i + 1 >= args.size()) {
                return Usage("--profile needs a title", command);
            }
            request.profile = args[++i];
        } else if (args[i] == "--quality") {
            // The index is tested before the value is read, as the option may be the last
            // argument. A missing value is passed on as an empty text, which DescribeBadQuality
            // words as "needs a value".
            if (i + 1 >= args.size() || !ParseQuality(args[i + 1], request.quality)) {
                return Usage(DescribeBadQuality(i + 1 < args.size() ? args[i + 1] : ""), command);
            }
            ++i;
        } else if (args[i] == "--max-size") {
            const std::string error = i + 1 < args.size()
                                          ? ReadMaxSize(args[i + 1], request.llMaxSize)
                                          : "--max-size needs a size, such as 25M";
            if (!error.empty()) {
                return Usage(error, command);
            }
            // Kept as typed beside the number of bytes already read, and this step also moves past
            // the value.
            request.maxSize = args[++i];
        } else if (CTrackOptions::IsTrackOption(args[i])) {
            const std::string error =
                i + 1 < args.size() ? CTrackOptions::Read(args[i], args[i + 1], request.tracks)
                                    : args[i] + " needs a value";
            if (!error.empty()) {
                return Usage(error, command);
            }
            ++i;
        } else if (args[i].starts_with("--")) {
            // Has to come after the known options. A file whose name begins with two dashes can
            // still be given as "./--name"; a name with a single dash is taken as a file.
            return Usage("unknown option '" + CTerminalText::For(stderr, args[i]) + "'", command);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (request.profile.empty()) {
        return Usage("--profile TITLE is required (see 'brimvale-cli profiles')", command);
    }
    if (std::string(command) == "estimate" && positional.size() != 1) {
        return Usage("expected one SOURCE", command);
    }
    if (positional.empty() || positional.size() > 2) {
        return Usage("expected SOURCE [OUTPUT]", command);
    }
    // Finish makes the trim from what Take collected, so it has to wait until the loop has seen
    // all the arguments.
    if (std::string error; !trim.Finish(request.trim, error)) {
        return Usage(error, command);
    }
    // Tested before absolute() is called below, since an empty path names no file that could be
    // made absolute.
    if (std::any_of(positional.begin(), positional.end(),
                    [](const std::string& name) { return name.empty(); })) {
        return Usage("a source or output name cannot be empty", command);
    }
    // Absolute paths: the proposal looks at the source's folder, and no name that begins with a
    // dash can be taken for an option further down.
    request.source = std::filesystem::absolute(positional[0]).string();
    CProductConfig* config = CProductConfig::GetInstance();
    // The profile must be known before the two checks that follow, which load its options to see
    // whether they suit the request.
    if (config->GetProfile(request.profile) == nullptr) {
        return ReportNotDone({REASON_UNKNOWN_PROFILE, {request.profile}});
    }
    if (request.quality == QUALITY_AUTO && !SuitsAutoQuality(request.profile)) {
        return RefuseAutoQuality(request.profile);
    }
    // A limit of 0 means that --max-size was not given, so such a request passes with any profile.
    if (request.llMaxSize > 0 && !CanFit(request.profile)) {
        return ReportNotDone({REASON_NO_SIZE_LIMIT, {request.profile}});
    }
    if (const CRunReason refusal = CheckSourceFile(request.source); refusal.IsSet()) {
        return ReportNotDone(refusal);
    }
    if (positional.size() == 2) {
        request.output = std::filesystem::absolute(positional[1]).string();
    } else {
        // The proposal needs the absolute source from above and the profile's extension, which is
        // why the output is settled after both have been checked.
        request.output = COutputPathProposer::Propose(
            request.source, config->GetProfileParameter("extension", request.profile),
            config->GetRenamePostfix(), config->GetDefaultOutputPath());
    }
    return CLI_OK;
}

// On false the caller's quality is left as it was.
bool CCliApp::ParseQuality(const std::string& value, QualityChoice& quality) {
    if (value == "auto" || value == "profile") {
        quality = value == "auto" ? QUALITY_AUTO : QUALITY_PROFILE;
        return true;
    }
    return false;
}

// The error from ParseSize is dropped on success, so an empty result means that the size was read.
// Otherwise the option's name is put in front of it.
std::string CCliApp::ReadMaxSize(const std::string& value, long long& llBytes) {
    std::string error;
    return CSizeBudget::ParseSize(value, llBytes, error) ? "" : "--max-size: " + error;
}

std::string CCliApp::DescribeBadQuality(const std::string& value) {
    return value.empty() ? "--quality needs a value: auto or profile"
                         : "--quality takes auto or profile, not '" + value + "'";
}

int CCliApp::RefuseAutoQuality(const std::string& profile) {
    std::fprintf(stderr,
                 "brimvale-cli: the profile '%s' cannot use --quality auto: only H.264, H.265 and "
                 "VP9 profiles at constant quality (crf) have a quality to search\n",
                 profile.c_str());
    return CLI_USAGE;
}

int CCliApp::Usage(const std::string& message, const std::string& command) {
    std::fprintf(stderr, "brimvale-cli: %s\n", message.c_str());
    // The command and its space are left out when there is none: "Try 'brimvale-cli --help'."
    // against "Try 'brimvale-cli batch --help'."
    std::fprintf(stderr, "Try 'brimvale-cli %s%s--help'.\n", command.c_str(),
                 command.empty() ? "" : " ");
    return CLI_USAGE;
}

// Cases that break set a status and share the line at the end; those that return have a message of
// their own. A new refusal needs a case here, or it falls to the default and is reported as a
// failed conversion with status 1.
int CCliApp::ReportNotDone(const CRunReason& reason) {
    int status = CLI_CONVERT_FAILED;
    switch (reason.m_code) {
    case REASON_NO_AUTO_QUALITY:
        // Value 0 of this reason is used as the profile's title, so whoever makes the reason has
        // to put the title first.
        return RefuseAutoQuality(reason.Value(0));
    case REASON_STOPPED:
        // The signal is no news to the user who sent it.
        std::fprintf(stderr, "brimvale-cli: stopped; no output was written\n");
        return CLI_STOPPED;
    case REASON_SOURCE_MISSING:
    case REASON_SOURCE_NOT_REGULAR:
    case REASON_SOURCE_UNREADABLE:
        status = CLI_SOURCE_MISSING;
        break;
    case REASON_SOURCE_CANNOT_OPEN:
        status = CLI_CANNOT_OPEN;
        break;
    case REASON_SOURCE_NO_STREAM_INFO:
        status = CLI_NO_STREAM_INFO;
        break;
    case REASON_SOURCE_NO_AUDIO:
        status = CLI_NO_AUDIO;
        break;
    case REASON_SOURCE_NO_VIDEO:
        status = CLI_NO_VIDEO;
        break;
    case REASON_UNKNOWN_PROFILE:
        status = CLI_UNKNOWN_PROFILE;
        break;
    case REASON_PICTURE_TOO_SMALL:
        status = CLI_PICTURE_TOO_SMALL;
        break;
    case REASON_NO_AUDIO_TRACK:
    case REASON_NO_SUBTITLE_TRACK:
        status = CLI_NO_SUCH_TRACK;
        break;
    // A trim that does not fit the source is a mistake in the arguments, so it gives the usage
    // status although it comes to light after they were parsed.
    case REASON_TRIM_START_PAST_END:
    case REASON_TRIM_END_BEFORE_START:
        status = CLI_USAGE;
        break;
    case REASON_SIZE_LIMIT_TOO_SMALL:
    case REASON_SOUND_LIMIT_TOO_SMALL:
    case REASON_NO_SIZE_LIMIT:
        status = CLI_SIZE_REFUSED;
        break;
    // Worded like a failed run, since there was one, but with its own status, so a script can tell
    // an output that came out too large from status 1.
    case REASON_OVER_SIZE_LIMIT:
        std::fprintf(stderr, "brimvale-cli: conversion failed: %s\n",
                     CTerminalText::For(stderr, reason.ToEnglish()).c_str());
        return CLI_OVER_SIZE;
    default:
        // The run itself failed: the converter's reason.
        std::fprintf(stderr, "brimvale-cli: conversion failed: %s\n",
                     CTerminalText::For(stderr, reason.ToEnglish()).c_str());
        return CLI_CONVERT_FAILED;
    }
    // Only an unknown profile gets the hint, as the list of titles is what helps there.
    std::fprintf(stderr, "brimvale-cli: %s%s\n",
                 CTerminalText::For(stderr, reason.ToEnglish()).c_str(),
                 status == CLI_UNKNOWN_PROFILE ? " (see 'brimvale-cli profiles')" : "");
    return status;
}
