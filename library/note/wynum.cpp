// Number values: one number (type 0x300) or a list of numbers (0x301: {WORD list count, WORD
// range count}, the numbers, then range pairs of two numbers), changed element by element in
// place. This library writes no range pairs, but keeps those a stored value holds: a range
// element reads as its lower bound, numbers are inserted among the numbers only, and a range
// element is not overwritten by a number.
#include "wynoteint.h"
#include "wynumbers.h"
#include "wysession.h"

namespace {

constexpr const char* kModule = "wynum";

double toDouble(const unsigned char* bytes) {
    double d;
    std::memcpy(&d, bytes, sizeof d);
    return d;
}

std::array<unsigned char, 8> fromDouble(double d) {
    std::array<unsigned char, 8> bytes;
    std::memcpy(bytes.data(), &d, sizeof d);
    return bytes;
}

}  // namespace

// ---- WYNumbersBody -----------------------------------------------------------------------------

WYNumbersBody::WYNumbersBody(const void* value, unsigned short type, unsigned short length) {
    WY_ASSERT_TEXT(type == TYPE_NUMBER || type == TYPE_NUMBER_RANGE,
                   "qsftype == TYPE_NUMBER || qsftype == TYPE_NUMBER_RANGE", kModule);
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

WYNumbersBody::WYNumbersBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {}

WYNumbersBody::~WYNumbersBody() {
    try {
        WYItemBody::Close();
    } catch (...) {
        // A destructor cannot report a failed check.
    }
}

WYCLASSID WYNumbersBody::GetClassID() const { return WYCLASSID_WYNUMBERSBODY; }

double WYNumbersBody::GetEntry(unsigned long index) {
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) wy::Throw(status);
    if (index >= image.count()) wy::Throw(WYERR_SUBSCRIPT);
    if (index < image.singles.size()) return toDouble(image.singles[index].data());
    return toDouble(image.ranges[index - image.singles.size()].data());
}

unsigned long WYNumbersBody::GetNumberCount() {
    wy::RangeImage image;
    const unsigned long status = ReadRangeImage(&image);
    if (status) wy::Throw(status);
    return image.singles.size();
}

unsigned long WYNumbersBody::SetEntry(unsigned long index, const double& number) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    if (index >= image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (index >= image.singles.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const std::size_t offset = ItemType == TYPE_NUMBER_RANGE ? 6 + 8 * index : 2;
    {
        const wy::ValueLock lock(this);
        std::memcpy(lock.get() + offset, &number, sizeof number);
    }
    SetDirty(1);
    return 0;
}

unsigned long WYNumbersBody::SetValue(const double& number) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    status = SetValueSize(10);
    if (status) return status;
    {
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get(), TYPE_NUMBER);
        std::memcpy(lock.get() + 2, &number, sizeof number);
    }
    Count = 1;
    ItemType = TYPE_NUMBER;
    return 0;
}

unsigned long WYNumbersBody::Insert(unsigned long index, const double& number) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    if (index > image.count()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (index > image.singles.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), fromDouble(number));
    return WYCheckStatus(WriteRangeImage(TYPE_NUMBER_RANGE, image));
}

unsigned long WYNumbersBody::Insert(unsigned long index, WYNumbersBody* other) {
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
    // Only numbers go in, among the numbers.
    if (!inserted.ranges.empty() || index > image.singles.size()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    image.singles.insert(image.singles.begin() + static_cast<std::ptrdiff_t>(index), inserted.singles.begin(),
                         inserted.singles.end());
    return WYCheckStatus(WriteRangeImage(TYPE_NUMBER_RANGE, image));
}

unsigned long WYNumbersBody::Delete(unsigned long index, unsigned long count) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    wy::RangeImage image;
    status = ReadRangeImage(&image);
    if (status) return WYCheckStatus(status);
    const unsigned long have = image.count();
    if (index >= have || count > have - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (ItemType != TYPE_NUMBER_RANGE) {
        // The one number of a plain value: the value shrinks to its type word.
        status = SetValueSize(2);
        if (status == 0) Count = 0;
        return status;
    }
    const unsigned long l = image.singles.size();
    const unsigned long singles = index >= l ? 0 : (index + count > l ? l - index : count);
    const unsigned long firstRange = index >= l ? index - l : 0;
    image.singles.erase(image.singles.begin() + static_cast<std::ptrdiff_t>(index < l ? index : l),
                        image.singles.begin() + static_cast<std::ptrdiff_t>((index < l ? index : l) + singles));
    image.ranges.erase(image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange),
                       image.ranges.begin() + static_cast<std::ptrdiff_t>(firstRange + count - singles));
    return WYCheckStatus(WriteRangeImage(TYPE_NUMBER_RANGE, image));
}

unsigned long WYNumbersBody::GetText(WYString* text, WYNumberFormat* format, WYInternational* intl,
                                     const WYString& separator) {
    if (!text) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        std::vector<WYString> texts;
        const unsigned long count = GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            WYString one;
            const unsigned long status = WYNumber(GetEntry(i)).GetText(&one, format, intl);
            if (status) return WYCheckStatus(status);
            texts.push_back(one);
        }
        *text = wy::JoinTexts(texts, separator);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- WYNumbers ---------------------------------------------------------------------------------

WYNumbers::WYNumbers() = default;

WYNumbers::WYNumbers(const WYNumbers& other) : WYItem(other) {}

WYNumbers::WYNumbers(const WYItem& item) : WYItem() {
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (body && body->GetClassID() != WYCLASSID_WYNUMBERSBODY) wy::Throw(WYERR_ITEM_TYPE);
    WYItem::operator=(item);
}

WYNumbers::~WYNumbers() = default;

WYNumbers& WYNumbers::operator=(const WYNumbers& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYNumbers& WYNumbers::operator=(const WYItem& item) {
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (body && body->GetClassID() != WYCLASSID_WYNUMBERSBODY) wy::Throw(WYERR_ITEM_TYPE);
    if (&item != this) WYItem::operator=(item);
    return *this;
}

WYCLASSID WYNumbers::GetClassID() const { return WYCLASSID_WYNUMBERS; }

void WYNumbers::Assign(WYNoteBody* note, WYNumbersBody* body) { WYItem::Assign(note, body); }

WYNumbersBody* WYNumbers::GetNumbersBody() const { return static_cast<WYNumbersBody*>(Body); }

unsigned long WYNumbers::GetCount() const { return Body ? GetNumbersBody()->GetCount() : 0; }

WYNumbersElement WYNumbers::operator[](unsigned long index) const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    if (index >= GetNumbersBody()->GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    return WYNumbersElement(GetNumbersBody(), index);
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
    double number;
    try {
        number = element;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Insert(index, number);
}

namespace {

// Where appended numbers go; a status when the stored counts do not fit.
unsigned long appendIndex(WYNumbersBody* body, unsigned long* index) {
    *index = 0;
    if (!body) return 0;
    try {
        *index = body->GetNumberCount();
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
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

WYNumbers& WYNumbers::operator<<(const double& number) {
    const unsigned long status = Append(number);
    if (status) wy::Throw(status);
    return *this;
}

WYNumbers& WYNumbers::operator<<(const WYNumbers& other) {
    const unsigned long status = Append(other);
    if (status) wy::Throw(status);
    return *this;
}

WYNumbers& WYNumbers::operator<<(const WYNumbersElement& element) {
    const unsigned long status = Append(element);
    if (status) wy::Throw(status);
    return *this;
}

unsigned long WYNumbers::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetNumbersBody()->Delete(index, count);
}

unsigned long WYNumbers::DeleteAll() {
    if (!Body) return 0;
    return GetNumbersBody()->DeleteAll();
}

unsigned long WYNumbers::SetValue(const double& number) {
    if (Body) return GetNumbersBody()->SetValue(number);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    try {
        Assign(nullptr, new WYNumbersBody(&number, TYPE_NUMBER, sizeof number));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNumbers::SetValue(const WYNumbers& other) {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!other.Body) {
        Assign(nullptr, nullptr);
        return 0;
    }
    WYNumbersBody* source = other.GetNumbersBody();
    if (!source->HasValue()) return WYCheckStatus(WYERR_ITEM_NO_VALUE);
    if (Body) return GetNumbersBody()->WYItemBody::SetValue(source);
    try {
        std::string bytes;
        {
            const wy::ValueLock lock(source);
            bytes.assign(reinterpret_cast<const char*>(lock.get()) + 2, source->GetValueSize() - 2);
        }
        auto* body = new WYNumbersBody(bytes.data(), source->GetTypeWord(), static_cast<unsigned short>(bytes.size()));
        body->SetDirty(1);
        Assign(nullptr, body);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNumbers::SetValue(const WYNumbersElement& element) {
    double number;
    try {
        number = element;
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return SetValue(number);
}

// ---- WYNumbersElement --------------------------------------------------------------------------

WYNumbersElement::WYNumbersElement(WYNumbersBody* numbersb, unsigned long index) {
    WY_ASSERT_TEXT(numbersb != nullptr, "numbersb", kModule);
    WY_ASSERT_TEXT(index < numbersb->GetCount(), "index < numbersb->GetCount()", kModule);
    Body = numbersb;
    ++Body->RefCount;
    Index = static_cast<std::uint32_t>(index);
}

WYNumbersElement::WYNumbersElement(const WYNumbersElement& other)
    : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    if (Body) ++Body->RefCount;
}

WYNumbersElement::~WYNumbersElement() {
    if (!Body) return;
    try {
        WY_ASSERT_TEXT(Body->RefCount > 0, "RefCount > 0", "wycommon");
        if (--Body->RefCount == 0) delete Body;
    } catch (...) {
        // A destructor cannot report the failed check.
    }
}

WYCLASSID WYNumbersElement::GetClassID() const { return WYCLASSID_WYNUMBERSELEMENT; }

WYNumbersElement::operator double() const { return Body->GetEntry(Index); }

WYNumbersElement& WYNumbersElement::operator=(const double& number) {
    const unsigned long status = Body->SetEntry(Index, number);
    if (status) wy::Throw(status);
    return *this;
}

WYNumbersElement& WYNumbersElement::operator=(const WYNumbersElement& other) {
    if (&other != this) *this = static_cast<double>(other);
    return *this;
}
