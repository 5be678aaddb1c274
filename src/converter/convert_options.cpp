/*
 * Holds the table of convert's options and serves two uses from it: lookup by name and the text
 * for --help. An entry added to the table is found by Find at once, but it appears in the help
 * only when it has a shown line. HelpText joins the fixed head, one block from FormatEntry for
 * each shown entry in table order, and the fixed tail. The table is constant, so the pointers that
 * Find returns stay valid for the whole run.
 */
#include "converter/convert_options.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The column where an option's words start. With two blanks before the shown line and at least two
// after it, a shown line of up to 20 characters shares its row with the words.
constexpr size_t HELP_COLUMN = 24;
// The longest row, indent included, which leaves 72 characters for words. A single word longer
// than that is not split and sticks out.
constexpr size_t HELP_WIDTH = 96;

// In the order --help shows them. Options named only for the parser pass to ffmpeg unchanged:
// the table says which of them take a value, and which never do (so that a plain word after
// them is a stray second output).
constexpr auto OPTIONS = std::to_array<COptionEntry>({
    {"-i", true, false, "-i INPUT", "the input; read only as a plain file"},
    {"-ab", true, false, "-ab RATE, -b RATE",
     "audio / video bit rate (-b:a, -b:v); a rate of 0 leaves the encoder's default"},
    {"-b", true, false, nullptr, nullptr},
    {"-acodec", true, false, "-acodec, -vcodec, -vtag NAME", "-c:a, -c:v, -tag:v"},
    {"-vcodec", true, false, nullptr, nullptr},
    {"-vtag", true, false, nullptr, nullptr},
    {"-s", true, true, "-s W*H", "scale to W by H"},
    {"-croptop", true, true, "-croptop/-cropbottom/-cropleft/-cropright N",
     "crop the scaled picture"},
    {"-cropbottom", true, true, nullptr, nullptr},
    {"-cropleft", true, true, nullptr, nullptr},
    {"-cropright", true, true, nullptr, nullptr},
    {"-padtop", true, true, "-padtop/-padbottom/-padleft/-padright N, -padcolor RRGGBB",
     "pad the cropped picture (black unless a colour is given)"},
    {"-padbottom", true, true, nullptr, nullptr},
    {"-padleft", true, true, nullptr, nullptr},
    {"-padright", true, true, nullptr, nullptr},
    {"-padcolor", true, true, nullptr, nullptr},
    {"-deinterlace", false, true, "-deinterlace", "deinterlace first (yadif)"},
    {"-ilme", false, false, "-ilme", "interlaced motion estimation (-flags:v +ilme)"},
    {"-vol", true, true, "-vol N", "audio volume, 256 = unchanged"},
    {"-sameq", false, false, "-sameq", "constant high quality for the chosen video encoder"},
    {"-threads", true, false, "-threads N",
     "the encoders' and the filters' threads (-threads, -filter_threads)"},
    {"-auto_quality", false, true, "-auto_quality",
     "choose the -crf from samples of the source: a few short windows are encoded at two or "
     "three crf values, each compared (luma SSIM) with the picture the encoder was given (x264 "
     "and x265 measure it themselves, other encoders against a lossless copy), and the "
     "highest crf that keeps the target is taken for the whole file. Needs -crf with libx264, "
     "libx265 or libvpx-vp9; the samples live in a private folder under $TMPDIR (else /tmp) "
     "that is removed whatever happens, and the line that begins \"convert: auto quality chose "
     "crf\" says what was chosen and why. --dry-run shows the arguments before the choice."},
    {"-max_size", true, true, "-max_size BYTES",
     "the output takes at most BYTES: when samples of the source (as -estimate_only) show "
     "that the normal quality fits, it runs in one pass; otherwise the video bit rate is set "
     "from the limit, the playing time, the sound and the container's overhead, and x264, x265 "
     "and libvpx-vp9 encode in two passes (other encoders in one, with a capped bit rate); "
     "sound alone has its bit rate lowered. An output over the limit is encoded once more at a bit "
     "rate lowered by its "
     "overshoot; one still over it is not published. The passes' logs live in a private "
     "folder under $TMPDIR (else /tmp) that is removed whatever happens."},
    {"-estimate_only", false, true, "-estimate_only",
     "write no output: encode a few short windows of the part converted (up to three of 4 s) "
     "with these very options, and say the output's expected size and the conversion's "
     "expected time with their ranges (with -max_size, also whether the normal quality fits). "
     "Before a run under -max_size the same estimate decides whether the normal single-pass "
     "encode is enough. The samples live in a private folder under $TMPDIR (else /tmp) that is "
     "removed whatever happens."},
    {"-burn_subtitles", true, true, "-burn_subtitles text:N|picture:N",
     "draw the input's subtitle track N (counted from 0 among its subtitle tracks) into the "
     "picture before anything else is done to it: a text track with libass, a picture track "
     "laid over the video named by the first -map"},
    {"-rename_postfix", true, true, "-rename_postfix TEXT",
     "the postfix of the free name taken when the output's name is in use (NAME TEXT.EXT, NAME "
     "TEXT(1).EXT, ...); none: NAME(1).EXT, ..."},
    {"-result_fd", true, true, "-result_fd N",
     "say how the run went on descriptor N, one record a line, instead of the lines for "
     "people that end with \"convert-output:\" (the engine's runner gives it)"},
    {"-vf", true, true, nullptr, nullptr},
    {"-filter:v", true, true, nullptr, nullptr},
    {"-af", true, true, nullptr, nullptr},
    {"-filter:a", true, true, nullptr, nullptr},
    {"-ac", true, false, nullptr, nullptr},
    {"-ar", true, false, nullptr, nullptr},
    {"-r", true, false, nullptr, nullptr},
    {"-aspect", true, false, nullptr, nullptr},
    {"-f", true, false, nullptr, nullptr},
    {"-pass", true, false, nullptr, nullptr},
    {"-coder", true, false, nullptr, nullptr},
    {"-level", true, false, nullptr, nullptr},
    {"-c:v", true, false, nullptr, nullptr},
    {"-c:a", true, false, nullptr, nullptr},
    {"-codec:v", true, false, nullptr, nullptr},
    {"-codec:a", true, false, nullptr, nullptr},
    {"-y", false, false, nullptr, nullptr},
    {"-n", false, true, nullptr, nullptr},
    {"-an", false, false, nullptr, nullptr},
    {"-vn", false, false, nullptr, nullptr},
    {"-sn", false, false, nullptr, nullptr},
    {"-dn", false, false, nullptr, nullptr},
    {"-shortest", false, false, nullptr, nullptr},
    {"-stats", false, false, nullptr, nullptr},
    {"-nostats", false, false, nullptr, nullptr},
    {"-hide_banner", false, false, nullptr, nullptr},
    {"-nostdin", false, false, nullptr, nullptr},
    {"-re", false, false, nullptr, nullptr},
    {"-copyts", false, false, nullptr, nullptr},
});

// A raw string, so its line breaks and blanks are printed as they stand; the empty line at its end
// separates it from the first option.
constexpr const char* HELP_HEAD =
    R"(Usage: convert [--dry-run] -i INPUT [OPTIONS...] OUTPUT
       convert --help
       convert --version

Runs ffmpeg ($BRIMVALE_FFMPEG, else the first ffmpeg on PATH) with the options translated from
the older dialect. The output is the last argument.

)";

// Begins with a line break. Each option's block already ends with one, so an empty line appears
// before this text.
constexpr const char* HELP_TAIL = R"(
Every other option reaches ffmpeg unchanged and in place; a -vf or -af among them follows the
filters above.

ffmpeg reads only plain files and writes an unnamed file in the output's folder (or, where the
file system has none, a hidden ".TITLE.partial-PID.EXT"), which convert makes for it: ffmpeg
writes over that file with or without -y, and -n is not passed on. When ffmpeg succeeds the file
is checked (it opens, holds the streams asked for and plays about as long as the source) and
then takes the output's name, or the next free name when that one is in use: nothing is ever
replaced. Without -result_fd the last line says where it went: "convert-output: PATH" (with %,
CR and LF written as %25, %0D, %0A); "convert-short-source: REACHED EXPECTED" before it tells
that the source ended early. On any failure or stop nothing is left behind and the last line
says why. SIGTERM, SIGINT and SIGHUP stop ffmpeg, in whatever step the run is.

  --dry-run   print the ffmpeg argument vector, one per line, and exit; "<pid>" stands for the
              process id in the temporary name
  --help      print this text
  --version   print Brimvale's version, the FFmpeg libraries' versions and the first line of
              "ffmpeg -version" of the ffmpeg that would run

Exit status: 0 when the output is in place; ffmpeg's status when it fails; 128 + N after a stop
by signal N (143 for SIGTERM) or when signal N ended ffmpeg; 2 for bad arguments; 127 when
ffmpeg is not found or cannot be run; 1 for other failures.
)";

// The help of one option: its line, then its words from HELP_COLUMN on, wrapped at HELP_WIDTH.
std::string FormatEntry(const COptionEntry& option) {
    // Neither the shown line nor the help words may be null here. HelpText passes only entries
    // with a shown line, and each of those in the table has its words too, which a new entry has
    // to keep up.
    std::string text = std::string("  ") + option.m_szShown;
    // The shown line gets a row of its own when fewer than two blanks would be left before the
    // words. "-ab RATE, -b RATE" has 17 characters, and 2 + 17 + 2 = 21 fits in 24; "-acodec,
    // -vcodec, -vtag NAME" has 28, and 32 does not.
    if (text.size() + 2 > HELP_COLUMN) {
        text += "\n";
    }
    // Takes the row still being built. Without a line break rfind gives npos, and npos + 1 wraps
    // round to 0, so line is the whole text. With the break at the end the start equals the size,
    // and line is empty.
    std::string line = text.substr(text.rfind('\n') + 1);
    // Cuts off what line now holds, so that text keeps only finished rows; otherwise a short shown
    // line would come out twice.
    text.erase(text.size() - line.size());
    // Only adds blanks: line has at most 22 characters here, because anything longer was given its
    // own row.
    line.resize(HELP_COLUMN, ' ');
    // True while the row has no word yet. Such a word goes in without a blank before it and
    // without the width test, so an overlong one does not leave an empty row behind.
    bool bFirstWord = true;
    // A view into the table's own text; taking words off its front changes the view and not the
    // table.
    std::string_view words(option.m_szHelp);
    while (!words.empty()) {
        // For the last word find gives npos, and min turns that into the length of what is left.
        const size_t nEnd = std::min(words.find(' '), words.size());
        const std::string_view word = words.substr(0, nEnd);
        // The 1 is the blank between two words. A row of 90 characters still takes a word of 5, as
        // 90 + 1 + 5 = 96, but a word of 6 starts the next row.
        if (!bFirstWord && line.size() + 1 + word.size() > HELP_WIDTH) {
            text += line + "\n";
            line = std::string(HELP_COLUMN, ' ');
            bFirstWord = true;
        }
        line += (bFirstWord ? "" : " ") + std::string(word);
        bFirstWord = false;
        // Drops the word and the blank after it. After the last word nEnd + 1 is one more than the
        // size, and remove_prefix must not go past the end, hence the min.
        words.remove_prefix(std::min(nEnd + 1, words.size()));
    }
    // The last row has not been moved to text yet, so it is added here with its line break.
    return text + line + "\n";
}

} // namespace

const COptionEntry* CConvertOptions::Find(const std::string& name) {
    // Compares whole names in table order, with letter case counting. "-b:v" is therefore not
    // taken for "-b"; the table has no such entry, and the result is null.
    const auto it = std::find_if(OPTIONS.begin(), OPTIONS.end(), [&](const COptionEntry& option) {
        return name == option.m_szName;
    });
    // The address of the entry inside the table, so the caller must not free it.
    return it == OPTIONS.end() ? nullptr : &*it;
}

std::string CConvertOptions::HelpText() {
    std::string text = HELP_HEAD;
    for (const auto& option : OPTIONS) {
        // Entries without a shown line are there for the lookup alone. Some of them are named in a
        // neighbour's line, as "-b" is in that of "-ab".
        if (option.m_szShown != nullptr) {
            text += FormatEntry(option);
        }
    }
    return text + HELP_TAIL;
}
