// Text values: one text (type 0x500) or a list of texts (0x501), changed element by element.
// A list value is the type word, a WORD entry count, the entries' WORD lengths and then the
// texts without terminators; a newline inside a stored text is a NUL byte. Lists are read and
// changed through the engine's list calls (prefix flag 1: the value starts with its type
// word): a free-standing value in place in the body's own engine memory, the value of an item
// of a note record in a copy that then replaces it.
#include "wynoteint.h"
#include "wylisthandle.h"
#include "wylibrary.h"
#include "wytext.h"

namespace {

constexpr const char* kModule = "wytext";
constexpr WORD kListHeader = 4;  // type word and entry count

// The engine's status of a list call as a library status.
unsigned long listFailure(STATUS status) { return status; }

}  // namespace

// ---- WYTextBody --------------------------------------------------------------------------------

WYTextBody::WYTextBody(const void* value, unsigned short type, unsigned short length) {
    // The checks come before the value is made, since the rest of the class handles just these two
    // types and picks its path by testing for one of them.
    WY_ASSERT_TEXT(type == TYPE_TEXT || type == TYPE_TEXT_LIST, "qsftype == TYPE_TEXT || qsftype == TYPE_TEXT_LIST",
                   kModule);
    WY_ASSERT_TEXT(length == 0 || value != nullptr, "value", kModule);
    // The length leaves out the type word, which takes 2 more bytes: the text "abc" comes in as
    // length 3 and makes a value of 5 bytes.
    if (length + 2UL > ITEM_MAX_VALUE) wy::Throw(WYERR_INVALID_PARAMETER);
    MakeOwnedValue(type, value, length + 2UL);
    // A value with nothing after its type word has no elements, whichever type it carries. For a
    // list this means that even the entry count is absent, a form that ToRangeType fills in before
    // the first insertion.
    if (length == 0) {
        Count = 0;
    } else if (type == TYPE_TEXT) {
        Count = 1;
    } else {
        // The list is counted in the body's own copy, which lies in engine memory.
        const wy::ValueLock lock(this);
        // A size of 0 means that the counts do not fit the value, so a malformed list is refused
        // here and no body comes into being.
        if (EngListGetSize(lock.get(), TRUE) == 0) wy::Throw(WYERR_CORRUPT);
        Count = EngListGetCount(lock.get(), TRUE);
    }
}

// Count is not worked out here. GetCount does that on demand, for as long as it finds Count
// negative.
WYTextBody::WYTextBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size)
    : WYItemBody(note, item, type, flags, value, size) {}

// The item body's destructor closes the body.
WYTextBody::~WYTextBody() = default;

WYCLASSID WYTextBody::GetClassID() const { return WYCLASSID_WYTEXTBODY; }

// A negative Count means "not counted yet". The first call works it out and later calls return the
// kept number, so a method that changes the value must bring Count up to date itself. A single
// text without bytes counts as 0 elements, not as 1.
unsigned long WYTextBody::GetCount() {
    if (Count < 0) {
        wy::RequireStarted();
        if (!HasValue() || ValueSize <= 2) {
            Count = 0;
        } else if (ItemType == TYPE_TEXT) {
            Count = 1;
        } else {
            const wy::ValueLock lock(this);
            Count = EngListGetCount(lock.get(), TRUE);  // 0 for a list whose counts do not fit
        }
    }
    return static_cast<unsigned long>(Count);
}

// NUL bytes read back as newlines (the string turns them).
WYString WYTextBody::GetEntry(unsigned long index) {
    const wy::ValueView view(this);
    const unsigned char* v = view.get();
    // The index plays no part for a single text: everything after the type word is the entry, 3
    // bytes for a value of 5. Element 0 of an empty single text therefore reads as an empty
    // string.
    if (ItemType == TYPE_TEXT) return wy::EngineString(reinterpret_cast<const char*>(v) + 2, ValueSize - 2);
    WY_ASSERT_TEXT(ItemType == TYPE_TEXT_LIST, "qsftype==TYPE_TEXT_LIST", kModule);
    // An element kept while its list shrank refers past the end.
    if (index >= GetCount()) wy::Throw(WYERR_SUBSCRIPT);
    char* text = nullptr;
    WORD length = 0;
    const STATUS status = EngListGetEntry(const_cast<unsigned char*>(view.get()), TRUE, static_cast<WORD>(index), &text, &length);
    if (status != NOERROR) wy::Throw(status);
    // The text pointer refers to the value itself and has no terminator, so the string is built
    // from pointer and length while the view still stands.
    return wy::EngineString(text, length);
}

// Hands out the list that the engine's calls are to change. For a note's item it is a fresh copy,
// which the caller must either pass to SettleWorkList or free. For a free-standing value it is the
// body's own block, which the caller must not free. Callers therefore test Note before they clean
// up.
unsigned long WYTextBody::TakeWorkList(MEMHANDLE* handle, WORD* size) {
    if (Note) {
        const wy::ValueLock lock(this);
        const WORD listSize = EngListGetSize(lock.get(), TRUE);
        if (listSize == 0) return WYERR_CORRUPT;
        const STATUS status = EngListCopyToHandle(lock.get(), TRUE, handle);
        if (status != NOERROR) return listFailure(status);
        *size = listSize;
        return 0;
    }
    // The list calls take a bare memory handle, with no block within it. The value must therefore
    // lie at block 0 of memory that the body owns before its pool handle can be passed on.
    if (!(State & kOwnsValue) || Value.block != 0 || LocalValue) {
        // A value the body does not own is copied into memory of its own first.
        BLOCKID copy = {0, 0};
        const unsigned long status = CopyValueToBlock(&copy);
        if (status) return status;
        AdoptValue(copy.pool, ItemType, ValueSize);
    }
    UnlockValue(1);  // the engine grows only unlocked blocks
    *handle = Value.pool;
    *size = static_cast<WORD>(ValueSize);
    return 0;
}

// Ends what TakeWorkList began, with the size the engine's calls left and the count the caller
// kept. An item of a note gets the copy as its new value. A free-standing value was already
// changed in place, so just its size is still to be recorded. If the replacement fails, type and
// count stay as they were.
unsigned long WYTextBody::SettleWorkList(MEMHANDLE handle, WORD size, unsigned long count) {
    if (Note) {
        const unsigned long status = ReplaceValue(BLOCKID{handle, 0}, size);
        if (status) return status;
    } else {
        ValueSize = size;
    }
    ItemType = TYPE_TEXT_LIST;
    Count = static_cast<std::int32_t>(count);
    SetDirty(1);
    return 0;
}

// The list is converted, taken, changed and settled, in that order. Putting "de" at index 1 of the
// single text "abc" first makes a list of 9 bytes (type word, count, one length, 3 bytes of text).
// The new entry then adds a length word and 2 bytes, which gives 13.
unsigned long WYTextBody::Insert(unsigned long index, const WYString& text) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    // An index equal to the count is allowed and appends.
    if (index > GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    const std::string bytes = wy::StoredText(text);
    // An entry's length is stored in a WORD, so a longer text is refused before the value is
    // touched; the cast below then loses nothing.
    if (bytes.size() > MAXWORD) return WYCheckStatus(ERR_TOO_BIG);
    status = ToRangeType();
    if (status) return WYCheckStatus(status);
    MEMHANDLE list = NULLHANDLE;
    WORD size = 0;
    status = TakeWorkList(&list, &size);
    if (status) return WYCheckStatus(status);
    const unsigned long count = GetCount();
    const STATUS inserted = EngListInsertEntry(list, TRUE, &size, static_cast<WORD>(index), bytes.data(),
                                               static_cast<WORD>(bytes.size()));
    if (inserted != NOERROR) {
        // Just the copy made for a note's item is freed. Without a note the handle is the body's
        // own value.
        if (Note) wy::Unreported(EngMemFree(list));
        return WYCheckStatus(inserted);
    }
    return WYCheckStatus(SettleWorkList(list, size, count + 1));
}

// Inserts the other value's entries in their order, starting at index. An other value without
// elements changes nothing and counts as success.
unsigned long WYTextBody::Insert(unsigned long index, WYTextBody* other) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (index > GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (!other) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!other->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The other's entries are taken first, so that a list may be inserted into itself.
    std::vector<std::string> entries;
    try {
        const unsigned long otherCount = other->GetCount();
        if (otherCount == 0) return 0;
        // A value without elements takes over the other's value as a whole, so a single text stays
        // a single text and is not turned into a list.
        if (GetCount() == 0) {
            status = SetValue(other);
            if (status) return status;
            SetDirty(1);
            return 0;
        }
        // This lock ends with the try block. When a list is inserted into itself, its value must
        // be unlocked again before the engine can grow it below.
        const wy::ValueLock lock(other);
        if (other->ItemType == TYPE_TEXT) {
            entries.emplace_back(reinterpret_cast<const char*>(lock.get()) + 2, other->ValueSize - 2);
        } else {
            for (unsigned long j = 0; j < otherCount; ++j) {
                char* text = nullptr;
                WORD length = 0;
                const STATUS got = EngListGetEntry(lock.get(), TRUE, static_cast<WORD>(j), &text, &length);
                if (got != NOERROR) return WYCheckStatus(got);
                entries.emplace_back(text, length);
            }
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    status = ToRangeType();
    if (status) return WYCheckStatus(status);
    MEMHANDLE list = NULLHANDLE;
    WORD size = 0;
    status = TakeWorkList(&list, &size);
    if (status) return WYCheckStatus(status);
    unsigned long count = GetCount();
    STATUS failed = NOERROR;
    // Each entry goes one place after the one before: two entries inserted at index 1 land at 1
    // and 2. The running count records how many got in, in case a later one fails.
    for (std::size_t j = 0; j < entries.size() && failed == NOERROR; ++j) {
        // Entries are copied as stored.
        failed = EngListInsertEntry(list, TRUE, &size, static_cast<WORD>(index + j), entries[j].data(),
                                    static_cast<WORD>(entries[j].size()));
        if (failed == NOERROR) ++count;
    }
    if (failed != NOERROR) {
        // After a failure partway, a note's item keeps its old value, because just the copy was
        // changed. A free-standing block already holds the entries that got in, so its size and
        // count must be settled to match. GetCount still gives the old number here, as Count
        // changes only in SettleWorkList.
        if (Note) {
            wy::Unreported(EngMemFree(list));
        } else if (count != GetCount()) {
            // What the free-standing value took stays.
            wy::Unreported(SettleWorkList(list, size, count));
        }
        return WYCheckStatus(failed);
    }
    return WYCheckStatus(SettleWorkList(list, size, count));
}

// Removes count elements from index on. The range must lie wholly inside the value, and a count of
// 0 is refused.
unsigned long WYTextBody::Delete(unsigned long index, unsigned long count) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long have = GetCount();
    // The first test keeps the subtraction from wrapping, and subtracting avoids an overflow of
    // index + count. With 5 elements, index 3 and count 3, the test is 3 > 2, which is out of
    // range.
    if (index >= have || count > have - index) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // A single text can get here only with index 0 and count 1, so the whole text goes and just
    // the type word is left. The type stays TYPE_TEXT.
    if (ItemType == TYPE_TEXT) {
        status = SetValueSize(2);
        if (status == 0) {
            Count = 0;
            SetDirty(1);
        }
        return status;
    }
    MEMHANDLE list = NULLHANDLE;
    WORD size = 0;
    status = TakeWorkList(&list, &size);
    if (status) return WYCheckStatus(status);
    unsigned long remaining = have;
    STATUS failed = NOERROR;
    if (count == have) {
        failed = EngListDeleteAll(list, TRUE, &size);
        if (failed == NOERROR) remaining = 0;
    } else {
        // The index stays the same because later entries move down after each deletion: deleting 2
        // from index 1 of A, B, C, D removes B and then C.
        for (unsigned long i = 0; i < count && failed == NOERROR; ++i) {
            failed = EngListDeleteEntry(list, TRUE, &size, static_cast<WORD>(index));
            if (failed == NOERROR) --remaining;
        }
    }
    // As in Insert, a note's copy is dropped, while a free-standing value must be settled once at
    // least one entry has gone.
    if (failed != NOERROR) {
        if (Note)
            wy::Unreported(EngMemFree(list));
        else if (remaining != have)
            wy::Unreported(SettleWorkList(list, size, remaining));
        return WYCheckStatus(failed);
    }
    return WYCheckStatus(SettleWorkList(list, size, remaining));
}

unsigned long WYTextBody::SetEntry(unsigned long index, const WYString& text) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    // Only an existing element is set: element 0 of an empty value (or of a null list's own
    // empty element) is out of range too. A single text is replaced whole.
    if (index >= GetCount()) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    if (ItemType == TYPE_TEXT) return SetValue(text);
    // The new entry goes in before the old one is deleted, so a failed insertion leaves the old
    // entry in place. Setting index 1 of A, B, C to X gives A, X, B, C and then A, X, C. For a
    // moment the list holds both entries, so both must fit.
    const unsigned long inserted = Insert(index, text);
    if (inserted) return inserted;
    return Delete(index + 1, 1);
}

// Makes the value a single text, whatever it was before. The type word in the stored bytes and
// ItemType are both written, since a list may have stood here and the two must agree. An empty
// text leaves 2 bytes and a count of 0, the same number GetCount would work out.
unsigned long WYTextBody::SetValue(const WYString& text) {
    unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    const std::string bytes = wy::StoredText(text);
    status = SetValueSize(bytes.size() + 2);
    if (status) return status;
    {
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get(), TYPE_TEXT);
        if (!bytes.empty()) std::memcpy(lock.get() + 2, bytes.data(), bytes.size());
    }
    Count = bytes.empty() ? 0 : 1;
    ItemType = TYPE_TEXT;
    SetDirty(1);
    return 0;
}

// Searches from the front and gives the first match. When nothing matches, or there are no
// elements, the not-found warning is returned and *index is left alone.
unsigned long WYTextBody::FindEntry(const WYString& text, unsigned long* index) {
    const unsigned long status = CheckValue();
    if (status) return WYCheckStatus(status);
    if (!index) return WYCheckStatus(WYERR_NULL_POINTER);
    if (text.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        const unsigned long count = GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            if (WYStringCompare(GetEntry(i), text, 0) == 0) {
                *index = i;
                return 0;
            }
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return WYWARN_NOT_FOUND;
}

// Brings the value into list form, which the insertions need before they call TakeWorkList. The
// elements stay the same: a text becomes a list of one entry, an empty text a list of none.
unsigned long WYTextBody::ToRangeType() {
    if (ItemType == TYPE_TEXT_LIST && ValueSize < kListHeader) {
        // A list value without even its count is an empty list.
        const unsigned long status = SetValueSize(kListHeader);
        if (status) return status;
        const wy::ValueLock lock(this);
        wy::WriteWord(lock.get() + 2, 0);
        Count = 0;
        return 0;
    }
    if (ItemType != TYPE_TEXT) return 0;
    WY_ASSERT_TEXT(ValueSize >= 2, "value_size >= sizeof(WORD)", kModule);
    const std::uint32_t length = ValueSize - 2;
    // In a list the text needs the 4 header bytes and its own length word besides its bytes: "abc"
    // grows from 5 bytes to 3 + 2 + 4 = 9. A text that fits as a single value can therefore be too
    // long as a list.
    if (length + 2u + kListHeader > ITEM_MAX_VALUE) return WYCheckStatus(ERR_TOO_BIG);
    MEMHANDLE list = NULLHANDLE;
    void* address = nullptr;
    WORD size = 0;
    const WORD entries = length ? 1 : 0;
    STATUS status = EngListCreate(entries, static_cast<WORD>(length), TRUE, &list, &address, &size);
    if (status != NOERROR) return WYCheckStatus(status);
    if (entries) {
        const wy::ValueLock lock(this);
        status = EngListSetEntry(address, TRUE, 0, reinterpret_cast<const char*>(lock.get()) + 2,
                                 static_cast<WORD>(length));
    }
    // The new list is unlocked whether or not its entry could be set, because it is freed or
    // handed over next. The first failure is the one that gets reported.
    const STATUS unlocked = EngMemUnlock(list);
    if (status == NOERROR) status = unlocked;
    if (status != NOERROR) {
        wy::Unreported(EngMemFree(list));
        return WYCheckStatus(status);
    }
    // Any lock on the old value is given up before the new list takes its place.
    UnlockValue(1);
    if (Note) {
        const unsigned long replaced = ReplaceValue(BLOCKID{list, 0}, size);
        if (replaced) return replaced;
    } else {
        AdoptValue(list, TYPE_TEXT_LIST, size);
    }
    ItemType = TYPE_TEXT_LIST;
    Count = entries;
    return 0;
}

// The reverse of ToRangeType: a list of one entry or none becomes a single text. Longer lists and
// single texts are left alone, with success. A list holding one empty entry ends up as an empty
// text, so its count goes from 1 to 0.
unsigned long WYTextBody::ToPlainType() {
    if (ItemType != TYPE_TEXT_LIST || !HasValue()) return 0;
    WORD length = 0;
    {
        const wy::ValueLock lock(this);
        unsigned char* v = lock.get();
        // A list whose counts do not fit its value is left as it is stored.
        if (ValueSize < kListHeader || EngListGetSize(v, TRUE) == 0) return 0;
        const WORD count = EngListGetCount(v, TRUE);
        if (count > 1) return 0;
        if (count == 1) {
            char* text = nullptr;
            const STATUS status = EngListGetEntry(v, TRUE, 0, &text, &length);
            if (status != NOERROR) return WYCheckStatus(status);
            // The entry lies at offset 6, after the header and its length word, and moves to
            // offset 2. Source and target overlap once the text is longer than 4 bytes, hence
            // memmove.
            std::memmove(v + 2, text, length);
        }
        wy::WriteWord(v, TYPE_TEXT);
    }
    ItemType = TYPE_TEXT;
    Count = length ? 1 : 0;
    // The value is cut last, after the text has moved forward and the lock is gone; cutting it
    // first could lose the end of the text.
    return SetValueSize(length + 2UL);
}

// ---- WYText ------------------------------------------------------------------------------------

WYText::WYText() = default;

WYText::WYText(const WYText& other) : WYItem(other) {}

WYText::WYText(const WYItem& item) : WYItem() {
    // The item is checked before it is taken over, because GetTextBody later casts Body without a
    // check of its own.
    wy::RequireListItem(item, WYCLASSID_WYTEXTBODY);
    WYItem::operator=(item);
}

WYText::~WYText() = default;

WYText& WYText::operator=(const WYText& other) {
    if (&other != this) WYItem::operator=(other);
    return *this;
}

WYText& WYText::operator=(const WYItem& item) {
    wy::RequireListItem(item, WYCLASSID_WYTEXTBODY);
    if (&item != this) WYItem::operator=(item);
    return *this;
}

WYCLASSID WYText::GetClassID() const { return WYCLASSID_WYTEXT; }

void WYText::Assign(WYNoteBody* note, WYTextBody* body) { WYItem::Assign(note, body); }

WYTextBody* WYText::GetTextBody() const { return static_cast<WYTextBody*>(Body); }

unsigned long WYText::GetCount() const { return Body ? GetTextBody()->GetCount() : 0; }

WYTextElement WYText::operator[](unsigned long index) const {
    WYTextBody* body = GetTextBody();
    if (body) {
        // Index 0 passes even for a value without elements. GetEntry then decides: an empty single
        // text reads as an empty string, an empty list throws the subscript error.
        if (index != 0 && index >= body->GetCount()) wy::Throw(WYERR_SUBSCRIPT);
        return WYTextElement(body, index);
    }
    if (index != 0) wy::Throw(WYERR_SUBSCRIPT);
    // An element of an empty value of its own, not attached to this list.
    auto* empty = new WYTextBody(nullptr, TYPE_TEXT, 0);
    // Until an element holds the new body nobody else does, so it is deleted here if making the
    // element fails.
    try {
        return WYTextElement(empty, 0);
    } catch (...) {
        delete empty;
        throw;
    }
}

unsigned long WYText::GetText(WYString* text, const WYString& separator) const {
    if (!text) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYTextBody* body = GetTextBody();
    if (!body) {
        *text = WYString("");
        return 0;
    }
    // All entries are read before *text is set, so a failed read leaves the caller's string as it
    // was.
    try {
        std::vector<WYString> texts;
        const unsigned long count = body->GetCount();
        for (unsigned long i = 0; i < count; ++i) texts.push_back(body->GetEntry(i));
        *text = wy::JoinTexts(texts, separator);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYText::FindEntry(const WYString& text, unsigned long* index) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTextBody()->FindEntry(text, index);
}

unsigned long WYText::Insert(unsigned long index, const WYString& text) {
    if (Body) return GetTextBody()->Insert(index, text);
    if (index != 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // Without a body the text becomes a new single value. An empty text then gives a value with no
    // elements, whereas inserting it through an existing body adds an empty entry.
    return SetValue(text);
}

unsigned long WYText::Insert(unsigned long index, const WYText& other) {
    if (Body) {
        if (!other.Body) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
        return GetTextBody()->Insert(index, other.GetTextBody());
    }
    if (index != 0) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    return SetValue(other);
}

// The element's text is read out first, so an element of this same list can be inserted too.
unsigned long WYText::Insert(unsigned long index, const WYTextElement& element) {
    WYString text;
    try {
        text = static_cast<WYString>(element);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return Insert(index, text);
}

unsigned long WYText::Append(const WYString& text) { return Insert(GetCount(), text); }

unsigned long WYText::Append(const WYText& other) { return Insert(GetCount(), other); }

unsigned long WYText::Append(const WYTextElement& element) { return Insert(GetCount(), element); }

// The stream operators append as Append does, but throw a nonzero status instead of returning it.
WYText& WYText::operator<<(const WYString& text) {
    const unsigned long status = Insert(GetCount(), text);
    if (status) wy::Throw(status);
    return *this;
}

WYText& WYText::operator<<(const WYText& other) {
    const unsigned long status = Insert(GetCount(), other);
    if (status) wy::Throw(status);
    return *this;
}

WYText& WYText::operator<<(const WYTextElement& element) {
    const unsigned long status = Append(element);
    if (status) wy::Throw(status);
    return *this;
}

unsigned long WYText::Delete(unsigned long index, unsigned long count) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetTextBody()->Delete(index, count);
}

unsigned long WYText::DeleteAll() {
    // With no body there is nothing to delete, which counts as success here, unlike in Delete.
    if (!Body) return 0;
    return GetTextBody()->DeleteAll();
}

unsigned long WYText::SetValue(const WYString& text) {
    if (Body) return GetTextBody()->SetValue(text);
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    const std::string bytes = wy::StoredText(text);
    // The type word counts towards the limit, and the check also keeps the cast to unsigned short
    // below from cutting the length.
    if (bytes.size() + 2 > MAXWORD) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        Assign(nullptr, new WYTextBody(bytes.data(), TYPE_TEXT, static_cast<unsigned short>(bytes.size())));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYText::SetValue(const WYText& other) {
    // The callback is how the shared copy routine gives this list a body, attached as a
    // free-standing value without a note.
    return wy::CopyListValue(GetTextBody(), other.GetTextBody(), [this](WYTextBody* body) { Assign(nullptr, body); });
}

unsigned long WYText::SetValue(const WYTextElement& element) {
    WYString text;
    try {
        // The text is copied out before anything is set, as the element may refer to the very
        // value about to be replaced.
        text = static_cast<WYString>(element);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return SetValue(text);
}

// A string split at separators into a text list (the splitting is the string module's).
unsigned long WYString::Parse(const WYString& separators, WYText* out, unsigned short flags) const {
    if (separators.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!out) return WYCheckStatus(WYERR_NULL_POINTER);
    if (flags > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<std::string> elements;  // engine bytes of each element
    bool found = false;
    unsigned long status = wy::SplitString(*this, separators, flags, &elements, &found);
    if (status) return WYCheckStatus(status);
    // A split that yields no elements still gives a list with one empty entry.
    if (elements.empty()) elements.emplace_back();
    status = WYText::MakeList(elements, out);
    if (status) return WYCheckStatus(status);
    // The list has been filled in either case; the warning just tells the caller that the split
    // did not set found.
    return found ? 0 : WYWARN_NOT_FOUND;
}

// Builds the stored bytes itself instead of inserting text by text. *out is assigned at the very
// end, so a size error leaves it unchanged.
unsigned long WYText::MakeList(const std::vector<std::string>& texts, WYText* out) {
    WYText list;
    // A lone empty text takes the list path below, because as a single value it would count as no
    // element at all.
    if (texts.size() == 1 && !texts[0].empty()) {
        // One text is kept as a single value, as appending it to an empty list would.
        std::string value = texts[0];
        for (char& c : value)
            if (c == '\n') c = 0;
        if (value.size() + 2 > MAXWORD) return ERR_TOO_BIG;
        list.Assign(nullptr, new WYTextBody(value.data(), TYPE_TEXT, static_cast<unsigned short>(value.size())));
        *out = list;
        return 0;
    }
    // The total covers the count word, the length words and the texts, but not the type word,
    // which the body adds. For "ab" and "c" it is 2 + 4 + 3 = 9. The lengths then stand at offsets
    // 2 and 4 and the texts start at 6.
    std::size_t total = 2 + 2 * texts.size();
    for (const std::string& t : texts) total += t.size();
    if (texts.size() > MAXWORD || total + 2 > MAXWORD) return ERR_TOO_BIG;
    std::string value(total, '\0');
    auto* v = reinterpret_cast<unsigned char*>(&value[0]);
    wy::WriteWord(v, static_cast<WORD>(texts.size()));
    std::size_t at = 2 + 2 * texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t n = texts[i].size();
        wy::WriteWord(v + 2 + 2 * i, static_cast<WORD>(n));
        for (std::size_t k = 0; k < n; ++k) v[at + k] = texts[i][k] == '\n' ? 0 : static_cast<unsigned char>(texts[i][k]);
        at += n;
    }
    // The body's constructor checks the finished bytes once more and counts the entries from them.
    list.Assign(nullptr, new WYTextBody(value.data(), TYPE_TEXT_LIST, static_cast<unsigned short>(total)));
    *out = list;
    return 0;
}

// ---- WYTextElement -----------------------------------------------------------------------------

WYTextElement::WYTextElement(WYTextBody* textb, unsigned long index) {
    WY_ASSERT_TEXT(textb != nullptr, "textb", kModule);
    WY_ASSERT_TEXT(index == 0 || index < textb->GetCount(), "index == 0 || index < textb->GetCount()", kModule);
    Body = textb;
    // The element holds the body itself, not the WYText it came from, so it stays usable after
    // that list is gone or has been given another body.
    wy::HoldBody(Body);
    Index = static_cast<std::uint32_t>(index);
}

WYTextElement::WYTextElement(const WYTextElement& other) : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    // Each copy takes a hold of its own, to match the release in each destructor.
    wy::HoldBody(Body);
}

WYTextElement::~WYTextElement() { wy::ReleaseBody(Body); }

WYCLASSID WYTextElement::GetClassID() const { return WYCLASSID_WYTEXTELEMENT; }

// The entry is looked up at each read. An element is a position, not a kept text: after an
// insertion before it, it reads a different entry.
WYTextElement::operator WYString() const { return Body->GetEntry(Index); }

WYTextElement& WYTextElement::operator=(const WYString& text) {
    wy::ThrowIfFailed(Body->SetEntry(Index, text));
    return *this;
}

WYTextElement& WYTextElement::operator=(const WYTextElement& other) {
    // Assigning copies the other's text into this element's place in its own list; it does not
    // make this element refer to the other list.
    if (&other != this) *this = static_cast<WYString>(other);
    return *this;
}
