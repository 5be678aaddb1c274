#include "platform/time_bean.h"

#include <ctime>

std::string TimeBean::GetDateString() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[16] = {};
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) {
        return "";
    }
    return text;
}
