// The body of an entry read from a collection: its data block (header and summary), its kind,
// counts, unread mark and document, and the value of each column, from the summary, from a
// constant value with its special values translated, or from the column formula.
#include "wyviewint.h"
#include "wydatetimes.h"
#include "wydocument.h"
#include "wynumbers.h"

#include <cstring>
#include <new>

namespace {

constexpr const char* kModule = "ventbody";

// Both headers begin with the note ID and have the indent levels at byte 6. In the short one the
// unread word is at byte 8; in the full-text one the score is at byte 8 and the unread word at
// byte 10, which makes it two bytes longer.
constexpr DWORD kHeaderSize = 10;
constexpr DWORD kFullTextHeaderSize = 12;

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

WYVFEntryBody::WYVFEntryBody(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position,
                             const unsigned char* header, DWORD headerSize, const unsigned char* summary,
                             DWORD summarySize, unsigned long* status)
    : WYBody(navigator ? navigator->GetSession() : nullptr) {
    // The result comes out by two ways: Load returns a bad size, which lands in status, but throws
    // for a position level that is too deep or when memory runs out.
    WY_ASSERT_TEXT(status, "error", kModule);
    WY_ASSERT_TEXT(navigator && position && header && headerSize + summarySize,
        "navigator && position && buffer != NULLHANDLE && bufsize", kModule);
    Navigator = navigator;
    *status = Load(navigator, position, header, headerSize, summary, summarySize);
}

unsigned long WYVFEntryBody::Reload(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position,
                                    const unsigned char* header, DWORD headerSize, const unsigned char* summary,
                                    DWORD summarySize) {
    // A body can be refilled only for the navigator it belongs to. The kept column values are not
    // dropped here: KeptValue refills or replaces them when a column is next asked for.
    WY_ASSERT_TEXT(navigator == GetNavigatorBody() && position && header && headerSize + summarySize,
        "navigator && position && buffer != NULLHANDLE && bufsize", kModule);
    return Load(navigator, position, header, headerSize, summary, summarySize);
}

// Defined first, so that the load and the column values take them inline.
inline WYVFEntryBody::Summary WYVFEntryBody::LocateSummary(const unsigned char* data) const {
    // Checks the summary before anyone walks it. A result with a null base means there is no
    // usable summary, and GetColumnItem then goes on to the constant value or the formula.
    Summary summary;
    // Load has made sure that at least two bytes follow the header, so the length word can be
    // read; the item count is read only once the length is known to cover it.
    const DWORD room = DataSize - HeaderSize;
    const unsigned char* base = data + HeaderSize;
    const WORD length = wy::ReadWord(base);
    if (length < 4 || length > room) return summary;
    const WORD items = wy::ReadWord(base + 2);
    // The summary opens with its length and the item count, then holds two length words per item.
    // Two items need 4 + 8 = 12 bytes before the first name.
    if (4UL + 4UL * items > length) return summary;
    summary.base = base;
    summary.length = length;
    summary.items = items;
    return summary;
}

// Finds the k-th value by adding up the lengths before it, as the summary stores no offsets. The
// pointer returned leads into the entry's own block, so it holds until the next Load or Close.
inline bool WYVFEntryBody::SummaryValue(const Summary& summary, WORD k, const unsigned char** value, WORD* length) {
    if (!summary.base || k >= summary.items) return false;
    // With two items of lengths (3, 6) and (2, 4), the names start at 12: the first value is at
    // 15, the second item at 21 and its value at 23.
    DWORD offset = 4UL + 4UL * summary.items;
    for (WORD i = 0; i <= k; ++i) {
        const WORD nameLength = wy::ReadWord(summary.base + 4 + 4 * i);
        const WORD valueLength = wy::ReadWord(summary.base + 6 + 4 * i);
        // Tested for every item on the way, so a bad length ends the walk before an offset outside
        // the summary is used.
        if (offset + nameLength + valueLength > summary.length) return false;
        if (i == k) {
            *value = summary.base + offset + nameLength;
            *length = valueLength;
            return true;
        }
        offset += nameLength + valueLength;
    }
    return false;
}

unsigned long WYVFEntryBody::Load(WYVFNavigatorBody* navigator, const COLLECTIONPOSITION* position,
                                  const unsigned char* header, DWORD headerSize, const unsigned char* summary,
                                  DWORD summarySize) {
    // Everything is checked before anything changes, so that a refused entry leaves a reused
    // body as it was.
    if (position->Level > COLLECTION_MAX_LEVEL) wy::Throw(WYERR_CORRUPT);
    const bool fullText = navigator->IsFTSearch();
    const DWORD headerLength = fullText ? kFullTextHeaderSize : kHeaderSize;
    const DWORD size = headerSize + summarySize;
    // Room for the header and the summary's length word is the least an entry can have; the reads
    // below rely on it.
    if (size < headerLength + 2UL) return 0xC0000066UL;
    // The summary length, little-endian, at headerLength of the header and summary side by side
    // (mostly the first word of the summary).
    DWORD summaryLength;
    // The usual case: the header part is exactly the header, so the length word is the first thing
    // in the summary.
    if (headerSize == headerLength) {
        summaryLength = wy::ReadWord(summary);
    } else {
        // Treats the two parts as one run of bytes. With a header length of 10 and 11 header bytes
        // passed, the low byte is header[10] and the high byte is summary[0].
        auto byteAt = [&](DWORD i) { return i < headerSize ? header[i] : summary[i - headerSize]; };
        summaryLength = byteAt(headerLength) | (static_cast<DWORD>(byteAt(headerLength + 1)) << 8);
    }
    if (size < headerLength + summaryLength) return 0xC0000066UL;
    // The block only grows: a reused body keeps the room of its largest entry, so that a walk
    // neither frees nor clears memory per entry.
    try {
        // Data.size() may therefore be larger than the entry. DataSize gives the bytes in use, and
        // checks must go by that.
        if (Data.size() < size) Data.resize(size);
    } catch (const std::bad_alloc&) {
        wy::Throw(WYERR_NO_MEMORY);
    }
    // The used part of the position is kept; the position object is made when it is asked for.
    wy::CopyUsedPosition(&Stored, position);
    PositionStale = true;
    // What an earlier entry of a reused body knew goes.
    ChildCount = DescendantCount = SiblingCount = 0;
    // Clears kCountsKnown too, so that the next request for a count reads it for this entry.
    EntryFlags = Score = AnyUnread = 0;
    UnreadTable = navigator->GetUnreadList();
    // The header of an entry as read is of a fixed size: copied as such, without a call.
    if (headerSize == kHeaderSize)
        std::memcpy(Data.data(), header, kHeaderSize);
    else if (headerSize == kFullTextHeaderSize)
        std::memcpy(Data.data(), header, kFullTextHeaderSize);
    else
        std::memcpy(Data.data(), header, headerSize);
    // The test matters because the summary pointer is not asserted and may be null when its size
    // is 0.
    if (summarySize) std::memcpy(Data.data() + headerSize, summary, summarySize);
    DataSize = size;
    HeaderSize = static_cast<WORD>(headerLength);
    Refreshed = navigator->GetRefreshed();
    const unsigned char* data = Data.data();
    // A full-text result is a flat list: the siblings are the navigator's count, and children and
    // descendants stay 0. With kCountsKnown set, ReadCounts returns at once.
    if (fullText) {
        EntryFlags |= kFullText;
        SiblingCount = navigator->GetCount();
        EntryFlags |= kCountsKnown;
        // Without kScores the score stays 0, and GetDocument passes that on.
        if (navigator->GetFlags() & WYVFNavigatorBody::kScores) Score = wy::ReadWord(data + 8);
        if (UnreadTable && wy::ReadWord(data + 10)) EntryFlags |= kUnread;
    } else {
        if (UnreadTable && wy::ReadWord(data + 8)) EntryFlags |= kUnread;
    }
    std::memcpy(&NoteID, data, sizeof NoteID);
    IndentLevels = wy::ReadWord(data + 6);
    // The total has to be tested first and against its whole mask: its mask includes the category
    // bit, so the category test alone would take a total for a category.
    if ((NoteID & NOTEID_CATEGORY_TOTAL) == NOTEID_CATEGORY_TOTAL)
        Kind = WYVFENTRYTYPE_TOTAL;
    else if (NoteID & NOTEID_CATEGORY)
        Kind = WYVFENTRYTYPE_CATEGORY;
    else
        Kind = IndentLevels ? WYVFENTRYTYPE_RESPONSE : WYVFENTRYTYPE_MAIN_TOPIC;
    // Comes last because LocateSummary works from DataSize and HeaderSize. The pointers it keeps
    // stay good since Data is not resized again before the next Load.
    Located = LocateSummary(data);
    return 0;
}

void WYVFEntryBody::MakePosition() const {
    Position = &Stored;
    PositionStale = false;
}

WYVFEntryBody::~WYVFEntryBody() { wy::Unreported(Close()); }

// Gives up the values, the block and the summary pointers into it. With DataSize at 0, a later
// GetColumnItem that gets as far as reading a value throws instead of reading freed memory.
unsigned long WYVFEntryBody::Close() {
    ReleaseValues();
    // The swap hands the memory back, whereas clear() could keep the capacity.
    std::vector<unsigned char>().swap(Data);
    DataSize = 0;
    Located = Summary();
    return 0;
}

WYCLASSID WYVFEntryBody::GetClassID() const { return WYCLASSID_WYVFENTRYBODY; }

// ---- Counts, unread mark and document ---------------------------------------------------------------

void WYVFEntryBody::ReadCounts() {
    // Read on first demand and then remembered until the next Load, so walking entries without
    // asking for counts costs no extra read.
    if (EntryFlags & kCountsKnown) return;
    WYVFNavigatorBody* navigator = GetNavigatorBody();
    WY_ASSERT(navigator, kModule);
    if (!navigator->IsOpen()) wy::Throw(navigator->GetClosedStatus());
    COLLECTIONPOSITION at;
    // ReadEntries takes the position by a pointer it may write through, so a copy is passed and
    // the entry's own position stays put.
    std::memcpy(&at, GetPosition().GetCollectionPosition(), sizeof at);
    MEMHANDLE block = NULLHANDLE;
    WORD length = 0;
    DWORD returned = 0;
    // No skip and one entry to return: this reads the entry at the position itself, with nothing
    // but its counts.
    unsigned long status =
        navigator->ReadEntries(&at, 0, 0, 0, 1, READ_MASK_COUNTS, &block, &length, nullptr, &returned, nullptr);
    if (status == WYWARN_NOT_FOUND) wy::Throw(0xC000006AUL);
    if (status) wy::Throw(status);
    COLLECTION_COUNTS counts = {};
    {
        // The inner block ends the lock before EngMemFree is called on the same handle.
        const wy::MemLock lock(block);
        if (lock.get() && length >= sizeof counts) std::memcpy(&counts, lock.get(), sizeof counts);
        else status = 0xC000006AUL;
    }
    // The block is freed even when its contents were too short, and the earlier failure is the one
    // reported.
    status = wy::FirstFailure(status, EngMemFree(block));
    if (status) wy::Throw(status);
    SiblingCount = counts.Siblings;
    ChildCount = counts.Children;
    DescendantCount = counts.Descendants;
    AnyUnread = counts.AnyUnread;
    EntryFlags |= kCountsKnown;
    const COLLECTIONPOSITION* mine = GetPosition().GetCollectionPosition();
    // The counts just read cover the whole collection, so a restricted navigator needs its own
    // depth limit applied to them.
    if (!navigator->IsRestricted()) return;
    const COLLECTIONPOSITION* start = navigator->GetStart().GetCollectionPosition();
    // With a deepest level of 2, an entry at level 2 has its children at level 3, outside the
    // navigator, so both counts become 0.
    if (start->MaxLevel <= mine->Level) {
        ChildCount = 0;
        DescendantCount = 0;
        return;
    }
    // The descendants inside the navigator's levels: a skip from the entry that never climbs
    // above the child level and passes over what lies below the navigator's deepest level.
    std::memcpy(&at, mine, sizeof at);
    // The minimum level ends the skip once the entry's subtree is done; otherwise it would run on
    // into the entries that follow.
    at.MinLevel = static_cast<BYTE>(mine->Level + 1);
    WORD skip = NAVIGATE_NEXT | NAVIGATE_MINLEVEL;
    if (start->MaxLevel < COLLECTION_MAX_LEVEL) {
        WY_ASSERT_TEXT(start->MaxLevel, "maxlvl", kModule);
        at.MaxLevel = start->MaxLevel;
        skip |= NAVIGATE_MAXLEVEL;
    }
    DWORD skipped = 0;
    // Asks to skip as far as possible and to return no entries, so no buffer comes back. The
    // number of entries passed over is the descendant count.
    status = navigator->ReadEntries(&at, skip, 0xFFFFFFFF, 0, 0, 0, nullptr, nullptr, &skipped, nullptr, nullptr);
    if (status) {
        DescendantCount = 0;
        wy::Throw(status == WYWARN_NOT_FOUND ? 0xC000006AUL : status);
    }
    DescendantCount = skipped;
}

unsigned long WYVFEntryBody::GetChildCount() {
    ReadCounts();
    return ChildCount;
}

unsigned long WYVFEntryBody::GetDescendantCount() {
    ReadCounts();
    return DescendantCount;
}

unsigned long WYVFEntryBody::GetSiblingCount() {
    ReadCounts();
    return SiblingCount;
}

int WYVFEntryBody::IsUnread() const {
    // Without an unread list the mark is unknown, which is reported as an error rather than as
    // "read".
    if (!UnreadTable) wy::Throw(WYERR_NEEDS_UNREAD_LIST);
    return (EntryFlags & kUnread) ? 1 : 0;
}

unsigned long WYVFEntryBody::GetDocument(WYDocument* document) {
    if (!document) return wy::Status(WYERR_NULL_POINTER);
    // Category and total rows have no document behind them, so their NoteID must not be used to
    // open one.
    if (Kind != WYVFENTRYTYPE_MAIN_TOPIC && Kind != WYVFENTRYTYPE_RESPONSE) return wy::Status(0xC0000064UL);
    WYVFNavigatorBody* navigator = GetNavigatorBody();
    WY_ASSERT_TEXT(navigator, "Navigator.GetVFNavigatorBody()", kModule);
    document->Assign(navigator->GetEntryDatabaseBody(), NoteID);
    document->SetFTSearchScore(Score);
    return 0;
}

// ---- Column values --------------------------------------------------------------------------------

namespace {

// Equal name bytes: names are short, and a loop costs less than a call.
inline bool sameName(const unsigned char* a, const char* b, WORD length) {
    for (WORD i = 0; i < length; ++i)
        if (a[i] != static_cast<unsigned char>(b[i])) return false;
    return true;
}

// The index of the summary item of the name, or 0xFFFF.
WORD findSummaryItem(const unsigned char* base, WORD length, WORD items, const WYString& name) {
    // Walks the lengths like SummaryValue but compares names on the way. The first match wins, and
    // a length that overruns the summary ends the search as not found.
    DWORD offset = 4UL + 4UL * items;
    for (WORD i = 0; i < items; ++i) {
        const WORD nameLength = wy::ReadWord(base + 4 + 4 * i);
        const WORD valueLength = wy::ReadWord(base + 6 + 4 * i);
        if (offset + nameLength + valueLength > length) return 0xFFFF;
        if (nameLength == name.GetBufLength() && std::memcmp(base + offset, name.GetBuf(), nameLength) == 0) return i;
        offset += nameLength + valueLength;
    }
    return 0xFFFF;
}

}  // namespace

// The value starts with a two-byte type, and the rest goes to the body made for that type. A value
// of two bytes or fewer, or of a type not listed here, gives an empty item.
WYItem WYVFEntryBody::MakeItem(const unsigned char* value, WORD length) {
    WYItem item;
    if (length <= 2) return item;
    const WORD type = wy::ReadWord(value);
    const auto size = static_cast<unsigned short>(length - 2);
    WYItemBody* body = nullptr;
    if (type == TYPE_TIME || type == TYPE_TIME_RANGE)
        body = new WYDatetimesBody(value + 2, type, size);
    else if (type == TYPE_NUMBER || type == TYPE_NUMBER_RANGE)
        body = new WYNumbersBody(value + 2, type, size);
    else if (type == TYPE_TEXT || type == TYPE_TEXT_LIST)
        body = new WYTextBody(value + 2, type, size);
    if (body) item.Assign(nullptr, body);
    return item;
}

inline WYItem WYVFEntryBody::ColumnValue(unsigned long index, const unsigned char* value, WORD length) {
    if (length <= 2) return WYItem();
    const WORD type = wy::ReadWord(value);
    const auto size = static_cast<WORD>(length - 2);
    // Single texts, numbers and times go through the reusable body kept for the column. Lists,
    // ranges and numbers or times not 8 bytes long get a new body from MakeItem.
    if (type == TYPE_TEXT) return KeptValue<WYVFColumnTextBody>(index, type, value + 2, size);
    if (type == TYPE_NUMBER && size == 8) return KeptValue<WYVFColumnNumberBody>(index, type, value + 2, size);
    if (type == TYPE_TIME && size == 8) return KeptValue<WYVFColumnTimeBody>(index, type, value + 2, size);
    return MakeItem(value, length);
}

// Keeps one body per column index and overwrites it from entry to entry, which saves an allocation
// for each value read. The type must match before the cast to Body, because ColumnValue pairs each
// type with one class.
template <class Body>
WYItem WYVFEntryBody::KeptValue(unsigned long index, WORD type, const unsigned char* bytes, WORD length) {
    // Grows just far enough for this index; the slots in between stay empty until their columns
    // are read.
    if (index >= Values.size()) {
        try {
            Values.resize(index + 1);
        } catch (const std::bad_alloc&) {
            wy::Throw(WYERR_NO_MEMORY);
        }
    }
    Kept& kept = Values[index];
    // Refilled only while the entry alone holds it: a handle that kept it keeps its value.
    if (kept.body && kept.type == type && kept.body->RefCount == 1 &&
        static_cast<Body*>(kept.body)->Refill(bytes, length))
        return WYItem(nullptr, kept.body);
    // Reached when the type differs, a caller still holds the value, or Refill declines. The slot
    // is cleared before the release, so it never points at a body already given up.
    if (WYItemBody* old = kept.body) {
        kept.body = nullptr;
        wy::ReleaseReference(old, kModule);
    }
    auto* body = new Body(bytes, length);
    // This is the entry's own reference. It is what makes a count of 1 in the test above mean that
    // no handle outside shares the body.
    ++body->RefCount;
    kept.body = body;
    kept.type = type;
    return WYItem(nullptr, body);
}

// Drops just the entry's reference: a value a caller still holds lives on with that handle.
void WYVFEntryBody::ReleaseValues() {
    for (Kept& kept : Values) {
        if (WYItemBody* old = kept.body) {
            kept.body = nullptr;
            wy::ReleaseReference(old, kModule);
        }
    }
    Values.clear();
}

// Replaces the special codes in a constant text or text list with values for this entry, such as
// its counts. Values without the 0x7F byte come back unchanged, before any count is read or table
// created.
std::string WYVFEntryBody::TranslateConstant(const WYVFColumnBody* column) {
    const std::string& value = column->GetConstantValue();
    if (value.size() <= 2) return value;
    const WORD type = wy::ReadWord(value.data());
    // The search starts at byte 2 so that a type word containing 0x7F is not mistaken for a
    // special code.
    if ((type != TYPE_TEXT && type != TYPE_TEXT_LIST) || value.find('\x7F', 2) == std::string::npos) return value;
    // Needed before the counts are copied below, as they may not have been read for this entry
    // yet.
    ReadCounts();
    const COLLECTION_COUNTS counts = {SiblingCount, ChildCount, DescendantCount, AnyUnread};
    WYVFNavigatorBody* navigator = GetNavigatorBody();
    WYViewFolderBody* view = navigator->GetViewBody();
    WY_ASSERT_TEXT(view, "viewbody", kModule);
    DHANDLE fresh = NULLHANDLE;
    const STATUS created = EngIdTableCreate(4, &fresh);
    if (created != NOERROR) wy::Throw(created);
    // The table goes on every way out; a failure to destroy it is reported on the way that
    // succeeded.
    struct TableGuard {
        DHANDLE table;
        ~TableGuard() {
            if (table) wy::Unreported(EngIdTableDestroy(table));
        }
        void Destroy() {
            const STATUS destroyed = EngIdTableDestroy(table);
            table = NULLHANDLE;
            if (destroyed != NOERROR) wy::Throw(destroyed);
        }
    } guard{fresh};
    // An entry without an unread list passes the new, empty table in its place, so the engine call
    // gets a table either way.
    const DHANDLE unread = UnreadTable ? UnreadTable : fresh;
    std::string title;
    if (WYDatabaseBody* db = view->GetEntryDatabaseBody()) {
        const WYString name = WYGetFileNameFromPath(db->GetFilepath());
        title.assign(name.GetBuf(), name.GetBufLength());
    }
    const WYString viewName = view->GetName();
    const std::string viewTitle(viewName.GetBuf(), viewName.GetBufLength());
    // Room for the text to grow: four times the value, but no less than 128 bytes. A value of 20
    // bytes gets 128, one of 50 bytes gets 200.
    const std::size_t room = value.size() >= 32 ? 4 * value.size() : 128;
    std::string out(room, '\0');
    std::memcpy(&out[0], value.data(), 2);
    auto translate = [&](const char* source, WORD sourceLength, std::size_t at, WORD* written) {
        if (at >= room) wy::Throw(0xC0000068UL);
        // The call takes its buffer size as a 16-bit word, so a larger remainder is cut to 0xFFFF
        // rather than wrapping to a small number.
        const std::size_t left = room - at;
        const STATUS s = EngCollectionTranslateSpecial(source, sourceLength, &out[at],
                                                       static_cast<WORD>(left > 0xFFFF ? 0xFFFF : left), NoteID,
                                                       GetPosition().GetCollectionPosition(), &counts, unread, fresh,
                                                       title.c_str(), viewTitle.c_str(), written);
        if (s != NOERROR || *written > left) wy::Throw(0xC0000068UL);
    };
    if (type == TYPE_TEXT) {
        WORD written = 0;
        translate(value.data() + 2, static_cast<WORD>(value.size() - 2), 2, &written);
        out.resize(2 + written);
        // Destroyed by hand so that a failure can be thrown, which the destructor cannot do; the
        // cleared handle then keeps the destructor from destroying it twice.
        guard.Destroy();
        return out;
    }
    // A text list: the count, the length of each element, then the elements one after another.
    if (value.size() < 4) wy::Throw(0xC0000068UL);
    const WORD count = wy::ReadWord(value.data() + 2);
    // Two elements of 5 and 3 bytes put the texts at 4 + 4 = 8, and the second one at 13. The
    // table of lengths is checked against both the value and the output before it is used.
    const std::size_t texts = 4 + 2UL * count;
    if (texts > value.size() || texts > room) wy::Throw(0xC0000068UL);
    std::memcpy(&out[2], value.data() + 2, 2);
    std::size_t source = texts;
    std::size_t target = texts;
    for (WORD i = 0; i < count; ++i) {
        const WORD length = wy::ReadWord(value.data() + 4 + 2 * i);
        if (source + length > value.size()) wy::Throw(0xC0000068UL);
        WORD written = 0;
        translate(value.data() + source, length, target, &written);
        // A translated element can change length, so its new length is stored and source and
        // target move on separately.
        wy::WriteWord(&out[4 + 2 * i], written);
        source += length;
        target += written;
    }
    out.resize(target);
    guard.Destroy();
    return out;
}

// First decides whether the column shows anything for this kind of entry, returning an empty item
// if not. Then it looks in order to the summary, the constant value and the column formula.
WYItem WYVFEntryBody::GetColumnItem(unsigned long index, int includeHidden) {
    WYVFNavigatorBody* navigator = GetNavigatorBody();
    WY_ASSERT(navigator, kModule);
    if (!navigator->IsOpen()) wy::Throw(navigator->GetClosedStatus());
    WYViewFolderBody* view = navigator->GetViewBody();
    WY_ASSERT_TEXT(view, "viewbody", kModule);
    if (index >= view->GetColumnCount()) wy::Throw(WYERR_OUT_OF_RANGE);
    WYVFColumnBody* column = view->GetColumns()[index];
    WY_ASSERT_TEXT(column, "col", kModule);
    const bool category = Kind == WYVFENTRYTYPE_CATEGORY;
    const bool categorized = column->GetFlags1() & 0x0002;
    const bool responsesOnly = column->GetFlags1() & 0x0010;
    // Category rows fill only categorized columns, and the other kinds, totals included, only the
    // rest.
    if (category != categorized) return WYItem();
    if (Kind != WYVFENTRYTYPE_RESPONSE && responsesOnly) return WYItem();
    if (Kind == WYVFENTRYTYPE_RESPONSE) {
        const unsigned long first = view->GetResponseColumnIndex();
        // A response shows nothing to the right of the response column. With that column at index
        // 2, columns 0 to 2 are still read and column 3 is empty; 0xFFFFFFFF means the view has
        // none.
        if (first != 0xFFFFFFFF && first < index) return WYItem();
    }
    if (!includeHidden && (column->GetFlags1() & 0x0008)) return WYItem();

    if (DataSize == 0) wy::Throw(0xC0000066UL);
    {
        const Summary& summary = Located;
        // The mapping waits for an entry with a usable summary, since it is worked out from one.
        // It must come before GetSummaryIndex below, which depends on it.
        if (!(view->GetState() & WYViewFolderBody::kColumnsMapped) && summary.base)
            view->MapSummaryColumns(summary.base, category ? 0 : 1);
        WORD k = column->GetSummaryIndex();
        const WYString& name = column->GetInternalNameRef();
        // The mapping is the view's; an entry whose items lie otherwise is read by name.
        const unsigned long wanted = name.GetBufLength();
        if (summary.base && wanted) {
            const unsigned char* v = nullptr;
            WORD length = 0;
            bool matches = false;
            if (k != 0xFFFF && SummaryValue(summary, k, &v, &length)) {
                const WORD nameLength = wy::ReadWord(summary.base + 4 + 4 * k);
                // The name lies directly before its value, so stepping back by its length finds it
                // without walking the summary again.
                matches = nameLength == wanted && sameName(v - nameLength, name.GetBuf(), nameLength);
            }
            // The mapped index missed, so the summary is searched by name. The result serves this
            // entry alone and the column's mapping is left as it is.
            if (!matches) {
                k = findSummaryItem(summary.base, summary.length, summary.items, name);
                matches = k != 0xFFFF && SummaryValue(summary, k, &v, &length);
            }
            if (matches) return ColumnValue(index, v, length);
        }
    }
    if (column->HasConstantValue()) {
        const std::string value = TranslateConstant(column);
        return MakeItem(reinterpret_cast<const unsigned char*>(value.data()), static_cast<WORD>(value.size()));
    }
    {
        if (!column->HasFormula()) return WYItem();
        WYItem result;
        unsigned long status;
        // A thrown status and a returned one are both reported as the same code, so callers see a
        // single error for a formula that fails.
        try {
            status = column->GetFormulaRef().Evaluate(&result);
        } catch (unsigned long) {
            status = 0xC0000069UL;
        }
        if (status) wy::Throw(0xC0000069UL);
        return result;
    }
}

// Looks the column up by its title and hands over to GetColumnItem, so hidden columns and entry
// kinds follow the same rules. A failed lookup is thrown with its own status.
WYItem WYVFEntryBody::GetColumnItemByName(const WYString& title, int includeHidden) {
    WYVFNavigatorBody* navigator = GetNavigatorBody();
    WY_ASSERT(navigator, kModule);
    if (!navigator->IsOpen()) wy::Throw(navigator->GetClosedStatus());
    WYViewFolderBody* view = navigator->GetViewBody();
    WY_ASSERT_TEXT(view, "viewbody", kModule);
    unsigned long index = 0;
    const unsigned long found = view->FindColumnByTitle(title, &index);
    if (found) wy::Throw(found);
    return GetColumnItem(index, includeHidden);
}
