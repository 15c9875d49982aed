// wydatetimes.h - date/time values: one date/time or a list of single date/times followed by
// date/time ranges, read and changed element by element.
#ifndef WYDATETIMES_H
#define WYDATETIMES_H

#include "wydtime.h"
#include "wyitem.h"

class WYDatetimesBody;
class WYDatetimesElement;

#define WYERR_DATETIMES_MIXED 0xC0000049UL      // "Cannot insert the specified WYDatetimes object at the specified position; use Append instead"
#define WYERR_DATETIMES_NOT_RANGE 0xC000004AUL  // "The WYDatetimes entry at the specified position cannot be a date/time range"
#define WYERR_DATETIMES_RANGE 0xC000004BUL      // "The WYDatetimes entry at the specified position must be a date/time range"

// A date/time value (type 0x400: one TIMEDATE) or list (0x401: {WORD list count L, WORD range
// count R}, L TIMEDATEs, then R TIMEDATE_PAIRs). Elements 0 to L-1 are the single date/times,
// L to L+R-1 the ranges. Bound to an item of an open note record or free-standing; a default
// WYDatetimes has no value (a null list).
class WYAPI WYDatetimes : public WYItem {
public:
    // A null list (no value); the first Append, Insert or SetValue gives it one.
    WYDatetimes();
    // A handle to the other's value (the body is shared).
    WYDatetimes(const WYDatetimes& other);
    // The item's body must be a date/time body (else 0xC0000042, thrown); a null item gives a
    // null list.
    WYDatetimes(const WYItem& item);
    // Lets go of the body.
    ~WYDatetimes();
    // Refers to the other's value.
    WYDatetimes& operator=(const WYDatetimes& other);
    // Refers to the item's value; an item that is not a date/time value throws WYERR_WRONG_TYPE.
    WYDatetimes& operator=(const WYItem& item);
    // WYCLASSID_WYDATETIMES.
    WYCLASSID GetClassID() const override;

    // The number of elements, single date/times and ranges together (0 for a null list).
    unsigned long GetCount() const;
    // The number of single date/times (elements 0 to GetDatetimeCount() - 1).
    unsigned long GetDatetimeCount() const;
    // The number of ranges (the elements after the single date/times).
    unsigned long GetDatetimeRangeCount() const;
    // 0xC000001E (thrown) for a null list, 0xC000001B at or past the count.
    WYDatetimesElement operator[](unsigned long index) const;
    // Every element as text (wydtime.h's default formats), joined with the separator, into text.
    // WYERR_OBJECT_NOT_INITIALIZED for a null list.
    unsigned long GetText(WYString* text, const WYString& separator) const;
    // The same in the format and international settings.
    unsigned long GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text,
                          const WYString& separator) const;
    // Inserts the date/time before the element at index among the single date/times: an index past
    // them WYERR_OUT_OF_RANGE, among the ranges WYERR_DATETIMES_RANGE. A null list takes it as its
    // value at index 0 (another index: WYERR_SUBSCRIPT).
    unsigned long Insert(unsigned long index, const WYDatetime& datetime);
    // Inserts the range before the element at index among the ranges (an index among the single
    // date/times: WYERR_DATETIMES_NOT_RANGE); a range without a begin:
    // WYERR_UNINITIALIZED_ARGUMENT.
    unsigned long Insert(unsigned long index, const WYDatetimeRange& range);
    // Inserts the other list's elements at index: singles among the singles, ranges among the
    // ranges (a position that mixes them: WYERR_DATETIMES_MIXED, use Append).
    unsigned long Insert(unsigned long index, const WYDatetimes& other);
    // Inserts the date/time the text gives (a text that is no date/time is thrown).
    unsigned long Insert(unsigned long index, const WYString& text);
    // Inserts the element's value (a single date/time or a range).
    unsigned long Insert(unsigned long index, const WYDatetimesElement& element);
    // A single date/time goes after the single date/times, a range after the ranges.
    unsigned long Append(const WYDatetime& datetime);
    // Appends the date/time the text gives (a text that is no date/time is thrown).
    unsigned long Append(const WYString& text);
    // Appends the range after the ranges; a range without a begin: WYERR_UNINITIALIZED_ARGUMENT.
    unsigned long Append(const WYDatetimeRange& range);
    // Appends the other list's single date/times after the singles and its ranges after the ranges.
    unsigned long Append(const WYDatetimes& other);
    // Appends the element's value.
    unsigned long Append(const WYDatetimesElement& element);
    // Appends the date/time; a failure is thrown.
    WYDatetimes& operator<<(const WYDatetime& datetime);
    // Appends the date/time of the text; a failure is thrown.
    WYDatetimes& operator<<(const WYString& text);
    // Appends the range; a failure is thrown.
    WYDatetimes& operator<<(const WYDatetimeRange& range);
    // Appends the other list; a failure is thrown.
    WYDatetimes& operator<<(const WYDatetimes& other);
    // Appends the element's value; a failure is thrown.
    WYDatetimes& operator<<(const WYDatetimesElement& element);
    // Deletes count elements from index; WYERR_OBJECT_NOT_INITIALIZED for a null list.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Deletes every element; nothing for a null list.
    unsigned long DeleteAll();
    // Makes the value the one date/time (type 0x400); WYERR_NOT_INITIALIZED before the library is
    // started.
    unsigned long SetValue(const WYDatetime& datetime);
    // Makes the value a list of the one range; a range without a begin:
    // WYERR_UNINITIALIZED_ARGUMENT.
    unsigned long SetValue(const WYDatetimeRange& range);
    // Makes the value a copy of the other's.
    unsigned long SetValue(const WYDatetimes& other);
    // Makes the value the element's value.
    unsigned long SetValue(const WYDatetimesElement& element);
    // Makes the value the date/time of the text (a text that is no date/time is thrown).
    unsigned long SetValue(const WYString& text);

protected:
    void Assign(WYNoteBody* note, WYDatetimesBody* body);
    WYDatetimesBody* GetDatetimesBody() const;
};

// One element of a date/time value; it keeps the value's body alive.
class WYAPI WYDatetimesElement : public WYPendrelClass {
public:
    // A handle to the same element (keeps the value's body alive).
    WYDatetimesElement(const WYDatetimesElement& other);
    // Lets go of the value's body.
    ~WYDatetimesElement() override;
    // WYCLASSID_WYDATETIMESELEMENT.
    WYCLASSID GetClassID() const override;

    // The element as a date/time (a range gives its lower bound).
    operator WYDatetime() const;
    // Replaces a single date/time element with the date/time (a range element:
    // WYERR_DATETIMES_RANGE); failures are thrown.
    WYDatetimesElement& operator=(const WYDatetime& datetime);
    // Replaces a range element with the range (a single date/time: WYERR_DATETIMES_NOT_RANGE).
    WYDatetimesElement& operator=(const WYDatetimeRange& range);
    // Takes the other element's value.
    WYDatetimesElement& operator=(const WYDatetimesElement& other);
    // Replaces a single date/time element with the date/time of the text.
    WYDatetimesElement& operator=(const WYString& text);

private:
    friend class WYDatetimes;
    friend class WYDatetimeRange;
    WYDatetimesElement(WYDatetimesBody* datetimesb, unsigned long index);
    // A range element gives both bounds; a single date/time the begin alone.
    WYDatetimeRange GetDatetimeRange() const;

    WYDatetimesBody* Body = nullptr;
    std::uint32_t Index = 0;
};

// The body of a date/time value; values are changed in place.
class WYAPI WYDatetimesBody : public WYItemBody {
public:
    // A free-standing value from raw bytes after the type word (0x400 or 0x401).
    WYDatetimesBody(const void* value, unsigned short type, unsigned short length);
    // The body over a date/time item of an open note record.
    WYDatetimesBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    // Lets go of the value.
    ~WYDatetimesBody() override;
    // WYCLASSID_WYDATETIMESBODY.
    WYCLASSID GetClassID() const override;

    // Offset of element index inside the locked value, and whether it is a range; 0xC000001A
    // (thrown) past the elements.
    unsigned long LocateEntry(const void* value, unsigned long index, int* isRange);
    // As WYDatetimes::GetDatetimeCount.
    unsigned long GetDatetimeCount();
    // As WYDatetimes::GetDatetimeRangeCount.
    unsigned long GetDatetimeRangeCount();
    // As WYDatetimes::Append (range).
    unsigned long Append(const WYDatetimeRange& range);
    // As WYDatetimes::Append (list).
    unsigned long Append(WYDatetimesBody* other);
    // As WYDatetimes::Insert (date/time).
    unsigned long Insert(unsigned long index, const WYDatetime& datetime);
    // As WYDatetimes::Insert (range).
    unsigned long Insert(unsigned long index, const WYDatetimeRange& range);
    // As WYDatetimes::Insert (list).
    unsigned long Insert(unsigned long index, WYDatetimesBody* other);
    // As WYDatetimes::Delete.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Replaces the single date/time at index.
    unsigned long SetEntry(unsigned long index, const WYDatetime& datetime);
    // Replaces the range at index.
    unsigned long SetEntry(unsigned long index, const WYDatetimeRange& range);
    using WYItemBody::SetValue;
    // As WYDatetimes::SetValue (date/time).
    unsigned long SetValue(const WYDatetime& datetime);
    // As WYDatetimes::SetValue (range).
    unsigned long SetValue(const WYDatetimeRange& range);
    // As WYDatetimes::GetText (format and intl may be null: the defaults).
    unsigned long GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl,
                          const WYString& separator);
    // The element as a range (thrown failures).
    WYDatetimeRange GetEntry(unsigned long index);
};

#endif
