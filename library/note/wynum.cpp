// Number values: one number (type 0x300) or a list of numbers (0x301: {WORD list count, WORD
// range count}, the numbers, then range pairs of two numbers), changed element by element in
// place. This library writes no range pairs, but keeps those a stored value holds: a range
// element reads as its lower bound, numbers are inserted among the numbers only, and a range
// element is not overwritten by a number.
#include "wynumbers.h"
#include "wyrangelist.h"
#include "wylibrary.h"

namespace {

constexpr const char* kModule = "wynum";

using NumberList = wy::RangeList<WYNumbersBody, double, TYPE_NUMBER, TYPE_NUMBER_RANGE>;

}  // namespace

// ---- WYNumbersBody -----------------------------------------------------------------------------

WYNumbersBody::WYNumbersBody(const void* value, unsigned short type, unsigned short length) {
    WY_ASSERT_TEXT(type == TYPE_NUMBER || type == TYPE_NUMBER_RANGE,
                   "qsftype == TYPE_NUMBER || qsftype == TYPE_NUMBER_RANGE", kModule);
    // Makes a body that belongs to no note. SetValue on an empty WYNumbers handle takes this path,
    // while the constructor below binds to an item already stored in a note.
    NumberList::Make(this, value, type, length, kModule);
}

WYNumbersBody::WYNumbersBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {}

WYNumbersBody::~WYNumbersBody() {
    // Destructors are noexcept by default, so an exception from Close that got past this block
    // would end the program.
    try {
        WYItemBody::Close();
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

WYCLASSID WYNumbersBody::GetClassID() const { return WYCLASSID_WYNUMBERSBODY; }

// Decodes the stored value again on each call, so the result reflects the list as it is now.
// Indexes run through the numbers first and then the range pairs: with 3 numbers and 2 pairs,
// index 4 is the second pair and index 5 throws.
double WYNumbersBody::GetEntry(unsigned long index) {
    const wy::RangeImage image = NumberList::Read(this);
    if (index >= image.count()) wy::Throw(WYERR_SUBSCRIPT);
    if (index < image.singles.size()) return wy::FromStoredBytes<double>(image.singles[index].data());
    // A range reads as its lower bound, the first 8 bytes of the pair.
    return wy::FromStoredBytes<double>(image.ranges[index - image.singles.size()].data());
}

// Leaves range pairs out, unlike the image's count(). The result is therefore also the highest
// index at which another list can still be inserted.
unsigned long WYNumbersBody::GetNumberCount() { return NumberList::Read(this).singles.size(); }

unsigned long WYNumbersBody::SetEntry(unsigned long index, const double& number) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    wy::RangeImage image;
    status = NumberList::ReadImage(this, &image);
    if (status) return status;
    // The two refusals differ: past the last element is out of range, while an index that falls on
    // a range pair exists but cannot take a single number.
    if (index >= image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (index >= image.singles.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // Two bytes come ahead of the data, and a list adds its two 16-bit counts, which makes 6.
    // Number 2 of a list thus starts at 6 + 8 * 2 = 22, and a lone number at 2.
    const std::size_t offset = ItemType == TYPE_NUMBER_RANGE ? 6 + 8 * index : 2;
    {
        const wy::ValueLock lock(this);
        // Copied bytewise because offsets 2 and 6 are not multiples of 8, so the stored double may
        // be misaligned. The block ends right after, which releases the lock before SetDirty runs.
        std::memcpy(lock.get() + offset, &number, sizeof number);
    }
    SetDirty(1);
    return 0;
}

unsigned long WYNumbersBody::SetValue(const double& number) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    return NumberList::StorePlain(this, number);
}

unsigned long WYNumbersBody::Insert(unsigned long index, const double& number) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    return NumberList::InsertEntry(this, index, number, WYERR_INVALID_PARAMETER);
}

unsigned long WYNumbersBody::Insert(unsigned long index, WYNumbersBody* other) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    // The lambda edits the decoded image, and a status other than 0 refuses the insertion. An
    // index equal to the number of singles is allowed and appends: with 3 numbers, 3 is accepted
    // and 4 is not.
    return NumberList::InsertList(this, index, other, [index](wy::RangeImage& image, const wy::RangeImage& added) {
        // Only numbers go in, among the numbers.
        if (!added.ranges.empty() || index > image.singles.size()) return WYERR_INVALID_PARAMETER;
        image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), added.singles.begin(),
                             added.singles.end());
        // The suffix keeps the lambda's deduced return type the same as in the other return; a
        // plain 0 would be an int and would not compile.
        return 0UL;
    });
}

unsigned long WYNumbersBody::Delete(unsigned long index, unsigned long count) {
    return NumberList::Delete(this, index, count);
}

// Format and intl may be null, as the shorter WYNumbers::GetText passes them. Numbers come through
// GetEntry, so a range element is written as its lower bound only.
unsigned long WYNumbersBody::GetText(WYString* text, WYNumberFormat* format, WYInternational* intl,
                                     const WYString& separator) {
    return NumberList::GetText(this, text, separator, [&](unsigned long i, WYString* one) {
        return WYNumber(GetEntry(i)).GetText(one, format, intl);
    });
}

// ---- WYNumbers ---------------------------------------------------------------------------------

WYNumbers::WYNumbers() = default;

WYNumbers::WYNumbers(const WYNumbers& other) : WYItem(other) {}

WYNumbers::WYNumbers(const WYItem& item) : WYItem() {
    // Checked while the handle is still empty, because GetNumbersBody later casts the body without
    // looking at its class.
    wy::RequireListItem(item, WYCLASSID_WYNUMBERSBODY);
    WYItem::operator=(item);
}

WYNumbers::~WYNumbers() = default;

WYNumbers& WYNumbers::operator=(const WYNumbers& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYNumbers& WYNumbers::operator=(const WYItem& item) {
    wy::RequireListItem(item, WYCLASSID_WYNUMBERSBODY);
    // The base operator is named explicitly; a plain assignment of an item would choose this
    // overload again and recurse without end.
    if (&item != this) WYItem::operator=(item);
    return *this;
}

WYCLASSID WYNumbers::GetClassID() const { return WYCLASSID_WYNUMBERS; }

void WYNumbers::Assign(WYNoteBody* note, WYNumbersBody* body) { WYItem::Assign(note, body); }

// An unchecked cast: it relies on the constructors, assignments and Assign letting in nothing but
// number bodies. An empty handle gives null.
WYNumbersBody* WYNumbers::GetNumbersBody() const { return static_cast<WYNumbersBody*>(Body); }

unsigned long WYNumbers::GetCount() const { return Body ? GetNumbersBody()->GetCount() : 0; }

// The element refers to the list and holds no number of its own, so assigning a number to it
// writes into this list.
WYNumbersElement WYNumbers::operator[](unsigned long index) const {
    return WYNumbersElement(wy::ElementBody(GetNumbersBody(), index), index);
}

unsigned long WYNumbers::GetText(WYString* text, const WYString& separator) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetNumbersBody()->GetText(text, nullptr, nullptr, separator);
}

unsigned long WYNumbers::GetText(const WYNumberFormat& format, const WYInternational& intl, WYString* text,
                                 const WYString& separator) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetNumbersBody()->GetText(text, const_cast<WYNumberFormat*>(&format), const_cast<WYInternational*>(&intl),
                                     separator);
}

unsigned long WYNumbers::Insert(unsigned long index, const double& number) {
    if (Body) return GetNumbersBody()->Insert(index, number);
    // An empty handle acts as a list of no elements, so 0 is the only valid position. The number
    // then becomes a single-number value, not a list of one.
    if (index != 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    return SetValue(number);
}

unsigned long WYNumbers::Insert(unsigned long index, const WYNumbers& other) {
    if (Body) {
        if (!other.Body) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        return GetNumbersBody()->Insert(index, other.GetNumbersBody());
    }
    if (index != 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    return SetValue(other);
}

unsigned long WYNumbers::Insert(unsigned long index, const WYNumbersElement& element) {
    double number = 0;
    // Reading the element can throw, which StatusOf turns into a status. The number is copied out
    // before the insertion, so an element of this same list can be given.
    const unsigned long status = wy::StatusOf([&] { number = element; });
    return status ? status : Insert(index, number);
}

namespace {

// Where appended numbers go: after the numbers, before stored range pairs. A status when the
// stored counts do not fit.
unsigned long appendIndex(WYNumbersBody* body, unsigned long* index) {
    *index = 0;
    // Index 0 is the one position Insert accepts on an empty handle, so Append works there too.
    if (!body) return 0;
    // The total count would be wrong here: with 3 numbers and 1 pair it gives 4, a position behind
    // the pair, where a list is refused.
    return wy::StatusOf([&] { *index = body->GetNumberCount(); });
}

}  // namespace

unsigned long WYNumbers::Append(const double& number) {
    unsigned long index;
    const unsigned long status = appendIndex(GetNumbersBody(), &index);
    return status ? status : Insert(index, number);
}

unsigned long WYNumbers::Append(const WYNumbers& other) {
    unsigned long index;
    const unsigned long status = appendIndex(GetNumbersBody(), &index);
    return status ? status : Insert(index, other);
}

unsigned long WYNumbers::Append(const WYNumbersElement& element) {
    unsigned long index;
    const unsigned long status = appendIndex(GetNumbersBody(), &index);
    return status ? status : Insert(index, element);
}

// The stream operators report failure by throwing, since they return the handle for chaining.
// Numbers appended earlier in a chain stay when a later one fails.
WYNumbers& WYNumbers::operator<<(const double& number) {
    wy::ThrowIfFailed(Append(number));
    return *this;
}

WYNumbers& WYNumbers::operator<<(const WYNumbers& other) {
    wy::ThrowIfFailed(Append(other));
    return *this;
}

WYNumbers& WYNumbers::operator<<(const WYNumbersElement& element) {
    wy::ThrowIfFailed(Append(element));
    return *this;
}

unsigned long WYNumbers::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetNumbersBody()->Delete(index, count);
}

unsigned long WYNumbers::DeleteAll() {
    // Nothing to delete counts as success here, whereas Delete with a position reports an empty
    // handle as an error.
    if (!Body) return 0;
    return GetNumbersBody()->DeleteAll();
}

unsigned long WYNumbers::SetValue(const double& number) {
    // An existing body is changed in place and not replaced, so elements already handed out see
    // the new value.
    if (Body) return GetNumbersBody()->SetValue(number);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    return wy::StatusOf([&] { Assign(nullptr, new WYNumbersBody(&number, TYPE_NUMBER, sizeof number)); });
}

unsigned long WYNumbers::SetValue(const WYNumbers& other) {
    // Either body may be null. The lambda lets the helper bind a body to this handle, attached to
    // no note.
    return wy::CopyListValue(GetNumbersBody(), other.GetNumbersBody(),
                             [this](WYNumbersBody* body) { Assign(nullptr, body); });
}

unsigned long WYNumbers::SetValue(const WYNumbersElement& element) {
    double number = 0;
    const unsigned long status = wy::StatusOf([&] { number = element; });
    return status ? status : SetValue(number);
}

// ---- WYNumbersElement --------------------------------------------------------------------------

WYNumbersElement::WYNumbersElement(WYNumbersBody* numbersb, unsigned long index) {
    WY_ASSERT_TEXT(numbersb != nullptr, "numbersb", kModule);
    WY_ASSERT_TEXT(index < numbersb->GetCount(), "index < numbersb->GetCount()", kModule);
    Body = numbersb;
    // Keeps the body alive for as long as the element exists, even if the handle it came from goes
    // away; the destructor gives this hold back.
    wy::HoldBody(Body);
    // The position is fixed: after an insertion or deletion ahead of it, the element refers to
    // whatever number now stands there.
    Index = static_cast<std::uint32_t>(index);
}

WYNumbersElement::WYNumbersElement(const WYNumbersElement& other)
    : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    // Each element releases one hold in its destructor, so a copy must take its own.
    wy::HoldBody(Body);
}

WYNumbersElement::~WYNumbersElement() { wy::ReleaseBody(Body); }

WYCLASSID WYNumbersElement::GetClassID() const { return WYCLASSID_WYNUMBERSELEMENT; }

// Throws WYERR_SUBSCRIPT if the list has shrunk since: an element at index 2 fails once only two
// elements are left.
WYNumbersElement::operator double() const { return Body->GetEntry(Index); }

WYNumbersElement& WYNumbersElement::operator=(const double& number) {
    wy::ThrowIfFailed(Body->SetEntry(Index, number));
    return *this;
}

WYNumbersElement& WYNumbersElement::operator=(const WYNumbersElement& other) {
    // Copies the number, not the reference, so a[0] = a[1] changes the list and leaves both
    // elements where they point. The cast selects the overload for double; without it this
    // operator would call itself.
    if (&other != this) *this = static_cast<double>(other);
    return *this;
}
