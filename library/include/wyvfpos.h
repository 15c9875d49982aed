// wyvfpos.h - positions in a view's collection, and the keys and options of a search by key.
#ifndef WYVFPOS_H
#define WYVFPOS_H

#include "wycommon.h"
#include "wystring.h"
#include "npendrel_view.h"

class WYDatetime;
class WYObjectList;
class WYVFNavigator;
class WYVFNavigatorBody;
class WYVFEntryCache;
class WYVFEntryBody;
class WYViewFolderBody;
class WYViewFolder;

// One entry of a view's collection named by its place in the view's hierarchy: its level
// (0 = top) and its ordinal among its siblings at every level down to it. Printed as a
// document number such as "2.1.3". A position copied from a position without a structure
// holds none; every operation but copying then throws 0xC000001E.
class WYAPI WYVFPosition : public WYPendrelClass {
public:
    // The first top-level entry ("1"); throws WYERR_NO_MEMORY (0xC0000028) when its
    // structure cannot be had.
    WYVFPosition();
    // A copy of the other's place (none when the other holds no structure).
    WYVFPosition(const WYVFPosition& other);
    ~WYVFPosition() override;  // Frees the structure.
    // Takes a copy of the other's place (none when the other holds no structure).
    WYVFPosition& operator=(const WYVFPosition& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFPOSITION.

    // Equal levels and sibling numbers (the level limits are not compared). Throws
    // WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) when either position holds no structure, as the
    // other comparisons do.
    int operator==(const WYVFPosition& other) const;
    int operator!=(const WYVFPosition& other) const { return !(*this == other); }  // 1 when == gives 0.
    // Collection order: sibling numbers compared from the top level down, and an entry sorts
    // before its descendants. 1 when this position lies before (after) the other.
    // @{
    int operator<(const WYVFPosition& other) const;
    int operator>(const WYVFPosition& other) const;
    // @}
    // Not after (not before) the other in collection order.
    // @{
    int operator<=(const WYVFPosition& other) const { return !(*this > other); }
    int operator>=(const WYVFPosition& other) const { return !(*this < other); }
    // @}

    // The entry's depth counted from 1 (a top-level entry: 1).
    unsigned long GetDocLevel() const;
    // The sibling numbers from the top down joined by the separator, as "2.1.3" with ".".
    // @{
    WYString GetDocNumber(const WYString& separator) const;
    WYString GetDocNumber(char separator) const;
    // @}
    // The first top-level entry again.
    void Reset();

private:
    friend class WYVFNavigator;
    friend class WYVFNavigatorBody;
    friend class WYVFEntryCache;
    friend class WYVFEntryBody;
    friend class WYViewFolderBody;
    friend class WYViewFolder;
    friend struct WYVFPositionTestAccess;

    // From an engine structure (its used part), or reset when it is null. A structure deeper
    // than the deepest level is refused with 0xC0000024 (thrown).
    explicit WYVFPosition(const COLLECTIONPOSITION* position);
    WYVFPosition& operator=(const COLLECTIONPOSITION* position);
    int operator==(const COLLECTIONPOSITION* position) const;
    int operator!=(const COLLECTIONPOSITION* position) const { return !(*this == position); }
    int operator<(const COLLECTIONPOSITION* position) const { return Compare(position) == -1; }
    int operator>(const COLLECTIONPOSITION* position) const { return Compare(position) == 1; }
    int operator<=(const COLLECTIONPOSITION* position) const { return Compare(position) != 1; }
    int operator>=(const COLLECTIONPOSITION* position) const { return Compare(position) != -1; }
    // -1, 0 or 1 in collection order.
    long Compare(const COLLECTIONPOSITION* position) const;
    COLLECTIONPOSITION* GetCollectionPosition() const { return Position; }
    // Throws 0xC000001E when the position holds no structure.
    COLLECTIONPOSITION* Require() const;

    COLLECTIONPOSITION* Position = nullptr;  // C heap, owned
};

// How a search by key compares its keys (the flags word's bits 0x00C0).
enum WYVFCOMPARISON : std::uint32_t {
    WYVFCOMPARISON_EQUAL = 0,
    WYVFCOMPARISON_LESS = 0x40,
    WYVFCOMPARISON_GREATER = 0x80,
    WYVFCOMPARISON_LESS_OR_EQUAL = 0xC0
};

// One key value in the engine's item-value form (type word, then the value's bytes). Keys are
// made only by their key set.
class WYAPI WYVFFindKey : public WYPendrelClass {
public:
    // A copy of the other key's value; throws WYERR_NO_MEMORY (0xC0000028) when memory runs
    // out.
    WYVFFindKey(const WYVFFindKey& other);
    ~WYVFFindKey() override;  // Frees the value.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFFINDKEY.

    // The key's value as text, date/time or number. An empty key throws 0xC000001E; a key of
    // another type 0xC0000021.
    // @{
    operator WYString() const;
    operator WYDatetime() const;
    operator double() const;
    // @}

private:
    friend class WYVFFindKeys;

    WYVFFindKey(const WYString& text, unsigned long* status);
    WYVFFindKey(const WYDatetime& datetime, unsigned long* status);
    WYVFFindKey(const double& number, unsigned long* status);
    WYVFFindKey& operator=(const WYVFFindKey&) = delete;
    unsigned long Assign(const void* value, unsigned short length, unsigned short type);
    unsigned short GetValueSize() const { return ValueSize; }
    const unsigned char* GetValue() const { return Value; }
    // The value's type word, 0 for an empty key.
    unsigned short GetType() const;

    unsigned char* Value = nullptr;  // C heap, owned
    std::uint16_t ValueSize = 0;     // type word included
};

// An ordered set of key values for a search by key; it lays itself out as the engine's item
// table once and keeps that table until the keys change.
class WYAPI WYVFFindKeys : public WYPendrelClass {
public:
    WYVFFindKeys();  // An empty set.
    // A copy of every key of the other set, in order; a failed copy throws its status.
    WYVFFindKeys(const WYVFFindKeys& other);
    ~WYVFFindKeys() override;  // Deletes the keys and the item table.
    // Replaces this set's keys by copies of the other's; a failed copy throws its status and
    // leaves this set empty.
    WYVFFindKeys& operator=(const WYVFFindKeys& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFFINDKEYS.

    // Appends a key for the next sorted column of the view: a text, a date/time or a number.
    // Each fails (nothing appended) with the key's status: an empty text 0xC000001A, a text of
    // 0xFFFE bytes or more 0xC0000026, a set of 0xFFFF keys 0xC000005E.
    // @{
    unsigned long Append(const WYString& text);
    unsigned long Append(const WYDatetime& datetime);
    unsigned long Append(const double& number);
    // @}
    // The key at index (from 0, in append order), owned by the set; 0xC000001B (thrown) past
    // the end.
    WYVFFindKey& operator[](unsigned long index);
    unsigned long GetCount() const;  // The number of keys.
    // Deletes every key (references from operator[] become invalid); the set is empty.
    void DeleteAllKeys();

private:
    friend class WYVFNavigatorBody;
    friend struct WYVFFindTestAccess;

    unsigned long Append(WYVFFindKey* key);
    template <class Value>
    unsigned long AppendValue(const Value& value);
    // The engine item table (kept until the keys change); 0xC000005F (thrown) above 0xFFFF bytes.
    const void* GetItemTable() const;
    void Copy(const WYVFFindKeys& other);
    void Free();

    mutable unsigned char* ItemTable = nullptr;  // C heap, owned
    // The keys, in append order. A member, not a block of its own: the last library stop
    // deletes every block still allocated, so a set that outlives it (one on the stack of
    // main) must own nothing for its destructor to delete again.
    WYObjectList Keys;
};

// The flags word of a search by key, handed to the engine unchanged. A new object holds 11:
// text keys match the start of a value, case and accents ignored, categories matched,
// comparison "equal".
class WYAPI WYVFFindOptions : public WYPendrelClass {
public:
    WYVFFindOptions() = default;  // The flags word 11 (see the class).
    // Copies the flags word.
    WYVFFindOptions(const WYVFFindOptions& other) : WYPendrelClass(other), Flags(other.Flags) {}
    ~WYVFFindOptions() override;  // Holds nothing to free: the options are one word.
    WYVFFindOptions& operator=(const WYVFFindOptions& other);  // Copies the flags word.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFFINDOPTIONS.

    // Whether a text key must match a value whole (1), or matches the start of one (0, the
    // default; bit 0x0001 set).
    // @{
    int GetMatchWholeWord() const { return (Flags & 0x0001) ? 0 : 1; }
    void SetMatchWholeWord(int on) { SetFlag(0x0001, !on); }
    // @}
    // Whether text keys match case exactly (0, the default: case is ignored; bit 0x0002 set).
    // @{
    int GetMatchCase() const { return (Flags & 0x0002) ? 0 : 1; }
    void SetMatchCase(int on) { SetFlag(0x0002, !on); }
    // @}
    // Whether text keys match accents exactly (0, the default: accents are ignored; bit 0x0008
    // set).
    // @{
    int GetMatchAccent() const { return (Flags & 0x0008) ? 0 : 1; }
    void SetMatchAccent(int on) { SetFlag(0x0008, !on); }
    // @}
    // Whether the engine brings the collection up to date and tries again when nothing
    // matches (bit 0x0020; default 0).
    // @{
    int GetUpdateIfNotFound() const { return (Flags & 0x0020) ? 1 : 0; }
    void SetUpdateIfNotFound(int on) { SetFlag(0x0020, on); }
    // @}
    // How keys compare with the entries' values: equal (the default), less, greater, less or
    // equal (bits 0x00C0).
    WYVFCOMPARISON GetComparison() const { return static_cast<WYVFCOMPARISON>(Flags & 0x00C0); }
    // Bits outside 0x00C0: 0xC0000019, nothing changed.
    unsigned long SetComparison(WYVFCOMPARISON comparison);
    // Whether ranges that overlap the key match (bit 0x0100; default 0). The engine accepts it
    // without effect: it indexes no range values.
    // @{
    int GetMatchOverlappingRanges() const { return (Flags & 0x0100) ? 1 : 0; }
    void SetMatchOverlappingRanges(int on) { SetFlag(0x0100, on); }
    // @}
    // Whether keys on a category level may also match documents (bit 0x0200; default 0).
    // @{
    int GetMatchAnyNonCategory() const { return (Flags & 0x0200) ? 1 : 0; }
    void SetMatchAnyNonCategory(int on) { SetFlag(0x0200, on); }
    // @}
    // Whether category entries can match (1, the default); 0 sets bit 0x0400, which matches
    // documents only.
    // @{
    int GetMatchCategories() const { return (Flags & 0x0400) ? 0 : 1; }
    void SetMatchCategories(int on) { SetFlag(0x0400, !on); }
    // @}

    // Sets the bits when on is nonzero, else clears them.
    void SetFlag(unsigned short bits, int on);

private:
    friend class WYVFNavigatorBody;
    friend struct WYVFFindTestAccess;
    unsigned short GetFlags() const { return Flags; }

    std::uint16_t Flags = 0x000B;
};

#endif
