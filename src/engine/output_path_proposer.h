// Proposes the output path for a source before a run: the window's destination box and
// `brimvale-cli` use the same rule, so what they show is what a run would write.
#pragma once

#include <string>

class COutputPathProposer {
public:
    // In the source's folder (by ChooseFolder), the source's title with the profile's extension
    // (none when it is empty), then title+postfix, title+postfix(1), ... until no file holds it.
    // A source that is itself such a name counts on: "movie_c.mp4" gives "movie_c(1).mp4".
    static std::string Propose(const std::string& source, const std::string& extension,
                               const std::string& postfix, const std::string& defaultFolder);
    // wanted when it is a folder that can be written to, else defaultFolder, or the documents
    // folder when there is no default.
    static std::string ChooseFolder(const std::string& wanted, const std::string& defaultFolder);
};
