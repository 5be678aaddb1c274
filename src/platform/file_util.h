// File and path helpers on std::filesystem and POSIX access(). Folder paths carry no trailing '/'.
#pragma once

#include <cstddef>
#include <string>

class CFileUtil {
public:
    // The most ReadWholeFile reads: far more than any settings file, catalogue or language pack
    // holds, and little enough that a huge or endless file cannot exhaust the memory.
    static constexpr size_t MAX_READ_SIZE = 16 * 1024 * 1024;

    static bool GetIsFileExist(const std::string& path); // a regular file (a folder is no file)
    static bool GetIsDirectoryExist(const std::string& path);    // a folder (a file is no folder)
    static bool GetIsFileCanRead(const std::string& path);       // an existing file we may read
    static bool GetIsDirectoryCanWrite(const std::string& path); // files can be created in it

    // "/a/b/c.mp4" -> "/a/b"; "c.mp4" -> ""; "/c.mp4" -> "" (the root has no name).
    static std::string GetFileDirectory(const std::string& path);
    // "/a/b/c.tar.gz" -> "c.tar"; "/a/b/.hidden" -> ".hidden"; "/a/b/" -> "".
    static std::string GetFileTitle(const std::string& path);
    // "/a/b/c.tar.gz" -> "gz"; no extension -> "".
    static std::string GetFileExtension(const std::string& path);

    static bool CreateDirectories(const std::string& path);
    static bool DeleteFile(const std::string& path);
    // Reads a whole regular file of at most MAX_READ_SIZE bytes; every settings and catalogue
    // file is read through it, so that a FIFO, a device or a folder in its place can neither
    // block the reader nor feed it without end. On failure errno tells why: ENOENT when there is
    // no file, EISDIR for a folder, EINVAL for any other file that is not regular, EFBIG when it
    // is larger than MAX_READ_SIZE; content is left alone.
    static bool ReadWholeFile(const std::string& path, std::string& content);
    // Writes all of content to fd, going on after interruptions and short writes; on failure
    // errno tells why.
    static bool WriteAll(int fd, const std::string& content);
    // Writes content to a temporary file in the same folder, fsyncs it and renames it over path,
    // so a reader sees either the old or the new content, never a half-written file. On failure
    // errno tells why.
    static bool WriteFileAtomic(const std::string& path, const std::string& content);
    // Copies source to target unless target exists, through a temporary file linked into place:
    // a reader sees no file or the whole copy, and a target made meanwhile (by another instance)
    // is never replaced. True when target exists afterwards.
    static bool CopyFileIfAbsent(const std::string& source, const std::string& target);
};
