// Text values: one text (type 0x500) or a list of texts (0x501), changed element by element.
// A list value is the type word, a WORD entry count, the entries' WORD lengths and then the
// texts without terminators; a newline inside a stored text is a NUL byte. Free-standing
// values are changed in place in the body's own engine memory.
#include "wyinternal.h"
#include "wysession.h"
#include "wytext.h"
#include "npendrel.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kModule = "wytext";
constexpr unsigned long kItemNoValue = 0xC0000040UL;  // "Item is uninitialized, possibly because ..."
constexpr std::size_t kListHeader = 4;               // type word and entry count

WORD readWord(const unsigned char* p) {
    WORD w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void writeWord(unsigned char* p, WORD w) { std::memcpy(p, &w, sizeof w); }

// Checks that the stored count and lengths of a list value fit its size; gives the count.
bool checkList(const unsigned char* value, std::size_t size, WORD* count) {
    if (size < kListHeader) return false;
    const WORD n = readWord(value + 2);
    const std::size_t textsAt = kListHeader + 2u * n;
    if (textsAt > size) return false;
    std::size_t total = 0;
    for (WORD i = 0; i < n; ++i) total += readWord(value + kListHeader + 2u * i);
    if (textsAt + total > size) return false;
    *count = n;
    return true;
}

// Byte offset of the text of entry index in a checked list value.
std::size_t entryOffset(const unsigned char* value, WORD index) {
    std::size_t offset = kListHeader + 2u * readWord(value + 2);
    for (WORD i = 0; i < index; ++i) offset += readWord(value + kListHeader + 2u * i);
    return offset;
}

void newlinesToNul(unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\n') p[i] = 0;
}

// Keeps a value locked while it lives.
class ValueLock {
public:
    explicit ValueLock(WYItemBody* body) : body_(body), value_(static_cast<unsigned char*>(body->LockValue())) {}
    ~ValueLock() { body_->UnlockValue(0); }
    ValueLock(const ValueLock&) = delete;
    ValueLock& operator=(const ValueLock&) = delete;
    unsigned char* get() const { return value_; }

private:
    WYItemBody* body_;
    unsigned char* value_;
};

}  // namespace

// ---- WYTextBody --------------------------------------------------------------------------------

WYTextBody::WYTextBody(const void* value, unsigned short type, unsigned short length) {
    WY_ASSERT_TEXT(type == WYQSF_TYPE_TEXT || type == WYQSF_TYPE_TEXT_LIST,
                   "qsftype == TYPE_TEXT || qsftype == TYPE_TEXT_LIST", kModule);
    WY_ASSERT_TEXT(length == 0 || value != nullptr, "value", kModule);
    AllocValue(type, length + 2UL);
    if (length == 0) {
        Count = 0;
        return;
    }
    ValueLock lock(this);
    std::memcpy(lock.get() + 2, value, length);
    if (type == WYQSF_TYPE_TEXT) {
        Count = 1;
        return;
    }
    WORD count = 0;
    if (!checkList(lock.get(), ValueSize, &count)) wy::Throw(WYERR_CORRUPT);
    Count = count;
}

WYTextBody::~WYTextBody() = default;

WYCLASSID WYTextBody::GetClassID() const { return WYCLASSID_WYTEXTBODY; }

unsigned long WYTextBody::CheckValue() const {
    if (!WYIsPendrelInitialized()) return WYERR_NOT_INITIALIZED;
    if (!HasValue()) return kItemNoValue;
    return 0;
}

unsigned long WYTextBody::GetCount() {
    if (Count < 0) {
        wy::RequireStarted();
        if (!HasValue() || ValueSize <= 2) {
            Count = 0;
        } else if (ItemType == WYQSF_TYPE_TEXT) {
            Count = 1;
        } else {
            ValueLock lock(this);
            WORD count = 0;
            Count = checkList(lock.get(), ValueSize, &count) ? count : 0;
        }
    }
    return static_cast<unsigned long>(Count);
}

unsigned long WYTextBody::ToRangeType() {
    if (ItemType == WYQSF_TYPE_TEXT_LIST && ValueSize < kListHeader) {
        // A list value without even its count is an empty list.
        const unsigned long status = SetValueSize(kListHeader);
        if (status) return status;
        ValueLock lock(this);
        writeWord(lock.get() + 2, 0);
        Count = 0;
        return 0;
    }
    if (ItemType != WYQSF_TYPE_TEXT) return 0;
    std::string text;
    {
        ValueLock lock(this);
        text.assign(reinterpret_cast<const char*>(lock.get()) + 2, ValueSize - 2);
    }
    const WORD entries = text.empty() ? 0 : 1;
    const unsigned long size = kListHeader + (entries ? 2 + text.size() : 0);
    if (size > MAXWORD) return ERR_TOO_BIG;
    const unsigned long status = SetValueSize(size);
    if (status) return status;
    ValueLock lock(this);
    unsigned char* v = lock.get();
    writeWord(v, WYQSF_TYPE_TEXT_LIST);
    writeWord(v + 2, entries);
    if (entries) {
        writeWord(v + kListHeader, static_cast<WORD>(text.size()));
        std::memcpy(v + kListHeader + 2, text.data(), text.size());
    }
    ItemType = WYQSF_TYPE_TEXT_LIST;
    Count = entries;
    return 0;
}

unsigned long WYTextBody::Insert(unsigned long index, const WYString& text) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (index > GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    status = ToRangeType();
    if (status) return WYCheckStatus(status);
    const std::size_t length = text.GetBufLength();
    const std::size_t oldSize = ValueSize;
    WORD count = 0;
    std::size_t offset = 0;
    {
        ValueLock lock(this);
        if (!checkList(lock.get(), oldSize, &count)) return WYCheckStatus(WYERR_CORRUPT);
        if (index > count) return WYCheckStatus(WYERR_OUT_OF_RANGE);
        offset = entryOffset(lock.get(), static_cast<WORD>(index));
    }
    const std::size_t newSize = oldSize + 2 + length;
    if (newSize > MAXWORD || count == MAXWORD) return WYCheckStatus(ERR_TOO_BIG);
    status = SetValueSize(newSize);
    if (status) return WYCheckStatus(status);
    ValueLock lock(this);
    unsigned char* v = lock.get();
    const std::size_t textsAt = kListHeader + 2u * count;
    const std::size_t lengthAt = kListHeader + 2u * index;
    // Texts behind the entry move by its length and its length word; the texts before it and
    // the lengths behind it move by the length word.
    std::memmove(v + offset + 2 + length, v + offset, oldSize - offset);
    std::memmove(v + textsAt + 2, v + textsAt, offset - textsAt);
    std::memmove(v + lengthAt + 2, v + lengthAt, textsAt - lengthAt);
    writeWord(v + lengthAt, static_cast<WORD>(length));
    std::memcpy(v + offset + 2, text.GetBuf(), length);
    newlinesToNul(v + offset + 2, length);
    writeWord(v + 2, static_cast<WORD>(count + 1));
    Count = count + 1;
    SetDirty(1);
    return 0;
}

unsigned long WYTextBody::Delete(unsigned long index, unsigned long count) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long have = GetCount();
    if (index >= have || count > have - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (ItemType == WYQSF_TYPE_TEXT) {
        status = SetValueSize(2);
        if (status == 0) {
            Count = 0;
            SetDirty(1);
        }
        return WYCheckStatus(status);
    }
    std::size_t newSize;
    WORD entries = 0;
    {
        ValueLock lock(this);
        unsigned char* v = lock.get();
        const std::size_t oldSize = ValueSize;
        if (!checkList(v, oldSize, &entries) || index + count > entries) return WYCheckStatus(WYERR_CORRUPT);
        const std::size_t lengthAt = kListHeader + 2u * index;
        const std::size_t offset = entryOffset(v, static_cast<WORD>(index));
        const std::size_t offsetEnd = entryOffset(v, static_cast<WORD>(index + count));
        const std::size_t removedLengths = 2u * count;
        // The lengths behind the run and the texts before it move down over the run's
        // lengths; the texts behind the run move down over both.
        std::memmove(v + lengthAt, v + lengthAt + removedLengths, offset - lengthAt - removedLengths);
        std::memmove(v + offset - removedLengths, v + offsetEnd, oldSize - offsetEnd);
        newSize = oldSize - removedLengths - (offsetEnd - offset);
        entries = static_cast<WORD>(entries - count);
        writeWord(v + 2, entries);
    }
    status = SetValueSize(newSize);
    if (status) return WYCheckStatus(status);
    Count = entries;
    SetDirty(1);
    return 0;
}

unsigned long WYTextBody::SetEntry(unsigned long index, const WYString& text) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    // A single text is replaced whole, also when it is empty.
    if (ItemType == WYQSF_TYPE_TEXT && index == 0) return SetValue(text);
    if (index >= GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (ItemType == WYQSF_TYPE_TEXT) return SetValue(text);
    const unsigned long inserted = Insert(index, text);
    if (inserted) return inserted;
    return Delete(index + 1, 1);
}

unsigned long WYTextBody::SetValue(const WYString& text) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    const std::size_t length = text.GetBufLength();
    status = SetValueSize(length + 2);
    if (status) return WYCheckStatus(status);
    ValueLock lock(this);
    writeWord(lock.get(), WYQSF_TYPE_TEXT);
    std::memcpy(lock.get() + 2, text.GetBuf(), length);
    newlinesToNul(lock.get() + 2, length);
    Count = length ? 1 : 0;
    ItemType = WYQSF_TYPE_TEXT;
    SetDirty(1);
    return 0;
}

unsigned long WYTextBody::FindEntry(const WYString& text, unsigned long* index) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!index) return WYCheckStatus(WYERR_NULL_POINTER);
    if (text.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long count = GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        if (WYStringCompare(GetEntry(i), text, 0) == 0) {
            *index = i;
            return 0;
        }
    }
    return WYWARN_NOT_FOUND;
}

WYString WYTextBody::GetEntry(unsigned long index) {
    std::string bytes;
    {
        ValueLock lock(this);
        const unsigned char* v = lock.get();
        if (ItemType == WYQSF_TYPE_TEXT) {
            bytes.assign(reinterpret_cast<const char*>(v) + 2, ValueSize - 2);
        } else {
            WY_ASSERT_TEXT(ItemType == WYQSF_TYPE_TEXT_LIST, "qsftype==TYPE_TEXT_LIST", kModule);
            WORD count = 0;
            if (!checkList(v, ValueSize, &count)) wy::Throw(WYERR_CORRUPT);
            if (index >= count) wy::Throw(WYERR_SUBSCRIPT);
            const std::size_t offset = entryOffset(v, static_cast<WORD>(index));
            bytes.assign(reinterpret_cast<const char*>(v) + offset, readWord(v + kListHeader + 2u * index));
        }
    }
    // NUL bytes read back as newlines.
    return WYString(reinterpret_cast<const int*>(bytes.data()), bytes.size());
}

// ---- WYText ------------------------------------------------------------------------------------

WYText::WYText() = default;

WYText::WYText(const WYText& other) : WYItem(other) {}

WYText::~WYText() = default;

WYText& WYText::operator=(const WYText& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYCLASSID WYText::GetClassID() const { return WYCLASSID_WYTEXT; }

void WYText::Assign(WYNoteBody* note, WYTextBody* body) { WYItem::Assign(note, body); }

WYTextBody* WYText::GetTextBody() const { return static_cast<WYTextBody*>(Body); }

unsigned long WYText::GetCount() const { return Body ? GetTextBody()->GetCount() : 0; }

WYTextElement WYText::operator[](unsigned long index) const {
    WYTextBody* body = GetTextBody();
    if (body) {
        if (index != 0 && index >= body->GetCount()) wy::Throw(WYERR_SUBSCRIPT);
        return WYTextElement(body, index);
    }
    if (index != 0) wy::Throw(WYERR_SUBSCRIPT);
    // An element of an empty value of its own, not attached to this list.
    auto* empty = new WYTextBody(nullptr, WYQSF_TYPE_TEXT, 0);
    try {
        return WYTextElement(empty, 0);
    } catch (...) {
        delete empty;
        throw;
    }
}

unsigned long WYText::FindEntry(const WYString& text, unsigned long* index) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTextBody()->FindEntry(text, index);
}

unsigned long WYText::Insert(unsigned long index, const WYString& text) {
    if (Body) return GetTextBody()->Insert(index, text);
    if (index != 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    return SetValue(text);
}

unsigned long WYText::Append(const WYString& text) { return Insert(GetCount(), text); }

WYText& WYText::operator<<(const WYString& text) {
    const unsigned long status = Insert(GetCount(), text);
    if (status) wy::Throw(status);
    return *this;
}

unsigned long WYText::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTextBody()->Delete(index, count);
}

unsigned long WYText::SetValue(const WYString& text) {
    if (Body) return GetTextBody()->SetValue(text);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    const std::size_t length = text.GetBufLength();
    if (length + 2 > MAXWORD) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::string bytes(text.GetBuf(), length);
    newlinesToNul(reinterpret_cast<unsigned char*>(&bytes[0]), length);
    Assign(nullptr, new WYTextBody(bytes.data(), WYQSF_TYPE_TEXT, static_cast<unsigned short>(length)));
    return 0;
}

unsigned long WYText::MakeList(const std::vector<std::string>& texts, WYText* out) {
    WYText list;
    if (texts.size() == 1 && !texts[0].empty()) {
        // One text is kept as a single value, as appending it to an empty list would.
        std::string value = texts[0];
        newlinesToNul(reinterpret_cast<unsigned char*>(&value[0]), value.size());
        if (value.size() + 2 > MAXWORD) return ERR_TOO_BIG;
        list.Assign(nullptr, new WYTextBody(value.data(), WYQSF_TYPE_TEXT, static_cast<unsigned short>(value.size())));
        *out = list;
        return 0;
    }
    std::size_t total = 2 + 2 * texts.size();
    for (const std::string& t : texts) total += t.size();
    if (texts.size() > MAXWORD || total + 2 > MAXWORD) return ERR_TOO_BIG;
    std::string value(total, '\0');
    auto* v = reinterpret_cast<unsigned char*>(&value[0]);
    writeWord(v, static_cast<WORD>(texts.size()));
    std::size_t at = 2 + 2 * texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t n = texts[i].size();
        writeWord(v + 2 + 2 * i, static_cast<WORD>(n));
        if (n) std::memcpy(v + at, texts[i].data(), n);
        newlinesToNul(v + at, n);
        at += n;
    }
    list.Assign(nullptr, new WYTextBody(value.data(), WYQSF_TYPE_TEXT_LIST, static_cast<unsigned short>(total)));
    *out = list;
    return 0;
}

// ---- WYTextElement -----------------------------------------------------------------------------

WYTextElement::WYTextElement(WYTextBody* textb, unsigned long index) {
    WY_ASSERT_TEXT(textb != nullptr, "textb", kModule);
    WY_ASSERT_TEXT(index == 0 || index < textb->GetCount(), "index == 0 || index < textb->GetCount()", kModule);
    Body = textb;
    ++Body->RefCount;
    Index = static_cast<std::uint32_t>(index);
}

WYTextElement::WYTextElement(const WYTextElement& other) : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    if (Body) ++Body->RefCount;
}

WYTextElement::~WYTextElement() {
    if (!Body) return;
    try {
        WY_ASSERT_TEXT(Body->RefCount > 0, "RefCount > 0", "wycommon");
        if (--Body->RefCount == 0) delete Body;
    } catch (...) {
        // A destructor cannot report the failed check.
    }
}

WYCLASSID WYTextElement::GetClassID() const { return WYCLASSID_WYTEXTELEMENT; }

WYTextElement::operator WYString() const { return Body->GetEntry(Index); }

WYTextElement& WYTextElement::operator=(const WYString& text) {
    const unsigned long status = Body->SetEntry(Index, text);
    if (status) wy::Throw(status);
    return *this;
}

WYTextElement& WYTextElement::operator=(const WYTextElement& other) {
    if (&other != this) *this = static_cast<WYString>(other);
    return *this;
}
