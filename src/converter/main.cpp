// convert: the engine's converter program. Reads the older option dialect, runs the installed
// ffmpeg with the translated options and keeps the output whole.
#include "converter/ffmpeg_supervisor.h"
#include "converter/input_guard.h"
#include "converter/option_translator.h"
#include "converter/partial_file_sweeper.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_BAD_ARGUMENTS = 2;

constexpr const char* HELP_TEXT =
    R"(Usage: convert [--dry-run] -i INPUT [OPTIONS...] OUTPUT
       convert --help

Runs ffmpeg ($BRIMVALE_FFMPEG, else the first ffmpeg on PATH) with the options translated from
the older dialect. The output is the last argument.

  -ab RATE, -b RATE     audio / video bit rate (-b:a, -b:v); a rate of 0 leaves the encoder's
                        default
  -acodec, -vcodec, -vtag NAME
                        -c:a, -c:v, -tag:v
  -s W*H                scale to W by H
  -croptop/-cropbottom/-cropleft/-cropright N
                        crop the scaled picture
  -padtop/-padbottom/-padleft/-padright N, -padcolor RRGGBB
                        pad the cropped picture (black unless a colour is given)
  -deinterlace          deinterlace first (yadif)
  -ilme                 interlaced motion estimation (-flags:v +ilme)
  -vol N                audio volume, 256 = unchanged
  -sameq                constant high quality for the chosen video encoder
Every other option reaches ffmpeg unchanged and in place; a -vf or -af among them follows the
filters above.

ffmpeg reads only plain files and writes a hidden ".TITLE.partial-PID.EXT" beside the output,
which becomes the output when ffmpeg succeeds and is removed otherwise. SIGTERM, SIGINT and
SIGHUP stop ffmpeg.

  --dry-run   print the ffmpeg argument vector, one per line, and exit; "<pid>" stands for the
              process id in the temporary name
  --help      print this text

Exit status: 0 on success; ffmpeg's status when it fails; 128 + N after a stop by signal N
(143 for SIGTERM); 2 for bad arguments; 127 when ffmpeg is not found or cannot be run; 1 for
other failures.
)";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        fputs(HELP_TEXT, stdout);
        return 0;
    }
    const bool bDryRun = !args.empty() && args.front() == "--dry-run";
    if (bDryRun) {
        args.erase(args.begin());
    }
    COptionTranslator translator;
    const std::string pidText = bDryRun ? "<pid>" : std::to_string(getpid());
    if (translator.Translate(args, pidText) != COptionTranslator::TRANSLATE_OK) {
        // One line: the runner shows the converter's last line as the reason a run failed.
        fprintf(stderr, "convert: %s (see 'convert --help')\n", translator.GetError().c_str());
        return EXIT_BAD_ARGUMENTS;
    }
    if (bDryRun) {
        for (const auto& argument : translator.GetArguments()) {
            printf("%s\n", argument.c_str());
        }
        return 0;
    }
    CFfmpegSupervisor supervisor;
    if (supervisor.Prepare() != 0) {
        return CFfmpegSupervisor::EXIT_SIGNAL_BASE + SIGTERM;
    }
    CInputGuard guard;
    if (guard.Check(translator.GetInputPaths(), translator.GetOutputPath()) !=
        CInputGuard::INPUT_OK) {
        fprintf(stderr, "convert: %s\n", guard.GetError().c_str());
        return CFfmpegSupervisor::EXIT_FAILED;
    }
    const std::string program = CFfmpegSupervisor::FindFfmpeg();
    if (program.empty()) {
        fprintf(stderr, "convert: ffmpeg not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)\n");
        return CFfmpegSupervisor::EXIT_NOT_FOUND;
    }
    CPartialFileSweeper::RemoveStale(translator.GetOutputPath());
    return supervisor.Run(program, translator.GetArguments(), translator.GetPartialPath(),
                          translator.GetOutputPath());
}
