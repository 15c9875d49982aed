// The view folder's internal interface: the stored records of a view design, the bodies of
// views, columns, navigators and entries, and the entry cache (not part of the public
// interface). Views stand on notes (and, once it exists, rich text for column fonts).
#pragma once

#include "wynoteint.h"
#include "wydesflags.h"
#include "wyutil.h"
#include "wydatetimes.h"
#include "wynumbers.h"
#include "wytext.h"
#include "wyview.h"
#include "npendrel_view.h"

class WYFTSearchOptions;

// ---- Stored records of a view design (memory form; converted with EngOdsRead/EngOdsWrite) ----
#pragma pack(push, 1)
// The head of "$ViewFormat".
struct WYTableFormat {
    BYTE Version;       // 1
    BYTE Kind;          // 0
    WORD Columns;
    WORD ItemSequence;  // next number of a generated column item name
    WORD Flags;
    WORD Flags2;
};
// One column of "$ViewFormat".
struct WYColumnFormat {
    WORD Signature;  // 0x4356
    WORD Flags1;
    WORD ItemNameLength;
    WORD TitleLength;
    WORD FormulaLength;
    WORD ConstantLength;
    WORD DisplayWidth;  // eighths of a character
    DWORD FontID;
    WORD Flags2;
    BYTE NumberFormat[4];
    BYTE TimeFormat[4];
    WORD FormatWord;  // 2 for a new column, never changed
    WORD Separator;   // top 4 bits
};
// The tail record of "$ViewFormat" after the columns' variable data.
struct WYTableFormat2 {
    WORD Length;
    WORD BackgroundColorCode;
    WORD Word4;
    DWORD BorderFont;
    DWORD UnreadFont;
    DWORD TotalsFont;
    WORD Word18;
    WORD AlternateRowColor;
    WORD Marker;  // 0x2BAD: the fields below are valid
    BYTE LinesPerRow;
    BYTE RowSpacing;
    WORD BackgroundColor;
    BYTE LinesPerHeading;
    BYTE Flags;
    WORD Words[4];
};
// The second record of a column, after the table's tail record.
struct WYColumnFormat2 {
    WORD Signature;  // 0x4357
    DWORD TitleFont;
    UNIVERSALNOTEID HeadingSortView;
    WORD SecondarySortColumn;
    BYTE Reserved[22];
};
// "$CalendarFormat".
struct WYCalendarFormat {
    BYTE Version;  // 1
    BYTE Byte1;
    DWORD DateFont;
    DWORD TimeSlotFont;
    DWORD HeaderFont;
    WORD DaySeparatorColor;
    WORD TodayColor;
    WORD Flags;
    WORD BusyRowColor;
    WORD TimeSlotStart;  // minutes after midnight
    WORD TimeSlotEnd;
    WORD TimeSlotDuration;
    BYTE Reserved[30];
};
// The head of a collation value ("$Collation", "$Collation1" ...).
struct WYCollationHeader {
    WORD Length;  // header, descriptors and names
    WORD Keys;
    BYTE Flags;      // 0x01 unique keys
    BYTE Signature;  // 0x44
};
// One key of a collation value.
struct WYCollateDescriptor {
    BYTE Flags;      // 0x01 descending, 0x02 not case-, 0x04 not accent-sensitive, 0x08 multi-values
    BYTE Signature;  // 0x66
    BYTE KeyType;    // 7 categorised, else 0
    WORD NameOffset;
    WORD NameLength;
};
#pragma pack(pop)
static_assert(sizeof(WYTableFormat) == 10, "table format");
static_assert(sizeof(WYColumnFormat) == 32, "column format");
static_assert(sizeof(WYTableFormat2) == 38, "table format 2");
static_assert(sizeof(WYColumnFormat2) == 46, "column format 2");
static_assert(sizeof(WYCalendarFormat) == 58, "calendar format");
static_assert(sizeof(WYCollationHeader) == 6, "collation header");
static_assert(sizeof(WYCollateDescriptor) == 7, "collate descriptor");

namespace wy {

// Structure codes of the records above.
constexpr WORD kOdsTableFormat = _VIEW_TABLE_FORMAT;
constexpr WORD kOdsColumnFormat = _VIEW_COLUMN_FORMAT;
constexpr WORD kOdsTableFormat2 = _VIEW_TABLE_FORMAT2;
constexpr WORD kOdsCollationHeader = _COLLATION;
constexpr WORD kOdsCollateDescriptor = _COLLATE_DESCRIPTOR;
constexpr WORD kOdsColumnFormat2 = _VIEW_COLUMN_FORMAT2;
constexpr WORD kOdsCalendarFormat = _VIEW_CALENDAR_FORMAT;

// Engine type words of the design items.
constexpr WORD kTypeCollation = TYPE_COLLATION;
constexpr WORD kTypeViewFormat = TYPE_VIEW_FORMAT;
constexpr WORD kTypeCalendarFormat = TYPE_CALENDAR_FORMAT;
constexpr WORD kTypeFormula = TYPE_FORMULA;

// The view open flags the library adds for itself.
constexpr unsigned long kOpenTypedOnly = 0x40000;  // a body without design and collection
constexpr unsigned long kOpenFindResult = 0x80000;  // a navigator over the matches of a find

// Statuses of this folder.
constexpr unsigned long kCacheOff = 0xD0000112UL;  // the entry cache does not answer

// The status an operation with a status result returns: thrown as well in throw-all mode.
inline unsigned long Status(unsigned long status) { return status ? WYCheckStatus(status) : 0; }

// The failure of a close or release, caught when thrown; 0 for success and for warnings such as
// "not open".
template <class Operation>
unsigned long CloseFailure(Operation operation) {
    unsigned long status;
    try {
        status = operation();
    } catch (unsigned long thrown) {
        status = thrown;
    }
    return WYIsError(status) ? status : 0;
}

// The status an operation returns or throws; a failed assertion stays thrown.
template <class Operation>
unsigned long Guarded(Operation operation) {
    try {
        return operation();
    } catch (unsigned long status) {
        if (status == WYERR_ASSERTION_FAILED) throw;
        return status;
    }
}

// Reads one stored structure at cursor (an address inside a locked value) into memory form.
// A structure whose memory form the engine gives another length than the library's record is
// refused with 0xC000005B (thrown), so that no conversion writes past a record.
inline void RequireRecordSize(WORD code, std::size_t size) {
    if (ODSMemoryLength(code) != size || ODSLength(code) == 0) Throw(0xC000005BUL);
}

template <class Record>
void ReadRecord(const unsigned char** cursor, WORD code, Record* record) {
    RequireRecordSize(code, sizeof(Record));
    void* at = const_cast<unsigned char*>(*cursor);
    EngOdsRead(&at, code, record, 1);
    *cursor = static_cast<const unsigned char*>(at);
}

// Writes one structure in stored form at cursor.
template <class Record>
void WriteRecord(unsigned char** cursor, WORD code, const Record& record) {
    RequireRecordSize(code, sizeof(Record));
    void* at = *cursor;
    EngOdsWrite(&at, code, &record, 1);
    *cursor = static_cast<unsigned char*>(at);
}

// The level of a position, never deeper than the structure holds (a level past it is damage).
inline unsigned UsedLevel(const COLLECTIONPOSITION* p) {
    return p->Level > COLLECTION_MAX_LEVEL ? COLLECTION_MAX_LEVEL : p->Level;
}
// Collection order of two positions: -1, 0 or 1 (an entry sorts before its descendants).
long ComparePositions(const COLLECTIONPOSITION* a, const COLLECTIONPOSITION* b);
// Equal levels and sibling numbers (the level limits are not compared).
inline bool SamePosition(const COLLECTIONPOSITION* a, const COLLECTIONPOSITION* b) {
    if (a->Level != b->Level) return false;
    const unsigned last = UsedLevel(a);
    for (unsigned i = 0; i <= last; ++i)
        if (a->SiblingNumbers[i] != b->SiblingNumbers[i]) return false;
    return true;
}
// Copies the used part of a position (its level at most the deepest) word by word: a walk
// copies one per step, mostly of one or two levels.
inline void CopyUsedPosition(COLLECTIONPOSITION* to, const COLLECTIONPOSITION* from) {
    std::memcpy(to, from, 4);
    const unsigned last = UsedLevel(from);
    for (unsigned i = 0; i <= last; ++i)
        std::memcpy(&to->SiblingNumbers[i], &from->SiblingNumbers[i], sizeof(DWORD));
}

}  // namespace wy

class WYViewFolderBody;
class WYVFColumnBody;

// ---- Columns ----------------------------------------------------------------------------------

// The column bodies of a view, in column order; one reference on each. Grows in steps of 32
// slots; at most 0xFFFF columns.
class WYVFColumnBodyArray {
public:
    explicit WYVFColumnBodyArray(WYViewFolderBody* owner) : Owner(owner) {}
    ~WYVFColumnBodyArray();

    // Room for n columns (0xC0000028 thrown when memory runs out).
    void Reserve(unsigned long n);
    unsigned long Insert(unsigned long index, WYVFColumnBody* body);
    unsigned long InsertNew(unsigned long index, unsigned long n);
    unsigned long Remove(unsigned long first, unsigned long n);
    void RemoveAll();
    // Moves the columns from source to the end to destination, renumbering them and keeping
    // every secondary sort column pointing at the same column.
    void MoveTail(unsigned long source, unsigned long destination);
    unsigned long GetCount() const { return Count; }
    // The column at index, null outside the count.
    WYVFColumnBody* operator[](unsigned long index) const { return index < Count ? Bodies[index] : nullptr; }

private:
    WYVFColumnBodyArray(const WYVFColumnBodyArray&) = delete;
    WYVFColumnBodyArray& operator=(const WYVFColumnBodyArray&) = delete;
    // Lets go of the array's reference: deleted when it was the last, else closed (detached).
    static void Release(WYVFColumnBody* body);

    std::uint32_t Capacity = 0;
    std::uint32_t Count = 0;
    WYVFColumnBody** Bodies = nullptr;  // C heap
    WYViewFolderBody* Owner;
};

// One column of a view design: its two stored records, its variable data and its place.
class WYVFColumnBody : public WYBody {
public:
    // A new column with the defaults.
    explicit WYVFColumnBody(WYViewFolderBody* view);
    // A copy of another column for the view.
    WYVFColumnBody(WYViewFolderBody* view, const WYVFColumnBody* source);
    // A column read from a stored "$ViewFormat" value: the record and variable-data cursors move
    // past what the column takes, remaining falls by its variable data. status receives 0 or
    // 0xC0000053.
    WYVFColumnBody(WYViewFolderBody* view, const unsigned char** record, const unsigned char** data,
                   unsigned long* remaining, unsigned long* status);
    ~WYVFColumnBody() override;
    // Detaches the column (Clear); 0.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // A caller let go of the column: a view that nothing else reaches closes.
    void HandleReleased() override;

    // ---- Properties (0xC000001E when detached; setters mark the view's design changed) ----
    unsigned long GetColumnNumber() const;
    WYDatetimeFormat GetDatetimeFormat() const;
    unsigned long SetDatetimeFormat(const WYDatetimeFormat& format);
    int GetDisplayValuesAsIcons() const { return Flag1(0x0040); }
    void SetDisplayValuesAsIcons(int on) { SetFlag1(0x0040, on, false); }
    unsigned long GetExactWidth() const;
    unsigned long SetExactWidth(unsigned long width);
    WYString GetFieldName() const;
    unsigned long SetFieldName(const WYString& name);
    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long GetHeadingSortOption() const;
    unsigned long SetHeadingSortOption(unsigned long option);
    unsigned long GetHeadingSortViewFolder(WYViewFolder* view) const;
    unsigned long SetHeadingSortViewFolder(const WYViewFolder& view);
    int GetHideColumn() const { return Flag1(0x0008); }
    void SetHideColumn(int on) { SetFlag1(0x0008, on, false); }
    int GetHideDetailRows() const { return Flag1(0x0020); }
    void SetHideDetailRows(int on) { SetFlag1(0x0020, on, true); }
    WYString GetInternalName() const;
    unsigned long SetInternalName(const WYString& name);
    int GetIsCategorized() const { return Flag1(0x0002); }
    void SetIsCategorized(int on);
    int GetIsResizable() const { return Flag1(0x0080) ? 0 : 1; }
    void SetIsResizable(int on) { SetFlag1(0x0080, !on, true); }
    unsigned long GetJustification() const;
    unsigned long SetJustification(unsigned long justification);
    WYNumberFormat GetNumberFormat() const;
    unsigned long SetNumberFormat(const WYNumberFormat& format);
    unsigned long GetSecondarySortColumn() const;
    unsigned long SetSecondarySortColumn(unsigned long index);
    unsigned long SetSecondarySortColumn(const WYString& title);
    unsigned long GetSecondarySortOption() const;
    unsigned long SetSecondarySortOption(unsigned long option);
    int GetSeparateMultipleValues() const;
    void SetSeparateMultipleValues(int on);
    unsigned long GetSeparator() const;
    unsigned long SetSeparator(unsigned long separator);
    int GetShowResponsesOnly() const { return Flag1(0x0010); }
    void SetShowResponsesOnly(int on);
    int GetShowTwistie() const { return Flag1(0x0400); }
    void SetShowTwistie(int on) { SetFlag1(0x0400, on, true); }
    int GetShowValuesAsLinks() const;
    void SetShowValuesAsLinks(int on);
    unsigned long GetSortOption() const;
    unsigned long SetSortOption(unsigned long option);
    WYString GetTitle() const;
    unsigned long SetTitle(const WYString& title);
    unsigned long GetTitleJustification() const;
    unsigned long SetTitleJustification(unsigned long justification);
    // The fonts of the values and of the title.
    WYFontStyle GetFontStyle() const;
    unsigned long SetFontStyle(const WYFontStyle& style);
    WYFontStyle GetTitleFontStyle() const;
    unsigned long SetTitleFontStyle(const WYFontStyle& style);
    unsigned long GetTotalsOption() const;
    unsigned long SetTotalsOption(unsigned long option);
    int GetUseAccentSensitiveSort() const { return Flag1(0x8000) ? 0 : 1; }
    void SetUseAccentSensitiveSort(int on) { SetFlag1(0x8000, !on, false); }
    int GetUseCaseSensitiveSort() const { return Flag1(0x4000) ? 0 : 1; }
    void SetUseCaseSensitiveSort(int on) { SetFlag1(0x4000, !on, false); }
    unsigned long GetViewFolder(WYViewFolder* view) const;

    // ---- Stored form (the design load and save) ---------------------------------------------
    // Below 0x10000, else 0xC000001A.
    unsigned long SetColumnNumber(unsigned long number);
    // Bytes of the variable data once the internal name is made, the formula compiled and the
    // constant value dropped as a save needs; an error status is thrown.
    unsigned long GetFormatDataSize();
    // Writes the column record, its variable data and its second record at the three cursors,
    // each moved past what it receives; status.
    unsigned long WriteFormat(unsigned char** record, unsigned char** data, unsigned char** record2);
    // Reads the second record; 0xC0000053 for a wrong signature.
    unsigned long ReadFormat2(const unsigned char** record2);
    void GetCollateDescriptor(WYCollateDescriptor* descriptor) const;
    // Writes the heading-sort collation items of the column, numbering them from *number on.
    unsigned long WriteSortCollations(unsigned long* number);
    // A formula column without internal name gets "$" and the view's item sequence number.
    void MakeInternalName();
    // Compiles the formula for a column of the internal name; status.
    unsigned long CompileFormula();
    void DropConstantValue();
    void SetDefaults();
    // Releases everything and detaches the column.
    void Clear();

    // ---- Reading entries ---------------------------------------------------------------------
    WYViewFolderBody* GetOwner() const { return View; }
    bool HasConstantValue() const { return ConstantValue.size() != 0; }
    const std::string& GetConstantValue() const { return ConstantValue; }
    bool HasFormula() const { return !Formula.IsNull(); }
    const WYFormula& GetFormulaRef() const { return Formula; }
    const WYString& GetInternalNameRef() const { return InternalName; }
    const WYString& GetTitleRef() const { return Title; }
    WORD GetSummaryIndex() const { return SummaryIndex; }
    void SetSummaryIndex(WORD index) { SummaryIndex = index; }
    WORD GetFlags1() const { return Record.Flags1; }
    WORD GetFlags2() const { return Record.Flags2; }
    WORD GetStoredSecondarySortColumn() const { return Record2.SecondarySortColumn; }
    void SetStoredSecondarySortColumn(WORD column) { Record2.SecondarySortColumn = column; }
    // Clears the secondary sort (its column and option).
    void ClearSecondarySort();

private:
    friend class WYVFColumnBodyArray;
    friend class WYViewFolderBody;

    // 0 when the column belongs to a view, else 0xC000001E.
    unsigned long CheckAttached() const { return View ? 0 : 0xC000001EUL; }
    void RequireAttached() const;
    // 0, or 0xC0000070 on a calendar view.
    unsigned long CheckNotCalendar() const;
    int Flag1(WORD bit) const;
    // Setters of a flag without result; calendar views refuse some (thrown).
    void SetFlag1(WORD bit, int on, bool calendarCheck);
    // A setter succeeded: the column and the view's design changed.
    void MarkChanged();
    void Reset();

    WYColumnFormat Record = {};
    WYColumnFormat2 Record2 = {};
    std::uint32_t ColumnNumber = 0;
    std::string ConstantValue;
    WYViewFolderBody* View = nullptr;
    std::uint16_t Dirty = 0;
    WYString FieldName;
    WYFormula Formula;
    WYString InternalName;
    std::uint16_t SummaryIndex = 0xFFFF;
    WYString Title;
};


// ---- Navigators ---------------------------------------------------------------------------

class WYVFNavigatorBody;


// A navigator body: one open collection of the engine with the range it covers (the whole
// view, the descendants of an entry, a full-text result or a find result), an optional unread
// list, a kept ID table and the entry cache.
class WYVFNavigatorBody : public WYBody {
public:
    // Navigator flags.
    static constexpr WORD kCountKnown = 0x0001;
    static constexpr WORD kFullText = 0x0002;
    static constexpr WORD kCategorized = 0x0004;
    static constexpr WORD kPositioned = 0x0008;
    static constexpr WORD kScores = 0x0010;
    static constexpr WORD kFindResult = 0x0020;

    WYVFNavigatorBody(WYViewFolderBody* view, unsigned long* status, DBHANDLE entryDatabase, WYVFPosition* start,
                      unsigned long levels, unsigned long flags);
    ~WYVFNavigatorBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    // An entry or a caller let go of the navigator: a view that nothing else reaches closes.
    void HandleReleased() override;

    unsigned long ReadEntries(COLLECTIONPOSITION* position, WORD skip, DWORD skipCount, WORD returnCode,
                              DWORD returnCount, DWORD mask, MEMHANDLE* buffer, WORD* length, DWORD* skipped,
                              DWORD* returned, WORD* signal);
    unsigned long Goto(unsigned long mode, WYVFPosition* position, WYVFEntry* entry);
    unsigned long GetEntry(WYVFPosition* position, WYVFEntry* entry);
    unsigned long GetEntryByIndex(unsigned long index, unsigned long current, WYVFPosition* position,
                                  WYVFEntry* entry);
    unsigned long GetEntryCount();
    unsigned long SetPosition(WYVFPosition* position);
    unsigned long Refresh();
    unsigned long GetIDTable(DHANDLE* table);
    unsigned long ReadNoteIDs(COLLECTIONPOSITION* position, WORD skip, DWORD skipCount, WORD returnCode,
                              DWORD returnCount, DHANDLE* table);
    unsigned long DeleteAllEntries();
    unsigned long DeleteEntries(WYVFEntry* entry, int withDescendants);
    unsigned long DeleteEntries(WYVFPosition* position, int withDescendants);
    int IsInRange(const WYVFPosition* position) const;
    // A plain navigator covers every position the structure can hold; the others ask RangeHolds.
    int IsInRange(const COLLECTIONPOSITION* position) const {
        if (!position || (Flags & (kFullText | kFindResult | kPositioned))) return RangeHolds(position);
        return position->Level <= COLLECTION_MAX_LEVEL ? 1 : 0;
    }
    unsigned long GetViewFolder(WYNote* view) const;
    WYDatabaseBody* GetEntryDatabaseBody() const;
    unsigned long GetCollectionHandle(HCOLLECTION* collection) const;
    unsigned long Find(const WYVFFindKeys* keys, const WYVFFindOptions* options, WYVFEntry* entry,
                       WYVFPosition* position, unsigned long* count, WYVFNavigator* found);
    unsigned long FTSearch(const WYString* query, const WYFTSearchOptions* options, WYVFNavigatorBody* within);

    // Makes an entry body over a buffer read at position (the body takes the buffer); status.
    // An entry of an engine buffer of one entry (header and summary), which it frees.
    unsigned long MakeEntry(WYVFPosition* position, MEMHANDLE buffer, DWORD length, WYVFEntry* entry);
    // An entry of its header and summary bytes, copied.
    unsigned long MakeEntry(const COLLECTIONPOSITION* position, const unsigned char* header, DWORD headerSize,
                            const unsigned char* summary, DWORD summarySize, WYVFEntry* entry);

    bool IsOpen() const { return Collection != 0; }
    unsigned long GetClosedStatus() const { return ClosedStatus; }
    WORD GetFlags() const { return Flags; }
    bool IsSearch() const { return (Flags & (kFullText | kFindResult)) != 0; }
    bool IsRestricted() const { return (Flags & kPositioned) != 0; }
    bool IsFTSearch() const { return (Flags & kFullText) != 0; }
    bool IsCountKnown() const { return (Flags & kCountKnown) != 0; }
    DWORD GetCount() const { return Count; }
    DHANDLE GetUnreadList() const { return UnreadList; }
    const WYVFPosition& GetStart() const { return Start; }
    const TIMEDATE& GetRefreshed() const { return Refreshed; }
    WYViewFolderBody* GetViewBody() const;

private:
    friend class WYVFEntryCache;

    // The state of a body without collection.
    void ResetState();
    // Whether a full-text, find-result or restricted navigator's range holds the position.
    int RangeHolds(const COLLECTIONPOSITION* position) const;
    // The skip and position for a navigation mode of a plain, full-text or find-result navigator
    // (the navigator's Goto and the cache's read share it). When only the position moves, done
    // is set (result 0). cacheRead: the cache's variant (first/last sibling of results read
    // forwards/backwards, categories tested by the window). currentIsCategory: -1 to ask the
    // engine.
    struct ReadPlan {
        WORD skip = 0;
        DWORD skipCount = 0;
        WORD returnCode = 0;
        DWORD returnCount = 0;
        DWORD mask = 0x8485;
        bool wantSkipped = true;
        bool checkRange = false;
        bool done = false;
        bool backwards = false;
    };
    unsigned long PlanGoto(unsigned long mode, COLLECTIONPOSITION* position, bool wantEntry, int currentIsCategory,
                           bool cacheRead, ReadPlan* plan);
    // The note ID at position (one read of mask 1); 0xC000006A when there is none.
    unsigned long ReadNoteIDAt(const COLLECTIONPOSITION* position, NOTEID* id);
    unsigned long CloseWith(unsigned long status);

    WYVFEntryCache Cache;
    HCOLLECTION Collection = 0;
    DWORD Count = 0;
    WORD Flags = 0;
    DHANDLE IDTable = NULLHANDLE;
    std::uint32_t ClosedStatus = 0xC000005DUL;
    WYVFPosition Start;
    TIMEDATE Refreshed = {};
    DHANDLE UnreadList = NULLHANDLE;
    WYViewFolder View;
    std::uint32_t ViewOpenFlags = 0;
};

// ---- Entries --------------------------------------------------------------------------------

// A column's plain value (a text, or one number or date/time) as an entry hands it out. The
// entry keeps one per column and gives it the next entry's value in place while no handle
// outside the entry holds it, so that a walk over a view makes and frees no body and no value
// memory per column value. A handle that keeps it keeps its value: the entry then lets it go
// and makes another.
template <class Base, WORD kType>
class WYVFColumnValueBody final : public Base {
public:
    // A plain value (the bytes after the type word).
    WYVFColumnValueBody(const unsigned char* bytes, WORD length);
    // Takes another plain value of the type in its own memory (grown when the value is longer);
    // false when the body no longer holds its value there (a handle moved it, locked it, made
    // it part of a note record or changed its type) or memory runs out, and nothing changed.
    // A number or date/time is one element of 8 bytes.
    bool Refill(const unsigned char* bytes, WORD length) {
        if (!Own || this->LocalValue != Own || this->LockedValue || this->Note || this->ItemType != kType ||
            (this->State & (Base::kOpen | Base::kOwnsValue)) != (Base::kOpen | Base::kOwnsValue))
            return false;
        const std::uint32_t size = 2U + length;
        if (size > Capacity && !Grow(size)) return false;
        wy::WriteWord(this->LocalValue, kType);
        if (length) std::memcpy(this->LocalValue + 2, bytes, length);
        this->ValueSize = size;
        this->Count = length ? 1 : 0;
        this->State = static_cast<std::uint16_t>(this->State & ~Base::kDirty);
        return true;
    }

private:
    // Room for a value of size bytes in place of the body's own memory; false when memory runs
    // out (the value stays as it was).
    bool Grow(std::uint32_t size);

    unsigned char* Own = nullptr;  // the value memory this body made (the base frees it)
    std::uint32_t Capacity = 0;    // its size
};
using WYVFColumnTextBody = WYVFColumnValueBody<WYTextBody, TYPE_TEXT>;
using WYVFColumnNumberBody = WYVFColumnValueBody<WYNumbersBody, TYPE_NUMBER>;
using WYVFColumnTimeBody = WYVFColumnValueBody<WYDatetimesBody, TYPE_TIME>;

// One entry read from a collection: its data (header and summary) and what it tells.
class WYVFEntryBody : public WYBody {
public:
    // The entry of the header bytes and the summary bytes that follow them (the two may lie
    // apart in the buffer they are read from); the body keeps its own copy.
    WYVFEntryBody(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position, const unsigned char* header,
                  DWORD headerSize, const unsigned char* summary, DWORD summarySize, unsigned long* status);
    ~WYVFEntryBody() override;
    // Makes this body, which no other handle shares, the entry of new bytes of the same
    // navigator; a refused entry (0xC0000066) leaves it as it was.
    unsigned long Reload(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position, const unsigned char* header,
                         DWORD headerSize, const unsigned char* summary, DWORD summarySize);
    // Drops the data; 0.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    unsigned long GetChildCount();
    unsigned long GetDescendantCount();
    unsigned long GetSiblingCount();
    int IsUnread() const;
    unsigned long GetDocument(WYDocument* document);
    WYItem GetColumnItem(unsigned long index, int includeHidden);
    WYItem GetColumnItemByName(const WYString& title, int includeHidden);

    NOTEID GetNoteID() const { return NoteID; }
    WORD GetIndentLevels() const { return IndentLevels; }
    WORD GetScore() const { return Score; }
    WYVFENTRYTYPE GetKind() const { return Kind; }
    DWORD GetDataSize() const { return DataSize; }
    // The entry's position, made from the structure the load kept when it is first asked for.
    const WYVFPosition& GetPosition() const {
        if (PositionStale) MakePosition();
        return Position;
    }
    const WYVFNavigator& GetNavigator() const { return Navigator; }
    WYVFNavigatorBody* GetNavigatorBody() const { return static_cast<WYVFNavigatorBody*>(Navigator.GetBody()); }

private:
    static constexpr WORD kFullText = 0x0001;
    static constexpr WORD kUnread = 0x0002;
    static constexpr WORD kCountsKnown = 0x0004;

    unsigned long Load(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position, const unsigned char* header,
                       DWORD headerSize, const unsigned char* summary, DWORD summarySize);
    void ReadCounts();
    void MakePosition() const;
    // The summary item table of the entry (bounds checked).
    struct Summary {
        const unsigned char* base = nullptr;  // the table
        WORD length = 0;
        WORD items = 0;
    };
    Summary LocateSummary(const unsigned char* data) const;
    // The value bytes of summary item k (type word first); false when the table does not hold
    // together.
    static bool SummaryValue(const Summary& summary, WORD k, const unsigned char** value, WORD* length);
    // The column's value from the constant value, with special values translated.
    std::string TranslateConstant(const WYVFColumnBody* column);
    // An item over value bytes (type word first): text, numbers or date/times, else empty.
    static WYItem MakeItem(const unsigned char* value, WORD length);
    // The item of column index's value bytes in the summary: a plain text, number or date/time
    // through the column's kept body, anything else as MakeItem makes it.
    WYItem ColumnValue(unsigned long index, const unsigned char* value, WORD length);
    template <class Body>
    WYItem KeptValue(unsigned long index, WORD type, const unsigned char* bytes, WORD length);
    // Lets go of the kept column values.
    void ReleaseValues();

    DWORD ChildCount = 0;
    DWORD DescendantCount = 0;
    std::vector<unsigned char> Data;  // header, then summary
    DWORD DataSize = 0;
    Summary Located;  // the summary item table in Data, found when the entry was loaded
    WORD EntryFlags = 0;
    WORD IndentLevels = 0;
    WYVFNavigator Navigator;
    NOTEID NoteID = 0;
    mutable WYVFPosition Position;
    mutable bool PositionStale = false;
    COLLECTIONPOSITION Stored = {};  // the used part of the entry's position, as the load found it
    WORD Score = 0;
    DWORD SiblingCount = 0;
    WORD HeaderSize = 10;
    WYVFENTRYTYPE Kind = WYVFENTRYTYPE_MAIN_TOPIC;
    WORD AnyUnread = 0;
    DHANDLE UnreadTable = NULLHANDLE;
    TIMEDATE Refreshed = {};
    // The kept value of each column (one reference each, or null) and its type word.
    struct Kept {
        WYItemBody* body = nullptr;
        WORD type = 0;
    };
    std::vector<Kept> Values;
};

// ---- The body of a view or folder -------------------------------------------------------------

class WYViewFolderBody : public WYNoteBody {
public:
    // State bits.
    static constexpr std::uint32_t kNew = 0x00000001;
    static constexpr std::uint32_t kOpened = 0x00000002;
    static constexpr std::uint32_t kViewClass = 0x00000004;
    static constexpr std::uint32_t kOpenedEntryDb = 0x00000008;
    static constexpr std::uint32_t kColumnsMapped = 0x00000010;
    static constexpr std::uint32_t kDesignChanged = 0x00000020;
    static constexpr std::uint32_t kDefaultView = 0x00000040;
    static constexpr std::uint32_t kDesignLoaded = 0x00000080;
    static constexpr std::uint32_t kColumnsChanged = 0x00000100;
    static constexpr std::uint32_t kResponseColumnKnown = 0x00000200;
    static constexpr std::uint32_t kAllAuthors = 0x00000400;
    static constexpr std::uint32_t kAllReaders = 0x00000800;
    static constexpr std::uint32_t kRenamed = 0x00001000;
    static constexpr std::uint32_t kUniqueKeys = 0x00002000;
    static constexpr std::uint32_t kKindKnown = 0x00004000;
    static constexpr std::uint32_t kPublicAccess = 0x00008000;
    static constexpr std::uint32_t kSelectionSet = 0x00010000;
    static constexpr std::uint32_t kSelectionRebuild = 0x00020000;
    static constexpr std::uint32_t kNoFormulaTV = 0x00040000;
    // Design flag letters ($Flags): third word.
    static constexpr WORD kLetterCalendar = 0x0001;  // c
    static constexpr WORD kLetterFolder = 0x0002;    // F
    static constexpr WORD kLetterO = 0x0008;         // o
    static constexpr WORD kLetterP = 0x0010;         // p
    static constexpr WORD kLetterCategorized = 0x0020;  // T
    // Fourth word.
    static constexpr WORD kLetterDefaultDesign = 0x0008;  // d
    static constexpr WORD kLetterNoRefresh = 0x0010;      // P
    static constexpr WORD kLetterPrivate = 0x0040;        // V
    static constexpr WORD kLetterNotInMenu = 0x0080;      // Y
    static constexpr WORD kLetterHideClients = 0x0100;    // n
    static constexpr WORD kLetterHideBrowsers = 0x0200;   // w
    static constexpr WORD kLetter3 = 0x0400;              // 3
    static constexpr WORD kHideR4 = 0x0800;

    WYViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror, int kind, unsigned long viewFlags);
    ~WYViewFolderBody() override;
    WYCLASSID GetClassID() const override;

    // ---- Open, close, save ---------------------------------------------------------------
    unsigned long Open(unsigned long flags) override;
    unsigned long Open(unsigned long flags, WYDatabaseBody* entryDatabase);
    unsigned long Open(unsigned long flags, const WYString& path, const WYString& server);
    unsigned long OpenCollection(unsigned long flags);
    unsigned long Reload(int force);
    unsigned long Close() override;
    // The view's own navigator, open and held by nothing but the view: its reference on the
    // view is the view's own, so that a view no handle reaches closes (CloseIfLastHandle).
    std::uint32_t ReferencesOfOwnParts() const override;
    // Whether a handle outside the view holds one of its columns.
    bool ColumnsAreHeld() const;
    // A navigator made for a caller leaves the view's list as it goes.
    void ForgetNavigator(WYVFNavigatorBody* navigator);
    unsigned long Save(unsigned short flags) override;
    unsigned long WriteForCopy() override;
    int IsModified() override;
    unsigned long SetOpenError(unsigned long status);
    void ResetDesign();
    unsigned long GetOpenStatus() const { return OpenStatus; }
    unsigned long GetViewOpenFlags() const { return ViewOpenFlags; }
    std::uint32_t GetState() const { return State; }
    void SetState(std::uint32_t bits, bool on) { State = on ? (State | bits) : (State & ~bits); }

    // ---- Navigators -------------------------------------------------------------------------
    unsigned long GetDescendants(WYVFNavigator* result, WYVFPosition* start, unsigned long levels);
    unsigned long GetEntries(WYVFNavigator* result) { return GetDescendants(result, nullptr, 0); }
    unsigned long CreateNavigatorBody(WYVFNavigatorBody** out, WYVFPosition* start, unsigned long levels,
                                      unsigned long flags);
    unsigned long FTSearch(const WYString* query, WYVFNavigator* result, const WYFTSearchOptions* options,
                           const WYVFNavigator* within);
    WYVFEntry GetEntryByIndex(unsigned long index);
    void MapSummaryColumns(const void* summary, int mark);
    WYVFNavigator& GetNavigator() { return Navigator; }
    WYDatabase GetEntryDatabase() const { return EntryDatabase; }
    WYDatabaseBody* GetEntryDatabaseBody() const { return EntryDatabase.GetDatabaseBody(); }

    // ---- Folders ----------------------------------------------------------------------------
    unsigned long FolderAddDocument(const WYNote& note);
    unsigned long FolderAddDocument(unsigned long noteID);
    unsigned long FolderAddDocuments(const WYNoteArray& notes);
    unsigned long FolderAddDocuments(const WYViewFolder& view);
    unsigned long FolderAddDocuments(const WYVFNavigator& navigator);
    unsigned long FolderAddDocuments(DHANDLE idTable);
    unsigned long FolderRemoveDocument(const WYNote& note);
    unsigned long FolderRemoveDocument(unsigned long noteID);
    unsigned long FolderRemoveDocuments(const WYNoteArray& notes);
    unsigned long FolderRemoveDocuments(const WYViewFolder& view);
    unsigned long FolderRemoveDocuments(const WYVFNavigator& navigator);
    unsigned long FolderRemoveDocuments(DHANDLE idTable);
    unsigned long FolderRemoveAllDocuments();

    // ---- Design -----------------------------------------------------------------------------
    unsigned long LoadDesign();
    unsigned long SaveDesign();
    void SetDesignDefaults();
    unsigned long CheckTableFormat2();
    void ConvertToView();
    WYVFTYPE GetType();
    int IsCategorized();
    int IsCalendar() const { return (DesignFlags.ThirdWord & 0x0001) ? 1 : 0; }
    int IsFolderDesign() const { return (DesignFlags.ThirdWord & 0x0002) ? 1 : 0; }
    unsigned long GetResponseColumnIndex();
    unsigned long FindColumnByTitle(const WYString& title, unsigned long* index);
    WYString GetAlias() override;
    WYString GetName() override;
    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    WYTableFormat& GetTableFormat() { return TableFormat; }
    WYVFColumnBodyArray& GetColumns() { return Columns; }
    // Marks the design changed, and the columns changed too.
    void MarkDesignChanged(bool columns);
    void ForgetResponseColumn() { State &= ~kResponseColumnKnown; }

    unsigned long GetColumnCount() {
        RequireDesign();
        return Columns.GetCount();
    }
    WYString GetColumnTitle(unsigned long index);
    unsigned long GetColumn(unsigned long index, WYVFColumn* column);
    unsigned long GetColumn(const WYString& title, WYVFColumn* column);
    unsigned long InsertColumn(unsigned long position, WYVFColumn* newColumn);
    unsigned long InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn);
    unsigned long InsertColumns(unsigned long position, unsigned long count);
    unsigned long DeleteColumn(WYVFColumn* column);
    unsigned long DeleteColumns(unsigned long position, unsigned long count);

    // Design properties (the handle forwards; see wyview.h).
    int GetAllowAllAuthors();
    void SetAllowAllAuthors(int on);
    int GetAllowAllReaders();
    void SetAllowAllReaders(int on);
    int GetAllowDesignRefreshToModify();
    void SetAllowDesignRefreshToModify(int on);
    int GetAllowPublicAccessUsers();
    void SetAllowPublicAccessUsers(int on);
    unsigned short GetAlternateRowColor();
    unsigned long SetAlternateRowColor(unsigned short color);
    unsigned short GetBackgroundColor();
    unsigned long SetBackgroundColor(unsigned short color);
    unsigned short GetBusyRowColor();
    unsigned long SetBusyRowColor(unsigned short color);
    unsigned short GetDaySeparatorColor();
    unsigned long SetDaySeparatorColor(unsigned short color);
    unsigned short GetTodayColor();
    unsigned long SetTodayColor(unsigned short color);
    // Font styles of the design (the handle forwards; see wyview.h).
    WYFontStyle GetBorderFontStyle();
    unsigned long SetBorderFontStyle(const WYFontStyle& style);
    WYFontStyle GetCalendarHeaderFontStyle();
    unsigned long SetCalendarHeaderFontStyle(const WYFontStyle& style);
    WYFontStyle GetDateFontStyle();
    unsigned long SetDateFontStyle(const WYFontStyle& style);
    WYFontStyle GetTimeSlotFontStyle();
    unsigned long SetTimeSlotFontStyle(const WYFontStyle& style);
    WYFontStyle GetTotalsFontStyle();
    unsigned long SetTotalsFontStyle(const WYFontStyle& style);
    WYFontStyle GetUnreadFontStyle();
    unsigned long SetUnreadFontStyle(const WYFontStyle& style);
    WYText GetAuthors();
    unsigned long SetAuthors(const WYText& authors);
    WYText GetReaders();
    unsigned long SetReaders(const WYText& readers);
    int GetCollapseOnOpen();
    void SetCollapseOnOpen(int on);
    int GetExtendLastColumn();
    void SetExtendLastColumn(int on);
    int GetGenerateUniqueKeys();
    void SetGenerateUniqueKeys(int on);
    int GetHideFromBrowsers();
    void SetHideFromBrowsers(int on);
    int GetHideFromClients();
    void SetHideFromClients(int on);
    int GetHideFromR4Clients();
    void SetHideFromR4Clients(int on);
    int GetIsDefaultDesign();
    void SetIsDefaultDesign(int on);
    int GetIsDefaultViewFolder();
    void SetIsDefaultViewFolder(int on);
    int GetShowCalendarConflicts();
    void SetShowCalendarConflicts(int on);
    int GetShowInViewMenu();
    void SetShowInViewMenu(int on);
    int GetShowReplicationConflicts();
    void SetShowReplicationConflicts(int on);
    int GetShowResponseHierarchy();
    void SetShowResponseHierarchy(int on);
    int GetShowSelectionMargin();
    void SetShowSelectionMargin(int on);
    int GetShrinkRows();
    void SetShrinkRows(int on);
    int GetTreatContentsAsHTML();
    void SetTreatContentsAsHTML(int on);
    int GetUseAlternateRowColor();
    void SetUseAlternateRowColor(int on);
    WYString GetComment();
    unsigned long SetComment(const WYString& comment);
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    unsigned long GetFormFormula(WYFormula* formula);
    unsigned long SetFormFormula(const WYFormula& formula);
    unsigned long GetSelectionFormula(WYFormula* formula);
    unsigned long SetSelectionFormula(const WYFormula& formula);
    unsigned long GetHeadingDisplay();
    unsigned long SetHeadingDisplay(unsigned long display);
    unsigned long GetLinesPerHeading();
    unsigned long SetLinesPerHeading(unsigned long lines);
    unsigned long GetLinesPerRow();
    unsigned long SetLinesPerRow(unsigned long lines);
    unsigned long GetTimeSlotStartHour();
    unsigned long SetTimeSlotStartHour(unsigned long hour);
    unsigned long GetTimeSlotEndHour();
    unsigned long SetTimeSlotEndHour(unsigned long hour);
    unsigned long GetOpenPosition();
    unsigned long SetOpenPosition(unsigned long position);
    unsigned long GetRefreshOption();
    unsigned long SetRefreshOption(unsigned long option);
    unsigned long GetRowSpacing();
    unsigned long SetRowSpacing(unsigned long spacing);
    unsigned long GetSharingOption();
    unsigned long GetStyle();
    unsigned long SetStyle(unsigned long style);
    unsigned long GetTimeSlotDisplay();
    unsigned long SetTimeSlotDisplay(unsigned long display);
    unsigned long GetTimeSlotDuration();
    unsigned long SetTimeSlotDuration(unsigned long duration);
    unsigned long GetUnreadMarkDisplay();
    unsigned long SetUnreadMarkDisplay(unsigned long display);
    unsigned long GetVersion();

private:
    friend class WYVFColumnBody;

    void Initialize(int kind, WYDatabaseBody* entryDatabase);
    // 0 when the design is loaded, else the open status.
    unsigned long CheckDesign() const { return (State & kOpened) ? 0 : OpenStatus; }
    // Throws the open status when the design is not loaded.
    void RequireDesign() const {
        if (!(State & kOpened)) wy::Throw(OpenStatus);
    }
    // Throws 0xC0000070 on a calendar design / 0xC000006F on any other (after RequireDesign).
    void RequireNotCalendar() const;
    void RequireCalendar() const;
    // Status forms of the same checks (0 when they pass).
    unsigned long CheckNotCalendar() const;
    unsigned long CheckCalendar() const;
    // A style of the font ID, its face named by this note's font table.
    WYFontStyle MakeFontStyle(DWORD fontID);
    // Enters the style's face into this note's font table and gives the style's font ID
    // (*fontID unchanged on failure); a null style is 0xC000001F. Status, not thrown.
    unsigned long RegisterFontID(const WYFontStyle& style, DWORD* fontID);
    // Stores a font after the check's status (0 when it passed); thrown in throw-all mode.
    unsigned long SetFont(void* field, const WYFontStyle& style, unsigned long check);
    // Sets a colour (below 240) after the check's status (0 when it passed).
    unsigned long SetColor(void* field, unsigned short color, unsigned long check);
    // Sets a number of the second table format within its range (else 0xC000001A).
    unsigned long SetSmallNumber(BYTE* field, unsigned long value, unsigned long lowest, unsigned long highest,
                                 unsigned long check);
    // A table flag of the design (after the design check; thrown).
    int TableFlag(WORD bit);
    void SetTableFlag(WORD bit, int on);
    unsigned long ReadViewFormat();
    unsigned long ReadFormulaItem(const char* name, WYFormula* formula, int selection);
    // The text item of the name (text or text list), or null.
    WYItemBody* FindTextItem(const char* name);
    // The first value of a text item, or the empty text.
    WYString FirstText(const char* name);
    // The design dropped after a failed load (state 0 but for the bits that describe the note
    // and the entry database).
    void ClearDesign();
    // Changes a folder's members by ID table through the engine, then reloads the note.
    unsigned long FolderChange(int add, DHANDLE idTable);
    // The folder test of every folder operation; 0 or 0xC000006D.
    unsigned long CheckFolder();
    // The ID table of a view's or navigator's documents for a folder change.
    unsigned long SourceTable(const WYViewFolder* view, const WYVFNavigator* navigator, bool checkDatabase,
                              DHANDLE* table);
    // The steps of SaveDesign after the unchanged test; failures are thrown.
    void WriteDesign();
    void WriteTitle();
    void WriteSelectionFormula();
    void WriteCollations();
    void WriteViewFormat();

    WYString Alias;
    WYText Authors;
    WYCalendarFormat CalendarFormat = {};
    std::uint32_t OpenStatus = 0xC0000058UL;
    WYVFColumnBodyArray Columns;
    WYString Comment;
    WYDesignFlags DesignFlags;
    WYDatabase EntryDatabase;
    std::uint32_t ResponseColumn = 0xFFFFFFFFu;
    std::uint32_t State = 0;
    WYFormula FormFormula;
    WYString Name;
    WYVFNavigator Navigator;
    WYObjectList Navigators;
    WYText Readers;
    WYFormula SelectionFormula;
    WYString TemplateName;
    WYTableFormat TableFormat = {};
    WYTableFormat2 TableFormat2 = {};
    std::uint32_t Kind = WYVFTYPE_UNKNOWN;
    std::uint32_t ViewOpenFlags = 0;
};

inline WYViewFolderBody* WYVFNavigatorBody::GetViewBody() const {
    return static_cast<WYViewFolderBody*>(View.GetBody());
}
