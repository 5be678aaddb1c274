// The file ffmpeg writes before it becomes the output: preferably an unnamed file in the output's
// folder (O_TMPFILE), which vanishes with the last process holding it, however the run ends;
// else a hidden ".<title>.partial-<pid>.<ext>" beside the output. Publishing never replaces
// anything at the output's name. Used by convert's main.
#pragma once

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

    // Creates the file in outputPath's folder; partialPath is the hidden name to use where the
    // file system has no unnamed files, or always when bAllowUnnamed is false (tests force the
    // named form that way). OUTPUT_FAILED with GetError() saying why.
    int Create(const std::string& outputPath, const std::string& partialPath, bool bAllowUnnamed);
    // The name under which ffmpeg, a child that inherits GetFd(), opens the file.
    const std::string& GetWritePath() const { return m_strWritePath; }
    // The descriptor a child must inherit; -1 for the named form, which needs none.
    int GetInheritedFd() const { return m_strPartialPath.empty() ? m_nFd : -1; }
    bool IsUnnamed() const { return m_strPartialPath.empty(); }
    long long GetSize() const;

    // Links the file in at outputPath, or at the next free name by the product's renaming rule
    // (with postfix) when something took that name meanwhile; publishedPath is where it went.
    int Publish(const std::string& outputPath, const std::string& postfix,
                std::string& publishedPath);
    void Discard();

    const std::string& GetError() const { return m_strError; }

    // One plain line for an error writing in folder: a full disk, no right to write, ...
    static std::string DescribeWriteError(int nError, const std::string& folder);

private:
    int PlaceAt(const std::string& path);

    int m_nFd = -1;
    std::string m_strPartialPath; // empty for an unnamed file
    std::string m_strWritePath;
    std::string m_strError;
    bool m_bPublished = false;
};
