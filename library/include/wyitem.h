// wyitem.h - items: the named, typed values of note records, values that belong to no note
// record yet (free-standing values, kept in engine memory that their body owns), and item
// arrays (snapshots of the items of an open note record).
#ifndef WYITEM_H
#define WYITEM_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_item.h"

class WYDatetime;
class WYItemArrayBody;
class WYNote;
class WYNoteBody;
namespace wy {
struct RangeImage;
template <class Body, class Entry, WORD kPlainType, WORD kListType>
// The library's shared form of number and date/time lists (internal).
class RangeList;
}

// Engine type words of item values (the first 16 bits of every value).
#define WYQSF_TYPE_TEXT TYPE_TEXT
// The engine type word of a text list value.
#define WYQSF_TYPE_TEXT_LIST TYPE_TEXT_LIST

// Library item types (GetType): the list type stands for its plain type too, and composite
// items are told apart by their body.
#define WYITEMTYPE_COMPOSITE 0x00000001UL
#define WYITEMTYPE_NOTELINKS 0x00000007UL  // Note links (WYLinks, wylinks.h).
#define WYITEMTYPE_NUMBERS 0x00000301UL  // Numbers (WYNumbers).
#define WYITEMTYPE_DATETIMES 0x00000401UL  // Date/times (WYDatetimes).
#define WYITEMTYPE_TEXT 0x00000501UL  // Text (WYText).
#define WYITEMTYPE_FONTTABLE 0x80000001UL  // A font table.
#define WYITEMTYPE_ACTIONS 0xA0000001UL  // An action bar (WYActions).
#define WYITEMTYPE_OLEOBJECT 0xC0000001UL  // An OLE object's information.
#define WYITEMTYPE_ANY 0xFFFFFFFFUL  // Any item (GetItemArray and the like).
#define WYITEMTYPE_NONE 0x80000000UL  // GetItemType of a name no item has

// Item flags: 0x0004 is the engine's summary flag; 0x0008 is the library's "summary if
// possible", which asks for the summary flag when the engine accepts it.
#define WYITEMFLAG_SUMMARY 0x0004
#define WYITEMFLAG_SUMMARY_IF_POSSIBLE 0x0008  // Summary when the engine takes it.

// What creating an item does when the note record already has an item of that name (32 bits;
// any other value is refused with 0xC0000019).
typedef std::uint32_t WYITEMOPTION;
constexpr WYITEMOPTION WYITEMOPTION_ADD_ANOTHER = 0x10000;       // add another item of the name (not rich text)
constexpr WYITEMOPTION WYITEMOPTION_REPLACE_EXISTING = 0x20000;  // delete every item of the name first
constexpr WYITEMOPTION WYITEMOPTION_FAIL_IF_PRESENT = 0x30000;   // 0xC0000041

#define WYERR_NOTE_NOT_SAVED 0xC000003CUL       // "Cannot add new note without saving it first"
#define WYERR_ITEM_IN_NOTE 0xC000003FUL         // "Function invalid for items in a note"
#define WYERR_ITEM_NO_VALUE 0xC0000040UL        // "Item is uninitialized, possibly because ..."
#define WYERR_ITEM_EXISTS 0xC0000041UL          // "Item already exists in the note"
#define WYERR_ITEM_TYPE 0xC0000042UL            // "Incorrect item type specified"
#define WYERR_ITEM_OFFSET 0xC0000043UL          // "Offset is beyond the range of the item"
#define WYERR_ITEM_NOT_IN_NOTE 0xC0000048UL     // "This operation cannot be performed on an item that is not in a note"

// The library item type of a value: its engine type word, item flags (not used) and body class.
WYAPI unsigned long WYItemTypeFromQSFType(unsigned short type, unsigned short flags, WYCLASSID bodyClass);
// True when an item (type word, value, its size, its name) suits a handle or body class.
WYAPI int WYIsItemOfHandleClass(WYCLASSID cls, WORD type, BLOCKID value, DWORD size, const char* name,
                                WORD nameLength);
// Value tests for composite and object items.
WYAPI int WYIsFileObjectItem(WORD type, BLOCKID value, DWORD size);
// True when the composite value is an OLE object's information record.
WYAPI int WYIsOLEObjectInfoItem(WORD type, BLOCKID value, DWORD size);
// True when the composite value is an action bar.
WYAPI int WYIsActionBarItem(WORD type, BLOCKID value, DWORD size);
// Appends an item, with the engine's summary flag when flag 0x0008 asks for it and the
// engine takes it (a number, date/time or text value); the engine's status.
WYAPI STATUS WYAppendItem(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, WORD type,
                          const void* value, DWORD length);
// The same with a value in engine memory (the engine takes over a free block at offset 0).
WYAPI STATUS WYAppendItemByBlockID(NOTEHANDLE note, WORD flags, const char* name, WORD nameLength, BLOCKID value,
                                   DWORD length, BLOCKID* item);

// The body of an item: the value's place in engine memory, its type word and size, and the
// item it stands for. A body without owning note record is a free-standing value.
class WYAPI WYItemBody : public WYBody {
public:
    // A free-standing body without a value. Every constructor throws 0xC000000B when the
    // library is not started.
    WYItemBody();
    // A free-standing body over a value block that it does not own (size at least 2).
    WYItemBody(BLOCKID value, unsigned short type, unsigned long size);
    // A free-standing body owning a copy of size bytes (2 to 0xFFFF, the type word included);
    // without bytes the value holds the type word and zero bytes.
    WYItemBody(const void* bytes, unsigned short type, unsigned long size);
    // A body for an item of an open note record.
    WYItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Frees an owned value and lets go of the note record.
    ~WYItemBody() override;

    // Frees an owned value and resets the body; 0xD00000FC when it is not open.
    unsigned long Close() override;
    // WYCLASSID_WYITEMBODY.
    WYCLASSID GetClassID() const override;

    // Removes every element of a text, number or date/time value; status.
    virtual unsigned long DeleteAll();
    // Inserts count bytes at offset of a free-standing value; status.
    virtual unsigned long Expand(unsigned long offset, unsigned long count);
    // Number of elements of a number or date/time value (the text body has its own).
    virtual unsigned long GetCount();
    // The item flags (0 for a free-standing value).
    virtual unsigned short GetFlags() const { return Note ? ItemFlags : 0; }
    // The item's name; empty for a free-standing value; 0xC000003B (thrown) when the note
    // record is closed while the body is still open.
    virtual WYString GetName() const;
    // The value's size in bytes, the type word included.
    virtual unsigned long GetValueSize() const { return ValueSize; }
    // True when the body stands for the item block of that pool and offset.
    virtual int IsSameItem(DWORD pool, WORD offset) const { return Item.pool == pool && Item.block == offset; }
    // True when the value changed since it was last written into the note record.
    virtual int IsDirty() const { return (State & kDirty) != 0; }
    // True when the body is to be closed before its last handle lets it go.
    virtual int IsUnreferenced() const { return 0; }
    // A handle let go of the body: its note record may now be reachable by none (see
    // WYNoteBody::HandleReleased).
    void HandleReleased() override;
    // True when nothing refers to the body but its note record's list (and its own parts).
    virtual int IsHeldByItsNoteOnly() const { return RefCount == 1; }
    // Address of the value; locks nest. 0xC0000040 is thrown when the body has no value.
    virtual void* LockValue();
    // The value's address for a read that makes no engine call meanwhile, without a lock (the
    // note record keeps its value memory's address while the engine moves no memory); null
    // when only a lock can tell (then LockValue and UnlockValue serve).
    const unsigned char* PeekValue();
    // Copies count bytes of the value from offset into the buffer (offset 0 is the type word); a
    // range past the value: WYERR_ITEM_OFFSET, WYERR_NULL_POINTER for a null buffer.
    virtual unsigned long Read(unsigned long offset, unsigned long count, void* buffer);
    // Reads the engine structure of the code at offset of the value into its memory form.
    virtual unsigned long ReadODS(unsigned long offset, unsigned short code, void* structure);
    // Resizes the value (the type word included); status.
    virtual unsigned long SetValueSize(unsigned long size);
    // Writes pending changes into the item; the base only clears the dirty flag.
    virtual unsigned long Flush(const WYString* name);
    // Marks the value changed (dirty nonzero) or not.
    virtual void SetDirty(int dirty);
    // Removes count bytes at offset of a free-standing value; status.
    virtual unsigned long Shorten(unsigned long offset, unsigned long count);
    // Undoes one lock (or every lock with a nonzero argument).
    virtual void UnlockValue(int force);
    // Points the body at another item of its note record.
    virtual void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Writes count bytes from the buffer at offset of the value; status.
    virtual unsigned long Write(unsigned long offset, unsigned long count, const void* buffer);
    // Writes the structure in the engine's stored form of the code at offset; status.
    virtual unsigned long WriteODS(unsigned long offset, unsigned short code, const void* structure);
    // Stores a list of one element as a single value; status.
    virtual unsigned long ToPlainType();
    // Stores a single value as a list; status.
    virtual unsigned long ToRangeType();

    // True when the body has a value.
    int HasValue() const { return Value.pool != 0 || Value.block != 0 || LocalValue != nullptr; }
    // True while the body is open.
    int IsOpen() const { return (State & kOpen) != 0; }
    // True once the item was deleted from its note record.
    int IsDeleted() const { return (State & kDeleted) != 0; }
    // True when the value is written in its list form at the save.
    int GetExpandOnSave() const { return (State & kExpandOnSave) != 0; }
    // Writes the value in its list form at the save (on nonzero) or not.
    void SetExpandOnSave(int on);
    // The engine type word of the value.
    unsigned short GetTypeWord() const { return ItemType; }
    // The item block within the note record.
    BLOCKID GetItemBlockID() const { return Item; }
    // The owning note record's body; null for a free-standing value.
    WYNoteBody* GetNoteBody() const { return Note; }
    // The owning note record as a handle (null for a free-standing value).
    WYNote GetNote() const;
    // The value block; 0xC0000040 (thrown) when there is none.
    BLOCKID GetValueBlockID() const;
    // The name bytes as stored (engine text, terminated).
    const char* GetNameBytes() const { return Name; }
    // The name's length in bytes.
    WORD GetNameLength() const { return NameLength; }
    // The range header {list count, range count} at address; gives the list count.
    static WORD ReadRangeHeader(const void* address, WORD* rangeCount);
    // Writes the range header {list count, range count} at address.
    static void WriteRangeHeader(void* address, unsigned long listCount, unsigned long rangeCount);
    // The value of a free-standing body: size bytes of type (copied from bytes when given);
    // size 0 frees the value. Status.
    unsigned long AllocValue(const void* bytes, unsigned short type, unsigned long size);
    // A copy of the whole value in new engine memory (the caller owns it); status.
    unsigned long CopyValueToBlock(BLOCKID* block) const;
    // Makes a complete new value (engine memory at offset 0, taken over by this call in every
    // case) the value of the body's item of a note record; status.
    unsigned long ReplaceValue(BLOCKID value, DWORD size);
    // Copies the whole value of another body of the same class (none: an empty value); status.
    unsigned long SetValue(WYItemBody* other);
    // The form in which the value is stored at a save; clears the dirty flag; status.
    unsigned long PrepareForSave();
    // Sets the name kept for the body.
    void SetName(const WYString& name);
    // Time of the item's last change (thrown failures).
    WYDatetime GetLastModified() const;
    // Marks used by the note body.
    void SetDeleted();
    // Marks the body as matching no item of the note record (on nonzero) or not.
    void SetUnmatched(int on);
    // True while the body matches no item of the note record.
    int IsUnmatched() const { return (State & kUnmatched) != 0; }
    // Forgets the item block (the item is gone).
    void ClearItemBlock() { Item = BLOCKID{0, 0}; }
    // Sets the item flags kept for the body.
    void SetItemFlags(WORD flags) { ItemFlags = flags; }

protected:
    // Gives the free-standing body a value of size bytes (the type word included) of its own,
    // the type word written and the bytes after it copied (throws its failures).
    void MakeOwnedValue(unsigned short type, const void* bytesAfterType, unsigned long size);
    // Moves a value held in the body's own memory into an engine block of its own, for the
    // calls that hand the block out or resize it; status (nothing changes on a failure).
    unsigned long MoveValueToEngine();
    // Takes a new block at offset 0 as the body's own value (the old owned memory is freed).
    void AdoptValue(MEMHANDLE handle, unsigned short type, unsigned long size);
    // The library must be started and the body must have a value; status.
    unsigned long CheckValue() const;
    // Element count of a number or date/time value from its header (thrown 0xC0000024 when
    // the stored counts do not fit the value).
    unsigned long CountRangeValue();
    // The elements of a plain (0x300, 0x400) or range (0x301, 0x401) value; the stored counts
    // must fit the value (else 0xC0000024). Status.
    unsigned long ReadRangeImage(wy::RangeImage* image);
    // Writes the elements as a range value of the list type (0x301 or 0x401), resizing the
    // value first; nothing changes when that fails. Status.
    unsigned long WriteRangeImage(WORD listType, const wy::RangeImage& image);
    // The note record's engine handle (0 when there is none or it is closed).
    NOTEHANDLE GetNoteHandle() const;

    static constexpr std::uint16_t kDirty = 0x0001;
    static constexpr std::uint16_t kExpandOnSave = 0x0002;
    static constexpr std::uint16_t kOwnsValue = 0x0004;
    static constexpr std::uint16_t kOpen = 0x0008;
    static constexpr std::uint16_t kUnmatched = 0x0010;
    static constexpr std::uint16_t kDeleted = 0x0020;

    std::int32_t Count = -1;  // element count, -1 until computed
    std::uint16_t State = kOpen;
    BLOCKID Item = {0, 0};  // the engine item; {0, 0} for a free-standing value
    WYNoteBody* Note = nullptr;  // counted reference to the owning note record's body
    std::uint16_t ItemFlags = 0;
    std::uint16_t ItemType = 0;
    BLOCKID Value = {0, 0};  // where the value lies (memory handle and offset)
    void* LockedValue = nullptr;
    // A free-standing value kept in the body's own heap memory (Value is then {0, 0}): made
    // without an engine block, which saves an allocation, a lock and a free per value; moved
    // into engine memory only when a block is asked for.
    unsigned char* LocalValue = nullptr;
    std::uint32_t LockCount = 0;
    std::uint32_t ValueSize = 0;
    std::uint16_t NameLength = 0;
    // Terminated after NameLength bytes (every constructor starts it empty); the bytes past
    // the terminator are not cleared, which saves clearing the whole buffer per item.
    char Name[ITEM_NAME_SIZE + 1];

private:
    friend class WYNoteBody;
    friend class WYLinks;
    template <class Body, class Entry, WORD kPlainType, WORD kListType>
    friend class wy::RangeList;  // the shared form of number and date/time values
    void Reset();
    void SetNote(WYNoteBody* note);
};

class WYItemArray;

// The handle of an item; copies share the body.
class WYAPI WYItem : public WYSmartPtr {
public:
    // A null handle.
    WYItem();
    // A handle to the other's object (the body is shared).
    WYItem(const WYItem& other);
    // Lets go of the body.
    ~WYItem();
    // Refers to the other's object, letting go of its own.
    WYItem& operator=(const WYItem& other);
    // WYCLASSID_WYITEM.
    WYCLASSID GetClassID() const override;

    // Getters throw 0xC000001E on a null item; status operations return it.
    WYString GetName() const;
    // The library item type (WYITEMTYPE_ values; the engine's type word for others).
    unsigned long GetType() const;
    // 1 when the item is of the library type (the list type stands for its plain type too), else 0.
    int IsType(unsigned long type) const;
    // The item flags (WYITEMFLAG_SUMMARY and the engine's others); 0 for a free-standing value.
    unsigned short GetFlags() const;
    // The value's size in bytes, the type word included.
    unsigned long GetValueSize() const;
    // The note record the item belongs to (a null handle for a free-standing value).
    WYNote GetNote() const;
    // 1 when the item belongs to a note record, 0 for a free-standing value (or a null handle).
    int IsNoteItem() const;
    // 1 once the item was deleted from its note record, else 0.
    int IsDeleted() const;
    // 1 when the value changed and is not written into the note record yet, else 0.
    int IsModified() const;
    // 1 when the value is written in its list form at the save, else 0.
    int GetExpandOnSave() const;
    // Writes the value in its list form at the save (on nonzero) or not.
    void SetExpandOnSave(int on);
    // When the item was last changed (the note record's time of it); failures are thrown.
    WYDatetime GetLastModified() const;
    // Copies count bytes of the value from offset into the buffer (offset 0 is the type word): a
    // range past the value WYERR_ITEM_OFFSET, a null buffer WYERR_NULL_POINTER.
    unsigned long Read(unsigned long offset, unsigned long count, void* buffer) const;
    // Reads the engine structure of the code at offset into its memory form (an unknown code:
    // WYERR_INVALID_PARAMETER).
    unsigned long ReadODS(unsigned long offset, unsigned short code, void* structure) const;
    // Writes count bytes from the buffer at offset of the value; statuses as Read.
    unsigned long Write(unsigned long offset, unsigned long count, void* buffer);
    // Writes the structure in the engine's stored form of the code at offset; statuses as ReadODS.
    unsigned long WriteODS(unsigned long offset, unsigned short code, void* structure);

protected:
    friend class WYNoteBody;
    friend class WYItemArray;
    friend class WYFormulaBody;  // gives a formula's result to the item
    friend class WYVFEntryBody;  // gives a view entry's column value to the item
    friend class WYSimpleFieldValue;  // hands out a field value as a free-standing item
    WYItem(WYNoteBody* note, WYItemBody* body);
    WYItem& operator=(WYItemBody* body);
    // Shares the given body (null detaches the handle).
    void Assign(WYNoteBody* note, WYItemBody* body);
    int IsDirty() const;
    // Gives the handle a free-standing body when it has none, then a value of size bytes.
    unsigned long Alloc(unsigned long size, unsigned long type);
    unsigned long Expand(unsigned long offset, unsigned long count);
    unsigned long Shorten(unsigned long offset, unsigned long count);
    WYItemBody* GetItemBody() const { return static_cast<WYItemBody*>(Body); }

private:
    // Closes the held body when it asks for it before the handle lets it go.
    void CloseIfUnreferenced();
    WYItemBody* RequireBody() const;
};

// A snapshot of the item bodies of an open note record, limited to a library item type or a
// body class. Each entry holds a reference to its body.
class WYAPI WYItemArrayBody : public WYBody {
public:
    // By library item type (0xFFFFFFFF: every item).
    WYItemArrayBody(WYNoteBody* note, unsigned long itemType);
    // By body class.
    WYItemArrayBody(WYNoteBody* note, WYCLASSID bodyClass);
    // Lets go of the entries and the note record.
    ~WYItemArrayBody() override;
    // Lets go of the entries; the array is closed. 0.
    unsigned long Close() override;
    // WYCLASSID_WYITEMARRAYBODY.
    WYCLASSID GetClassID() const override;

    // The item body at the index (past the count: WYERR_SUBSCRIPT, thrown).
    WYItemBody* GetItem(unsigned long index) const;
    // The number of entries.
    unsigned long GetCount() const { return Count; }
    // The note record the array was made from (null once closed).
    WYNote GetNote() const;
    // True until the array is closed.
    int IsOpen() const { return Note != nullptr; }
    // Lists the matching bodies of the note record; status (0xC000001E when closed).
    unsigned long Fill();
    // Makes room for n entries.
    void Resize(unsigned long n);
    // Lets go of every entry.
    void ReleaseAll();

private:
    WYItemBody** Entries = nullptr;  // C heap
    std::uint32_t Count = 0;
    std::uint32_t TypeFilter = 0;
    std::uint32_t ClassFilter = 0;
    WYNoteBody* Note = nullptr;  // counted reference; null once closed
};

// The handle of an item array.
class WYAPI WYItemArray : public WYSmartPtr {
public:
    // A null handle.
    WYItemArray();
    // A handle to the other's object (the body is shared).
    WYItemArray(const WYItemArray& other);
    // Lets go of the body.
    ~WYItemArray();
    // Refers to the other's object, letting go of its own.
    WYItemArray& operator=(const WYItemArray& other);
    // WYCLASSID_WYITEMARRAY.
    WYCLASSID GetClassID() const override;

    // 0xC000001E (thrown) for a null or closed array, 0xC000001B past the count.
    WYItem operator[](unsigned long index) const;
    // Number of entries; 0xC000001E (thrown) for a null or closed array.
    unsigned long GetCount() const;
    // The note record the array was made from.
    WYNote GetNote() const;

private:
    friend class WYNoteBody;
    void Assign(WYNoteBody* note, WYItemArrayBody* body);
    WYItemArrayBody* RequireOpenBody() const;
};

#endif
