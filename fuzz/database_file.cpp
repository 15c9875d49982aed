// Database files from outside: a file of fuzzed bytes, or a sound database whose stored items
// of one note, or its record of what its version descends from, are fuzzed bytes, is opened and
// every note read, item by item, and searched; a fuzzed record is then saved over and deleted.
// The engine refuses what does not hold together with a status and never reads past its data.
//
// Input: one byte, then the file (mode 0), the stored items of note 2 (mode 1) or its stored
// record of versions (mode 2 or 3).
#include "support.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace {

std::string g_template;  // the bytes of a sound database with documents

std::string path(const char* name) { return fuzz::dataDir() + "/" + name; }

void removeDatabase() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-objects"}) ::unlink((path("fuzz.qsf") + suffix).c_str());
}

// The template with a column of note 2 (its stored items or record of versions) replaced,
// written with SQLite itself.
bool writeWithColumn(const char* update, const std::string& bytes) {
    if (!fuzz::writeFile(path("fuzz.qsf"), g_template)) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path("fuzz.qsf").c_str(), &db) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, update, -1, &st, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

STATUS searched(void* context, const SEARCH_MATCH* match, const void* summary) {
    auto* count = static_cast<int*>(context);
    ++*count;
    if (summary && match->SummaryLength) {
        const void* value = nullptr;
        WORD length = 0, type = 0;
        if (EngItemGetSummaryValue(summary, "Subject", &value, &length, &type)) {
            const auto* v = static_cast<const unsigned char*>(value);
            const auto* s = static_cast<const unsigned char*>(summary);
            FUZZ_CHECK(v >= s && v + length <= s + match->SummaryLength, "a summary value lies in its buffer");
        }
    }
    return *count > 200 ? ERR_BAD_PARAM : NOERROR;  // enough of one file
}

void readNote(DBHANDLE db, NOTEID id) {
    ORIGINATORID oid;
    TIMEDATE modified;
    WORD noteClass;
    EngNoteGetInfoById(db, id, &oid, &modified, &noteClass);
    NOTEHANDLE note;
    if (EngNoteOpen(db, id, OPEN_RESPONSE_INFO, &note) != NOERROR) return;
    unsigned char header[64];
    for (WORD member = 0; member <= 13; ++member) EngNoteReadHeader(note, member, header);
    BLOCKID item, value;
    WORD type;
    DWORD length;
    int items = 0;
    for (STATUS st = EngItemFind(note, nullptr, 0, &item, &type, &value, &length); st == NOERROR && items < 500;
         st = EngItemFindNext(note, item, nullptr, 0, &item, &type, &value, &length), ++items) {
        char name[ITEM_NAME_SIZE];
        WORD nameLength = 0, flags = 0;
        if (EngItemQuery(note, item, name, sizeof name, &nameLength, &flags, &type, &value, &length) != NOERROR)
            continue;
        FUZZ_CHECK(std::strlen(name) == nameLength, "item names are terminated where their length says");
        char text[512];
        const WORD n = EngItemGetText(note, name, text, sizeof text);
        FUZZ_CHECK(n < sizeof text && text[n] == 0, "item text is terminated in the buffer");
        const WORD entries = EngItemGetTextListCount(note, name);
        for (WORD i = 0; i < entries && i < 8; ++i) EngItemGetTextListEntry(note, name, i, text, sizeof text);
        // The value block holds the value.
        const auto* p = static_cast<const unsigned char*>(EngMemLock(value.pool));
        FUZZ_CHECK(p != nullptr, "value blocks lock");
        DWORD size = 0;
        EngMemGetSize(value.pool, &size);
        FUZZ_CHECK(size_t(value.block) + length <= size, "a value lies inside its block");
        EngMemUnlock(value.pool);
        TIMEDATE changed;
        EngItemGetModifiedTime(note, item, 0, &changed);
    }
    EngNoteClose(note);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    g_template = fuzz::databaseSnapshot(path("base.qsf"));
    if (g_template.empty()) fuzz::fail("the base database reads");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::NoLeaks noLeaks;
    fuzz::Input in(data, size);
    const uint8_t mode = in.u8();
    const bool versionsOnly = mode & 2, itemsOnly = !versionsOnly && (mode & 1);
    removeDatabase();
    if (!(versionsOnly ? writeWithColumn("UPDATE notes SET versions = ?1 WHERE id = 2", in.rest())
          : itemsOnly  ? writeWithColumn("UPDATE notes SET items = ?1 WHERE id = 2", in.rest())
                       : fuzz::writeFile(path("fuzz.qsf"), in.rest())))
        return 0;

    DBHANDLE db = NULLHANDLE;
    if (EngDbOpen("fuzz.qsf", &db) == NOERROR) {
        TIMEDATE all{{0xFFFFFFFFu, 0xFFFFFFFFu}}, until;
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db, NOTE_CLASS_ALL | NOTE_CLASS_WITH_STUBS, all, &until, &table) == NOERROR) {
            DWORD id;
            int notes = 0;
            for (BOOL more = EngIdTableScan(table, TRUE, &id); more && notes < 64; more = EngIdTableScan(table, FALSE, &id)) {
                ++notes;
                readNote(db, id & ~NOTEID_DELETED_MASK);
            }
            EngIdTableDestroy(table);
        }
        readNote(db, NOTEID_ICON);
        int matches = 0;
        EngDbSearch(db, NULLHANDLE, nullptr, SEARCH_SUMMARY | SEARCH_STUBS, NOTE_CLASS_ALL, nullptr, searched, &matches,
                    nullptr);
        // Formulas that read items, for only the matching notes: the items they name are found
        // in the stored bytes as they are read, by the evaluator and by a selection plan.
        for (const char* selection : {"SELECT Form = \"Memo\" | @IsAvailable(Subject)",
                                      "SELECT (Form = \"Memo\" | 2 > Amount) & Subject != \"x\""}) {
            MEMHANDLE code = NULLHANDLE;
            DWORD codeLength = 0;
            if (EngFormulaCompile(nullptr, 0, selection, static_cast<WORD>(std::strlen(selection)), &code, &codeLength,
                                  nullptr, nullptr, nullptr, nullptr, nullptr) == NOERROR) {
                EngDbSearch(db, code, nullptr, SEARCH_SUMMARY | SEARCH_MATCHING, NOTE_CLASS_ALL, nullptr, searched,
                            &matches, nullptr);
                EngMemFree(code);
            }
        }
        DHANDLE unread = NULLHANDLE;
        if (EngDbGetUnreadTable(db, "CN=Ann/O=Acme", 13, TRUE, &unread) == NOERROR && unread) EngIdTableDestroy(unread);
        if (versionsOnly) {
            // A save over the record, then a deletion: each reads it and records a new one.
            NOTEHANDLE note = NULLHANDLE;
            if (EngNoteOpen(db, 2, 0, &note) == NOERROR) {
                EngItemSetText(note, "Subject", "saved over", TEXT_NUL_TERMINATED);
                EngNoteUpdate(note, 0);
                EngNoteClose(note);
            }
            EngNoteDelete(db, 2, 0);
        }
        char canonical[256], expanded[256];
        EngDbGetPath(db, canonical, expanded);
        FUZZ_CHECK(EngDbClose(db) == NOERROR, "an open database closes");
    }
    removeDatabase();
    return 0;
}
