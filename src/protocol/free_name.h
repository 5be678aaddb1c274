// The free-name rule the engine and convert share: NAME.EXT, NAME POSTFIX.EXT,
// NAME POSTFIX(1).EXT, ... The engine proposes and names outputs with it; convert publishes its
// finished file under the first name of it that is still free.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class CFreeName {
public:
    // How many names Find tries before it gives up; only a folder filling up with that many
    // names as fast as they are tried would get there.
    static constexpr int MAX_ATTEMPTS = 10000;

    // "title.extension", or the title alone when there is no extension.
    static std::string MakeFileName(const std::string& title, const std::string& extension);
    // The name that attempt nAttempt tries beside path: 0 the path itself, 1 title+postfix,
    // 2 title+postfix(1), ...; a title too long for a file name is shortened to fit. The postfix
    // is a part of the name: folder separators and ".." are dropped from it.
    static std::string MakeCandidatePath(const std::string& path, const std::string& postfix,
                                         int nAttempt);
    // Which attempt path itself is, and the name of attempt 0 it counts from: a name that already
    // ends in the postfix (or the postfix and a counter) is a free name made before, so
    // "movie_c(2).mp4" is attempt 3 of "movie.mp4". Anything else is attempt 0 of itself.
    static int FindAttempt(const std::string& path, const std::string& postfix,
                           std::string& firstPath);
    // The first candidate that isTaken says is free, in the order above, counting on from path's
    // own attempt: a name made by this rule never gets the postfix twice ("movie_c.mp4" taken
    // gives "movie_c(1).mp4"). Empty when MAX_ATTEMPTS were all taken. isTaken may take the name
    // itself (convert publishes so).
    static std::string Find(const std::string& path, const std::string& postfix,
                            const std::function<bool(const std::string&)>& isTaken);
    // title shortened, never inside a UTF-8 character, so that nOtherBytes more still fit in
    // one file name.
    static std::string FitTitle(const std::string& title, size_t nOtherBytes);
};
