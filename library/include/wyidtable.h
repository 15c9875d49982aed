// wyidtable.h - ID tables: the library's body over an engine ID table (a set of note IDs of one
// database), with positional access in ascending order and a registry of the note bodies
// opened from the set. Internal to the library: note collections and the database's lookups
// hand them out.
#ifndef WYIDTABLE_H
#define WYIDTABLE_H

#include "wycommon.h"
#include "npendrel_db.h"

class WYNoteBody;

// One registration of an open note body in an ID table's registry: the note body, and the
// same object as the body whose reference the registration holds.
class WYAPI WYNoteBodyRef : public WYPendrelClass {
public:
    // A registration of the note body, holding the same object as a body.
    WYNoteBodyRef(WYNoteBody* note, WYBody* body) : Note(note), Body(body) {}
    // 0: registrations have no class identifier.
    WYCLASSID GetClassID() const override { return static_cast<WYCLASSID>(0); }
    WYNoteBody* Note;  // The note body registered.
    WYBody* Body;  // The same object as the body whose reference the registration holds.
};

// An engine ID table owned by the object. Lookups by position walk the table's runs in the
// engine's memory from the cursor of the previous lookup; tables whose header forbids that
// are read through the engine's scan. Every change goes through the engine and re-reads the
// table, which puts the cursor back on index 0.
//
// The registry holds the note bodies opened from the set, each with one reference, under the
// note ID it was opened with: opening the same note twice through a collection shares one
// body.
class WYAPI WYIDTable : public WYBody {
public:
    // Takes over the engine table and reads it at once.
    explicit WYIDTable(DHANDLE table);
    // No table yet (for result sets that build theirs on demand); not read.
    WYIDTable();
    // Closes the table (Close).
    ~WYIDTable() override;

    // Destroys the engine table and releases every registration; 0xD00000FC the second time.
    // A failure of the engine is the result, the table is closed all the same.
    unsigned long Close() override;
    // WYCLASSID_WYIDTABLE.
    WYCLASSID GetClassID() const override;

    // Closed table: the status operations return 0xC000001E and the others throw it.
    virtual unsigned long InsertTable(DHANDLE other);
    // Adds the note ID (not 0) to the table; WYERR_INVALID_PARAMETER for one above 32 bits.
    virtual unsigned long Insert(unsigned long noteID);
    // Registers an open note body under the note ID it read when it opened, and takes one
    // reference on it.
    virtual unsigned long AddNoteBody(WYNoteBody* note);
    // 1 when the note ID is in the table, else 0; a closed table throws
    // WYERR_OBJECT_NOT_INITIALIZED.
    virtual int IsPresent(unsigned long noteID);
    // The engine table (the object keeps it); its memory is unlocked for the caller's calls.
    // After changing the table through it, call Refresh.
    virtual DHANDLE GetIDTableHandle();
    // The body registered under the note ID, or null.
    virtual WYNoteBody* FindNoteBody(unsigned long noteID);
    // The note ID at a position in ascending order; throws 0xC000001B beyond the count.
    virtual unsigned long GetNoteID(unsigned long index);
    // The number of IDs as of the last reading of the table.
    virtual unsigned long GetCount();
    // Removes the IDs of the other engine table from this one.
    virtual unsigned long DeleteTable(DHANDLE other);
    // Removes the note ID from the table.
    virtual unsigned long Delete(unsigned long noteID);
    // Removes every ID.
    virtual unsigned long DeleteAll();
    // Drops the registration of the body and its reference (the body is deleted when that was
    // the last); 0xD00000FA when the body is not registered.
    virtual unsigned long RemoveNoteBody(WYNoteBody* note);

    // Reads the table again and sets the cursor to index 0.
    void Refresh();
    // Locks the table's memory for reading (positional lookups need it).
    void LockTable();
    // The engine's status of the unlock (0 when nothing was locked).
    unsigned long UnlockTable();

private:
    WYIDTable(const WYIDTable&) = delete;
    WYIDTable& operator=(const WYIDTable&) = delete;

    // The status when the table is closed, else 0.
    unsigned long CheckOpen() const;
    void RequireOpen() const;
    // Releases one registration (the reference object goes, the body's count falls).
    void Release(WYNoteBodyRef* ref);
    std::uint32_t ScanTo(std::uint32_t index);
    std::uint32_t WalkTo(std::uint32_t index);

    std::int32_t Closed = 0;
    std::uint8_t RunPosition = 0;  // position of the cursor inside the current run
    std::uint32_t CurrentID = 0;   // scan mode: the ID the last scan delivered
    std::uint32_t CurrentIndex = 0;
    const unsigned char* CurrentRun = nullptr;
    const unsigned char* FirstRun = nullptr;
    std::int32_t ScanMode = 0;
    const unsigned char* LastRun = nullptr;
    std::uint32_t Count = 0;
    DHANDLE TableHandle = NULLHANDLE;
    void* LockedAddress = nullptr;
    IDTABLE_HEADER Header = {};    // the header as read at the last refresh (stored structure 31)
    WYSortedObjectList NoteBodies;  // WYNoteBodyRef objects keyed by note ID
};

#endif
