// Reads convert's result channel, fed as chunks of bytes, into the outcome record: records are
// read whole at any length. The runner feeds it what arrives on the channel.
#pragma once

#include "protocol/run_outcome.h"

#include <string>
#include <string_view>

class CResultReader {
public:
    void Feed(std::string_view chunk);
    // At the end of the channel: a last record without its line end still counts.
    void Finish();
    void Reset();

    // What the records said; m_end stays RUN_END_NONE until an outcome record came.
    const CRunOutcome& GetOutcome() const { return m_outcome; }
    // The named temporary file the converter said it writes; empty when none.
    const std::string& GetTemporaryPath() const { return m_strTemporaryPath; }

private:
    void Read(const std::string& record);

    std::string m_strPending;
    CRunOutcome m_outcome;
    std::string m_strTemporaryPath;
};
