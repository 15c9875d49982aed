// Date/time values: one date/time (type 0x400) or a list (0x401: {WORD list count L, WORD range
// count R}, L TIMEDATEs, then R TIMEDATE_PAIRs), changed element by element in place. Elements
// 0 to L-1 are the single date/times, L to L+R-1 the ranges.
#include "wydatetimes.h"
#include "wynoteint.h"
#include "wysession.h"

namespace {

constexpr const char* kModule = "wydts";

std::array<unsigned char, 8> single(const TIMEDATE& td) {
    std::array<unsigned char, 8> bytes;
    std::memcpy(bytes.data(), &td, sizeof td);
    return bytes;
}

std::array<unsigned char, 16> pair(const TIMEDATE_PAIR& p) {
    std::array<unsigned char, 16> bytes;
    std::memcpy(bytes.data(), &p, sizeof p);
    return bytes;
}

// The TIMEDATE of a date/time that has been given a value; 0xC000001F for an unset one.
unsigned long timedateOf(const WYDatetime& dt, TIMEDATE* td) {
    if (dt.IsNull()) return WYERR_UNINITIALIZED_ARGUMENT;
    *td = *dt.GetTIMEDATE();
    return 0;
}

}  // namespace

// ---- WYDatetimesBody ---------------------------------------------------------------------------

WYDatetimesBody::WYDatetimesBody(const void* value, unsigned short type, unsigned short length) {
    WY_ASSERT_TEXT(type == TYPE_TIME || type == TYPE_TIME_RANGE, "qsftype == TYPE_TIME || qsftype == TYPE_TIME_RANGE",
                   kModule);
    WY_ASSERT_TEXT(length == 0 || value != nullptr, "value", kModule);
    if (length + 2UL > ITEM_MAX_VALUE) wy::Throw(WYERR_INVALID_PARAMETER);
    MakeOwnedValue(type, value, length + 2UL);
    if (length == 0) {
        Count = 0;
        return;
    }
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) wy::Throw(status);
    Count = static_cast<std::int32_t>(image.count());
}

WYDatetimesBody::WYDatetimesBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {}

WYDatetimesBody::~WYDatetimesBody() {
    try {
        WYItemBody::Close();
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

WYCLASSID WYDatetimesBody::GetClassID() const { return WYCLASSID_WYDATETIMESBODY; }

unsigned long WYDatetimesBody::LocateEntry(const void* value, unsigned long index, int* isRange) {
    WY_ASSERT_TEXT(value != nullptr, "value", kModule);
    if (isRange) *isRange = 0;
    if (ItemType == TYPE_TIME_RANGE) {
        WORD r = 0;
        if (ValueSize < 6) wy::Throw(WYERR_CORRUPT);
        const WORD l = ReadRangeHeader(static_cast<const unsigned char*>(value) + 2, &r);
        if (6ul + 8ul * l + 16ul * r > ValueSize) wy::Throw(WYERR_CORRUPT);
        if (index < l) return 6 + 8 * index;
        if (index - l < r) {
            if (isRange) *isRange = 1;
            return 6 + 8ul * l + 16 * (index - l);
        }
        wy::Throw(WYERR_OUT_OF_RANGE);
    }
    if (ValueSize < 10) wy::Throw(WYERR_OUT_OF_RANGE);
    return 2;
}

unsigned long WYDatetimesBody::GetDatetimeCount() {
    if (ItemType != TYPE_TIME_RANGE) return GetCount();
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) wy::Throw(status);
    return image.singles.size();
}

unsigned long WYDatetimesBody::GetDatetimeRangeCount() {
    if (ItemType != TYPE_TIME_RANGE) return 0;
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) wy::Throw(status);
    return image.ranges.size();
}

WYDatetimeRange WYDatetimesBody::GetEntry(unsigned long index) {
    const wy::ValueLock lock(this);
    // An element kept while its list shrank refers past the end.
    if (index >= GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    int isRange = 0;
    const unsigned long offset = LocateEntry(lock.get(), index, &isRange);
    if (isRange) {
        TIMEDATE_PAIR p;
        std::memcpy(&p, lock.get() + offset, sizeof p);
        return WYDatetimeRange(p);
    }
    TIMEDATE td;
    std::memcpy(&td, lock.get() + offset, sizeof td);
    return WYDatetimeRange(td);
}

unsigned long WYDatetimesBody::SetEntry(unsigned long index, const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    try {
        if (index >= GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        const wy::ValueLock lock(this);
        int isRange = 0;
        const unsigned long offset = LocateEntry(lock.get(), index, &isRange);
        if (isRange) return WYCheckStatus(WYERR_DATETIMES_RANGE);
        std::memcpy(lock.get() + offset, &td, sizeof td);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    SetDirty(1);
    return 0;
}

unsigned long WYDatetimesBody::SetEntry(unsigned long index, const WYDatetimeRange& range) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    try {
        if (index >= GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        const wy::ValueLock lock(this);
        int isRange = 0;
        const unsigned long offset = LocateEntry(lock.get(), index, &isRange);
        if (range.IsEndDefined()) {
            if (!isRange) return WYCheckStatus(WYERR_DATETIMES_NOT_RANGE);
            std::memcpy(lock.get() + offset, &p, sizeof p);
        } else {
            if (isRange) return WYCheckStatus(WYERR_DATETIMES_RANGE);
            std::memcpy(lock.get() + offset, &p.Lower, sizeof p.Lower);
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    SetDirty(1);
    return 0;
}

unsigned long WYDatetimesBody::SetValue(const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    status = SetValueSize(10);
    if (status) return status;
    {
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get(), TYPE_TIME);
        std::memcpy(lock.get() + 2, &td, sizeof td);
    }
    Count = 1;
    ItemType = TYPE_TIME;
    return 0;
}

unsigned long WYDatetimesBody::SetValue(const WYDatetimeRange& range) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    if (!range.IsEndDefined()) {
        status = SetValueSize(10);
        if (status) return status;
        {
            const wy::ValueLock lock(this);
            wy::WriteWord(lock.get(), TYPE_TIME);
            std::memcpy(lock.get() + 2, &p.Lower, sizeof p.Lower);
        }
        Count = 1;
        ItemType = TYPE_TIME;
        return 0;
    }
    wy::RangeImage image;
    image.ranges.push_back(pair(p));
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::Insert(unsigned long index, const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    if (index > image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (index > image.singles.size()) return WYCheckStatus(WYERR_DATETIMES_RANGE);
    image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), single(td));
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::Insert(unsigned long index, const WYDatetimeRange& range) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    if (!range.IsEndDefined()) return Insert(index, WYDatetime(p.Lower));
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    if (index > image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (index < image.singles.size()) return WYCheckStatus(WYERR_DATETIMES_NOT_RANGE);
    image.ranges.insert(image.ranges.begin() + static_cast<std::ptrdiff_t>(index - image.singles.size()), pair(p));
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::Insert(unsigned long index, WYDatetimesBody* other) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    if (index > image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (!other) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    wy::RangeImage inserted;
    status = other->ReadRangeImage(&inserted);
    if (status) return WYCheckStatus(status);
    if (inserted.count() == 0) return 0;
    if (image.count() == 0) return SetValue(other);
    const unsigned long l = image.singles.size();
    const bool hasSingles = !inserted.singles.empty();
    const bool hasRanges = !inserted.ranges.empty();
    if ((hasSingles && hasRanges && index != l) || (hasSingles && !hasRanges && index > l) ||
        (!hasSingles && hasRanges && index < l))
        return WYCheckStatus(WYERR_DATETIMES_MIXED);
    if (hasSingles)
        image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), inserted.singles.begin(),
                             inserted.singles.end());
    if (hasRanges) {
        // With both kinds, index is L: the other's ranges come before this value's ranges.
        const unsigned long at = hasSingles ? 0 : index - l;
        image.ranges.insert(image.ranges.begin() + static_cast<std::ptrdiff_t>(at), inserted.ranges.begin(),
                            inserted.ranges.end());
    }
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::Append(const WYDatetimeRange& range) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    try {
        if (range.IsEndDefined()) return Insert(GetCount(), range);
        return Insert(GetDatetimeCount(), range);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYDatetimesBody::Append(WYDatetimesBody* other) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!other) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    wy::RangeImage image;
    wy::RangeImage appended;
    status = ReadRangeImage(&image);
    if (status == 0) status = other->ReadRangeImage(&appended);
    if (status) return WYCheckStatus(status);
    if (appended.count() == 0) return 0;
    if (image.count() == 0) return SetValue(other);
    image.singles.insert(image.singles.end(), appended.singles.begin(), appended.singles.end());
    image.ranges.insert(image.ranges.end(), appended.ranges.begin(), appended.ranges.end());
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::Delete(unsigned long index, unsigned long count) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    const unsigned long have = image.count();
    if (index >= have || count > have - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (ItemType != TYPE_TIME_RANGE) {
        status = SetValueSize(2);
        if (status == 0) Count = 0;
        return status;
    }
    const unsigned long l = image.singles.size();
    const unsigned long singles = index >= l ? 0 : (index + count > l ? l - index : count);
    const unsigned long from = index < l ? index : l;
    const unsigned long firstRange = index >= l ? index - l : 0;
    image.singles.erase(image.singles.begin() + static_cast<std::ptrdiff_t>(from),
                        image.singles.begin() + static_cast<std::ptrdiff_t>(from + singles));
    image.ranges.erase(image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange),
                       image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange + count - singles));
    return WYCheckStatus(WriteRangeImage(TYPE_TIME_RANGE, image));
}

unsigned long WYDatetimesBody::GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl,
                                       const WYString& separator) {
    if (!text) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        std::vector<WYString> texts;
        const unsigned long count = GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            WYString one;
            const unsigned long status = GetEntry(i).GetText(&one, format, intl);
            if (status) return WYCheckStatus(status);
            texts.push_back(one);
        }
        *text = wy::JoinTexts(texts, separator);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- WYDatetimes -------------------------------------------------------------------------------

WYDatetimes::WYDatetimes() = default;

WYDatetimes::WYDatetimes(const WYDatetimes& other) : WYItem(other) {}

WYDatetimes::WYDatetimes(const WYItem& item) : WYItem() {
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (body && body->GetClassID() != WYCLASSID_WYDATETIMESBODY) wy::Throw(WYERR_ITEM_TYPE);
    WYItem::operator=(item);
}

WYDatetimes::~WYDatetimes() = default;

WYDatetimes& WYDatetimes::operator=(const WYDatetimes& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYDatetimes& WYDatetimes::operator=(const WYItem& item) {
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (body && body->GetClassID() != WYCLASSID_WYDATETIMESBODY) wy::Throw(WYERR_ITEM_TYPE);
    if (&item != this) WYItem::operator=(item);
    return *this;
}

WYCLASSID WYDatetimes::GetClassID() const { return WYCLASSID_WYDATETIMES; }

void WYDatetimes::Assign(WYNoteBody* note, WYDatetimesBody* body) { WYItem::Assign(note, body); }

WYDatetimesBody* WYDatetimes::GetDatetimesBody() const { return static_cast<WYDatetimesBody*>(Body); }

unsigned long WYDatetimes::GetCount() const { return Body ? GetDatetimesBody()->GetCount() : 0; }

unsigned long WYDatetimes::GetDatetimeCount() const { return Body ? GetDatetimesBody()->GetDatetimeCount() : 0; }

unsigned long WYDatetimes::GetDatetimeRangeCount() const {
    return Body ? GetDatetimesBody()->GetDatetimeRangeCount() : 0;
}

WYDatetimesElement WYDatetimes::operator[](unsigned long index) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (index >= GetDatetimesBody()->GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    return WYDatetimesElement(GetDatetimesBody(), index);
}

unsigned long WYDatetimes::GetText(WYString* text, const WYString& separator) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatetimesBody()->GetText(text, nullptr, nullptr, separator);
}

unsigned long WYDatetimes::GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text,
                                   const WYString& separator) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatetimesBody()->GetText(text, const_cast<WYDatetimeFormat*>(&format),
                                       const_cast<WYInternational*>(&intl), separator);
}

unsigned long WYDatetimes::Insert(unsigned long index, const WYDatetime& datetime) {
    if (Body) return GetDatetimesBody()->Insert(index, datetime);
    if (index != 0) return WYCheckStatus(WYERR_SUBSCRIPT);
    return SetValue(datetime);
}

unsigned long WYDatetimes::Insert(unsigned long index, const WYDatetimeRange& range) {
    if (Body) return GetDatetimesBody()->Insert(index, range);
    if (index != 0) return WYCheckStatus(WYERR_SUBSCRIPT);
    return SetValue(range);
}

unsigned long WYDatetimes::Insert(unsigned long index, const WYDatetimes& other) {
    if (Body) {
        if (!other.Body) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        return GetDatetimesBody()->Insert(index, other.GetDatetimesBody());
    }
    if (index != 0) return WYCheckStatus(WYERR_SUBSCRIPT);
    return SetValue(other);
}

unsigned long WYDatetimes::Insert(unsigned long index, const WYString& text) { return Insert(index, WYDatetime(text)); }

unsigned long WYDatetimes::Insert(unsigned long index, const WYDatetimesElement& element) {
    WYDatetimeRange range;
    try {
        range = element.GetDatetimeRange();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Insert(index, range);
}

unsigned long WYDatetimes::Append(const WYDatetime& datetime) {
    try {
        return Insert(GetDatetimeCount(), datetime);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYDatetimes::Append(const WYString& text) { return Append(WYDatetime(text)); }

unsigned long WYDatetimes::Append(const WYDatetimeRange& range) {
    if (Body) return GetDatetimesBody()->Append(range);
    return SetValue(range);
}

unsigned long WYDatetimes::Append(const WYDatetimes& other) {
    if (Body) {
        if (!other.Body) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        return GetDatetimesBody()->Append(other.GetDatetimesBody());
    }
    return SetValue(other);
}

unsigned long WYDatetimes::Append(const WYDatetimesElement& element) {
    WYDatetimeRange range;
    try {
        range = element.GetDatetimeRange();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Append(range);
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetime& datetime) {
    const unsigned long status = Append(datetime);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYString& text) {
    const unsigned long status = Append(text);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimeRange& range) {
    const unsigned long status = Append(range);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimes& other) {
    const unsigned long status = Append(other);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimesElement& element) {
    const unsigned long status = Append(element);
    if (status) wy::Throw(status);
    return *this;
}

unsigned long WYDatetimes::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatetimesBody()->Delete(index, count);
}

unsigned long WYDatetimes::DeleteAll() {
    if (!Body) return 0;
    return GetDatetimesBody()->DeleteAll();
}

unsigned long WYDatetimes::SetValue(const WYDatetime& datetime) {
    if (Body) return GetDatetimesBody()->SetValue(datetime);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    TIMEDATE td;
    const unsigned long status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    try {
        Assign(nullptr, new WYDatetimesBody(&td, TYPE_TIME, sizeof td));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYDatetimes::SetValue(const WYDatetimeRange& range) {
    if (Body) return GetDatetimesBody()->SetValue(range);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    try {
        if (range.IsEndDefined()) {
            unsigned char bytes[4 + sizeof p];
            WYItemBody::WriteRangeHeader(bytes, 0, 1);
            std::memcpy(bytes + 4, &p, sizeof p);
            Assign(nullptr, new WYDatetimesBody(bytes, TYPE_TIME_RANGE, sizeof bytes));
        } else {
            Assign(nullptr, new WYDatetimesBody(&p.Lower, TYPE_TIME, sizeof p.Lower));
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYDatetimes::SetValue(const WYDatetimes& other) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!other.Body) {
        Assign(nullptr, nullptr);
        return 0;
    }
    WYDatetimesBody* source = other.GetDatetimesBody();
    if (!source->HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (Body) return GetDatetimesBody()->WYItemBody::SetValue(source);
    try {
        std::string bytes;
        {
            const wy::ValueLock lock(source);
            bytes.assign(reinterpret_cast<const char*>(lock.get()) + 2, source->GetValueSize() - 2);
        }
        auto* body = new WYDatetimesBody(bytes.data(), source->GetTypeWord(), static_cast<unsigned short>(bytes.size()));
        body->SetDirty(1);
        Assign(nullptr, body);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYDatetimes::SetValue(const WYDatetimesElement& element) {
    WYDatetimeRange range;
    try {
        range = element.GetDatetimeRange();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return SetValue(range);
}

unsigned long WYDatetimes::SetValue(const WYString& text) { return SetValue(WYDatetime(text)); }

// ---- WYDatetimesElement ------------------------------------------------------------------------

WYDatetimesElement::WYDatetimesElement(WYDatetimesBody* datetimesb, unsigned long index) {
    WY_ASSERT_TEXT(datetimesb != nullptr, "datetimesb", kModule);
    WY_ASSERT_TEXT(index < datetimesb->GetCount(), "index < datetimesb->GetCount()", kModule);
    Body = datetimesb;
    ++Body->RefCount;
    Index = static_cast<std::uint32_t>(index);
}

WYDatetimesElement::WYDatetimesElement(const WYDatetimesElement& other)
    : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    if (Body) ++Body->RefCount;
}

WYDatetimesElement::~WYDatetimesElement() {
    if (!Body) return;
    try {
        WY_ASSERT_TEXT(Body->RefCount > 0, "RefCount > 0", "wycommon");
        if (--Body->RefCount == 0) delete Body;
    } catch (...) {
        // A destructor cannot report the failed check.
    }
}

WYCLASSID WYDatetimesElement::GetClassID() const { return WYCLASSID_WYDATETIMESELEMENT; }

WYDatetimeRange WYDatetimesElement::GetDatetimeRange() const { return Body->GetEntry(Index); }

WYDatetimesElement::operator WYDatetime() const { return GetDatetimeRange().GetBegin(); }

WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetime& datetime) {
    const unsigned long status = Body->SetEntry(Index, datetime);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetimeRange& range) {
    const unsigned long status = Body->SetEntry(Index, range);
    if (status) wy::Throw(status);
    return *this;
}

WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetimesElement& other) {
    if (&other != this) *this = other.GetDatetimeRange();
    return *this;
}

WYDatetimesElement& WYDatetimesElement::operator=(const WYString& text) { return *this = WYDatetime(text); }
