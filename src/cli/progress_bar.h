// brimvale-cli's progress display on stderr: one redrawn line on a terminal, plain lines (one
// every few seconds) when stderr is a file or a pipe.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

class CProgressBar {
public:
    explicit CProgressBar(std::FILE* stream);

    // label, when given, comes first ("3/20" for a batch's files).
    void Show(int percent, double elapsedSeconds, std::optional<int> secondsLeft,
              const std::string& label = "");
    // The closing 100 % once everything is done, whenever the last line was; then Finish.
    void Complete(double elapsedSeconds, const std::string& label = "");
    // Ends the redrawn line so later messages start on a line of their own.
    void Finish();

private:
    std::FILE* m_stream;
    bool m_bTerminal;
    bool m_bDrawn = false;
    int m_nLastPlainSecond = -1;
};
