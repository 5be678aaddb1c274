// Small helpers shared by the test programs: temporary folders, running a program with an
// argument vector, and media fixtures made with ffmpeg's lavfi sources.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct RunResult {
    int exitCode = -1;  // the program's exit status, 128 + signal when a signal ended it
    std::string output; // stdout and stderr together
};

// Runs argv[0] (looked up on PATH when it holds no '/') with the given arguments and waits;
// in folder workingDir when one is given.
RunResult Run(const std::vector<std::string>& argv, const std::string& workingDir = "");

// Writes a small file with the given content.
void WriteTextFile(const std::string& path, const std::string& content);
std::string ReadTextFile(const std::string& path);

// Runs "ffmpeg -hide_banner -loglevel error -y <args...> <output>"; true on success.
bool MakeMediaFixture(const std::vector<std::string>& args, const std::string& output);

// Common fixtures: a test pattern with a stereo tone, a picture only, a tone only.
bool MakeVideoWithAudio(const std::string& output, double seconds = 2.0,
                        const std::string& size = "160x120");
bool MakeVideoOnly(const std::string& output, double seconds = 2.0,
                   const std::string& size = "160x120");
bool MakeAudioOnly(const std::string& output, double seconds = 2.0);

} // namespace testsupport
