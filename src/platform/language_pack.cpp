/*
 * Supplies the program's texts by number, in the language that the environment's locale names. The
 * constructor fills one map from three sources in falling priority: the pack of the chosen
 * language, the English pack and the built-in English table. Each source adds just the ids still
 * absent, so the order of loading is what decides which text wins. One shared instance is built on
 * first use and kept until Release, with a mutex around its creation and deletion; lookups
 * afterwards read the map without a lock.
 */
#include "platform/language_pack.h"

#include "platform/app_util.h"
#include "platform/file_util.h"
#include "platform/simple_logger.h"

#include <SimpleIni.h>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <utility>

namespace {

// Guards g_pInstance, not the texts: the methods here fill m_texts in the constructor alone, and
// GetValueString reads it without locking.
std::mutex g_instanceMutex;
// Null before the first GetInstance and again after Release. The next GetInstance then builds a
// new object, which reads the environment and the packs again.
CLanguagePack* g_pInstance = nullptr;

// The English texts of config/lang/en.ini, so that a missing or damaged pack never leaves the
// window without captions. The shipped-configuration tests keep both the same.
const std::pair<int, const char*> kBuiltInTexts[] = {
    // main window
    {10000, "Brimvale Video Converter"},
    {10001, "&Source file:"},
    {10002, "&Browse..."},
    {10003, "Output &file:"},
    {10004, "Bro&wse..."},
    {10005, "&Profile:"},
    {10007, "&Convert"},
    {10008, "St&op"},
    {10014, "Ready."},
    {10022, "Search &the web:"},
    {10024, "Searc&h"},
    // conversion run
    {10012, "Choose an existing source file"},
    {10025, "Converting... %d%%"},
    {10027, "This file cannot be converted."},
    {10034, "Conversion failed: %s"},
    {10037, "Converting... %d%%, about %s left"},
    {10045, "The source ended at %s s of %s s."},
    {10050, "The source cannot be opened as a video or sound file."},
    {10051, "The streams of the source cannot be read."},
    {10052, "The source has no sound that this profile can convert."},
    {10053, "The source has no picture that this profile can convert."},
    {10054, "There is no profile named \"%s\". Choose one from the list."},
    {10055, "Starting the conversion..."},
    {10056,
     "The address could not be opened, as no web browser answered. Copy it into a browser: %s"},
    {10060, "Convert all %d files with the profile \"%s\"?"},
    {10061, "Convert all"},
    {10062, "Only the first"},
    {10063, "Several files"},
    {10064, "File %s of %s: %d%%"},
    {10065, "File %s of %s: %d%%, about %s left"},
    {10066, "%d of %s files were converted."},
    {10067, "Open the folder of the converted files?"},
    {10068, "Open folder"},
    {10069, "not a file type Brimvale converts"},
    {10070, "Auto &quality"},
    {10071,
     "Encodes a few short samples at several qualities and keeps the smallest file that still "
     "looks like the source (SSIM). Sampling adds about a tenth to the conversion's time. For "
     "H.264, H.265 and VP9 profiles."},
    {10072,
     "This profile has no quality scale to choose from automatically. Turn off Auto quality, "
     "or choose an H.264, H.265 or VP9 profile."},
    {10073, "Auto quality chose crf %s."},
    {10074, "Stopping..."},
    {10075, "Stopped; no output was written."},
    {10076, "cancelled"},
    {10080, "The source file %s does not exist."},
    {10081, "%s is not a regular file."},
    {10082, "The source file %s cannot be read (%s)."},
    {10083, "The converter could not be started: %s"},
    {10084, "The converter was ended by %s; no output was written."},
    {10085, "FFmpeg was not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)."},
    {10086, "FFmpeg failed: %s"},
    {10087, "FFmpeg was ended by %s."},
    {10088, "The output folder %s does not exist."},
    {10089, "The output folder %s cannot be written to (%s)."},
    {10090,
     "The output's name is %s bytes long, more than the %s that the file system of %s allows."},
    {10091, "The disk is full: there is no space left for the output in %s."},
    {10092, "The output could not be written to %s (%s)."},
    {10093, "The output is incomplete: %s of %s bytes reached the disk."},
    {10094, "The finished file failed its check: %s"},
    {10095, "The converter refused its command line: %s"},
    {10096, "%s"},
    {10097, "The output %s is the source file itself."},
    {10098, "The source %s is a playlist (%s); its entries are not followed."},
    {10099, "FFmpeg (%s) could not be started: %s"},
    {10100, "FFmpeg failed with exit status %s."},
    {10101, "The output reached the limit on file size of %s bytes that the conversion was started "
            "with (ulimit -f)."},
    {10102, "The output grew larger than a file may be in %s."},
    {10103, "The output's name is too long for the file system of %s."},
    {10104, "The disk holding %s reported an input/output error."},
    {10105, "No free name was found beside %s."},
    {10106, "Auto quality's samples failed: %s"},
    {10107, "The converter ended with exit status %s without saying how the run went; no output "
            "was written."},
    {10108, "The picture of %s is too small for the profile \"%s\"."},
    // tracks
    {10120, "&Audio:"},
    {10121, "As the format allows"},
    {10122, "Track %s: %s"},
    {10123, "S&ubtitles:"},
    {10124, "Keep"},
    {10125, "None"},
    {10126, "Burn in: %s"},
    {10127, "The source %s has no audio track %s."},
    {10128, "The source %s has no subtitle track %s that can be drawn into the picture."},
    {10129, "The output lost a track: it holds %s of the %s %s tracks asked for."},
    {10110, "Sta&rt:"},
    {10111, "&End:"},
    {10250, "%s is too small for %s of %s video; at least %s is needed, or choose a smaller "
            "picture profile."},
    {10251, "The profile \"%s\" cannot be fitted in a size: it has no bit rate to set (a "
            "picture, lossless sound or a fixed format)."},
    {10252, "%s is too small for %s of sound; at least %s is needed."},
    {10253, "The output would be %s, over the %s limit; no output was written."},
    {10270, "Fit &in:"},
    {10271,
     "The output is never larger than this: Brimvale converts at the profile's quality when that "
     "fits, else in two passes that use the room well. Empty: no limit. Pick a size from the list "
     "or type one, such as 25 MB, 700 kB or 1.5 GB (MiB and GiB count in powers of 1024)."},
    {10272, "The Fit in box holds \"%s\", which is not a size. Write a size such as 25 MB, 700 kB "
            "or 1.5 GB, or leave the box empty for no limit."},
    {10273,
     "With a size limit, the limit decides the quality, so Auto quality makes no samples: the "
     "profile's quality when it fits, else two passes at the bit rate that fills the limit."},
    {10290, "The size and time could not be estimated: %s"},
    {10300, "Estimating size and time…"},
    {10301, "About %s, about %s to convert."},
    {10302, "About %s, about %s to convert — fits in %s at the profile's quality."},
    {10303, "About %s, about %s to convert — two passes to fit in %s."},
    {10110, "Start:"},
    {10111, "End:"},
    {10112, "Only a part of the file: a time in seconds (90, 12.5) or minutes and seconds (1:30, "
            "0:01:30.250). Empty Start: from the beginning; empty End: to the end."},
    {10113, "The part to convert starts at %s, but the source ends at %s."},
    {10114, "The part to convert ends at %s, which is not after its start at %s."},
    {10115, "The Start box holds \"%s\", which is not a time. Write seconds (90, 12.5) or minutes "
            "and seconds (1:30)."},
    {10116, "The End box holds \"%s\", which is not a time. Write seconds (90, 12.5) or minutes "
            "and seconds (1:30)."},
    {10130, "Reading the source..."},
    {10131, "no sound"},
    {10132, "mono"},
    {10133, "stereo"},
    {10134, "%s channels"},
    {10135, "%s fps"},
    {10136, "%s kHz"},
    {10137, "%s kB"},
    {10138, "%s MB"},
    {10139, "%s GB"},
    {10140, "This file has no sound: choose a video profile."},
    {10141, "This file has no picture: choose an audio profile."},
    {10142, "Choose an output file first."},
    {10057, "The file name \"%s\" is not valid UTF-8 text, so Brimvale cannot use it. Rename the "
            "file and try again."},
    // the result of a run
    {10160, "Saved as %s."},
    {10161, "Saved as %s, since %s was already taken."},
    {10162, "Open fol&der"},
    {10163, "P&lay"},
    {10164, "No file manager opened the folder. Its path, to copy: %s"},
    {10165, "No program opened the file to play it. Its path, to copy: %s"},
    {10166, "%d%% – %s"},
    // the output's name and the files named at the start
    {10230, "File name (a name already taken gets the next free one):"},
    {10231, "The profile writes .%s files, so the output is now %s."},
    {10232, "The file %s does not exist."},
    {10233, "These files do not exist:"},
    // dialogs
    {10011, "No, thanks"},
    {10028, "Update available"},
    {10029, "A newer version of Brimvale may be available. Open the download page now?"},
    {10030, "Brimvale cannot convert this file."},
    {10031, "Brimvale does not accept files of this type. Search the web for a way to open or "
            "convert it?"},
    {10032, "Search the web for help with converting this file type?"},
    {10033, "Open in browser"},
    {10035, "Conversion in progress"},
    {10036, "A conversion is still running. Stop it and quit Brimvale?"},
    {10038, "Stop and quit"},
    {10039, "Keep converting"},
    {10046, "The profile catalogue %s cannot be read: %s. Reinstall Brimvale to restore it; until "
            "then nothing can be converted."},
    // top link buttons
    {10040, "FFmpeg docs"},
    {10041, "Formats"},
    {10042, "Codecs"},
    {10043, "Filters"},
    {10044, "FFmpeg wiki"},
    // About box, file dialog filters, catalogue texts, track kinds
    {10180, "About Brimvale"},
    {10181, "&About Brimvale..."},
    {10182, "Brimvale Version %s"},
    {10183, "A desktop video converter."},
    {10184, "OK"},
    {10185, "Video and audio files"},
    {10186, "Video files"},
    {10187, "Audio files"},
    {10188, "All files"},
    {10189, "convert mkv to mp4"},
    {10190, "H.264 encoding guide"},
    {10191, "H.265 encoding guide"},
    {10192, "VP9 encoding guide"},
    {10193, "AAC encoding guide"},
    {10194, "MP3 encoding guide"},
    {10195, "High quality audio"},
    {10196, "FFmpeg documentation"},
    {10197, "audio"},
    {10198, "subtitle"},
};

// Written out at once: a window ended by a signal never writes what the log still buffers.
void Log(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger("Language pack: " + text, LOG_LEVEL_INFO, true, false);
}

// Puts language into the path unchecked, so it must be a plain name by now. The constructor passes
// "en" or what LanguageFromLocale let through; with the application in /opt/app, "de" gives
// /opt/app/config/lang/de.ini.
std::string PackPath(const std::string& language) {
    return CAppUtil::GetAppPath() + "/config/lang/" + language + ".ini";
}

std::string LocaleFromEnvironment() {
    // The order is the POSIX one for message texts: LC_ALL overrides LC_MESSAGES, which overrides
    // LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset and the search goes on: with LC_ALL="" and
        // LANG="fr_FR.UTF-8" the result is "fr_FR.UTF-8".
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

// Adds the [text] entries of one pack; ids already present stay as they are. False when the
// pack cannot be read.
bool LoadPack(const std::string& path, std::map<int, std::string>& texts) {
    std::string content;
    // The argument tells SimpleIni that the data is UTF-8.
    CSimpleIniA ini(true);
    // Reading through ReadWholeFile, not SimpleIni's own file loading, keeps its size limit and
    // its refusal of anything but a regular file. Both failures return before texts is touched, so
    // a bad pack adds nothing.
    if (!CFileUtil::ReadWholeFile(path, content) || ini.LoadData(content) < 0) {
        return false;
    }
    // The entries in keys point at strings that ini owns, so ini has to outlive the loop below.
    CSimpleIniA::TNamesDepend keys;
    // Without a [text] section keys stays empty, and the pack still counts as read; its ids then
    // come from the sources loaded later.
    ini.GetAllKeys("text", keys);
    for (const auto& key : keys) {
        const std::string name = key.pItem;
        int id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        // The whole name has to be a number that fits an int: "10007" passes, while "10007x" stops
        // short of the end, and an empty name or "99999999999" sets error. Such entries are
        // skipped without spoiling the rest of the pack.
        if (error == std::errc() && end == name.data() + name.size()) {
            // emplace leaves an id that is already there alone, which is what gives the pack
            // loaded first its priority. An entry with an empty value takes its id as well, so no
            // later source fills it.
            texts.emplace(id, ini.GetValue("text", key.pItem, ""));
        }
    }
    return true;
}

} // namespace

// m_strLanguage starts as the wish of the environment and is set back to "en" when that language
// has no pack file. Every problem with a pack is logged and passed over, as the built-in table can
// still supply the texts.
CLanguagePack::CLanguagePack() : m_strLanguage(LanguageFromEnvironment()) {
    if (m_strLanguage != "en" && !CFileUtil::GetIsFileExist(PackPath(m_strLanguage))) {
        Log(PackPath(m_strLanguage) + " is missing; English is used");
        m_strLanguage = "en";
    }
    // The language is compared again because the step above may have changed it to "en", whose
    // pack is loaded below in any case. When an existing pack cannot be read, m_strLanguage keeps
    // its value though the texts come from the English sources.
    if (m_strLanguage != "en" && !LoadPack(PackPath(m_strLanguage), m_texts)) {
        Log(PackPath(m_strLanguage) + " cannot be read");
    }
    // Loaded for every language, and after its pack, to fill the gaps a translation leaves. If the
    // "de" pack has 10007 but not 10008, then 10007 stays German and 10008 comes from here.
    if (!LoadPack(PackPath("en"), m_texts)) {
        Log(PackPath("en") + " is missing or cannot be read; the built-in English texts are used");
    }
    // Ids that no pack has, a pack of an older release say, get their English text too.
    for (const auto& [nId, text] : GetBuiltInTexts()) {
        m_texts.emplace(nId, text);
    }
}

// The object stays owned by this class: callers must not delete the pointer, nor use it after
// Release.
CLanguagePack* CLanguagePack::GetInstance() {
    // Taken on each call, since the test and the creation have to be one step; otherwise two
    // threads could both see null and build an instance each.
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_pInstance == nullptr) {
        // The constructor runs with the mutex held, and std::mutex is not recursive, so nothing it
        // calls, the logger included, may come back to GetInstance on this thread. If it throws,
        // g_pInstance stays null and the next call tries again.
        g_pInstance = new CLanguagePack();
    }
    return g_pInstance;
}

void CLanguagePack::Release() {
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    // Deleting null does nothing, so Release may be called twice or before any GetInstance. The
    // lock does not wait for threads that still use a pointer they got earlier; they have to be
    // done with it.
    delete g_pInstance;
    g_pInstance = nullptr;
}

// The text comes back as stored, with placeholders such as %s unfilled and the & marks still in
// it. It is a copy, so it remains valid after Release.
std::string CLanguagePack::GetValueString(int nId) const {
    const auto found = m_texts.find(nId);
    // An unknown id gives an empty string and is neither logged nor added to the map.
    return found != m_texts.end() ? found->second : std::string();
}

const std::map<int, std::string>& CLanguagePack::GetBuiltInTexts() {
    // Built on the first call, which the language guarantees to happen once even with several
    // threads, and kept until the program ends. The reference therefore does not depend on the
    // instance and outlasts Release.
    static const std::map<int, std::string> texts(std::begin(kBuiltInTexts),
                                                  std::end(kBuiltInTexts));
    return texts;
}

std::string CLanguagePack::LanguageFromEnvironment() {
    return LanguageFromLocale(LocaleFromEnvironment());
}

// Takes the part before territory, encoding or modifier: "pt_BR.UTF-8" gives "pt", "de@euro" gives
// "de". Whatever cannot be a pack name becomes "en", so the result is never empty and holds
// lower-case letters alone.
std::string CLanguagePack::LanguageFromLocale(const std::string& locale) {
    // With none of the three separators find_first_of returns npos, and substr then takes the
    // whole value, as for "fr".
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    // Only letters name a pack, so a locale value never reaches a file outside config/lang.
    if (language.empty() || language.size() > 8) {
        // Empty covers both an unset locale and a value that starts with a separator, such as
        // ".UTF-8".
        return "en";
    }
    std::string lower;
    for (const char c : language) {
        // Plain ASCII ranges, unlike isalpha, do not depend on the C locale in force. They also
        // turn down '/', '.', digits and the bytes of multi-byte characters, and one such
        // character rejects the whole name.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return "en";
        }
        // Setting bit 0x20 lowers an ASCII letter: 'D' (0x44) becomes 'd' (0x64), and 'd' stays as
        // it is. This holds for letters alone, so the test above has to come first.
        lower += static_cast<char>(c | 0x20);
    }
    // "C" and "POSIX" name the standard's default locale, not a language. "C.UTF-8" ends up here
    // as well, since its encoding was cut off above.
    return lower == "c" || lower == "posix" ? "en" : lower;
}
