// Proposes the output path for a source before a run: the window's destination box and
// `brimvale-cli` use the same rule, so what they show is what a run would write.
#pragma once

#include <string>

class COutputPathProposer {
public:
    // In ChooseFolder's folder, the source's title with the profile's extension (none when it
    // is empty), then title+postfix, title+postfix(1), ... until no file holds it.
    static std::string Propose(const std::string& source, const std::string& currentDestination,
                               const std::string& extension, const std::string& postfix,
                               const std::string& defaultFolder);
    // The current destination's folder (or the source's when there is no destination yet) when
    // it is writable, else defaultFolder, or the documents folder when there is no default.
    static std::string ChooseFolder(const std::string& source,
                                    const std::string& currentDestination,
                                    const std::string& defaultFolder);
};
