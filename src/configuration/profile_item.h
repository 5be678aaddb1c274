// One conversion profile of the product configuration's catalogue, as read from its "item"
// element. Owned by CProductConfig; the window lists the titles, the controller fills from it.
#pragma once

#include "configuration/param_pair.h"
#include "configuration/profile_params.h"

#include <string>

class CProfileItem {
public:
    int m_index = 0;
    std::string m_name;
    std::string m_title;
    std::string m_description;
    std::string m_metadata;
    std::string m_type; // normalised: "video", "videoonly", "audio" or "picture"
    ProfileType m_typeCode = PROFILE_TYPE_VIDEO;
    bool m_show = true;
    CParamList m_params;
};
