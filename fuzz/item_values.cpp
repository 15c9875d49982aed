// Stored item values: typed values of any layout appended to a note and read back through the
// engine's value calls (text, text lists, item queries, formulas reading the items), saved and
// opened again; text lists and summary buffers read in place through the list calls.
//
// Input: records {BYTE flags, BYTE name, WORD type, BYTE length, value bytes}; the last record's
// value also serves as a text list and as a summary buffer.
#include "support.h"

#include <cstring>
#include <map>

namespace {

// Opened once at start-up and shared by every run. A run deletes the note it saved, so notes do
// not pile up here from input to input.
DBHANDLE g_db = NULLHANDLE;
// Filled once at start-up and kept for the life of the process; evaluateOn locks each one afresh
// for every note and frees only the results.
std::vector<MEMHANDLE> g_formulas;  // compiled formulas that read the items

// Inputs pick a name by index, modulo 8, so the order is part of the input format: the seeds of
// make_seeds.cpp count on 5 being "Tags". A name added here needs that 8 raised too.
const char* const kNames[] = {"A", "B", "C", "Subject", "$REF", "Tags", "Form", "$Links"};
// Chosen by index modulo 10, in an order the seeds also rely on: type 5 in a record means
// TYPE_TIME_RANGE.
const WORD kTypes[] = {TYPE_TEXT,      TYPE_TEXT_LIST, TYPE_NUMBER,    TYPE_NUMBER_RANGE, TYPE_TIME,
                       TYPE_TIME_RANGE, TYPE_NOTE_REFS, TYPE_LINK_LIST, TYPE_OBJECT,       TYPE_COMPOSITE};

struct Appended {
    // One item as both sides of the comparison describe it: itemsOf fills it from the note, the
    // fuzz target from its input.
    std::string name;
    WORD flags;
    std::string value;  // type word and bytes
};

// Every item of the note, in stored order, as name, flags and value.
std::vector<Appended> itemsOf(NOTEHANDLE note) {
    std::vector<Appended> out;
    BLOCKID item, value;
    WORD type;
    DWORD length;
    // The search has no name, so it visits all items; each found item is where the next search
    // continues.
    for (STATUS st = EngItemFind(note, nullptr, 0, &item, &type, &value, &length); st == NOERROR;
         st = EngItemFindNext(note, item, nullptr, 0, &item, &type, &value, &length)) {
        char name[ITEM_NAME_SIZE];
        WORD nameLength = 0, flags = 0;
        FUZZ_CHECK(EngItemQuery(note, item, name, sizeof name, &nameLength, &flags, &type, &value, &length) == NOERROR,
                   "a found item can be queried");
        // The block number serves as a byte offset into the locked pool. The bytes are copied out
        // before the unlock, after which the pointer must not be used.
        const auto* p = static_cast<const char*>(EngMemLock(value.pool));
        std::string bytes(p + value.block, length);
        EngMemUnlock(value.pool);
        FUZZ_CHECK(bytes.size() >= 2 && std::memcmp(bytes.data(), &type, 2) == 0, "a value starts with its type");
        out.push_back({std::string(name, nameLength), flags, bytes});
    }
    return out;
}

bool same(const std::vector<Appended>& a, const std::vector<Appended>& b) {
    if (a.size() != b.size()) return false;
    // Compared by position, so several items of one name must also come back in the order they
    // were appended.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].flags != b[i].flags || a[i].value != b[i].value) return false;
    return true;
}

void readThroughTextCalls(NOTEHANDLE note) {
    for (const char* name : kNames) {
        char text[300];
        WORD n = EngItemGetText(note, name, text, sizeof text);
        FUZZ_CHECK(n < sizeof text && text[n] == 0, "item text is terminated in its buffer");
        // Three bytes leave room for two characters and the terminator.
        n = EngItemGetText(note, name, text, 3);
        FUZZ_CHECK(n < 3 && text[n] == 0, "item text is cut to a small buffer");
        const WORD count = EngItemGetTextListCount(note, name);
        // Runs one past the last entry on purpose: a count of 3 asks for entries 0 to 3, and a
        // name without a list still gets one call. The cap of 20 bounds the time spent on long
        // lists.
        for (WORD i = 0; i <= count && i < 20; ++i) {
            n = EngItemGetTextListEntry(note, name, i, text, sizeof text);
            FUZZ_CHECK(n < sizeof text, "an entry fits its buffer");
        }
    }
}

void evaluateOn(NOTEHANDLE note) {
    for (MEMHANDLE code : g_formulas) {
        DHANDLE context = NULLHANDLE;
        // Starting must succeed, as the code was compiled at start-up; evaluating may fail, since
        // the items can hold any type and bytes.
        if (EngFormulaStartCompute(0, EngMemLock(code), &context) != NOERROR) fuzz::fail("a compiled formula starts");
        EngMemUnlock(code);
        MEMHANDLE result = NULLHANDLE;
        DWORD length = 0;
        if (EngFormulaEvaluate(context, note, &result, &length, nullptr, nullptr, nullptr) == NOERROR && result)
            EngMemFree(result);
        // Reached after a failed evaluation too, so the context is released either way.
        EngFormulaStopCompute(context);
    }
}

// A list of fuzzed bytes in engine memory, read in place and changed through its handle.
void readAsList(const std::string& bytes, bool prefix) {
    MEMHANDLE block = fuzz::memOf(bytes);
    void* list = EngMemLock(block);
    const WORD size = EngListGetSize(list, prefix);
    const WORD count = EngListGetCount(list, prefix);
    FUZZ_CHECK(size <= bytes.size(), "a list lies in its block");
    for (WORD i = 0; i < count; ++i) {
        char* text = nullptr;
        WORD length = 0;
        FUZZ_CHECK(EngListGetEntry(list, prefix, i, &text, &length) == NOERROR, "each counted entry reads");
        FUZZ_CHECK(text >= static_cast<char*>(list) && text + length <= static_cast<char*>(list) + size,
                   "an entry lies in its list");
    }
    if (count > 0) EngListSetEntry(list, prefix, 0, "xy", 2);
    MEMHANDLE copy = NULLHANDLE;
    if (EngListCopyToHandle(list, prefix, &copy) == NOERROR) EngMemFree(copy);
    // The calls below take the handle and change the block, so the pointer from the first lock is
    // given up here and the block locked again to count.
    EngMemUnlock(block);
    WORD length = static_cast<WORD>(bytes.size() > 0xFFFF ? 0xFFFF : bytes.size());
    if (EngListInsertEntry(block, prefix, &length, 1, "new", 3) == NOERROR) {
        const void* p = EngMemLock(block);
        // Compares with the count taken before the insertion, 3 becoming 4. Bytes whose list size
        // was 0 are excused.
        FUZZ_CHECK(EngListGetCount(p, prefix) == count + 1 || size == 0, "an inserted entry is counted");
        EngMemUnlock(block);
        EngListDeleteEntry(block, prefix, &length, 0);
        EngListDeleteAll(block, prefix, &length);
    }
    EngMemFree(block);
}

// Takes its own copy because the buffer may grow. The first word is the total length: two bytes
// saying 20 are padded with zeros to 20, and fewer than two bytes leave the total at 0.
void readAsSummary(std::string bytes) {
    WORD total = 0;
    if (bytes.size() >= 2) std::memcpy(&total, bytes.data(), 2);
    if (bytes.size() < total) bytes.resize(total);  // the caller's buffer holds what it says
    const void* value = nullptr;
    WORD length = 0, type = 0;
    for (const char* name : kNames) {
        if (!EngItemGetSummaryValue(bytes.data(), name, &value, &length, &type)) continue;
        const char* v = static_cast<const char*>(value);
        FUZZ_CHECK(v >= bytes.data() && v + length <= bytes.data() + total, "a summary value lies in its buffer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    if (EngDbOpen("base.qsf", &g_db) != NOERROR) fuzz::fail("open base.qsf");
    for (const char* text : {"A", "A + B", "A * 2 + @Elements(C)", "@Text(A) + \"x\"", "A = B", "C : A",
                             "@If(A > 1; B; C)", "@Left(Subject; 2)", "@UpperCase(Tags)", "@Member(A; B)"}) {
        MEMHANDLE code = NULLHANDLE;
        DWORD length = 0;
        // These texts are fixed, so a compile error means a broken set-up and stops the run before
        // any input is tried.
        if (EngFormulaCompile(nullptr, 0, text, static_cast<WORD>(std::strlen(text)), &code, &length, nullptr, nullptr,
                              nullptr, nullptr, nullptr) != NOERROR)
            fuzz::fail("a formula of the fuzz target compiles", text);
        g_formulas.push_back(code);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared first and so destroyed last, after the other locals are gone.
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    NOTEHANDLE note;
    if (EngNoteCreate(g_db, &note) != NOERROR) fuzz::fail("EngNoteCreate");
    std::vector<Appended> appended;
    std::string last;
    for (int i = 0; i < 16 && !in.empty(); ++i) {
        const uint8_t flags = in.u8();
        const std::string name = kNames[in.u8() % 8];
        WORD type = in.u16();
        // A type with the high bit set goes in unchanged, such as 0x8123; one below is an index,
        // so 12 gives entry 2, TYPE_NUMBER.
        if (!(type & 0x8000)) type = kTypes[type % 10];  // mostly the types whose layout is known
        last = in.piece(255);
        const WORD itemFlags = static_cast<WORD>(flags & 0x0F);
        // A refused append is not recorded, so the note must hold exactly the accepted items. The
        // expected value puts the type word before the bytes, the form itemsOf reads back.
        if (EngItemAppend(note, itemFlags, name.c_str(), static_cast<WORD>(name.size()), type, last.data(),
                          static_cast<DWORD>(last.size())) == NOERROR)
            appended.push_back({name, itemFlags, std::string(reinterpret_cast<const char*>(&type), 2) + last});
    }
    // What was appended reads back as it was.
    FUZZ_CHECK(same(itemsOf(note), appended), "appended items read back as appended");
    readThroughTextCalls(note);
    evaluateOn(note);
    // An update may be refused; the reopening checks are then skipped, and only the unsaved note
    // has been tested.
    if (EngNoteUpdate(note, 0) == NOERROR) {
        NOTEID id = 0;
        EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
        NOTEHANDLE again;
        FUZZ_CHECK(EngNoteOpen(g_db, id, 0, &again) == NOERROR, "a saved note opens");
        FUZZ_CHECK(same(itemsOf(again), appended), "saved items read back as appended");
        readThroughTextCalls(again);
        EngNoteClose(again);
        // Done after the second handle is closed, so that the next input does not find this note
        // in the shared database.
        EngNoteDelete(g_db, id, 0);
    }
    EngNoteClose(note);
    // The last record's bytes are tried whether or not their append was accepted. Each call builds
    // its own block, so changes made without the prefix do not reach the reading with it.
    readAsList(last, FALSE);
    readAsList(last, TRUE);
    readAsSummary(last);
    return 0;
}
