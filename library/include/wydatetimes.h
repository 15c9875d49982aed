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
    WYDatetimes();
    WYDatetimes(const WYDatetimes& other);
    // The item's body must be a date/time body (else 0xC0000042, thrown); a null item gives a
    // null list.
    WYDatetimes(const WYItem& item);
    ~WYDatetimes();
    WYDatetimes& operator=(const WYDatetimes& other);
    WYDatetimes& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const;
    unsigned long GetDatetimeCount() const;
    unsigned long GetDatetimeRangeCount() const;
    // 0xC000001E (thrown) for a null list, 0xC000001B at or past the count.
    WYDatetimesElement operator[](unsigned long index) const;
    unsigned long GetText(WYString* text, const WYString& separator) const;
    unsigned long GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text,
                          const WYString& separator) const;
    unsigned long Insert(unsigned long index, const WYDatetime& datetime);
    unsigned long Insert(unsigned long index, const WYDatetimeRange& range);
    unsigned long Insert(unsigned long index, const WYDatetimes& other);
    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Insert(unsigned long index, const WYDatetimesElement& element);
    // A single date/time goes after the single date/times, a range after the ranges.
    unsigned long Append(const WYDatetime& datetime);
    unsigned long Append(const WYString& text);
    unsigned long Append(const WYDatetimeRange& range);
    unsigned long Append(const WYDatetimes& other);
    unsigned long Append(const WYDatetimesElement& element);
    WYDatetimes& operator<<(const WYDatetime& datetime);
    WYDatetimes& operator<<(const WYString& text);
    WYDatetimes& operator<<(const WYDatetimeRange& range);
    WYDatetimes& operator<<(const WYDatetimes& other);
    WYDatetimes& operator<<(const WYDatetimesElement& element);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long DeleteAll();
    unsigned long SetValue(const WYDatetime& datetime);
    unsigned long SetValue(const WYDatetimeRange& range);
    unsigned long SetValue(const WYDatetimes& other);
    unsigned long SetValue(const WYDatetimesElement& element);
    unsigned long SetValue(const WYString& text);

protected:
    void Assign(WYNoteBody* note, WYDatetimesBody* body);
    WYDatetimesBody* GetDatetimesBody() const;
};

// One element of a date/time value; it keeps the value's body alive.
class WYAPI WYDatetimesElement : public WYPendrelClass {
public:
    WYDatetimesElement(const WYDatetimesElement& other);
    ~WYDatetimesElement() override;
    WYCLASSID GetClassID() const override;

    // The element as a date/time (a range gives its lower bound).
    operator WYDatetime() const;
    WYDatetimesElement& operator=(const WYDatetime& datetime);
    WYDatetimesElement& operator=(const WYDatetimeRange& range);
    WYDatetimesElement& operator=(const WYDatetimesElement& other);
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
    WYDatetimesBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    ~WYDatetimesBody() override;
    WYCLASSID GetClassID() const override;

    // Offset of element index inside the locked value, and whether it is a range; 0xC000001A
    // (thrown) past the elements.
    unsigned long LocateEntry(const void* value, unsigned long index, int* isRange);
    unsigned long GetDatetimeCount();
    unsigned long GetDatetimeRangeCount();
    unsigned long Append(const WYDatetimeRange& range);
    unsigned long Append(WYDatetimesBody* other);
    unsigned long Insert(unsigned long index, const WYDatetime& datetime);
    unsigned long Insert(unsigned long index, const WYDatetimeRange& range);
    unsigned long Insert(unsigned long index, WYDatetimesBody* other);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long SetEntry(unsigned long index, const WYDatetime& datetime);
    unsigned long SetEntry(unsigned long index, const WYDatetimeRange& range);
    using WYItemBody::SetValue;
    unsigned long SetValue(const WYDatetime& datetime);
    unsigned long SetValue(const WYDatetimeRange& range);
    unsigned long GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl,
                          const WYString& separator);
    // The element as a range (thrown failures).
    WYDatetimeRange GetEntry(unsigned long index);
};

#endif
