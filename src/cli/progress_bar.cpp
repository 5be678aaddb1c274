/*
 * Draws progress in one of two ways, chosen once from whether the stream is a terminal. Show
 * remembers what it wrote, as an open line or as the second of the last plain line, and Complete
 * and Finish use that to close the display.
 */
#include "cli/progress_bar.h"

#include "engine/time_left_estimator.h"

#include <string>
#include <unistd.h>

namespace {
constexpr int BAR_WIDTH = 30;
constexpr int PLAIN_LINE_SECONDS = 5;
} // namespace

CProgressBar::CProgressBar(std::FILE* stream)
    : m_stream(stream), m_bTerminal(isatty(fileno(stream)) != 0) {}

void CProgressBar::Show(int percent, double elapsedSeconds, std::optional<int> secondsLeft,
                        const std::string& label) {
    const std::string prefix = label.empty() ? "" : label + " ";
    const std::string elapsed = CTimeLeftEstimator::FormatClock(static_cast<int>(elapsedSeconds));
    const std::string left =
        secondsLeft ? CTimeLeftEstimator::FormatClock(*secondsLeft) + " left" : "";
    if (m_bTerminal) {
        // Rounds down: 50 % fills 15 of 30 cells, 99 % fills 29. percent must lie within 0 to 100,
        // or one of the two lengths turns negative.
        const int filled = percent * BAR_WIDTH / 100;
        const std::string bar = std::string(filled, '#') + std::string(BAR_WIDTH - filled, '-');
        // "\r" goes back to the line's start, and the padded last field wipes a longer text left
        // from before.
        std::fprintf(m_stream, "\r%s[%s] %3d%%  %s elapsed  %-14s", prefix.c_str(), bar.c_str(),
                     percent, elapsed.c_str(), left.c_str());
        m_bDrawn = true;
    } else {
        const int second = static_cast<int>(elapsedSeconds);
        // -1 lets the first line through; after a line at second 2 the next comes at 7 or later.
        if (m_nLastPlainSecond >= 0 && second - m_nLastPlainSecond < PLAIN_LINE_SECONDS) {
            return;
        }
        m_nLastPlainSecond = second;
        std::fprintf(m_stream, "%s%d%% %s elapsed%s%s\n", prefix.c_str(), percent, elapsed.c_str(),
                     left.empty() ? "" : ", ", left.c_str());
    }
    std::fflush(m_stream);
}

void CProgressBar::Complete(double elapsedSeconds, const std::string& label) {
    // Plain lines come every few seconds, so the last one may say 80 %.
    m_nLastPlainSecond = -1;
    Show(100, elapsedSeconds, std::nullopt, label);
    Finish();
}

void CProgressBar::Finish() {
    // Clearing the flag keeps a second call from adding an empty line.
    if (m_bDrawn) {
        std::fputc('\n', m_stream);
        m_bDrawn = false;
    }
    std::fflush(m_stream);
}
