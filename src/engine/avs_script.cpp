#include "engine/avs_script.h"

#include "media/convert_environment.h"
#include "platform/app_util.h"
#include "platform/file_util.h"
#include "platform/simple_logger.h"
#include "platform/string_util.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* LINE_END = "\r\n";
constexpr int MODE_FFMPEG_SOURCE = 3;
constexpr int KIND_VOBSUB = 2;
constexpr int KIND_BY_EXTENSION = 3;

void Log(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger(text, LOG_LEVEL_INFO, false, false);
}

std::string Line(const std::string& text) {
    return text + LINE_END;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A VobSub .idx file names its pictures in the .sub file beside it.
std::string CompanionOf(const std::string& subtitlePath) {
    return std::filesystem::path(subtitlePath).replace_extension(".sub").string();
}

// An empty work folder means the system's temporary folder, never the root of the file system.
std::string ScriptFolder() {
    std::string workFolder = CConvertEnvironment::GetInstance()->GetWorkFolder();
    if (workFolder.empty()) {
        std::error_code error;
        workFolder = std::filesystem::temp_directory_path(error).string();
        if (error) {
            workFolder = "/tmp";
        }
    }
    return workFolder + "/temp";
}

// The script folder sits in a folder every user may write to: a script in a folder that someone
// else owns or may write to could be swapped before the converter reads it.
bool IsPrivateFolder(const std::string& folder) {
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

void CAvsScript::AddSubtitlePlugin() {
    const std::string plugin =
        CAppUtil::GetCommonFileFolder() + "/Common Share/Filters/VSFilter.so";
    m_pluginLines.push_back(Line("LoadPlugin(" + Quoted(plugin) + ")"));
}

std::string CAvsScript::WriteScript(int nMode) {
    const std::string folder = ScriptFolder();
    if (!CFileUtil::GetIsDirectoryExist(folder)) {
        CFileUtil::CreateDirectories(folder);
    }
    if (!IsPrivateFolder(folder)) {
        return "";
    }
    std::string path = folder + "/convert.avs";
    if (CFileUtil::GetIsFileExist(path)) {
        CFileUtil::DeleteFile(path);
    }
    if (WriteScriptFile(ComposeLines(nMode), path) != 0) {
        path.clear();
    }
    return path;
}

std::vector<std::string> CAvsScript::ComposeLines(int nMode) const {
    if (nMode == MODE_FFMPEG_SOURCE) {
        return {Line("FFmpegSource(" + Quoted(m_strSource) + ", vtrack = -1, atrack = -1)"),
                Line("return last")};
    }
    std::vector<std::string> lines = m_pluginLines;
    lines.push_back(ComposeSourceLine());
    const std::string subtitle = ComposeSubtitleLine();
    if (!subtitle.empty()) {
        lines.push_back(subtitle);
    }
    lines.push_back(Line("return last"));
    return lines;
}

std::string CAvsScript::ComposeSourceLine() const {
    const std::string convertFps = m_bConvertFps ? "true" : "false";
    if (CStringUtil::EqualsNoCase(m_strFps, "none")) {
        return Line("DirectShowSource(" + Quoted(m_strSource) + ",convertfps=" + convertFps + ")");
    }
    std::string fps;
    if (CStringUtil::EqualsNoCase(m_strFps, "NTSC")) {
        fps = "29.970";
    } else if (CStringUtil::EqualsNoCase(m_strFps, "PAL")) {
        fps = "25";
    } else {
        // Any other text asks for the source's own rate, not the number it may hold; with a
        // decimal point whatever the window's locale, as the script reader expects.
        fps = CStringUtil::FormatFixed(m_dSourceFrameRate, 6);
    }
    return Line("DirectShowSource(" + Quoted(m_strSource) + ",fps=" + fps +
                ",convertfps=" + convertFps + ")");
}

std::string CAvsScript::ComposeSubtitleLine() const {
    if (m_strSubtitlePath.empty()) {
        return "";
    }
    if (IsVobSub()) {
        const bool present = CFileUtil::GetIsFileExist(m_strSubtitlePath) &&
                             CFileUtil::GetIsFileExist(CompanionOf(m_strSubtitlePath));
        return present ? Line("VobSub(" + Quoted(m_strSubtitlePath) + ")") : "";
    }
    return CFileUtil::GetIsFileExist(m_strSubtitlePath)
               ? Line("TextSub(" + Quoted(m_strSubtitlePath) + ")")
               : "";
}

bool CAvsScript::IsVobSub() const {
    return m_nSubtitleKind == KIND_VOBSUB || (m_nSubtitleKind == KIND_BY_EXTENSION &&
                                              DetectSubtitleKind(m_strSubtitlePath) == KIND_VOBSUB);
}

int CAvsScript::DetectSubtitleKind(const std::string& path) {
    const std::string extension = CFileUtil::GetFileExtension(path);
    if (CStringUtil::EqualsNoCase(extension, "idx") &&
        CFileUtil::GetIsFileExist(CompanionOf(path))) {
        return KIND_VOBSUB;
    }
    return 1;
}

int CAvsScript::WriteScriptFile(const std::vector<std::string>& lines, const std::string& path) {
    Log("=======Avs script begin=======");
    if (CFileUtil::GetIsFileExist(path)) {
        CFileUtil::DeleteFile(path);
    }
    std::string content;
    for (const std::string& line : lines) {
        Log(line.substr(0, line.find_last_not_of(LINE_END) + 1));
        content += line;
    }
    // Written whole or not at all: the converter never opens half a script.
    const int result = CFileUtil::WriteFileAtomic(path, content) ? 0 : -1;
    if (result != 0) {
        Log("error ocurs when create script file.");
    }
    Log("=======Avs script end=======");
    return result;
}
