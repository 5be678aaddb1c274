/*
 * Reports a conversion's progress and outcome as records on an inherited descriptor and as lines
 * on stderr. The descriptor is found among the arguments first and then handed to the channel
 * object, which drops records when it has none. An end value built by one of the factories carries
 * the outcome and exit status to End, which reports the one and returns the other.
 */
#include "converter/result_channel.h"

#include "platform/terminal_text.h"
#include "protocol/converter_prefix.h"
#include "protocol/converter_result.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shells report a death by signal as 128 plus its number, so SIGINT (2) ends as 130 and SIGTERM
// (15) as 143.
constexpr int EXIT_SIGNAL_BASE = 128;

// A write may take only part of the text, so the loop goes on from the first unwritten byte. An
// interrupted call is retried; any other failure drops the rest silently, and callers are not
// told.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void WriteLine(const std::string& line) {
    WriteAll(STDERR_FILENO, line + "\n");
}

} // namespace

CConvertEnd CConvertEnd::Done(const std::string& path) {
    CConvertEnd end;
    end.m_end = RUN_END_DONE;
    end.m_strOutputPath = path;
    return end;
}

CConvertEnd CConvertEnd::NotDone(CRunReason reason, int nExit) {
    CConvertEnd end;
    end.m_end = RUN_END_NOT_DONE;
    end.m_reason = std::move(reason);
    end.m_nExit = nExit;
    return end;
}

CConvertEnd CConvertEnd::Stopped(int nSignal) {
    CConvertEnd end;
    end.m_end = RUN_END_STOPPED;
    end.m_nSignal = nSignal;
    end.m_nExit = EXIT_SIGNAL_BASE + nSignal;
    return end;
}

// The path stays empty, which is how End tells an estimate from a conversion that wrote a file.
CConvertEnd CConvertEnd::Estimated() {
    CConvertEnd end;
    end.m_end = RUN_END_DONE;
    return end;
}

int CResultChannel::FindDescriptor(const std::vector<std::string>& args) {
    int nFd = NO_CHANNEL;
    // The loop runs on after a good value, so a later one replaces it, while a bad one ends the
    // search at once. With descriptor 3 open, "3" gives 3; "2", "3x" and a missing value give
    // BAD_CHANNEL.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "-result_fd") {
            continue;
        }
        const std::string value = i + 1 < args.size() ? args[i + 1] : "";
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), nFd);
        if (ec != std::errc() || end != value.data() + value.size() || nFd <= STDERR_FILENO ||
            fcntl(nFd, F_GETFD) < 0) {
            return BAD_CHANNEL;
        }
    }
    return nFd;
}

CResultChannel::CResultChannel(int nFd) : m_nFd(nFd) {
    if (m_nFd >= 0) {
        // Closed on exec, so programs started later do not inherit the channel.
        fcntl(m_nFd, F_SETFD, FD_CLOEXEC);
    }
}

void CResultChannel::Temporary(const std::string& path) {
    Send(CConverterResult::TemporaryRecord(path));
}

void CResultChannel::QualityChose(int nCrf, const std::string& words) {
    Send(CConverterResult::QualityChoseRecord(nCrf, words));
    Say(words);
}

void CResultChannel::QualityKept(const CRunReason& reason) {
    Send(CConverterResult::QualityKeptRecord(reason));
    Say(CConverterResult::DescribeQualityKept(reason));
}

void CResultChannel::ShortSource(double dReached, double dExpected) {
    // Unlike the quality and estimate reports, this goes out in one form only: the record or the
    // line, not both.
    if (m_nFd >= 0) {
        Send(CConverterResult::ShortSourceRecord(dReached, dExpected));
    } else {
        WriteLine(CConverterResult::FormatShortSourceLine(dReached, dExpected));
    }
}

void CResultChannel::Estimate(const CSizeEstimate& estimate) {
    Send(CConverterResult::EstimateRecord(estimate));
    Say("estimate: " + CConverterResult::DescribeEstimate(estimate));
}

void CResultChannel::SizePasses(int nPasses, long long llLimit) {
    Send(CConverterResult::SizePassesRecord(nPasses));
    Say(CConverterResult::DescribeFit(nPasses == 1, llLimit));
}

int CResultChannel::End(const CConvertEnd& end) {
    switch (end.m_end) {
    case RUN_END_DONE:
        if (end.m_strOutputPath.empty()) {
            // Nothing is said on stderr here, since Estimate has its own line for people.
            Send(CConverterResult::EstimatedRecord());
        } else if (m_nFd >= 0) {
            Send(CConverterResult::DoneRecord(end.m_strOutputPath));
        } else {
            WriteLine(
                CTerminalText::Escape(CConverterResult::FormatOutputLine(end.m_strOutputPath)));
        }
        break;
    case RUN_END_STOPPED:
        Send(CConverterResult::StoppedRecord(end.m_nSignal));
        Say(CRunReason{REASON_STOPPED, {CConverterResult::DescribeSignal(end.m_nSignal)}}
                .ToEnglish());
        break;
    case RUN_END_NOT_DONE:
    case RUN_END_NONE:
        Send(CConverterResult::NotDoneRecord(end.m_reason));
        Say(end.m_reason.ToEnglish());
        break;
    }
    // The status was fixed when the end value was built; whether the record got through does not
    // change it.
    return end.m_nExit;
}

void CResultChannel::Say(const std::string& message) {
    WriteLine(CTerminalText::Escape(std::string(CONVERTER_PREFIX) + message));
}

void CResultChannel::Send(const std::string& record) {
    if (m_nFd >= 0) {
        WriteAll(m_nFd, record);
    }
}
