/*
 * Turns a reason's code and values into one English line. ToEnglish picks the sentence by code and
 * fills its gaps through Value, which answers an index past the end with an empty string, so a
 * reason with too few values still gives a sentence, only with a gap in it. The values are plain
 * text without names, so their order is the whole agreement with whoever fills them: two swapped
 * values give a wrong sentence and no error.
 */
#include "protocol/run_reason.h"

const std::string& CRunReason::Value(size_t nIndex) const {
    // Static because the function returns a reference: an ordinary local string would be gone by
    // the time the caller read it.
    static const std::string empty;
    return nIndex < m_values.size() ? m_values[nIndex] : empty;
}

std::string CRunReason::ToEnglish() const {
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // code that has no sentence yet.
    switch (m_code) {
    case REASON_NONE:
        return "";
    case REASON_SOURCE_MISSING:
        return "the source file " + Value(0) + " does not exist";
    case REASON_SOURCE_NOT_REGULAR:
        return Value(0) + " is not a regular file";
    case REASON_SOURCE_CANNOT_OPEN:
        return "the source file " + Value(0) + " cannot be opened as a video or sound file";
    case REASON_SOURCE_NO_STREAM_INFO:
        return "the streams of " + Value(0) + " cannot be read";
    case REASON_SOURCE_NO_AUDIO:
        return "the source " + Value(0) + " has no sound this profile can convert";
    case REASON_SOURCE_NO_VIDEO:
        return "the source " + Value(0) + " has no picture this profile can convert";
    case REASON_UNKNOWN_PROFILE:
        return "there is no profile named \"" + Value(0) + "\"";
    case REASON_NO_AUTO_QUALITY:
        return "the profile \"" + Value(0) +
               "\" has no quality value automatic quality could "
               "choose";
    case REASON_CONVERTER_NOT_STARTED:
        return "the converter could not be started: " + Value(0);
    case REASON_SOURCE_UNREADABLE:
        return "the source file " + Value(0) + " cannot be read (" + Value(1) + ")";
    case REASON_PICTURE_TOO_SMALL:
        return "the picture of " + Value(0) + " is too small for the profile \"" + Value(1) + "\"";
    case REASON_NO_AUDIO_TRACK:
        return "the source " + Value(0) + " has no audio track " + Value(1) +
               " (the tracks are numbered from 0, as 'brimvale-cli probe' lists them)";
    case REASON_NO_SUBTITLE_TRACK:
        // The space belongs to the track, so both forms read well: "2" gives "no subtitle track 2
        // that can be drawn", an empty value "no subtitle track that can be drawn".
        return "the source " + Value(0) + " has no subtitle track " +
               (Value(1).empty() ? "" : Value(1) + " ") + "that can be drawn into the picture";
    case REASON_SIZE_LIMIT_TOO_SMALL:
        // Four values in the order limit, length, picture, needed size.
        return Value(0) + " is too small for " + Value(1) + " of " + Value(2) +
               " video; at least " + Value(3) + " is needed, or choose a smaller picture profile";
    case REASON_SOUND_LIMIT_TOO_SMALL:
        // Sound has no picture value, so the needed size is Value(2) here, not Value(3) as in the
        // sentence for video.
        return Value(0) + " is too small for " + Value(1) + " of sound; at least " + Value(2) +
               " is needed";
    case REASON_NO_SIZE_LIMIT:
        return "the profile \"" + Value(0) +
               "\" cannot be fitted in a size: it has no bit rate to set (a picture, lossless "
               "sound or a fixed format)";
    case REASON_TRIM_START_PAST_END:
        return "the part to convert starts at " + Value(0) + ", but the source ends at " + Value(1);
    case REASON_TRIM_END_BEFORE_START:
        // The end comes first here and the start second, the order in which the sentence names
        // them.
        return "the part to convert ends at " + Value(0) + ", not after its start at " + Value(1);
    case REASON_STOPPED:
        return "stopped by " + Value(0) + "; no output was written";
    case REASON_CONVERTER_KILLED:
        return "the converter was ended by " + Value(0);
    case REASON_FFMPEG_NOT_FOUND:
        return "ffmpeg not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)";
    case REASON_FFMPEG_FAILED:
        // The line is shown as it came, with no words around it; a reason without values gives an
        // empty text.
        return Value(0);
    case REASON_FFMPEG_SIGNALLED:
        return "ffmpeg was ended by " + Value(0);
    case REASON_OUTPUT_FOLDER_MISSING:
        return "the output folder " + Value(0) + " does not exist";
    case REASON_OUTPUT_FOLDER_NOT_WRITABLE:
        return "the output folder " + Value(0) + " cannot be written to (" + Value(1) + ")";
    case REASON_OUTPUT_NAME_TOO_LONG:
        // The folder is the third value here, after the two byte counts; where the file system
        // itself refused the name there are no counts, and the folder is the first.
        return "the output's name is " + Value(0) + " bytes long, more than the " + Value(1) +
               " that the file system of " + Value(2) + " allows";
    case REASON_DISK_FULL:
        return "the disk is full: no space left for the output in " + Value(0);
    case REASON_WRITE_FAILED:
        return "the output could not be written to " + Value(0) + " (" + Value(1) + ")";
    case REASON_OUTPUT_INCOMPLETE:
        return "the output is incomplete: " + Value(0) + " of " + Value(1) +
               " bytes reached the disk";
    case REASON_OUTPUT_IS_INPUT:
        return "the output '" + Value(0) + "' is the input file";
    case REASON_SOURCE_PLAYLIST:
        return "the input '" + Value(0) + "' is a playlist (" + Value(1) +
               "), whose entries are not followed";
    case REASON_FFMPEG_NOT_STARTED:
        return "cannot run " + Value(0) + ": " + Value(1);
    case REASON_FFMPEG_EXIT_STATUS:
        return "ffmpeg failed with exit status " + Value(0);
    case REASON_FILE_SIZE_LIMIT:
        return "the output reached the limit on file size of " + Value(0) +
               " bytes that the conversion was started with (ulimit -f)";
    case REASON_FILE_TOO_LARGE:
        return "the output grew larger than a file may be in " + Value(0);
    case REASON_OUTPUT_NAME_REFUSED:
        return "the output's name is too long for the file system of " + Value(0);
    case REASON_DISK_IO_ERROR:
        return "the disk holding " + Value(0) + " reported an input/output error";
    case REASON_NO_FREE_NAME:
        return "no free name was found beside " + Value(0);
    case REASON_CONVERTER_EXITED:
        return "the converter ended with exit status " + Value(0) +
               " without saying how the run went; no output was written";
    case REASON_OUTPUT_TRACK_MISSING:
        // Found, asked, kind: the values "1", "2", "audio" read "it holds 1 of the 2 audio tracks
        // asked for".
        return "the output lost a track: it holds " + Value(0) + " of the " + Value(1) + " " +
               Value(2) + " tracks asked for";
    case REASON_OVER_SIZE_LIMIT:
        // FormatSize rounds up, so the two sizes differ even when the excess is tiny: 25000001
        // bytes against a limit of 25000000 reads "25.1 MB, over the 25 MB limit".
        return "the output would be " + Value(0) + ", over the " + Value(1) + " limit";
    case REASON_ESTIMATE_FAILED:
        return "the size and time could not be estimated: " + Value(0);
    // These four codes share one return, as their first value is already the full text to show.
    case REASON_OUTPUT_UNUSABLE:
    case REASON_SAMPLES_FAILED:
    case REASON_BAD_ARGUMENTS:
    case REASON_OTHER:
        return Value(0);
    }
    // Reached only by a number that has no enumerator, such as 50, which ReadReason takes from a
    // record without looking it up; its first value is shown rather than nothing.
    return Value(0);
}
