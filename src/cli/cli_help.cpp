#include "cli/cli_help.h"

const char* CCliHelp::Overview() {
    return "Usage: brimvale-cli COMMAND [ARGS]\n"
           "Converts video and audio files with Brimvale's profiles.\n"
           "\n"
           "Commands:\n"
           "  profiles                                 list the profiles: title, type, extension\n"
           "  probe SOURCE [--json]                    show what Brimvale reads from a source\n"
           "  command --profile TITLE SOURCE [OUTPUT]  show the converter command line, run "
           "nothing\n"
           "  convert --profile TITLE SOURCE [OUTPUT]  convert SOURCE; prints the output path\n"
           "\n"
           "Without OUTPUT the output goes beside the source (or to the default output folder\n"
           "when that folder is not writable); an existing file is never overwritten.\n"
           "'brimvale-cli COMMAND --help' tells more about one command.\n";
}

const char* CCliHelp::ForCommand(const std::string& command) {
    if (command == "profiles") {
        return "Usage: brimvale-cli profiles\n"
               "Lists every profile of the catalogue, one per line: title, type and output\n"
               "extension, separated by tabs.\n"
               "Exit status: 0, 9 the profile catalogue cannot be read.\n";
    }
    if (command == "probe") {
        return "Usage: brimvale-cli probe SOURCE [--json]\n"
               "Shows the playing time, bit rate, picture size, pixel aspect and every video and\n"
               "audio stream of SOURCE, as lines or as one JSON object.\n"
               "Exit status: 0, 4 no such file, 5 cannot be opened, 6 streams cannot be read.\n";
    }
    if (command == "command") {
        return "Usage: brimvale-cli command [--args] --profile TITLE SOURCE [OUTPUT]\n"
               "Prints the converter command line a conversion would run, quoted for a POSIX\n"
               "shell. Nothing is run or written. With --args, the argument vector the converter\n"
               "is started with, one argument per line.\n"
               "Exit status: 0, or 2 to 9 as for convert.\n";
    }
    return "Usage: brimvale-cli convert --profile TITLE SOURCE [OUTPUT]\n"
           "Converts SOURCE with the profile TITLE and prints the output path. Progress goes to\n"
           "stderr; Ctrl-C stops the run and leaves no output file.\n"
           "Exit status: 0 done, 1 the converter failed, 2 usage, 3 unknown profile,\n"
           "4 no such file, 5 cannot be opened, 6 streams cannot be read, 7 no audio stream,\n"
           "8 no video stream, 9 the profile catalogue cannot be read, 130 stopped.\n";
}
