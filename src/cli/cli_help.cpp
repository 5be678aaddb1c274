/*
 * Holds the wording of the command line's help as string literals and picks one by command name.
 * The general text is a fixed literal, while the text for one command is built as a string,
 * because that of convert takes in the lines CTrimArguments supplies for the trim options. Nothing
 * here prints or parses: the caller gets the text with its final newline. Apart from those trim
 * lines the wording is tied to no option table, so a changed option, default or exit status has to
 * be changed here by hand as well.
 */
#include "cli/cli_help.h"

#include "cli/trim_arguments.h"

// Returns a pointer to a literal, which lives as long as the program, so the caller has nothing to
// free. The compiler joins adjacent literals with nothing between them, so a line of output ends
// where "\n" stands and not where the source line ends: "run " followed by "nothing\n" prints as
// "run nothing". A literal added without its "\n" or its trailing space would run into the next
// one. The descriptions are lined up with spaces, so a longer command form means shifting the
// whole column.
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
           "          [--quality auto|profile]         (auto: the quality chosen from samples)\n"
           "          [--start T] [--end T]            (only that part of SOURCE)\n"
           "          [--audio-track N|LANG|all]       the audio tracks to keep\n"
           "          [--subtitles keep|none|burn]    the subtitles: kept, dropped, drawn in\n"
           "  batch --profile TITLE FILES_OR_FOLDERS   convert many files, several at once\n"
           "\n"
           "Without OUTPUT the output goes beside the source (or to the default output folder\n"
           "when that folder is not writable); an existing file is never overwritten.\n"
           "'brimvale-cli COMMAND --help' tells more about one command; 'brimvale-cli --version'\n"
           "prints Brimvale's version and that of the FFmpeg libraries it runs with.\n";
}

// Compares the whole name, case included, with each command in turn; "Probe" would not match
// "probe". The text of convert has no test of its own: it is the final return, and so also what a
// name matched by none of the tests gets. A new command therefore needs its test above that
// return, or its help would be that of convert.
std::string CCliHelp::ForCommand(const std::string& command) {
    // Scripts may split these lines at the tabs, so the order of the three fields named here is
    // part of the command's interface.
    if (command == "profiles") {
        return "Usage: brimvale-cli profiles\n"
               "Lists every profile of the catalogue, one per line: title, type and output\n"
               "extension, separated by tabs.\n"
               "Exit status: 0, 9 the profile catalogue cannot be read.\n";
    }
    // The two forms named here correspond to ToText and ToJson of CMediaInfoWriter.
    if (command == "probe") {
        return "Usage: brimvale-cli probe SOURCE [--json]\n"
               "Shows the playing time, bit rate, picture size, pixel aspect and every video and\n"
               "audio stream of SOURCE, as lines or as one JSON object.\n"
               "Exit status: 0, 4 no such file, 5 cannot be opened, 6 streams cannot be read.\n";
    }
    // Leans on the text of convert for the shared options and the exit statuses. The range "2 to
    // 11" is spelled out, so a status 12 added to convert's list would have to be added here too.
    // Status 1 is left out of the range because this command runs no converter.
    if (command == "command") {
        return "Usage: brimvale-cli command [--args] --profile TITLE [--quality auto|profile]\n"
               "                            [--start T] [--end T | --duration T]\n"
               "                            [--audio-track N|LANG|all]\n"
               "                            [--subtitles keep|none|burn[:N|LANG]] SOURCE [OUTPUT]\n"
               "Prints the converter command line a conversion would run, quoted for a POSIX\n"
               "shell. Nothing is run or written. With --args, the argument vector the converter\n"
               "is started with, one argument per line. --quality, --start, --end, --duration,\n"
               "--audio-track and --subtitles as for convert.\n"
               "Exit status: 0, or 2 to 11 as for convert.\n";
    }
    // Options shared with convert are described by what differs for many files, and the rest is
    // left to convert's text; a change there has to be checked against these lines. The exit
    // statuses are a list of their own: 1 stands for any failed file, whatever its reason, where
    // convert gives a missing source 4 and a source that cannot be opened 5.
    if (command == "batch") {
        return "Usage: brimvale-cli batch --profile TITLE [--output-dir DIR] [--jobs N] "
               "[--recursive]\n"
               "                          [--quality auto|profile] [--dry-run] [--json]\n"
               "                          [--start T] [--end T | --duration T]\n"
               "                          [--audio-track N|LANG|all]\n"
               "                          [--subtitles keep|none|burn[:N|LANG]]\n"
               "                          SOURCE_OR_FOLDER...\n"
               "Converts every file given, and every file of each folder given (sorted by name;\n"
               "with --recursive its subfolders too), with the profile TITLE. Files Brimvale does\n"
               "not convert are listed as skipped. Each output goes beside its source, or into\n"
               "DIR, under a free name that no other file of the batch takes.\n"
               "N conversions run at once; without --jobs, as many as the machine's cores and the\n"
               "profile's encoder use well. Progress goes to stderr: one line for the batch and a\n"
               "line as each file is done or fails, then a summary.\n"
               "  --quality  auto: each file's quality chosen from samples of it, as for convert;\n"
               "             profile (the default): the profile's own\n"
               "  --start, --end, --duration  the same part of every file, as for convert; a\n"
               "             file that ends before the part starts fails\n"
               "  --audio-track, --subtitles  as for convert, for every file; a file without the\n"
               "             track named fails with that reason\n"
               "  --dry-run  print one 'brimvale-cli convert' command per file, quoted for a "
               "POSIX\n"
               "             shell, and run nothing\n"
               "  --json     print one JSON object per file on stdout at the end: source, output,\n"
               "             status (done, failed, stopped, skipped), reason, seconds\n"
               "Ctrl-C stops every running conversion and leaves no half file.\n"
               "Exit status: 0 every file done, 1 any failed, 2 usage (also --quality auto with a\n"
               "profile that cannot use it), 3 unknown profile, 130 stopped.\n";
    }
    // The longest text, and the one that those of command and batch refer to, so its option notes
    // and status list have to stay complete. The adjacent literals are joined first, then the two
    // + operators put the trim lines between them; that works because HelpLines gives a string
    // object, as two bare literals cannot be added. The part after it starts directly with "Exit
    // status", so the trim lines must bring their own final newline.
    return "Usage: brimvale-cli convert --profile TITLE [--quality auto|profile]\n"
           "                            [--start T] [--end T | --duration T]\n"
           "                            [--audio-track N|LANG|all]\n"
           "                            [--subtitles keep|none|burn[:N|LANG]] SOURCE [OUTPUT]\n"
           "Converts SOURCE with the profile TITLE and prints the output path. Progress goes to\n"
           "stderr; Ctrl-C stops the run and leaves no output file.\n"
           "  --quality auto     encode a few short samples of SOURCE at two or three crf\n"
           "                     values, keep the highest crf whose picture stays close to the\n"
           "                     source (SSIM), and convert the whole file with it: a grainy\n"
           "                     film gets more bits, a screen recording fewer. Sampling takes\n"
           "                     about a tenth of the run's time on sources over a minute; the\n"
           "                     crf chosen is shown on stderr. For H.264, H.265 and VP9\n"
           "                     profiles at constant quality only.\n"
           "  --quality profile  the profile's own quality (the default)\n"
           "  --audio-track N|LANG|all\n"
           "                     by default a video output keeps every audio track where its\n"
           "                     container lets a player choose (MKV, MP4, MOV, WebM, OGV), the\n"
           "                     source's default first; AVI, FLV, 3GP, DVD, WMV and sound\n"
           "                     outputs keep the default track (marked so, else the first in\n"
           "                     your language, else the first). N: that track only, numbered\n"
           "                     from 0 as 'probe' lists them; LANG: the first in that language\n"
           "                     (deu, ger or de); all: every track, in any container\n"
           "  --subtitles keep   text subtitles as text where the container takes them (MKV as\n"
           "                     they are, MP4 and MOV as mov_text, WebM as WebVTT), picture\n"
           "                     subtitles in MKV only (the default)\n"
           "  --subtitles none   no subtitles\n"
           "  --subtitles burn[:N|LANG]\n"
           "                     draw the default subtitle track (or track N, or the first in\n"
           "                     LANG) into the picture; the way to subtitles in AVI, FLV, ...\n"

           "                     The output keeps the source's title, creation date and the\n"
           "                     chapters inside the part, where its container holds them.\n" +
           CTrimArguments::HelpLines() +
           "Exit status: 0 done, 1 the converter failed (also an output that lost a track),\n"
           "2 usage (also --quality auto with a profile that cannot use it, or a part outside\n"
           "the source), 3 unknown profile,\n"
           "4 no such file, 5 cannot be opened, 6 streams cannot be read, 7 no audio stream,\n"
           "8 no video stream, 9 the profile catalogue cannot be read, 10 the picture is too\n"
           "small for the profile's encoder, 11 no such audio or subtitle track, 130 stopped.\n";
}
