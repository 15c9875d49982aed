// Event-log entries: begun under a name, filled with named texts, numbers and times, then
// written to the server's log database as one document, or discarded.
#include "engine.h"
#include "encoding.h"
#include "eventlog.h"
#include "npendrel.h"

#include <cstring>
#include <map>

namespace eng {
namespace {

// An entry's item: one type, its values in the order appended.
struct EntryItem {
    std::string name;
    WORD type = 0;  // TYPE_TEXT, TYPE_NUMBER or TYPE_TIME
    // Raw bytes for numbers and times too; they are put into list form only when the entry is
    // completed.
    std::vector<std::string> values;
    // Once set it stays set, and further values for this item get ERR_LOCKED.
    bool locked = false;
};

struct Entry {
    std::string name;
    std::vector<EntryItem> items;
};

std::map<WORD, Entry>& entries() {
    static auto* e = new std::map<WORD, Entry>();  // never destroyed
    return *e;
}

void registerStopHook() {
    static bool registered = false;
    if (registered) return;
    // Entries begun but not completed are dropped at the stop, not written.
    addShutdownHook([] { entries().clear(); });
    registered = true;
}

// The next free entry handle (1 to 0xFFFF), 0 when every one is taken.
WORD freeHandle() {
    // The search goes on from the last handle given, so a handle just released is not given out
    // again until the numbers come round, and late use of it meets ERR_BAD_HANDLE meanwhile.
    static WORD last = 0;
    for (DWORD tried = 0; tried < 0xFFFF; ++tried) {
        // After 0xFFFF comes 1, because 0 stands for no entry.
        last = static_cast<WORD>(last == 0xFFFF ? 1 : last + 1);
        if (!entries().count(last)) return last;
    }
    return 0;
}

// Closes the database on whichever return path is taken, so writeLogDocument can leave at the
// first error.
struct OpenDb {
    DBHANDLE h = NULLHANDLE;
    ~OpenDb() {
        if (h) EngDbClose(h);
    }
};

struct OpenNote {
    NOTEHANDLE h = NULLHANDLE;
    ~OpenNote() {
        if (h) EngNoteClose(h);
    }
};

STATUS openLog(DBHANDLE* db) {
    STATUS st = EngDbOpen(EVENT_LOG_DATABASE, db);
    // Only a missing database leads to making one; success and other errors go straight back to
    // the caller.
    if (st != ERR_NOEXIST) return st;
    st = EngDbCreate(EVENT_LOG_DATABASE, 0, FALSE, 0, 0, 0);
    if (st && st != ERR_DB_EXISTS) return st;  // made meanwhile by another writer: use it
    return EngDbOpen(EVENT_LOG_DATABASE, db);
}

STATUS appendItem(NOTEHANDLE note, const LogItem& item) {
    if (item.name.empty() || item.name.size() >= ITEM_NAME_SIZE || item.value.size() > ITEM_MAX_VALUE)
        return ERR_BAD_PARAM;
    // Values too long for a summary item are still stored, just without the flag.
    WORD flags = item.value.size() <= ITEM_MAX_SUMMARY_VALUE ? ITEM_SUMMARY : 0;
    return EngItemAppend(note, flags, item.name.data(), static_cast<WORD>(item.name.size()), item.type,
                         item.value.data(), static_cast<DWORD>(item.value.size()));
}

// The item's value: one value as it is, several as a list of their type.
STATUS encodeItem(const EntryItem& item, LogItem* out) {
    out->name = item.name;
    // There is at least one value, since append adds an item and its first value together.
    if (item.values.size() == 1) {
        out->type = item.type;
        out->value = item.values.front();
        return NOERROR;
    }
    if (item.values.size() > 0xFFFF) return ERR_TOO_BIG;
    std::vector<uint8_t> v;
    // A list starts with its count. Text then has one length word per value before the bytes: "ab"
    // and "cde" give the words 2, 2, 3 and then "abcde", 11 bytes. Numbers and times have a single
    // zero word there, so three doubles take 2 + 2 + 24 = 28 bytes.
    putWord(v, static_cast<WORD>(item.values.size()));
    if (item.type == TYPE_TEXT) {
        out->type = TYPE_TEXT_LIST;
        for (const std::string& s : item.values) putWord(v, static_cast<WORD>(s.size()));
    } else {
        out->type = item.type == TYPE_NUMBER ? TYPE_NUMBER_RANGE : TYPE_TIME_RANGE;
        putWord(v, 0);  // no ranges
    }
    for (const std::string& s : item.values) putBytes(v, s.data(), s.size());
    // append limits single texts only, so a list that grew too long is first refused here, when
    // the entry is completed.
    if (v.size() > ITEM_MAX_VALUE) return ERR_TOO_BIG;
    out->value.assign(v.begin(), v.end());
    return NOERROR;
}

STATUS append(WORD handle, WORD lock, const char* name, WORD type, const void* value, size_t size) {
    auto it = entries().find(handle);
    if (handle == 0 || it == entries().end()) return ERR_BAD_HANDLE;
    // A null value is refused, but an empty text is accepted as a value of size 0.
    if (!name || !*name || std::strlen(name) >= ITEM_NAME_SIZE || !value) return ERR_BAD_PARAM;
    if (type == TYPE_TEXT && size > ITEM_MAX_VALUE) return ERR_TOO_BIG;
    Entry& e = it->second;
    EntryItem* item = nullptr;
    // At most one item can match, since a new one is added only when this search finds none.
    for (EntryItem& i : e.items)
        if (sameItemName(i.name, name)) item = &i;
    if (item && item->locked) return ERR_LOCKED;
    if (item && item->type != type) return ERR_ODS_TYPE;
    if (!item) {
        e.items.push_back(EntryItem{name, type, {}, false});
        item = &e.items.back();
    }
    // Copies the bytes by length, so zero bytes inside a number survive and the caller may reuse
    // its buffer.
    item->values.emplace_back(static_cast<const char*>(value), size);
    // The value that comes with the lock is kept; the lock bars the ones after it.
    if (lock) item->locked = true;
    return NOERROR;
}

}  // namespace

STATUS writeLogDocument(const std::vector<LogItem>& items) {
    OpenDb db;
    STATUS st = openLog(&db.h);
    if (st) return st;
    // Declared after db and so destroyed before it: the note is closed while its database is still
    // open.
    OpenNote note;
    if ((st = EngNoteCreate(db.h, &note.h))) return st;
    if ((st = EngItemSetText(note.h, "Form", "Event", TEXT_NUL_TERMINATED))) return st;
    TIMEDATE now = nowTimedate();
    if ((st = appendItem(note.h, LogItem{"Time", TYPE_TIME, std::string(reinterpret_cast<const char*>(&now), sizeof now)})))
        return st;
    for (const LogItem& item : items)
        if ((st = appendItem(note.h, item))) return st;
    // The update comes last, so an item that is refused ends the call before it.
    return EngNoteUpdate(note.h, 0);
}

}  // namespace eng

extern "C" {

STATUS EngEventLogCreate(const char* name, WORD* entry) try {
    ENG_ENTRY("EngEventLogCreate");
    if (entry) *entry = 0;
    if (!eng::started()) return ERR_NOT_STARTED;
    // The limit on the name lets appendItem flag the "EventName" item as summary.
    if (!name || !*name || std::strlen(name) > ITEM_MAX_SUMMARY_VALUE || !entry) return ERR_BAD_PARAM;
    eng::registerStopHook();
    WORD handle = eng::freeHandle();
    if (!handle) return ERR_TOO_BIG;
    eng::entries()[handle].name = name;
    *entry = handle;
    return NOERROR;
} ENG_CATCH

STATUS EngEventLogAppendText(WORD entry, WORD lock, const char* item, const char* text) try {
    ENG_ENTRY("EngEventLogAppendText");
    // The length of a null text is not taken; append then refuses the null pointer itself.
    return eng::append(entry, lock, item, TYPE_TEXT, text, text ? std::strlen(text) : 0);
} ENG_CATCH

STATUS EngEventLogAppendNumber(WORD entry, WORD lock, const char* item, const double* number) try {
    ENG_ENTRY("EngEventLogAppendNumber");
    return eng::append(entry, lock, item, TYPE_NUMBER, number, sizeof(double));
} ENG_CATCH

STATUS EngEventLogAppendTime(WORD entry, WORD lock, const char* item, const TIMEDATE* time) try {
    ENG_ENTRY("EngEventLogAppendTime");
    return eng::append(entry, lock, item, TYPE_TIME, time, sizeof(TIMEDATE));
} ENG_CATCH

STATUS EngEventLogComplete(WORD entry) try {
    ENG_ENTRY("EngEventLogComplete");
    auto it = eng::entries().find(entry);
    if (entry == 0 || it == eng::entries().end()) return ERR_BAD_HANDLE;
    const eng::Entry& e = it->second;
    std::vector<eng::LogItem> items;
    items.push_back(eng::LogItem{"EventName", TYPE_TEXT, e.name});
    for (const eng::EntryItem& i : e.items) {
        eng::LogItem item;
        // All items are encoded before the log is opened, so one that is too big writes nothing
        // and leaves the entry as it was.
        if (STATUS st = eng::encodeItem(i, &item)) return st;
        items.push_back(std::move(item));
    }
    // A failed write keeps the entry begun, so that the caller may try again or discard it.
    if (STATUS st = eng::writeLogDocument(items)) return st;
    eng::entries().erase(it);
    return NOERROR;
} ENG_CATCH

STATUS EngEventLogDiscard(WORD entry) try {
    ENG_ENTRY("EngEventLogDiscard");
    if (entry == 0 || !eng::entries().erase(entry)) return ERR_BAD_HANDLE;
    return NOERROR;
} ENG_CATCH

}  // extern "C"
