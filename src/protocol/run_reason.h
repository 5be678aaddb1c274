// Why a start was refused or a run was not done: a code and its values (a folder, a signal, a
// number of seconds), never words. Each front end puts a reason into words: ToEnglish for the
// terminal and the log, the window through its language pack. convert sends its reasons to the
// engine in this form, so the same reason reads the same wherever it is shown.
#pragma once

#include <string>
#include <vector>

// The values each code carries, in order, are named after it. Codes are never renumbered: the
// window's language pack has a text for each.
enum ReasonCode {
    REASON_NONE = 0,
    // The start, refused before the converter runs.
    REASON_SOURCE_MISSING = 1,        // source: the file does not exist
    REASON_SOURCE_NOT_REGULAR = 2,    // source: a folder, a FIFO, a device
    REASON_SOURCE_CANNOT_OPEN = 3,    // source: not a media file that can be opened
    REASON_SOURCE_NO_STREAM_INFO = 4, // source: its streams cannot be read
    REASON_SOURCE_NO_AUDIO = 5,       // source: a sound profile, no decodable sound
    REASON_SOURCE_NO_VIDEO = 6,       // source: a picture profile, no decodable picture
    REASON_UNKNOWN_PROFILE = 7,       // profile: the catalogue has no profile of that name
    REASON_NO_AUTO_QUALITY = 8,       // profile: its encoder has no crf to search
    REASON_CONVERTER_NOT_STARTED = 9, // error: the converter program could not be run
    REASON_SOURCE_UNREADABLE = 10,    // source, error (strerror text): it may not be read
    REASON_PICTURE_TOO_SMALL = 11,    // source, profile: its encoder cannot take a picture so small
    REASON_TRIM_START_PAST_END = 12,  // start, length (clock times): the part begins at or after
                                      // the source's end
    REASON_TRIM_END_BEFORE_START = 13, // end, start (clock times): the part ends before it begins
    REASON_NO_AUDIO_TRACK = 14,        // source, track: no audio track of that number or language
    REASON_NO_SUBTITLE_TRACK = 15,     // source, track (empty: the default): none to burn in
    REASON_SIZE_LIMIT_TOO_SMALL = 16,  // limit, length (clock time), picture ("1280×720"),
                                       // needed (sizes as CSizeBudget::FormatSize writes them)
    REASON_NO_SIZE_LIMIT = 17,         // profile: it has no bit rate a size limit could set
    REASON_SOUND_LIMIT_TOO_SMALL = 18, // limit, length, needed: the same for sound alone
    // The run, ended by the converter.
    REASON_STOPPED = 20,               // signal: stopped by the user (SIGTERM, SIGINT, ...)
    REASON_CONVERTER_KILLED = 21,      // signal: the converter ended before it said how it went
    REASON_FFMPEG_NOT_FOUND = 22,      // (none)
    REASON_FFMPEG_FAILED = 23,         // line: ffmpeg's own last error line
    REASON_FFMPEG_SIGNALLED = 24,      // signal: ffmpeg was ended by a signal
    REASON_OUTPUT_FOLDER_MISSING = 25, // folder
    REASON_OUTPUT_FOLDER_NOT_WRITABLE = 26, // folder, error (strerror text)
    REASON_OUTPUT_NAME_TOO_LONG = 27,       // bytes, limit, folder
    REASON_DISK_FULL = 28,                  // folder
    REASON_WRITE_FAILED = 29,               // folder, error
    REASON_OUTPUT_INCOMPLETE = 30,          // written bytes, reported bytes
    REASON_OUTPUT_UNUSABLE = 31,            // detail: the finished file failed its check
    REASON_BAD_ARGUMENTS = 32,              // detail: the converter refused its command line
    REASON_OUTPUT_IS_INPUT = 33,            // path: the output names the input file
    REASON_SOURCE_PLAYLIST = 34,            // path, format: a playlist, whose entries are not read
    REASON_FFMPEG_NOT_STARTED = 35,         // program, error: ffmpeg could not be run
    REASON_FFMPEG_EXIT_STATUS = 36,         // status: ffmpeg failed without a word of why
    REASON_FILE_SIZE_LIMIT = 37,            // bytes: the run's limit on file size (ulimit -f)
    REASON_FILE_TOO_LARGE = 38,             // folder: larger than a file there may be
    REASON_OUTPUT_NAME_REFUSED = 39,        // folder: the file system refused the name's length
    REASON_DISK_IO_ERROR = 40,              // folder: the disk reported an input/output error
    REASON_NO_FREE_NAME = 41,               // path: every free name beside it was taken
    REASON_SAMPLES_FAILED = 42,             // detail: automatic quality's samples failed
    REASON_CONVERTER_EXITED = 43,           // status: the converter ended without saying how
    REASON_OUTPUT_TRACK_MISSING = 44, // found, asked, kind ("audio", "subtitle"): a track was lost
    REASON_OVER_SIZE_LIMIT = 45,      // size, limit (as FormatSize writes them): the output would
                                      // not fit, even encoded again at a lower bit rate
    REASON_ESTIMATE_FAILED = 46,      // detail: the samples of a size and time estimate failed
    REASON_OTHER = 99                 // detail: words that fit no code above, shown as they are
};

struct CRunReason {
    ReasonCode m_code = REASON_NONE;
    std::vector<std::string> m_values;

    bool IsSet() const { return m_code != REASON_NONE; }
    // The value at nIndex, empty when the reason has fewer.
    const std::string& Value(size_t nIndex) const;
    // One plain line: "the output folder /media/stick/films does not exist".
    std::string ToEnglish() const;
    bool operator==(const CRunReason&) const = default;
};
