// A simple-action list that shows its stored form, as the button and action code take it.
#pragma once

#include "wyapi20.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wytest {

class StoredActions : public WYSimpleActions {
public:
    using WYSimpleActions::GetSize;
    std::string stored() const {
        std::string out(GetSize() + 2, '\0');
        char* start = &out[0];
        if (reinterpret_cast<std::uintptr_t>(start) & 1) ++start;
        char* next = nullptr;
        EXPECT_EQ(Update(start, &next), 0UL);
        return std::string(start, next);
    }
};

}  // namespace wytest
