/*
 * Turns ffmpeg's status lines, gathered one by one with their arrival times, into wall seconds per
 * frame. The lines must all be added before SecondsPerFrame is asked. It drops those that already
 * show the final frame count, has FilledBy find where the initial rush ended, then tries up to
 * three readings in turn. A result of 0 means no pace was found, so a caller must test for it.
 */
#include "converter/encode_pace.h"

#include "platform/string_util.h"
#include "protocol/status_line.h"

#include <algorithm>

void CEncodePace::AddLine(double dSeconds, const std::string& line) {
    const std::string lowered = CStringUtil::ToLower(line);
    CPoint point{dSeconds, 0, 0};
    if (!CStatusLine::ReadFrames(lowered, point.m_llFrames)) {
        return;
    }
    CStatusLine::ReadKilobytes(lowered, point.m_llKilobytes);
    m_points.push_back(point);
}

long long CEncodePace::GetFrames() const {
    return m_points.empty() ? 0 : m_points.back().m_llFrames;
}

double CEncodePace::FilledBy(const std::vector<CPoint>& taking) {
    std::vector<double> rates; // frames a second from each line to the next
    for (size_t i = 1; i < taking.size(); ++i) {
        const double dSpan = taking[i].m_dSeconds - taking[i - 1].m_dSeconds;
        rates.push_back(dSpan > 0.0
                            ? static_cast<double>(taking[i].m_llFrames - taking[i - 1].m_llFrames) /
                                  dSpan
                            : 0.0);
    }
    if (rates.size() < 3) {
        return 0.0;
    }
    std::vector<double> sorted = rates;
    // Sorts a copy, because nth_element reorders and the loop below needs the rates in time order.
    // With rates 500, 130, 120 and 130 the median is 130, only 500 exceeds 260, and the fill ends
    // at the second line's time.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                     sorted.end());
    const double dMedian = sorted[sorted.size() / 2];
    double dFilled = 0.0;
    for (size_t i = 0; i < rates.size() / 2; ++i) {
        if (rates[i] > FILL_RATE_FACTOR * dMedian) {
            dFilled = taking[i + 1].m_dSeconds;
        }
    }
    return dFilled;
}

double CEncodePace::SecondsPerFrame() const {
    const long long llLast = GetFrames();
    std::vector<CPoint> taking; // the lines before the last frame went in
    std::copy_if(m_points.begin(), m_points.end(), std::back_inserter(taking),
                 [&](const CPoint& point) { return point.m_llFrames < llLast; });
    const auto paceOver = [&taking](auto inSteadyPart) {
        std::vector<CPoint> steady;
        std::copy_if(taking.begin(), taking.end(), std::back_inserter(steady), inSteadyPart);
        // A slope needs two lines with rising counts; 0 sends the caller on to its next reading.
        // Lines at 1.0 s with 40 frames and 2.0 s with 140 give 0.01.
        if (steady.size() < 2 || steady.back().m_llFrames <= steady.front().m_llFrames) {
            return 0.0;
        }
        return (steady.back().m_dSeconds - steady.front().m_dSeconds) /
               static_cast<double>(steady.back().m_llFrames - steady.front().m_llFrames);
    };
    const double dFilled = FilledBy(taking);
    if (const double dAfterOutput = paceOver([dFilled](const CPoint& point) {
            return point.m_llKilobytes > 0 && point.m_dSeconds >= dFilled;
        });
        dAfterOutput > 0.0) {
        return dAfterOutput;
    }
    // No line came, or they all show one count; the back() calls below rely on this return.
    if (taking.empty() || llLast <= 0) {
        return 0.0;
    }
    // Taking the frames in took less time than what came after the last went in: the encoder
    // held them all and did its work at the end.
    const double dTaking = taking.back().m_dSeconds - taking.front().m_dSeconds;
    const double dAfter = m_points.back().m_dSeconds - taking.back().m_dSeconds;
    if (dAfter > dTaking) {
        return dAfter / static_cast<double>(llLast);
    }
    return paceOver([&](const CPoint& point) { return 2 * point.m_llFrames >= llLast; });
}
