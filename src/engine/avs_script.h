// Composes the Avisynth script that feeds a source to the converter through a DirectShow or
// FFmpeg source filter, optionally with a subtitle, and writes it to <work folder>/temp/
// convert.avs. Only the command-line builder's script branch uses it, and only when extended
// decoding is on.
#pragma once

#include <string>
#include <vector>

class CAvsScript {
public:
    // Appends the LoadPlugin line of the subtitle filter library.
    void AddSubtitlePlugin();
    void SetSource(const std::string& path) { m_strSource = path; }
    void SetSubtitlePath(const std::string& path) { m_strSubtitlePath = path; }
    void SetSourceFrameRate(double dRate) { m_dSourceFrameRate = dRate; }
    void SetConvertFps(bool bConvertFps) { m_bConvertFps = bConvertFps; }
    // "none", "NTSC", "PAL" (any letter case); any other text means the source's own rate.
    void SetFps(const std::string& fps) { m_strFps = fps; }
    // 2: VobSub; 3: by the subtitle file's extension; anything else: TextSub.
    void SetSubtitleKind(int nKind) { m_nSubtitleKind = nKind; }

    // nMode is the profile's Avisynth source mode (3: FFmpegSource, otherwise DirectShowSource).
    // Returns the script's path, or empty text when it could not be written.
    std::string WriteScript(int nMode);

    // 2 for an .idx file whose .sub companion exists, else 1.
    static int DetectSubtitleKind(const std::string& path);
    // Each line carries its own line end. 0 on success, -1 on failure.
    static int WriteScriptFile(const std::vector<std::string>& lines, const std::string& path);

private:
    std::vector<std::string> ComposeLines(int nMode) const;
    std::string ComposeSourceLine() const;
    std::string ComposeSubtitleLine() const;
    bool IsVobSub() const;

    std::vector<std::string> m_pluginLines;
    std::string m_strSource;
    std::string m_strSubtitlePath;
    double m_dSourceFrameRate = 0.0;
    bool m_bConvertFps = false;
    std::string m_strFps;
    int m_nSubtitleKind = 0;
};
