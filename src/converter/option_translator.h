// Turns a command line in the engine's older option dialect into the argument vector of the
// installed ffmpeg. A pure function of its arguments; `convert` and its tests call it.
#pragma once

#include "converter/subtitle_burn.h"

#include <string>
#include <vector>

class COptionTranslator {
public:
    static constexpr int TRANSLATE_OK = 0;
    static constexpr int TRANSLATE_BAD_ARGUMENTS = -1;

    // args: everything after the program name. pidText names the temporary output
    // (".<title>.partial-<pidText>.<ext>" beside the output). Returns TRANSLATE_OK, or
    // TRANSLATE_BAD_ARGUMENTS with GetError() saying what is wrong.
    int Translate(const std::vector<std::string>& args, const std::string& pidText);

    // ffmpeg writes path (an unnamed temporary file) instead of the hidden partial name; since
    // that name says nothing of the format, formatName is given with -f unless -f already was.
    void WriteTo(const std::string& path, const std::string& formatName);
    // ffmpeg writes into the temporary file convert made for it, there by then: it is told to
    // write over it (-y) whether or not the caller said so. An output already at the final name
    // is kept by the way the file is put in place, not by ffmpeg.
    void WriteOverTemporary();
    // Sets every -crf of the arguments to nCrf: the value automatic quality chose.
    void SetCrf(int nCrf);
    // Has ffmpeg read input number nInput as that one file, never as a numbered sequence.
    void ReadInputLiterally(size_t nInput);

    // The share of the output frame that the picture fills: below 1 where the run pads a sized
    // picture with bars of ours (-s and -pad*), 1 otherwise. Padding without -s goes round the
    // source's own size, unknown here: 1 as well.
    double PictureShare() const;

    // The ffmpeg argument vector, "ffmpeg" first and the temporary output last.
    const std::vector<std::string>& GetArguments() const { return m_arguments; }
    const std::vector<std::string>& GetInputPaths() const { return m_inputPaths; }
    const std::string& GetOutputPath() const { return m_strOutputPath; }
    const std::string& GetPartialPath() const { return m_strPartialPath; }
    const std::string& GetError() const { return m_strError; }
    // The postfix of the renaming rule (-rename_postfix), empty when none was given.
    const std::string& GetRenamePostfix() const { return m_strRenamePostfix; }
    // Whether an option was given, and its value (the last one; empty when none).
    bool HasOption(const std::string& name) const;
    std::string GetOptionValue(const std::string& name) const;
    // Every value of an option given several times (-map), in order.
    std::vector<std::string> GetOptionValues(const std::string& name) const;

    // The hidden file beside outputPath that ffmpeg writes before it is renamed into place.
    static std::string MakePartialPath(const std::string& outputPath, const std::string& pidText);

private:
    struct COption {
        std::string m_strName;
        std::string m_strValue;
        bool m_bHasValue = false;
    };
    struct CGeometry {
        int m_nWidth = 0; // 0: no -s given
        int m_nHeight = 0;
        bool m_bDeinterlace = false;
        bool m_bCrop = false;
        bool m_bPad = false;
        int m_nCrop[4] = {0, 0, 0, 0}; // top, bottom, left, right
        int m_nPad[4] = {0, 0, 0, 0};
        std::string m_strPadColor = "0x000000";
    };

    int Fail(const std::string& message);
    int SplitOptions(const std::vector<std::string>& args, std::vector<COption>& options);
    int ReadGeometryAndAudio(const std::vector<COption>& options);
    int BuildFilterChains();
    void EmitOptions(const std::vector<COption>& options);
    void EmitSameQuality(const std::vector<COption>& options);

    std::vector<COption> m_options;
    std::vector<std::string> m_arguments;
    std::vector<std::string> m_inputPaths;
    std::string m_strOutputPath;
    std::string m_strPartialPath;
    std::string m_strRenamePostfix;
    std::string m_strError;
    CGeometry m_geometry;
    std::string m_strVolume;                     // the -vol factor, empty when not given
    std::vector<std::string> m_userVideoFilters; // -vf among the other options, in order
    std::vector<std::string> m_userAudioFilters;
    CSubtitleBurn m_burn;                    // -burn_subtitles, first in the picture's chain
    std::string m_strInputSeek;              // -ss before the first -i, empty when not given
    std::vector<std::string> m_videoFilters; // the chains that ffmpeg gets, ours first
    std::vector<std::string> m_audioFilters;
};
