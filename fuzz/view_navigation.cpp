// Navigating a view from outside: positions, navigation words, skip and return counts, read
// masks and find-by-key tables of any bytes. Every call answers a status at once (a skip that
// makes no progress ends however large its count); what it returns stays inside its buffer and
// names entries that exist, and no handle is left behind.
//
// Input: a run of operations. Each starts with a kind byte: a read (position, skip and return
// navigation and counts, read mask, which outputs are asked for) or a find by key (flags and a
// key table of any bytes, its stated length never past its buffer).
#include "support.h"
#include "view_design.h"

#include <cstring>
#include <memory>
#include <set>

namespace {

DBHANDLE g_db = NULLHANDLE;
HCOLLECTION g_view = 0;
std::set<NOTEID> g_notes;

void check(STATUS st, const char* what) {
    if (st != NOERROR) fuzz::fail(what, "status " + std::to_string(st));
}

NOTEID saveDocument(const char* category, const std::string& subject, double amount, NOTEID parent) {
    NOTEHANDLE n = NULLHANDLE;
    check(EngNoteCreate(g_db, &n), "EngNoteCreate");
    if (category) check(EngItemSetText(n, "Cat", category, TEXT_NUL_TERMINATED), "Cat");
    check(EngItemSetText(n, "Subject", subject.c_str(), TEXT_NUL_TERMINATED), "Subject");
    check(EngItemAppend(n, ITEM_SUMMARY, "Amount", 6, TYPE_NUMBER, &amount, sizeof amount), "Amount");
    if (parent) {
        NOTEHANDLE p = NULLHANDLE;
        check(EngNoteOpen(g_db, parent, 0, &p), "EngNoteOpen parent");
        ORIGINATORID oid{};
        EngNoteReadHeader(p, NOTE_MEMBER_OID, &oid);
        EngNoteClose(p);
        std::string ref;
        viewdesign::put16(&ref, 1);
        ref.append(reinterpret_cast<const char*>(&oid), sizeof oid);
        check(EngItemAppend(n, ITEM_SUMMARY, "$REF", 4, TYPE_NOTE_REFS, ref.data(), DWORD(ref.size())), "$REF");
    }
    check(EngNoteUpdate(n, 0), "EngNoteUpdate");
    NOTEID id = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    EngNoteClose(n);
    g_notes.insert(id);
    return id;
}

// A categorised view over three categories, documents without a category, and responses three
// deep; a few documents are unread.
void setUp() {
    if (g_view) return;
    fuzz::startEngine();
    check(EngDbCreate("nav.qsf", 0, FALSE, 0, 0, 0), "EngDbCreate nav.qsf");
    check(EngDbOpen("nav.qsf", &g_db), "EngDbOpen nav.qsf");
    NOTEID view = 0;
    check(viewdesign::saveView(g_db, "Navigation", {{"Cat", true, true}, {"Subject", true}, {"Amount", true, false, true}},
                               "SELECT @All", true, false, &view),
          "save the view");
    DHANDLE unread = NULLHANDLE;
    check(EngIdTableCreate(4, &unread), "EngIdTableCreate");
    const char* categories[] = {"alpha", "beta", "gamma", nullptr};
    int k = 0;
    for (const char* category : categories)
        for (int i = 0; i < 3; ++i, ++k) {
            NOTEID id = saveDocument(category, "subject " + std::to_string(k % 5), k * 0.5, 0);
            if (k % 3 == 1) EngIdTableInsert(unread, id, nullptr);
            if (k == 4) {
                NOTEID reply = saveDocument(category, "re", 1, id);
                NOTEID deeper = saveDocument(category, "re re", 2, reply);
                saveDocument(category, "re re re", 3, deeper);
                EngIdTableInsert(unread, deeper, nullptr);
            }
        }
    check(EngCollectionOpen(g_db, g_db, view, COLLECTION_OPEN_UPDATE, unread, &g_view, nullptr, nullptr, nullptr, nullptr),
          "EngCollectionOpen");
    EngIdTableDestroy(unread);
}

DWORD count(fuzz::Input& in) {
    const uint8_t b = in.u8();
    if (b == 0xFF) return 0xFFFFFFFFu;
    if (b >= 0xF0) return in.u32();
    return b % 12;
}

COLLECTIONPOSITION position(fuzz::Input& in) {
    COLLECTIONPOSITION p{};
    p.Level = WORD(in.u8() % 34);  // 32 and 33 must be refused
    p.MinLevel = in.u8();
    p.MaxLevel = in.u8();
    for (unsigned i = 0; i <= p.Level && i < 32; ++i) {
        const uint8_t b = in.u8();
        p.SiblingNumbers[i] = b >= 0xF0 ? in.u32() : b % 6;
    }
    return p;
}

// The entry at the position exists: reading it without a skip returns it.
void expectEntry(COLLECTIONPOSITION p) {
    DWORD returned = 0;
    const STATUS st = QIFReadEntries(g_view, &p, NAVIGATE_CURRENT, 0, NAVIGATE_NEXT, 1, 0, nullptr, nullptr, nullptr,
                                     &returned, nullptr);
    FUZZ_CHECK(st == NOERROR && returned == 1, "a position a call answers names an entry");
}

void read(fuzz::Input& in) {
    COLLECTIONPOSITION p = position(in);
    const WORD skipNavigation = in.u16();
    const DWORD skipCount = count(in);
    const WORD returnNavigation = in.u16();
    const DWORD returnCount = count(in);
    const DWORD mask = in.u32();
    const uint8_t outputs = in.u8();
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0, signal = 0;
    DWORD skipped = 0, returned = 0;
    const STATUS st = QIFReadEntries(g_view, &p, skipNavigation, skipCount, returnNavigation, returnCount, mask,
                                     outputs & 1 ? nullptr : &buffer, outputs & 2 ? nullptr : &length,
                                     outputs & 4 ? nullptr : &skipped, outputs & 8 ? nullptr : &returned,
                                     outputs & 16 ? nullptr : &signal);
    if (buffer) {
        const auto* bytes = static_cast<const uint8_t*>(EngMemLock(buffer));
        FUZZ_CHECK(bytes, "the buffer locks");
        if (st == NOERROR && !(outputs & 10) && mask == READ_MASK_NOTEID) {
            FUZZ_CHECK(length == 4 * returned, "note IDs only: four bytes an entry");
            for (DWORD i = 0; i < returned; ++i) {
                NOTEID id;
                std::memcpy(&id, bytes + 4 * i, 4);
                FUZZ_CHECK(id & NOTEID_CATEGORY || g_notes.count(id), "every ID returned is a category or a document");
            }
        }
        EngMemUnlock(buffer);
        EngMemFree(buffer);
    }
    if (st != NOERROR) return;
    FUZZ_CHECK(p.Level <= COLLECTION_MAX_LEVEL, "the position stays within its levels");
    if (!(outputs & 4)) FUZZ_CHECK(skipped <= skipCount, "no more skipped than asked for");
    if (!(outputs & 8)) FUZZ_CHECK(returned <= returnCount, "no more returned than asked for");
    if (!(outputs & 8) && returned > 0) expectEntry(p);
}

void find(fuzz::Input& in) {
    const WORD flags = in.u16();
    std::string table = in.piece(64);
    if (table.size() < 2) table.resize(2);
    WORD stated = WORD(uint8_t(table[0]) | uint8_t(table[1]) << 8);
    if (stated > table.size()) stated = WORD(table.size());
    table[0] = char(stated & 0xFF);
    table[1] = char(stated >> 8);
    // The table in a buffer of its own size, so that a read past it is caught.
    std::unique_ptr<char[]> keys(new char[table.size()]);
    std::memcpy(keys.get(), table.data(), table.size());
    COLLECTIONPOSITION p = position(in);
    DWORD matches = 0;
    const STATUS st = EngCollectionFindByKey(g_view, keys.get(), flags, &p, &matches);
    if (st != NOERROR) return;
    FUZZ_CHECK(matches >= 1, "a find that succeeds matches");
    expectEntry(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    for (int op = 0; op < 24 && !in.empty(); ++op) {
        if (in.u8() % 4 == 3)
            find(in);
        else
            read(in);
    }
    return 0;
}
