// File and path helpers on std::filesystem and POSIX access(). Folder paths carry no trailing '/'.
#pragma once

#include <string>

class CFileUtil {
public:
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
    // Reads a whole file; false when it cannot be read.
    static bool ReadWholeFile(const std::string& path, std::string& content);
    // Writes content to a temporary file in the same folder, fsyncs it and renames it over path,
    // so a reader sees either the old or the new content, never a half-written file. On failure
    // errno tells why.
    static bool WriteFileAtomic(const std::string& path, const std::string& content);
    // Copies source to target unless target exists, through a temporary file linked into place:
    // a reader sees no file or the whole copy, and a target made meanwhile (by another instance)
    // is never replaced. True when target exists afterwards.
    static bool CopyFileIfAbsent(const std::string& source, const std::string& target);
};
