// The live objects of a database, for tests that look for objects left behind.
#pragma once

#include "npendrel.h"

#include <gtest/gtest.h>

#include <vector>

namespace wytest {

// The IDs of a database's live objects (given out in increasing order, never again).
inline std::vector<DWORD> liveObjects(DBHANDLE db) {
    DWORD next = 0;
    EXPECT_EQ(EngObjectAlloc(db, 1, 0, 0, &next), 0);
    EXPECT_EQ(EngObjectFree(db, next), 0);
    std::vector<DWORD> ids;
    for (DWORD id = 1; id < next; ++id)
        if (EngObjectGetSize(db, id, OBJECT_ANY_CLASS, nullptr, nullptr, nullptr) == NOERROR) ids.push_back(id);
    return ids;
}

}  // namespace wytest
