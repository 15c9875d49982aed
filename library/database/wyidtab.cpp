// ID tables: positional access to an engine ID table by walking its runs in place, the set
// operations through the engine, and the registry of note bodies opened from the set.
//
// The table memory: the header in its stored form (structure 31), then runs of 5 bytes (BYTE n,
// DWORD first, little-endian, no padding) for the IDs first, first + step, ..., first + n * step,
// in ascending order.
#include "wydbint.h"
#include "wyidtable.h"
#include "npendrel.h"

namespace {

constexpr const char* kModule = "wyidtab";
constexpr std::size_t kRunSize = 5;

std::uint32_t runCount(const unsigned char* run) { return static_cast<std::uint32_t>(run[0]) + 1; }

std::uint32_t runFirst(const unsigned char* run) {
    return static_cast<std::uint32_t>(run[1]) | static_cast<std::uint32_t>(run[2]) << 8 |
           static_cast<std::uint32_t>(run[3]) << 16 | static_cast<std::uint32_t>(run[4]) << 24;
}

}  // namespace

WYIDTable::WYIDTable(DHANDLE table) : TableHandle(table) { Refresh(); }

WYIDTable::WYIDTable() = default;

WYIDTable::~WYIDTable() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report a failed release; the engine table is gone either way.
    }
}

WYCLASSID WYIDTable::GetClassID() const { return WYCLASSID_WYIDTABLE; }

unsigned long WYIDTable::CheckOpen() const { return Closed ? WYERR_OBJECT_NOT_INITIALIZED : 0; }

void WYIDTable::RequireOpen() const {
    if (Closed) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
}

// ---- Reading the table --------------------------------------------------------------------------

void WYIDTable::LockTable() {
    if (LockedAddress || ScanMode || TableHandle == NULLHANDLE) return;
    LockedAddress = EngMemLock(TableHandle);
}

unsigned long WYIDTable::UnlockTable() {
    if (!LockedAddress) return 0;
    LockedAddress = nullptr;
    return EngMemUnlock(TableHandle);
}

void WYIDTable::Refresh() {
    ScanMode = 0;
    Count = IDEntries(TableHandle);
    LockTable();
    CurrentIndex = 0;
    RunPosition = 0;
    CurrentID = 0;
    Header = IDTABLE_HEADER{};
    FirstRun = CurrentRun = LastRun = nullptr;
    if (!LockedAddress) {
        Count = 0;  // no table memory: nothing to look up
        return;
    }
    // The runs are walked in place only when the block holds the header and every run the
    // header counts; otherwise the engine's scan reads the table.
    DWORD size = 0;
    const std::size_t headerSize = ODSLength(_IDTABLE_HEADER);
    if (headerSize == 0 || EngMemGetSize(TableHandle, &size) != NOERROR || size < headerSize) {
        // Unreadable: nothing to look up (a failed unlock changes nothing about that).
        wy::Unreported(UnlockTable());
        Count = 0;
        return;
    }
    void* cursor = LockedAddress;
    EngOdsRead(&cursor, _IDTABLE_HEADER, &Header, 1);
    FirstRun = static_cast<const unsigned char*>(cursor);
    const bool runsFit = headerSize + kRunSize * Header.Runs <= size && (Header.Runs != 0 || Count == 0);
    if ((Header.Flags & IDTABLE_SCAN_ONLY) || !runsFit) {
        ScanMode = 1;
        // The scan reads the table through the engine; the unlock only gives the memory back.
        wy::Unreported(UnlockTable());
        FirstRun = nullptr;
        // A table whose scan gives nothing has nothing to look up, whatever it counts.
        if (!EngIdTableScan(TableHandle, TRUE, &CurrentID)) {
            CurrentID = 0;
            Count = 0;
        }
        return;
    }
    CurrentRun = FirstRun;
    LastRun = FirstRun;
    if (Header.Runs > 1) LastRun = FirstRun + kRunSize * (Header.Runs - 1u);
}

unsigned long WYIDTable::GetCount() {
    RequireOpen();
    return Count;
}

unsigned long WYIDTable::GetNoteID(unsigned long index) {
    RequireOpen();
    // Unlocked since the cursor was set up (the handle went to a caller, or a change failed):
    // the memory may have moved, so the table is read again.
    if (!ScanMode && !LockedAddress && TableHandle != NULLHANDLE) Refresh();
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    const auto i = static_cast<std::uint32_t>(index);
    // The next ID of the cursor's run, as a walk through the table in order asks for it.
    if (!ScanMode && LockedAddress && i == CurrentIndex + 1 && CurrentRun && RunPosition < CurrentRun[0]) {
        ++RunPosition;
        CurrentIndex = i;
        return runFirst(CurrentRun) + RunPosition * Header.Step;
    }
    return ScanMode ? ScanTo(i) : WalkTo(i);
}

// The scan only goes forward: an index behind the cursor starts again from the lowest ID. A
// scan that ends before the index (the table holds fewer IDs than it counted when it was read)
// gives 0xC000001B and leaves the cursor to start again at the next lookup.
std::uint32_t WYIDTable::ScanTo(std::uint32_t index) {
    constexpr std::uint32_t kRestart = 0xFFFFFFFFu;
    if (index == 0 || index < CurrentIndex) {
        if (!EngIdTableScan(TableHandle, TRUE, &CurrentID)) {
            CurrentIndex = kRestart;
            wy::Throw(WYERR_SUBSCRIPT);
        }
        CurrentIndex = 0;
    }
    while (CurrentIndex < index) {
        if (!EngIdTableScan(TableHandle, FALSE, &CurrentID)) {
            CurrentIndex = kRestart;
            wy::Throw(WYERR_SUBSCRIPT);
        }
        ++CurrentIndex;
    }
    return CurrentID;
}

std::uint32_t WYIDTable::WalkTo(std::uint32_t index) {
    LockTable();
    if (index == 0) {
        CurrentRun = FirstRun;
        RunPosition = 0;
    } else if (index == Count - 1) {
        CurrentRun = LastRun;
        RunPosition = LastRun[0];
    } else if (index > CurrentIndex) {
        std::uint32_t d = index - CurrentIndex;
        const std::uint32_t rest = CurrentRun[0] - RunPosition;  // IDs after the cursor in its run
        if (d <= rest) {
            RunPosition = static_cast<std::uint8_t>(RunPosition + d);
        } else {
            d -= rest;
            if (CurrentRun == LastRun) wy::Throw(WYERR_SUBSCRIPT);
            CurrentRun += kRunSize;
            while (d > runCount(CurrentRun)) {
                d -= runCount(CurrentRun);
                if (CurrentRun == LastRun) wy::Throw(WYERR_SUBSCRIPT);
                CurrentRun += kRunSize;
            }
            RunPosition = static_cast<std::uint8_t>(d - 1);
        }
    } else if (index < CurrentIndex) {
        std::uint32_t d = CurrentIndex - index;
        if (d <= RunPosition) {
            RunPosition = static_cast<std::uint8_t>(RunPosition - d);
        } else {
            d -= RunPosition;
            if (CurrentRun == FirstRun) wy::Throw(WYERR_SUBSCRIPT);
            CurrentRun -= kRunSize;
            while (d > runCount(CurrentRun)) {
                d -= runCount(CurrentRun);
                if (CurrentRun == FirstRun) wy::Throw(WYERR_SUBSCRIPT);
                CurrentRun -= kRunSize;
            }
            RunPosition = static_cast<std::uint8_t>(runCount(CurrentRun) - d);
        }
    }
    CurrentIndex = index;
    return runFirst(CurrentRun) + RunPosition * Header.Step;
}

// ---- Changes ------------------------------------------------------------------------------------

unsigned long WYIDTable::Insert(unsigned long noteID) {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    WY_ASSERT_TEXT(noteID != 0, "noteid", kModule);
    if (noteID > 0xFFFFFFFFUL) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    status = UnlockTable();
    if (status == 0) status = EngIdTableInsert(TableHandle, static_cast<DWORD>(noteID), nullptr);
    if (status == 0) Refresh();
    return WYCheckStatus(status);
}

unsigned long WYIDTable::Delete(unsigned long noteID) {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    WY_ASSERT_TEXT(noteID != 0, "noteid", kModule);
    if (noteID > 0xFFFFFFFFUL) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    status = UnlockTable();
    if (status == 0) status = EngIdTableDelete(TableHandle, static_cast<DWORD>(noteID), nullptr);
    if (status == 0) Refresh();
    return WYCheckStatus(status);
}

unsigned long WYIDTable::DeleteAll() {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    status = UnlockTable();
    if (status == 0) status = EngIdTableDeleteAll(TableHandle);
    if (status == 0) Refresh();
    return WYCheckStatus(status);
}

unsigned long WYIDTable::InsertTable(DHANDLE other) {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    WY_ASSERT_TEXT(other != NULLHANDLE && IDEntries(other) != 0, "idtable && IDEntries(idtable)", kModule);
    status = UnlockTable();
    if (status == 0) status = EngIdTableInsertTable(TableHandle, other);
    Refresh();
    return WYCheckStatus(status);
}

unsigned long WYIDTable::DeleteTable(DHANDLE other) {
    unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    WY_ASSERT_TEXT(other != NULLHANDLE && IDEntries(other) != 0, "idtable && IDEntries(idtable)", kModule);
    status = UnlockTable();
    if (status == 0) status = EngIdTableDeleteTable(TableHandle, other);
    Refresh();
    return WYCheckStatus(status);
}

int WYIDTable::IsPresent(unsigned long noteID) {
    RequireOpen();
    WY_ASSERT_TEXT(noteID != 0, "noteid", kModule);
    if (noteID > 0xFFFFFFFFUL) return 0;
    return EngIdTableIsPresent(TableHandle, static_cast<DWORD>(noteID)) ? 1 : 0;
}

DHANDLE WYIDTable::GetIDTableHandle() {
    RequireOpen();
    const unsigned long status = UnlockTable();
    if (status) wy::Throw(status);
    return TableHandle;
}

// ---- Registry of open note bodies ------------------------------------------------------------------

// AddNoteBody reads the note ID of the body it registers, so it lives with note bodies
// (note/wynotea.cpp).

WYNoteBody* WYIDTable::FindNoteBody(unsigned long noteID) {
    RequireOpen();
    auto* ref = static_cast<WYNoteBodyRef*>(NoteBodies.FindObject(noteID));
    return ref ? ref->Note : nullptr;
}

unsigned long WYIDTable::RemoveNoteBody(WYNoteBody* note) {
    const unsigned long status = CheckOpen();
    if (status) return WYCheckStatus(status);
    if (!note) return WYCheckStatus(WYERR_NULL_POINTER);
    // The registration of this very body: another body may be registered under the same ID.
    for (WYPendrelClass* p = NoteBodies.GetFirst(); p; p = NoteBodies.GetNext(p)) {
        auto* ref = static_cast<WYNoteBodyRef*>(p);
        if (ref->Note == note) {
            Release(ref);
            return 0;
        }
    }
    return WYWARN_NOT_FOUND;
}

void WYIDTable::Release(WYNoteBodyRef* ref) {
    WYBody* note = ref->Body;
    NoteBodies.DeleteObject(static_cast<WYPendrelClass*>(ref));
    // The table's hold is a handle's: a note record that nothing else reaches closes now,
    // not when its database closes.
    if (!wy::ReleaseReference(note, kModule)) note->HandleReleased();
}

// ---- Close --------------------------------------------------------------------------------------

// The table is closed whatever the engine answers; its first failure is the result.
unsigned long WYIDTable::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    unsigned long status = 0;
    if (TableHandle != NULLHANDLE) {
        status = UnlockTable();
        status = wy::FirstFailure(status, EngIdTableDestroy(TableHandle));
        TableHandle = NULLHANDLE;
    }
    FirstRun = CurrentRun = LastRun = nullptr;
    while (WYPendrelClass* first = NoteBodies.GetFirst()) Release(static_cast<WYNoteBodyRef*>(first));
    Closed = 1;
    return WYCheckStatus(status);
}
