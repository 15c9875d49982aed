// wyitem.h - items: the named, typed values of note records, and values that belong to no
// note record yet (free-standing values, kept in engine memory that their body owns).
#ifndef WYITEM_H
#define WYITEM_H

#include "wycommon.h"
#include "wystring.h"

class WYNoteBody;

// Engine type words of item values (the first 16 bits of every value).
#define WYQSF_TYPE_TEXT 0x0500
#define WYQSF_TYPE_TEXT_LIST 0x0501

// The body of an item: the value's place in engine memory, its type word and size, and the
// item it stands for. A body without owning note record is a free-standing value.
class WYAPI WYItemBody : public WYBody {
public:
    // A free-standing body without a value; 0xC000000B when the library is not started.
    WYItemBody();
    ~WYItemBody() override;
    // Frees an owned value and resets the body; 0xD00000FC when it is not open.
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    // Number of elements of the value.
    virtual unsigned long GetCount();
    virtual unsigned long GetValueSize() const { return ValueSize; }
    virtual int IsDirty() const { return (State & kDirty) != 0; }
    // Address of the value; locks nest. 0xC0000040 is thrown when the body has no value.
    virtual void* LockValue();
    // Sets the size of a free-standing value (the type word included); status.
    virtual unsigned long SetValueSize(unsigned long size);
    virtual void SetDirty(int dirty);
    // Undoes one lock (or every lock with a nonzero argument).
    virtual void UnlockValue(int force);
    // Stores a list of at most one element as a single value; status.
    virtual unsigned long ToPlainType();
    // Stores a single value as a list of its element; status.
    virtual unsigned long ToRangeType();

    int HasValue() const { return ValuePool != 0 || ValueOffset != 0; }
    unsigned short GetTypeWord() const { return ItemType; }
    // The owning note record's body; null for a free-standing value.
    WYNoteBody* GetNoteBody() const { return Note; }

protected:
    // Gives the body a value of size bytes (the type word included) in engine memory that it
    // owns, with the type word written; throws the engine's status when memory runs out.
    void AllocValue(unsigned short type, unsigned long size);

    static constexpr std::uint16_t kDirty = 0x0001;
    static constexpr std::uint16_t kExpandOnSave = 0x0002;
    static constexpr std::uint16_t kOwnsValue = 0x0004;
    static constexpr std::uint16_t kOpen = 0x0008;

    std::int32_t Count = -1;  // element count, -1 until computed
    std::uint16_t State = kOpen;
    std::uint32_t ItemPool = 0;  // the engine item (pool handle and offset); 0 for a free-standing value
    std::uint16_t ItemOffset = 0;
    WYNoteBody* Note = nullptr;
    std::uint16_t ItemFlags = 0;
    std::uint16_t ItemType = 0;
    std::uint32_t ValuePool = 0;  // where the value lies (memory handle and offset)
    std::uint16_t ValueOffset = 0;
    void* LockedValue = nullptr;
    std::uint32_t LockCount = 0;
    std::uint32_t ValueSize = 0;
    std::uint16_t NameLength = 0;
    char Name[257] = {};

private:
    void Reset();
};

// The handle of an item; copies share the body.
class WYAPI WYItem : public WYSmartPtr {
public:
    WYItem();
    WYItem(const WYItem& other);
    ~WYItem();
    WYItem& operator=(const WYItem& other);
    WYCLASSID GetClassID() const override;

protected:
    WYItem(WYNoteBody* note, WYItemBody* body);
    WYItem& operator=(WYItemBody* body);
    // Shares the given body (null detaches the handle).
    void Assign(WYNoteBody* note, WYItemBody* body);
    WYItemBody* GetItemBody() const { return static_cast<WYItemBody*>(Body); }
};

#endif
