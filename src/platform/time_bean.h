// Today's local date as text.
#pragma once

#include <string>

class TimeBean {
public:
    // YYYY-MM-DD, local time.
    std::string GetDateString() const;
};
