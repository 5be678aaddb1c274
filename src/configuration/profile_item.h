// One conversion profile of the product configuration's catalogue, as read from its "item"
// element. Owned by CProductConfig; the window lists the titles, the controller fills from it.
#pragma once

#include "configuration/param_pair.h"
#include "configuration/profile_params.h"

#include <map>
#include <string>

class CProfileItem {
public:
    // The description in language ("de"); the English one when it has none in that language.
    const std::string& GetDescription(const std::string& language) const {
        const auto it = m_translatedDescriptions.find(language);
        return it != m_translatedDescriptions.end() ? it->second : m_description;
    }

    int m_index = 0;
    std::string m_name;
    std::string m_title;
    std::string m_description; // English, from "description"
    // From "description-<language>" ("description-de"), by language.
    std::map<std::string, std::string> m_translatedDescriptions;
    std::string m_metadata;
    std::string m_type; // normalised: "video", "videoonly", "audio" or "picture"
    ProfileType m_typeCode = PROFILE_TYPE_VIDEO;
    bool m_show = true;
    CParamList m_params;
};
