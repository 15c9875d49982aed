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
// or free-standing. A default WYNumbers has no value (a null list).
class WYAPI WYNumbers : public WYItem {
public:
    WYNumbers();
    WYNumbers(const WYNumbers& other);
    // The item's body must be a number body (else 0xC0000042, thrown); a null item gives a
    // null list.
    WYNumbers(const WYItem& item);
    ~WYNumbers();
    WYNumbers& operator=(const WYNumbers& other);
    WYNumbers& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const;
    // 0xC000001E (thrown) for a null list, 0xC000001B at or past the count.
    WYNumbersElement operator[](unsigned long index) const;
    unsigned long GetText(WYString* text, const WYString& separator) const;
    unsigned long GetText(const WYNumberFormat& format, const WYInternational& intl, WYString* text,
                          const WYString& separator) const;
    unsigned long Insert(unsigned long index, const double& number);
    unsigned long Insert(unsigned long index, const WYNumbers& other);
    unsigned long Insert(unsigned long index, const WYNumbersElement& element);
    // Appended numbers go after the numbers (and before range pairs a stored value holds).
    unsigned long Append(const double& number);
    unsigned long Append(const WYNumbers& other);
    unsigned long Append(const WYNumbersElement& element);
    WYNumbers& operator<<(const double& number);
    WYNumbers& operator<<(const WYNumbers& other);
    WYNumbers& operator<<(const WYNumbersElement& element);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long DeleteAll();
    unsigned long SetValue(const double& number);
    unsigned long SetValue(const WYNumbers& other);
    unsigned long SetValue(const WYNumbersElement& element);

protected:
    void Assign(WYNoteBody* note, WYNumbersBody* body);
    WYNumbersBody* GetNumbersBody() const;
};

// One element of a number value; it keeps the value's body alive.
class WYAPI WYNumbersElement : public WYPendrelClass {
public:
    WYNumbersElement(const WYNumbersElement& other);
    ~WYNumbersElement() override;
    WYCLASSID GetClassID() const override;

    operator double() const;
    WYNumbersElement& operator=(const double& number);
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
    // A free-standing value from raw bytes after the type word (0x300 or 0x301).
    WYNumbersBody(const void* value, unsigned short type, unsigned short length);
    WYNumbersBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    ~WYNumbersBody() override;
    WYCLASSID GetClassID() const override;

    unsigned long Insert(unsigned long index, const double& number);
    unsigned long Insert(unsigned long index, WYNumbersBody* other);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long SetEntry(unsigned long index, const double& number);
    using WYItemBody::SetValue;
    unsigned long SetValue(const double& number);
    unsigned long GetText(WYString* text, WYNumberFormat* format, WYInternational* intl, const WYString& separator);
    // The number of an element (a range gives its lower bound); throws its failures.
    double GetEntry(unsigned long index);
    // The elements before the stored ranges (all of them when there is none): where appended
    // numbers go. Throws its failures.
    unsigned long GetNumberCount();
};

#endif
