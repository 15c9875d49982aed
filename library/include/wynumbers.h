// wynumbers.h - number values: one number or a list of numbers, read and changed element by
// element.
#ifndef WYNUMBERS_H
#define WYNUMBERS_H

#include "wyitem.h"
#include "wynumber.h"

class WYNumbersBody;
class WYNumbersElement;

// A number value (type 0x300: one 8-byte double) or number list (0x301: {WORD list count,
// WORD range count}, the numbers, then range pairs), bound to an item of an open note record
// or free-standing. A default WYNumbers has no value (a null list). Changes to a bound value
// change the item in the open note record (stored with WYNote::Save); a value whose note record
// has closed gives WYERR_ITEM_NO_VALUE (0xC0000040). Indexes count from 0.
class WYAPI WYNumbers : public WYItem {
public:
    // A null list.
    WYNumbers();
    // A handle to the same value (changes through one show through the other).
    WYNumbers(const WYNumbers& other);
    // A handle to the item's value: the item's body must be a number body (else
    // WYERR_ITEM_TYPE, 0xC0000042, thrown); a null item gives a null list.
    WYNumbers(const WYItem& item);
    // Lets go of the value; a free-standing one no other handle refers to is freed.
    ~WYNumbers();
    // Refers to the other's value, sharing it.
    WYNumbers& operator=(const WYNumbers& other);
    // Refers to the item's value, as the constructor from an item (WYERR_ITEM_TYPE thrown).
    WYNumbers& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNUMBERS.

    // The number of elements (numbers and stored ranges); 0 for a null list.
    unsigned long GetCount() const;
    // The element at index, which reads and writes the number in place: throws
    // WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) for a null list, WYERR_SUBSCRIPT (0xC000001B)
    // at or past the count.
    WYNumbersElement operator[](unsigned long index) const;
    // The numbers as text joined by separator, each with the engine's default format and
    // international settings. WYERR_OBJECT_NOT_INITIALIZED for a null list, WYERR_NULL_POINTER
    // for a null text, else the first failed conversion (WYERR_CONVERSION).
    unsigned long GetText(WYString* text, const WYString& separator) const;
    // The numbers as text joined by separator, each formatted with format and intl; statuses as
    // the GetText without a format.
    unsigned long GetText(const WYNumberFormat& format, const WYInternational& intl, WYString* text,
                          const WYString& separator) const;
    // Inserts the number before element index (index == GetCount() appends among the
    // numbers); the value becomes a list. WYERR_OUT_OF_RANGE (0xC000001A) past the count,
    // WYERR_INVALID_PARAMETER for an index among stored range pairs. On a null list only index
    // 0 is taken: it makes a free-standing value of the one number.
    unsigned long Insert(unsigned long index, const double& number);
    // Inserts the other list's numbers before element index, as Insert of one number does.
    // WYERR_UNINITIALIZED_ARGUMENT (0xC000001F) for a null other, WYERR_INVALID_PARAMETER for
    // one without a value or with range pairs; an empty other adds nothing. On a null list
    // index 0 makes the handle a copy of other (SetValue).
    unsigned long Insert(unsigned long index, const WYNumbers& other);
    // Inserts the element's number, as Insert of one number does.
    unsigned long Insert(unsigned long index, const WYNumbersElement& element);
    // Appends the number, the other list's numbers or the element's number: they go after the
    // numbers (and before range pairs a stored value holds); statuses as Insert's.
    // @{
    unsigned long Append(const double& number);
    unsigned long Append(const WYNumbers& other);
    unsigned long Append(const WYNumbersElement& element);
    // @}
    // Append, a failure thrown; returns the list, so that appends chain.
    // @{
    WYNumbers& operator<<(const double& number);
    WYNumbers& operator<<(const WYNumbers& other);
    WYNumbers& operator<<(const WYNumbersElement& element);
    // @}
    // Deletes count elements from index on. WYERR_OBJECT_NOT_INITIALIZED for a null list,
    // WYERR_INVALID_PARAMETER for count 0, WYERR_OUT_OF_RANGE when the elements run past the
    // count.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Empties the value (an empty plain number); 0 for a null list.
    unsigned long DeleteAll();
    // Makes the value the one number (a plain number value); on a null list it makes a
    // free-standing value. WYERR_NOT_INITIALIZED when the library is not started.
    unsigned long SetValue(const double& number);
    // Makes the value a copy of the other's. A null other makes this handle null (a bound item
    // keeps its value); WYERR_ITEM_NO_VALUE for an other without a value. A null list gets a
    // free-standing copy.
    unsigned long SetValue(const WYNumbers& other);
    // Makes the value the element's number, as SetValue of one number.
    unsigned long SetValue(const WYNumbersElement& element);

protected:
    void Assign(WYNoteBody* note, WYNumbersBody* body);
    WYNumbersBody* GetNumbersBody() const;
};

// One element of a number value, from WYNumbers::operator[]: it reads and writes the number
// at its index in place, and keeps the value's body alive while it lives. Its operations
// throw their failures.
class WYAPI WYNumbersElement : public WYPendrelClass {
public:
    // The same element of the same value.
    WYNumbersElement(const WYNumbersElement& other);
    // Lets go of the value's body.
    ~WYNumbersElement() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNUMBERSELEMENT.

    // The number (a stored range gives its lower bound); throws WYERR_SUBSCRIPT when the
    // value has shrunk below the index.
    operator double() const;
    // Overwrites the number in place. Throws WYERR_OUT_OF_RANGE when the value has shrunk
    // below the index, WYERR_INVALID_PARAMETER for a stored range element.
    WYNumbersElement& operator=(const double& number);
    // Writes the other element's number into this one, as the assignment of a number.
    WYNumbersElement& operator=(const WYNumbersElement& other);

private:
    friend class WYNumbers;
    WYNumbersElement(WYNumbersBody* numbersb, unsigned long index);

    WYNumbersBody* Body = nullptr;
    std::uint32_t Index = 0;
};

// The body of a number value. Values are changed in place. A stored list may hold range pairs
// after its numbers (written by other programs): they are read and kept, a range element
// reading as its lower bound; numbers go only among the numbers, and a range element is not
// replaced by a number.
class WYAPI WYNumbersBody : public WYItemBody {
public:
    // A free-standing value from length raw bytes after the type word (0x300 or 0x301,
    // else an assertion failure); throws WYERR_INVALID_PARAMETER for a value past the item
    // size limit.
    WYNumbersBody(const void* value, unsigned short type, unsigned short length);
    // The body of the note record's number item (made by the note body as it lists its items).
    WYNumbersBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Frees the value the body owns.
    ~WYNumbersBody() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNUMBERSBODY.

    // What WYNumbers::Insert does on a value (the other list given by its body, null for a
    // null one).
    // @{
    unsigned long Insert(unsigned long index, const double& number);
    unsigned long Insert(unsigned long index, WYNumbersBody* other);
    // @}
    // What WYNumbers::Delete does on a value.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Overwrites the number at index: WYERR_OUT_OF_RANGE at or past the count,
    // WYERR_INVALID_PARAMETER for a stored range element, WYERR_ITEM_NO_VALUE without a value.
    unsigned long SetEntry(unsigned long index, const double& number);
    using WYItemBody::SetValue;
    // Makes the value the one number in the plain form; WYERR_ITEM_NO_VALUE without a value.
    unsigned long SetValue(const double& number);
    // The numbers as text joined by separator, each with format and intl (null: the engine's
    // defaults); WYERR_NULL_POINTER for a null text, else the first failed conversion.
    unsigned long GetText(WYString* text, WYNumberFormat* format, WYInternational* intl, const WYString& separator);
    // The number of an element (a range gives its lower bound); throws its failures.
    double GetEntry(unsigned long index);
    // The elements before the stored ranges (all of them when there is none): where appended
    // numbers go. Throws its failures.
    unsigned long GetNumberCount();
};

#endif
