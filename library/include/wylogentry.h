// wylogentry.h - an entry of the server's event log under construction: begun, completed and
// discarded through the session (CreateLogEntry, CompleteLogEntry, DiscardLogEntry).
#ifndef WYLOGENTRY_H
#define WYLOGENTRY_H

#include "wycommon.h"
#include "wydtime.h"
#include "wystring.h"

#define WYERR_LOGENTRY_INVALID       0xC000000FUL  // "LogEntry object is invalid"

class WYAPI WYLogEntry : public WYPendrelClass {
public:
    WYLogEntry();
    ~WYLogEntry() override;
    WYCLASSID GetClassID() const override;

    // Each passes the entry, the lock flag and the item name to the engine and returns its
    // status; a null date-time throws 0xC000001E.
    unsigned long Append(const WYString& value, const WYString& itemName) const;
    unsigned long Append(double value, const WYString& itemName) const;
    unsigned long Append(const WYDatetime& value, const WYString& itemName) const;
    int GetLockEntry() const { return static_cast<int>(LockEntry); }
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
