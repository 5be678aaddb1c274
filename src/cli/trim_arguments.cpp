/*
 * Collects the time options one argument at a time, then turns them into a CTrim. The caller runs
 * Take over its arguments and calls Finish once after the last, because the options may come in
 * any order and their conflicts show only then. HelpLines prints from the same OPTIONS table that
 * Take matches against.
 */
#include "cli/trim_arguments.h"

#include "engine/start_result.h"

#include <algorithm>
#include <array>

namespace {

enum Which { START, END, DURATION };

struct COption {
    Which m_which;
    const char* m_strName;
    const char* m_strHelp;
};

constexpr std::array<COption, 3> OPTIONS = {{
    {START, "--start", "convert from T on (the picture, sound and subtitles alike)"},
    {END, "--end", "up to T, a time in the source"},
    {DURATION, "--duration", "T long; not with --end"},
}};

// Where the words of each option begin, as in the other options' lines.
constexpr size_t HELP_COLUMN = 21;

constexpr const char* TIME_FORMS = "seconds (90, 12.5) or [h:]mm:ss[.ms] (1:30, 0:01:30.250)";

} // namespace

CTrimArguments::Taken CTrimArguments::Take(const std::vector<std::string>& args, size_t& i,
                                           std::string& error) {
    for (const COption& option : OPTIONS) {
        if (args[i] != option.m_strName) {
            continue;
        }
        int64_t llValue = 0;
        if (i + 1 >= args.size() || !CTrim::ParseTime(args[i + 1], llValue)) {
            error = std::string(option.m_strName) + " takes a time in " + TIME_FORMS +
                    (i + 1 < args.size() ? ", not '" + args[i + 1] + "'" : "");
            return TAKEN_BAD;
        }
        (option.m_which == START ? m_llStart
         : option.m_which == END ? m_llEnd
                                 : m_llDuration) = llValue;
        // A repeated option is recorded each time while its member keeps the last value, so
        // replaying "--start 5 --start 9" gives 9 again.
        m_given.insert(m_given.end(), {args[i], args[i + 1]});
        ++i;
        return TAKEN_OK;
    }
    return TAKEN_NONE;
}

bool CTrimArguments::Finish(CTrim& trim, std::string& error) const {
    // Both members start at -1 for "not given", so a time of 0 counts: "--end 0 --duration 5" is
    // refused.
    if (m_llEnd >= 0 && m_llDuration >= 0) {
        error = "--end and --duration cannot be given together";
        return false;
    }
    trim = m_llDuration >= 0 ? CTrim::FromStartLength(m_llStart, m_llDuration)
                             : CTrim::FromStartEnd(m_llStart, m_llEnd);
    // trim is already assigned by now, so a caller must not use it after false.
    if (const CRunReason refusal = CheckTrim(trim); refusal.IsSet()) {
        error = refusal.ToEnglish();
        return false;
    }
    return true;
}

std::string CTrimArguments::HelpLines() {
    std::string lines;
    for (const COption& option : OPTIONS) {
        std::string head = "  " + std::string(option.m_strName) + " T";
        // Pads to the help column: "  --start T" grows from 11 to 21 characters. A longer head
        // would still get one space.
        head.resize(std::max<size_t>(head.size() + 1, HELP_COLUMN), ' ');
        lines += head + option.m_strHelp + "\n";
    }
    const std::string indent(HELP_COLUMN, ' ');
    return lines + indent + "T: " + TIME_FORMS + ";\n" + indent +
           "a part past the source's end is refused\n";
}
