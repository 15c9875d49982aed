// wylogentry.h - an entry of the server's event log under construction: begun, completed and
// discarded through the session (CreateLogEntry, CompleteLogEntry, DiscardLogEntry).
#ifndef WYLOGENTRY_H
#define WYLOGENTRY_H

#include "wycommon.h"
#include "wydtime.h"
#include "wystring.h"

#define WYERR_LOGENTRY_INVALID       0xC000000FUL  // "LogEntry object is invalid"

// An entry of the server's event log under construction: WYPendrelSession::CreateLogEntry begins
// it, Append adds its items, CompleteLogEntry writes it and DiscardLogEntry drops it.
class WYAPI WYLogEntry : public WYPendrelClass {
public:
    // No entry begun.
    WYLogEntry();
    // Frees nothing of its own (a begun entry is dropped by the session's DiscardLogEntry).
    ~WYLogEntry() override;
    // WYCLASSID_WYLOGENTRY.
    WYCLASSID GetClassID() const override;

    // Each passes the entry, the lock flag and the item name to the engine and returns its
    // status; a null date-time throws 0xC000001E.
    unsigned long Append(const WYString& value, const WYString& itemName) const;
    // Adds a number item of the name.
    unsigned long Append(double value, const WYString& itemName) const;
    // Adds a date/time item of the name.
    unsigned long Append(const WYDatetime& value, const WYString& itemName) const;
    // 1 when the entry is written with the log locked, else 0.
    int GetLockEntry() const { return static_cast<int>(LockEntry); }
    // Writes the entry with the log locked (lock nonzero) or not.
    void SetLockEntry(int lock) { LockEntry = lock; }

private:
    friend class WYPendrelSession;
    WYLogEntry(const WYLogEntry& other);
    WYLogEntry& operator=(const WYLogEntry& other);
    int IsNewEntryValid() const { return Entry == 0; }
    int IsEntryValid() const { return Entry != 0; }

    std::uint16_t Entry = 0;
    std::int32_t LockEntry = 0;
};

#endif
