// Date/time values: one date/time (type 0x400) or a list (0x401: {WORD list count L, WORD range
// count R}, L TIMEDATEs, then R TIMEDATE_PAIRs), changed element by element in place. Elements
// 0 to L-1 are the single date/times, L to L+R-1 the ranges.
#include "wydatetimes.h"
#include "wyrangelist.h"
#include "wylibrary.h"

namespace {

// Keeps date/time lists as stored bytes in an item body and gives a handle class and an element
// class to read and change them. A handle forwards each change to its body, or has a new body made
// when it holds none; an element holds a body and an index and works through GetEntry and
// SetEntry. Replacing an entry overwrites its bytes under a value lock, while inserting and
// appending work on an image with the singles and the ranges in separate lists, so singles stay in
// front. Body methods that change the value report failures as a status; the stream and assignment
// operators of handles and elements throw them instead.
constexpr const char* kModule = "wydts";

using DatetimeList = wy::RangeList<WYDatetimesBody, TIMEDATE, TYPE_TIME, TYPE_TIME_RANGE>;

// The TIMEDATE of a date/time that has been given a value; 0xC000001F for an unset one.
unsigned long timedateOf(const WYDatetime& dt, TIMEDATE* td) {
    // The pointer from GetTIMEDATE is dereferenced next, so an unset date/time has to leave first;
    // td is then not written.
    if (dt.IsNull()) return WYERR_UNINITIALIZED_ARGUMENT;
    *td = *dt.GetTIMEDATE();
    return 0;
}

}  // namespace

// ---- WYDatetimesBody ---------------------------------------------------------------------------

WYDatetimesBody::WYDatetimesBody(const void* value, unsigned short type, unsigned short length) {
    // The value is given without its type word: 8 bytes for one TIMEDATE, or 4 bytes of counts
    // followed by the entries, which makes 20 for a single range.
    WY_ASSERT_TEXT(type == TYPE_TIME || type == TYPE_TIME_RANGE, "qsftype == TYPE_TIME || qsftype == TYPE_TIME_RANGE",
                   kModule);
    DatetimeList::Make(this, value, type, length, kModule);
}

// Takes over a value that already stands in a note's item. Nothing is checked here, so LocateEntry
// compares the stored counts with the value's size when an entry is looked up.
WYDatetimesBody::WYDatetimesBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {}

WYDatetimesBody::~WYDatetimesBody() {
    // Destructors are noexcept by default, so an exception that got out of here would end the
    // program.
    try {
        WYItemBody::Close();
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

WYCLASSID WYDatetimesBody::GetClassID() const { return WYCLASSID_WYDATETIMESBODY; }

// Gives the byte offset of an entry, counted from the type word, and tells through isRange which
// kind it is. With L = 2 and R = 1, index 1 is at 6 + 8 = 14 and index 2, the range, at 6 + 16 =
// 22. Failures are thrown, so callers that return a status need a try around it.
unsigned long WYDatetimesBody::LocateEntry(const void* value, unsigned long index, int* isRange) {
    WY_ASSERT_TEXT(value != nullptr, "value", kModule);
    if (isRange) *isRange = 0;
    if (ItemType == TYPE_TIME_RANGE) {
        WORD r = 0;
        // The type word and the two counts take 6 bytes, which must be there before the counts are
        // read.
        if (ValueSize < 6) wy::Throw(WYERR_CORRUPT);
        const WORD l = ReadRangeHeader(static_cast<const unsigned char*>(value) + 2, &r);
        // The counts come from the stored value, so they are held against its size before an
        // offset is built on them: L = 2 and R = 1 need 6 + 16 + 16 = 38 bytes. A longer value is
        // accepted.
        if (6ul + 8ul * l + 16ul * r > ValueSize) wy::Throw(WYERR_CORRUPT);
        if (index < l) return 6 + 8 * index;
        // The subtraction cannot wrap below zero, because an index under l has already returned.
        if (index - l < r) {
            if (isRange) *isRange = 1;
            return 6 + 8ul * l + 16 * (index - l);
        }
        wy::Throw(WYERR_OUT_OF_RANGE);
    }
    // A plain value is the type word and one TIMEDATE, 10 bytes. The index is not looked at here,
    // so callers must compare it with GetCount first.
    if (ValueSize < 10) wy::Throw(WYERR_OUT_OF_RANGE);
    return 2;
}

unsigned long WYDatetimesBody::GetDatetimeCount() {
    if (ItemType != TYPE_TIME_RANGE) return GetCount();
    // The whole list is read into an image to count one kind. The read can throw, which is why the
    // Append methods call this inside a try.
    return DatetimeList::Read(this).singles.size();
}

unsigned long WYDatetimesBody::GetDatetimeRangeCount() {
    if (ItemType != TYPE_TIME_RANGE) return 0;
    return DatetimeList::Read(this).ranges.size();
}

// Either kind comes back as a WYDatetimeRange, a single date/time as one built from a lone
// TIMEDATE. That lets elements be copied and appended without the caller knowing their kind.
// Errors are thrown, not returned.
WYDatetimeRange WYDatetimesBody::GetEntry(unsigned long index) {
    // The lock must last until the result is built, since the offset counts from the pointer it
    // gives.
    const wy::ValueLock lock(this);
    // An element kept while its list shrank refers past the end.
    if (index >= GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    int isRange = 0;
    const unsigned long offset = LocateEntry(lock.get(), index, &isRange);
    if (isRange) return WYDatetimeRange(wy::FromStoredBytes<TIMEDATE_PAIR>(lock.get() + offset));
    return WYDatetimeRange(wy::FromStoredBytes<TIMEDATE>(lock.get() + offset));
}

// Overwrites one single date/time in place. The number and the kinds of the entries stay as they
// are, so the offsets of the others do not move.
unsigned long WYDatetimesBody::SetEntry(unsigned long index, const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    try {
        // This check matters most for a plain value, where LocateEntry ignores the index: without
        // it, index 1 would overwrite entry 0.
        if (index >= GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        const wy::ValueLock lock(this);
        int isRange = 0;
        const unsigned long offset = LocateEntry(lock.get(), index, &isRange);
        // A range takes 16 bytes and td only 8, so writing it here would replace the beginning and
        // leave the old end.
        if (isRange) return WYCheckStatus(WYERR_DATETIMES_RANGE);
        // Entries start at offsets such as 2 and 6, which need not suit the alignment of a
        // TIMEDATE, so the bytes are copied and not assigned through a pointer.
        std::memcpy(lock.get() + offset, &td, sizeof td);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    // Reached only after the bytes are written and the lock is gone; a refused change returns
    // earlier and does not mark the value as changed.
    SetDirty(1);
    return 0;
}

// The kind of the range must match the kind of the entry: one with an end replaces only a range,
// one without an end only a single date/time.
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
            // Without an end only p.Lower means anything, and it fits only the 8 bytes of a single
            // entry.
            if (isRange) return WYCheckStatus(WYERR_DATETIMES_RANGE);
            std::memcpy(lock.get() + offset, &p.Lower, sizeof p.Lower);
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    SetDirty(1);
    return 0;
}

// Replaces the whole value, not one entry. The argument is read first, so an unset date/time is
// refused before the stored value is touched.
unsigned long WYDatetimesBody::SetValue(const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    return DatetimeList::StorePlain(this, td);
}

unsigned long WYDatetimesBody::SetValue(const WYDatetimeRange& range) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    // A range without an end is stored as a plain date/time, so the value gets type 0x400 and not
    // a list with one range.
    if (!range.IsEndDefined()) return DatetimeList::StorePlain(this, p.Lower);
    // The image has no singles and one range, which in stored form is L = 0 and R = 1: 2 + 4 + 16
    // = 22 bytes with the type word.
    wy::RangeImage image;
    image.ranges.push_back(wy::StoredBytes(p));
    return DatetimeList::Write(this, image);
}

// WYDatetimes::Append depends on index L being accepted here, the place just behind the last
// single and in front of the first range.
unsigned long WYDatetimesBody::Insert(unsigned long index, const WYDatetime& datetime) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    TIMEDATE td;
    status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    return DatetimeList::InsertEntry(this, index, td, WYERR_DATETIMES_RANGE);
}

// The index counts over the whole list, singles included, although the range goes into a list of
// its own.
unsigned long WYDatetimesBody::Insert(unsigned long index, const WYDatetimeRange& range) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    // Without an end this is a single date/time, so the other overload and its rules for the index
    // apply.
    if (!range.IsEndDefined()) return Insert(index, WYDatetime(p.Lower));
    return DatetimeList::InsertAt(this, index, [&](wy::RangeImage& image) {
        // With L = 2 and R = 1, index 1 is refused because a range may not stand among the
        // singles; index 2 puts the range before the existing one and index 3 behind it. The
        // position is valid only up to L + R, which this function does not check itself.
        if (index < image.singles.size()) return WYERR_DATETIMES_NOT_RANGE;
        image.ranges.insert(image.ranges.begin() + static_cast<std::ptrdiff_t>(index - image.singles.size()),
                            wy::StoredBytes(p));
        // Both returns must have the same type for the return type to be deduced, hence 0UL and
        // not 0.
        return 0UL;
    });
}

// Inserts another list as a block, provided that the singles still come before the ranges
// afterwards.
unsigned long WYDatetimesBody::Insert(unsigned long index, WYDatetimesBody* other) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    return DatetimeList::InsertList(this, index, other, [index](wy::RangeImage& image, const wy::RangeImage& added) {
        const unsigned long l = image.singles.size();
        const bool hasSingles = !added.singles.empty();
        const bool hasRanges = !added.ranges.empty();
        // With L = 2, a list of both kinds fits only at index 2, one of singles only at 0 to 2,
        // and one of ranges only from 2 on. An empty list passes at each index and adds nothing.
        if ((hasSingles && hasRanges && index != l) || (hasSingles && !hasRanges && index > l) ||
            (!hasSingles && hasRanges && index < l))
            return WYERR_DATETIMES_MIXED;
        if (hasSingles)
            image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), added.singles.begin(),
                                 added.singles.end());
        if (hasRanges) {
            // With both kinds, index is L: the other's ranges come before this value's ranges.
            const unsigned long at = hasSingles ? 0 : index - l;
            // For a list of ranges only, index 3 with L = 2 gives position 1, behind the first
            // existing range.
            image.ranges.insert(image.ranges.begin() + static_cast<std::ptrdiff_t>(at), added.ranges.begin(),
                                added.ranges.end());
        }
        return 0UL;
    });
}

// A range with an end goes to the very end, one without an end behind the last single. With L = 2
// and R = 1 these are index 3 and index 2, so the second kind moves the existing range up by one.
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

// Unlike Insert, this takes a list of any mix, because each kind is added at the end of its own
// kind.
unsigned long WYDatetimesBody::Append(WYDatetimesBody* other) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    // The other list is checked before this value is read.
    if (!other) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    wy::RangeImage image;
    status = DatetimeList::ReadImage(this, &image);
    if (status) return status;
    return DatetimeList::Merge(this, &image, other, [](wy::RangeImage& to, const wy::RangeImage& added) {
        // Appending singles s3 and range r2 to s1, s2, r1 gives s1, s2, s3, r1, r2. The range r1
        // moves from index 2 to 3, so an element made for it earlier now refers to s3.
        to.singles.insert(to.singles.end(), added.singles.begin(), added.singles.end());
        to.ranges.insert(to.ranges.end(), added.ranges.begin(), added.ranges.end());
        return 0UL;
    });
}

// Elements keep only an index. After a deletion they refer to whatever has moved into that place,
// and reading one past the new end throws WYERR_SUBSCRIPT.
unsigned long WYDatetimesBody::Delete(unsigned long index, unsigned long count) {
    return DatetimeList::Delete(this, index, count);
}

// The callback fetches and formats one entry at a time, each under its own lock. Both format and
// intl may be null: the WYDatetimes overload without them passes null.
unsigned long WYDatetimesBody::GetText(WYString* text, WYDatetimeFormat* format, WYInternational* intl,
                                       const WYString& separator) {
    return DatetimeList::GetText(this, text, separator, [&](unsigned long i, WYString* one) {
        return GetEntry(i).GetText(one, format, intl);
    });
}

// ---- WYDatetimes -------------------------------------------------------------------------------

WYDatetimes::WYDatetimes() = default;

WYDatetimes::WYDatetimes(const WYDatetimes& other) : WYItem(other) {}

// The class of the item is checked before its body is taken over, because GetDatetimesBody casts
// the body without looking at it.
WYDatetimes::WYDatetimes(const WYItem& item) : WYItem() {
    wy::RequireListItem(item, WYCLASSID_WYDATETIMESBODY);
    WYItem::operator=(item);
}

WYDatetimes::~WYDatetimes() = default;

WYDatetimes& WYDatetimes::operator=(const WYDatetimes& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYDatetimes& WYDatetimes::operator=(const WYItem& item) {
    wy::RequireListItem(item, WYCLASSID_WYDATETIMESBODY);
    if (&item != this) WYItem::operator=(item);
    return *this;
}

WYCLASSID WYDatetimes::GetClassID() const { return WYCLASSID_WYDATETIMES; }

void WYDatetimes::Assign(WYNoteBody* note, WYDatetimesBody* body) { WYItem::Assign(note, body); }

// The cast is unchecked and relies on the body being a WYDatetimesBody, which the constructor and
// the assignment from a WYItem have to ensure.
WYDatetimesBody* WYDatetimes::GetDatetimesBody() const { return static_cast<WYDatetimesBody*>(Body); }

// A handle without a body counts as an empty list, so a loop over it simply does not run.
unsigned long WYDatetimes::GetCount() const { return Body ? GetDatetimesBody()->GetCount() : 0; }

unsigned long WYDatetimes::GetDatetimeCount() const { return Body ? GetDatetimesBody()->GetDatetimeCount() : 0; }

unsigned long WYDatetimes::GetDatetimeRangeCount() const {
    return Body ? GetDatetimesBody()->GetDatetimeRangeCount() : 0;
}

// The element refers to the body and not to this handle, so assigning to it changes the list in
// place.
WYDatetimesElement WYDatetimes::operator[](unsigned long index) const {
    return WYDatetimesElement(wy::ElementBody(GetDatetimesBody(), index), index);
}

unsigned long WYDatetimes::GetText(WYString* text, const WYString& separator) const {
    // Although such a handle counts as empty, asking for its text is an error and does not give an
    // empty string.
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatetimesBody()->GetText(text, nullptr, nullptr, separator);
}

unsigned long WYDatetimes::GetText(const WYDatetimeFormat& format, const WYInternational& intl, WYString* text,
                                   const WYString& separator) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The casts only fit the const references to the body's pointer parameters, which are not
    // const because they may also be null.
    return GetDatetimesBody()->GetText(text, const_cast<WYDatetimeFormat*>(&format),
                                       const_cast<WYInternational*>(&intl), separator);
}

// Without a body the list is empty and 0 is the only position there is; SetValue then makes the
// body.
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

// Reading the element can throw, which StatusOf turns into a status. The range overload then sorts
// out whether the entry was a range or a single date/time.
unsigned long WYDatetimes::Insert(unsigned long index, const WYDatetimesElement& element) {
    WYDatetimeRange range;
    const unsigned long status = wy::StatusOf([&] { range = element.GetDatetimeRange(); });
    return status ? status : Insert(index, range);
}

// The place is behind the last single, not at the end of the list: with two singles and one range
// it is index 2. Without a body the count is 0, and Insert makes the value.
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

// The entry is copied out before the list changes, so an element of this same list can be
// appended.
unsigned long WYDatetimes::Append(const WYDatetimesElement& element) {
    WYDatetimeRange range;
    const unsigned long status = wy::StatusOf([&] { range = element.GetDatetimeRange(); });
    return status ? status : Append(range);
}

// The operator returns the list for chaining and has no room for a status, so a failure is thrown.
// Entries added earlier in the chain stay.
WYDatetimes& WYDatetimes::operator<<(const WYDatetime& datetime) {
    wy::ThrowIfFailed(Append(datetime));
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYString& text) {
    wy::ThrowIfFailed(Append(text));
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimeRange& range) {
    wy::ThrowIfFailed(Append(range));
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimes& other) {
    wy::ThrowIfFailed(Append(other));
    return *this;
}

WYDatetimes& WYDatetimes::operator<<(const WYDatetimesElement& element) {
    wy::ThrowIfFailed(Append(element));
    return *this;
}

unsigned long WYDatetimes::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatetimesBody()->Delete(index, count);
}

// With no body there is nothing to delete and the call succeeds, whereas Delete reports an error
// because its index cannot exist.
unsigned long WYDatetimes::DeleteAll() {
    if (!Body) return 0;
    return GetDatetimesBody()->DeleteAll();
}

// An existing body is changed in place, so elements that hold it see the new value. Only a handle
// without one gets a new body, which belongs to no note.
unsigned long WYDatetimes::SetValue(const WYDatetime& datetime) {
    if (Body) return GetDatetimesBody()->SetValue(datetime);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    TIMEDATE td;
    const unsigned long status = timedateOf(datetime, &td);
    if (status) return WYCheckStatus(status);
    return wy::StatusOf([&] { Assign(nullptr, new WYDatetimesBody(&td, TYPE_TIME, sizeof td)); });
}

unsigned long WYDatetimes::SetValue(const WYDatetimeRange& range) {
    if (Body) return GetDatetimesBody()->SetValue(range);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!range.IsBeginDefined()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    const TIMEDATE_PAIR p = *range.GetTIMEDATEPAIR();
    return wy::StatusOf([&] {
        if (range.IsEndDefined()) {
            // The constructor takes the value without its type word, so the pair starts at byte 4
            // here, not at 6 as in LocateEntry.
            unsigned char bytes[4 + sizeof p];
            WYItemBody::WriteRangeHeader(bytes, 0, 1);
            std::memcpy(bytes + 4, &p, sizeof p);
            Assign(nullptr, new WYDatetimesBody(bytes, TYPE_TIME_RANGE, sizeof bytes));
        } else {
            Assign(nullptr, new WYDatetimesBody(&p.Lower, TYPE_TIME, sizeof p.Lower));
        }
    });
}

unsigned long WYDatetimes::SetValue(const WYDatetimes& other) {
    // The function given last lets a newly made body be attached to this handle, again without a
    // note.
    return wy::CopyListValue(GetDatetimesBody(), other.GetDatetimesBody(),
                             [this](WYDatetimesBody* body) { Assign(nullptr, body); });
}

unsigned long WYDatetimes::SetValue(const WYDatetimesElement& element) {
    WYDatetimeRange range;
    const unsigned long status = wy::StatusOf([&] { range = element.GetDatetimeRange(); });
    return status ? status : SetValue(range);
}

unsigned long WYDatetimes::SetValue(const WYString& text) { return SetValue(WYDatetime(text)); }

// ---- WYDatetimesElement ------------------------------------------------------------------------

WYDatetimesElement::WYDatetimesElement(WYDatetimesBody* datetimesb, unsigned long index) {
    WY_ASSERT_TEXT(datetimesb != nullptr, "datetimesb", kModule);
    // The index is compared with the count only when the element is made. The list may shrink
    // later, so GetEntry and SetEntry compare it again.
    WY_ASSERT_TEXT(index < datetimesb->GetCount(), "index < datetimesb->GetCount()", kModule);
    Body = datetimesb;
    // Keeps the body held for as long as the element exists; the destructor releases it once.
    wy::HoldBody(Body);
    Index = static_cast<std::uint32_t>(index);
}

WYDatetimesElement::WYDatetimesElement(const WYDatetimesElement& other)
    : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    // The copy has a destructor of its own that releases the body, so it needs a hold of its own.
    wy::HoldBody(Body);
}

WYDatetimesElement::~WYDatetimesElement() { wy::ReleaseBody(Body); }

WYCLASSID WYDatetimesElement::GetClassID() const { return WYCLASSID_WYDATETIMESELEMENT; }

WYDatetimeRange WYDatetimesElement::GetDatetimeRange() const { return Body->GetEntry(Index); }

// For a range entry this gives the beginning only; the end is dropped.
WYDatetimesElement::operator WYDatetime() const { return GetDatetimeRange().GetBegin(); }

// Writes into the list and leaves Body and Index alone. A date/time given to a range entry is
// refused, and the refusal is thrown.
WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetime& datetime) {
    wy::ThrowIfFailed(Body->SetEntry(Index, datetime));
    return *this;
}

WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetimeRange& range) {
    wy::ThrowIfFailed(Body->SetEntry(Index, range));
    return *this;
}

// Copies the value of the other entry and does not make this element refer to it: list[0] =
// list[1] overwrites entry 0. Both entries must be of the same kind, as SetEntry demands.
WYDatetimesElement& WYDatetimesElement::operator=(const WYDatetimesElement& other) {
    if (&other != this) *this = other.GetDatetimeRange();
    return *this;
}

WYDatetimesElement& WYDatetimesElement::operator=(const WYString& text) { return *this = WYDatetime(text); }

// ---- Date/time ranges from list elements -----------------------------------------------------

WYDatetimeRange::WYDatetimeRange(const WYDatetimesElement& element) : WYDatetimeRange() {
    *this = element.GetDatetimeRange();
}

WYDatetimeRange& WYDatetimeRange::operator=(const WYDatetimesElement& element) {
    // The element is read first: a failure leaves the range as it was.
    const WYDatetimeRange range = element.GetDatetimeRange();
    // The right side is a WYDatetimeRange, so this picks the range's own assignment and does not
    // call itself again.
    return *this = range;
}
