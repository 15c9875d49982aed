// Event-log entries: the entry object with its appends, and the session's operations that
// begin, complete and discard an entry.
#include "wysessionint.h"
#include "wylogentry.h"
#include "npendrel.h"

// Carries an engine event-log entry from its creation to its end. CreateLogEntry puts the engine's
// handle in Entry, the appends write items under that handle, and CompleteLogEntry or
// DiscardLogEntry ends the entry and sets both fields back to 0. The object only holds the handle;
// the session makes and ends the entry.
WYLogEntry::WYLogEntry() = default;
WYLogEntry::~WYLogEntry() = default;  // an entry still begun is neither completed nor discarded

// The copy names the same engine entry. Ending it through one object clears the fields of that
// object only.
WYLogEntry::WYLogEntry(const WYLogEntry& other)
    : WYPendrelClass(other), Entry(other.Entry), LockEntry(other.LockEntry) {}

WYLogEntry& WYLogEntry::operator=(const WYLogEntry& other) {
    WYPendrelClass::operator=(other);
    Entry = other.Entry;
    LockEntry = other.LockEntry;
    return *this;
}

WYCLASSID WYLogEntry::GetClassID() const { return WYCLASSID_WYLOGENTRY; }

// The engine takes the item's name before the value, the reverse of the order here.
unsigned long WYLogEntry::Append(const WYString& value, const WYString& itemName) const {
    return WYCheckStatus(EngEventLogAppendText(Entry, static_cast<WORD>(LockEntry), itemName.GetBuf(), value.GetBuf()));
}

unsigned long WYLogEntry::Append(double value, const WYString& itemName) const {
    const double copy = value;
    return WYCheckStatus(EngEventLogAppendNumber(Entry, static_cast<WORD>(LockEntry), itemName.GetBuf(), &copy));
}

unsigned long WYLogEntry::Append(const WYDatetime& value, const WYString& itemName) const {
    const TIMEDATE* td = value.GetTIMEDATE();  // throws 0xC000001E for a null date-time
    return WYCheckStatus(EngEventLogAppendTime(Entry, static_cast<WORD>(LockEntry), itemName.GetBuf(), td));
}

unsigned long WYPendrelSession::CreateLogEntry(WYLogEntry* entry, const WYString& name) const {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!entry->IsNewEntryValid()) return WYCheckStatus(WYERR_LOGENTRY_INVALID);
    // Goes into entry only on success, so a failed create leaves entry as it was.
    WORD handle = 0;
    const STATUS st = EngEventLogCreate(name.GetBuf(), &handle);
    if (st == NOERROR) entry->Entry = handle;
    return WYCheckStatus(st);
}

unsigned long WYPendrelSession::CompleteLogEntry(WYLogEntry* entry) const {
    const unsigned long checked = CheckInitialized();
    if (checked) return WYCheckStatus(checked);
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!entry->IsEntryValid()) return WYCheckStatus(WYERR_LOGENTRY_INVALID);
    const STATUS st = EngEventLogComplete(entry->Entry);
    // A failure returns before the fields are cleared, so the object still holds its handle for
    // another try.
    if (st != NOERROR) return WYCheckStatus(st);
    entry->Entry = 0;
    entry->LockEntry = 0;
    return 0;
}

unsigned long WYPendrelSession::DiscardLogEntry(WYLogEntry* entry) const {
    RequireInitialized();
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!entry->IsEntryValid()) return WYCheckStatus(WYERR_LOGENTRY_INVALID);
    // Unlike in CompleteLogEntry, the engine's status does not reach the caller, and the fields
    // are cleared in either case.
    wy::Unreported(EngEventLogDiscard(entry->Entry));
    entry->Entry = 0;
    entry->LockEntry = 0;
    return 0;
}
