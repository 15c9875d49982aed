// ID tables and stored structures from outside. A table whose bytes a caller wrote (header and
// runs) is used through every ID-table call: the engine either refuses it or keeps it whole,
// with counts that agree with the IDs a scan gives. Stored structures of any type code are read
// and written back through EngOdsRead / EngOdsWrite as ODSLength says.
//
// Input: BYTE table length, the table's bytes, then operations {BYTE op, DWORD id}; the rest is
// also read as stored structures {WORD type, BYTE count, bytes}.
#include "support.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

DHANDLE tableFrom(const std::string& bytes) {
    DHANDLE t = NULLHANDLE;
    if (EngIdTableCreate(sizeof(NOTEID), &t) != NOERROR) fuzz::fail("EngIdTableCreate");
    if (EngMemRealloc(t, static_cast<DWORD>(bytes.size())) != NOERROR) fuzz::fail("EngMemRealloc");
    void* p = EngMemLock(t);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    EngMemUnlock(t);
    return t;
}

// A table the engine takes holds together: its count is the number of IDs a scan gives, in
// ascending order, each present.
std::vector<DWORD> checkWhole(DHANDLE t) {
    std::vector<DWORD> ids;
    DWORD id;
    for (BOOL more = EngIdTableScan(t, TRUE, &id); more; more = EngIdTableScan(t, FALSE, &id)) {
        FUZZ_CHECK(ids.empty() || id > ids.back(), "a scan ascends");
        FUZZ_CHECK(ids.size() <= 0x100000, "a scan ends");
        ids.push_back(id);
    }
    FUZZ_CHECK(IDEntries(t) == ids.size(), "the count is the number of IDs");
    for (DWORD i : ids) FUZZ_CHECK(EngIdTableIsPresent(t, i), "every ID scanned is present");
    return ids;
}

void structures(fuzz::Input& in) {
    for (int i = 0; i < 8 && !in.empty(); ++i) {
        const WORD type = in.u16();
        const WORD count = in.u8();
        const WORD length = ODSLength(type);
        FUZZ_CHECK(ODSMemoryLength(type) == length, "stored and memory forms are alike");
        const std::string stored = in.bytes(size_t(length) * count);
        if (stored.size() < size_t(length) * count) return;
        std::vector<char> buffer(stored.begin(), stored.end()), memory(stored.size() + 1, 0), back(stored.size() + 1, 0);
        void* cursor = buffer.data();
        EngOdsRead(&cursor, type, memory.data(), count);
        FUZZ_CHECK(static_cast<char*>(cursor) == buffer.data() + size_t(length) * count, "the cursor moves by the structures");
        void* out = back.data();
        EngOdsWrite(&out, type, memory.data(), count);
        FUZZ_CHECK(std::memcmp(back.data(), stored.data(), stored.size()) == 0 || length == 0, "written back unchanged");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    const std::string bytes = in.bytes(in.u8());
    DHANDLE t = tableFrom(bytes);
    DHANDLE other = NULLHANDLE;
    EngIdTableCreate(sizeof(NOTEID), &other);
    const bool taken = EngIdTableInsertTable(other, t) == NOERROR;
    if (taken) {
        std::set<DWORD> model;
        for (DWORD id : checkWhole(t)) model.insert(id);
        for (int i = 0; i < 32 && !in.empty(); ++i) {
            const uint8_t op = in.u8();
            const DWORD id = (op & 0x80) ? in.u32() : in.u8();
            BOOL changed = FALSE;
            switch (op & 7) {
                case 0: FUZZ_CHECK(EngIdTableInsert(t, id, &changed) == NOERROR, "insert"); break;
                case 1: FUZZ_CHECK(EngIdTableDelete(t, id, &changed) == NOERROR, "delete"); break;
                case 2: FUZZ_CHECK(EngIdTableDeleteTable(t, other) == NOERROR, "delete a table"); break;
                case 3: FUZZ_CHECK(EngIdTableInsertTable(t, other) == NOERROR, "insert a table"); break;
                case 4: {
                    DHANDLE copy = NULLHANDLE;
                    FUZZ_CHECK(EngIdTableCopy(t, &copy) == NOERROR, "copy");
                    FUZZ_CHECK(checkWhole(copy) == checkWhole(t), "a copy holds the same IDs");
                    EngIdTableDestroy(copy);
                    break;
                }
                case 5: FUZZ_CHECK(EngIdTableInsert(other, id, nullptr) == NOERROR, "insert into the other"); break;
                default: FUZZ_CHECK((EngIdTableIsPresent(t, id) != 0) == (model.count(id) == 1), "presence"); break;
            }
            // Keep the model in step with what the operation did.
            if ((op & 7) == 0 && changed) model.insert(id);
            if ((op & 7) == 1 && changed) model.erase(id);
            if ((op & 7) == 2 || (op & 7) == 3) {
                model.clear();
                for (DWORD x : checkWhole(t)) model.insert(x);
            }
            FUZZ_CHECK(std::equal(model.begin(), model.end(), checkWhole(t).begin()) && model.size() == IDEntries(t),
                       "the table holds what the calls put in");
        }
    } else {
        // Refused by one call, refused by all that rely on its counts, and left as it was.
        FUZZ_CHECK(IDEntries(t) == 0, "a refused table counts nothing");
        DHANDLE copy = NULLHANDLE;
        FUZZ_CHECK(EngIdTableCopy(t, &copy) != NOERROR && copy == NULLHANDLE, "a refused table is not copied");
        FUZZ_CHECK(EngIdTableInsert(t, 1, nullptr) != NOERROR, "a refused table is not changed");
        DWORD id;
        int scanned = 0;
        for (BOOL more = EngIdTableScan(t, TRUE, &id); more && scanned < 100000; more = EngIdTableScan(t, FALSE, &id))
            ++scanned;
        FUZZ_CHECK(scanned < 100000, "a scan ends");
        const void* p = EngMemLock(t);
        FUZZ_CHECK(bytes.empty() || std::memcmp(p, bytes.data(), bytes.size()) == 0, "a refused table keeps its bytes");
        EngMemUnlock(t);
    }
    EngIdTableDestroy(other);
    EngIdTableDestroy(t);
    structures(in);
    return 0;
}
