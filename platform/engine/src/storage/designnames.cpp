// Design names as the lookups compare them: the "$TITLE" of a design note holds its name and
// its aliases, separated by "|".
#include "storage.h"

namespace eng {

std::string_view trimmedDesignName(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string foldDesignName(const std::string& s) { return foldItemName(trimmedDesignName(s)); }

bool titleNames(std::string_view title, std::string_view wanted) {
    size_t i = 0;
    while (i <= title.size()) {
        size_t j = title.find('|', i);
        if (j == std::string_view::npos) j = title.size();
        if (sameItemName(trimmedDesignName(title.substr(i, j - i)), wanted)) return true;
        i = j + 1;
    }
    return false;
}

}  // namespace eng
