// The file ffmpeg writes before it becomes the output: preferably an unnamed file in the output's
// folder (O_TMPFILE), which vanishes with the last process holding it, however the run ends;
// else a hidden ".<title>.partial-<pid>.<ext>" beside the output, locked and marked as ours.
// Publishing never replaces anything at the output's name: a link or a rename that refuses to
// replace, else (FAT, exFAT, NTFS through FUSE, which have neither) a claim of the name that the
// finished file is renamed over. Used by convert's main.
#pragma once

#include "protocol/run_reason.h"

#include <string>

class CTemporaryOutput {
public:
    static constexpr int OUTPUT_OK = 0;
    static constexpr int OUTPUT_FAILED = -1;

    CTemporaryOutput() = default;
    // Removes what was not published.
    ~CTemporaryOutput();
    CTemporaryOutput(const CTemporaryOutput&) = delete;
    CTemporaryOutput& operator=(const CTemporaryOutput&) = delete;

    enum Form {
        FORM_ANY,      // unnamed where the file system allows, else named
        FORM_NAMED,    // always the hidden name (tests force the fallback so)
        FORM_CLAIMING, // the hidden name, published by a claim as where nothing else works
    };

    // Creates the file in outputPath's folder; partialPath is the hidden name to use where the
    // file system has no unnamed files. OUTPUT_FAILED with GetError() saying why.
    int Create(const std::string& outputPath, const std::string& partialPath, Form form);
    // The name under which ffmpeg, a child that inherits GetFd(), opens the file.
    const std::string& GetWritePath() const { return m_strWritePath; }
    // The descriptor a child must inherit; -1 for the named form, which needs none.
    int GetInheritedFd() const { return m_strPartialPath.empty() ? m_nFd : -1; }
    bool IsUnnamed() const { return m_strPartialPath.empty(); }
    long long GetSize() const;

    // The hidden name while the file has one; empty for an unnamed file and once published.
    const std::string& GetPartialPath() const { return m_strPartialPath; }

    // Links the file in at outputPath, or at the next free name by the product's renaming rule
    // (with postfix) when something took that name meanwhile; publishedPath is where it went.
    int Publish(const std::string& outputPath, const std::string& postfix,
                std::string& publishedPath);
    void Discard();

    const CRunReason& GetError() const { return m_error; }

    // The reason for an error writing in folder: a full disk, no right to write, ...
    static CRunReason DescribeWriteError(int nError, const std::string& folder);

private:
    // How a named file takes its name, from the first way that the file system has.
    enum Placing { PLACE_RENAME, PLACE_LINK, PLACE_CLAIM };

    int PlaceAt(const std::string& path);
    int PlaceNamedAt(const std::string& path);
    int PlaceOverClaim(const std::string& path);

    int m_nFd = -1;
    std::string m_strPartialPath; // empty for an unnamed file
    std::string m_strWritePath;
    Placing m_placing = PLACE_RENAME;
    CRunReason m_error;
    bool m_bPublished = false;
};
