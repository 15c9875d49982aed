// The model level of rich text, the bottom of the folder: the bodies behind the rich-text
// handles (objects, base containers, elements, containers, text runs, cursors), the composite
// and rich-text item bodies, the record parser and writer, the journal of an edit, and the
// bodies of the style records the parser builds with their internal record handles. The levels
// above include it through their own headers (docs/layout.md).
#pragma once

#include "wynoteint.h"
#include "wylinks.h"
#include "wymblock.h"
#include "wynote.h"
#include "wyrichtx.h"
#include "wyrtattach.h"
#include "wyrtobj.h"
#include "wyrtstyl.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

class WYAnchorLink;
class WYAnchorLocation;
class WYButton;
class WYDatabaseLink;
class WYDocumentLink;
class WYFormField;
class WYPendrelSession;
class WYRTComputedSubform;
class WYRTSubform;
class WYViewLink;
class WYFormulaPopup;
class WYHotspot;
class WYLinkHotspot;
class WYActionHotspot;
class WYMivoraScript;
class WYSimpleAction;
class WYSimpleActions;
class WYTable;
class WYTextPopup;
class WYURLLink;
class WYFontStyleBody;
class WYFontTableBody;
class WYNamedStyleBody;
class WYPABDefinitionBody;
class WYPABStyleNameBody;
class WYParagraphStyleBody;
class WYDocument;
class WYViewFolder;
class WYRichTextBody;
class WYRTBaseContainerBody;
class WYRTContainerBody;
class WYRTCursorBody;
class WYRTObjectBody;
class WYStylizedTextBody;
class WYRTParser;

namespace wy {

// What an insertion enters in a form's lists (the editing level's header).
struct FormRegistration;

constexpr std::uint32_t kRTMaxIndex = 4000000000u;
constexpr std::uint32_t kRTUnsetIndex = 0xEE6B2801u;
// The least step per value between neighbours at which an insertion takes its place without a
// renumbering, and the step a very large gap is cut to, so that later insertions on both sides
// of the new object still find room.
constexpr std::uint32_t kLeastStep = 1000;
constexpr std::uint32_t kLargeStep = 1000000;
constexpr std::uint32_t kCutStep = 100000;
// Records longer than this are corrupt; output blocks of a rich-text item hold at most this.
constexpr unsigned long kMaxRecordLength = 66560;
constexpr unsigned long kSegmentSize = 40960;
// Containers a parser keeps open at most.
constexpr unsigned kParserStackSize = 10;

// Text going into rich text with every line feed's carriage returns dropped: a line feed ends
// a line together with the "\r"s right before it ("\r\n", "\r\r\n"), so that a line end
// written the Windows way (or converted to it twice) is one line end, a paragraph or one line
// break; a "\r" anywhere else is text and stays. Taking text through it again changes nothing,
// so every road into rich text gives the same text however many steps pass it on
// (rtrunbody.cpp). The text itself when it holds no "\r".
WYString WithLineFeeds(const WYString& text);

// A counted reference to a body without a handle object: one pointer, the body's count raised
// while it is held.
template <class T>
class BodyRef {
public:
    BodyRef() = default;
    explicit BodyRef(T* p) { reset(p); }
    ~BodyRef() { reset(); }
    BodyRef(const BodyRef&) = delete;
    BodyRef& operator=(const BodyRef&) = delete;
    BodyRef(BodyRef&& other) noexcept : p_(other.release()) {}
    BodyRef& operator=(BodyRef&& other) {
        if (&other != this) {
            reset();
            p_ = other.release();
        }
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Holds p (null lets go); the new reference is taken before the old one is dropped.
    void reset(T* p = nullptr) {
        if (p) ++p->RefCount;
        T* old = p_;
        p_ = p;
        if (old) ReleaseReference(old, "wyrtobjb");
    }
    // Takes over the reference another holder counted (this one holds nothing yet).
    void adopt(T* p) { p_ = p; }
    // Gives up the reference without dropping its count; the caller takes it over.
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

// Values that few bodies have, kept by body in a table beside them rather than as a member of
// each: a parsed item holds a body for each of its records. Only a body itself changes its
// entry, so a value found stays in place while the body uses it. An empty value is no entry.
template <class Value>
class SideTable {
public:
    // The body's value (null: none). Recent hits on the thread are remembered (a few dozen,
    // by body), so that the bodies being edited skip the lock and the hash; a remembered hit
    // is good while no entry was taken away since (a replaced value stays in its entry).
    Value* Find(const void* body) {
        Hit& hit = recentHits()[(reinterpret_cast<std::uintptr_t>(body) * 0x9E3779B97F4A7C15ull) >> 58];
        if (hit.table == this && hit.body == body && hit.generation == generation_.load(std::memory_order_acquire))
            return hit.value;
        const std::lock_guard<std::mutex> guard(lock_);
        const auto found = values_.find(body);
        if (found == values_.end()) return nullptr;
        hit = Hit{this, body, &found->second, generation_.load(std::memory_order_relaxed)};
        return &found->second;
    }
    // Gives the body the value (an empty one takes the entry away); the old value is destroyed
    // outside the table's lock, as destroying it may reach the table again. Throws 0xC0000028
    // when there is no memory for the entry.
    void Put(const void* body, Value value) {
        Value old;  // declared before the lock, so destroyed after it is let go
        const std::lock_guard<std::mutex> guard(lock_);
        const auto found = values_.find(body);
        if (found != values_.end()) {
            old = std::move(found->second);
            if (value) {
                found->second = std::move(value);
            } else {
                generation_.fetch_add(1, std::memory_order_acq_rel);
                values_.erase(found);
            }
        } else if (value) {
            try {
                values_.emplace(body, std::move(value));
            } catch (const std::bad_alloc&) {
                Throw(WYERR_NO_MEMORY);
            }
        }
    }
    // Entries held.
    std::size_t Size() {
        const std::lock_guard<std::mutex> guard(lock_);
        return values_.size();
    }

private:
    struct Hit {
        const SideTable* table;
        const void* body;
        Value* value;
        std::uint64_t generation;
    };
    static Hit* recentHits() {
        static thread_local Hit hits[64] = {};
        return hits;
    }
    std::mutex lock_;
    std::atomic<std::uint64_t> generation_{0};
    std::unordered_map<const void*, Value> values_;
};

// The tables: private value blocks of records that changed, the rich-text item body of a top
// container.
SideTable<std::unique_ptr<WYMemoryBlock>>& ValueBlocks();
SideTable<BodyRef<WYRichTextBody>>& TopRichTexts();

// Storage for the bodies one record parse makes (see rtarena.cpp): while an ArenaScope holds it,
// rich-text bodies made on the thread come from its chunks. A chunk lives until the arena is
// gone and every body in it was deleted, so bodies may outlive the parse and the tree.
class BodyArena {
public:
    struct Chunk;
    BodyArena() = default;
    ~BodyArena();
    BodyArena(const BodyArena&) = delete;
    BodyArena& operator=(const BodyArena&) = delete;
    // Room for a body (null: the library allocator is to make it).
    void* Allocate(std::size_t size) {
        if (size == 0 || size >= kLargestBody) return nullptr;
        size = (size + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(Limit - Cursor) < size) return AllocateInNewChunk(size);
        void* body = Cursor;
        Cursor += size;
        ++Allocated;
        return body;
    }
    // A body at least this large goes to the library allocator, so a chunk never holds few bodies.
    static constexpr std::size_t kLargestBody = 1024;

private:
    void* AllocateInNewChunk(std::size_t size);
    void Seal();
    Chunk* Current = nullptr;
    char* Cursor = nullptr;        // the next free byte of the current chunk
    char* Limit = nullptr;         // the end of the current chunk
    std::uint32_t Allocated = 0;   // bodies handed out from the current chunk
};

class ArenaScope {
public:
    explicit ArenaScope(BodyArena* arena);
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;

private:
    BodyArena* Previous;
};

// The records of a deep copy (see rtcopyblocks.cpp): while a CopyScope holds it, every record
// copied on the thread goes into engine blocks of the copy's own, filled front to back, and is
// read in place from there as a loaded record is from its item, rather than each getting a
// private value block. A block counts the bodies that read from it (a body flagged
// kCopyBlock holds one count) and is freed with the last of them, so a copy may be dropped,
// outlive its source or go into any tree.
class CopyBlocks {
public:
    // A copy of one record (and those it holds) starts with a block of the first record's size.
    explicit CopyBlocks(bool oneRecord);
    ~CopyBlocks();
    CopyBlocks(const CopyBlocks&) = delete;
    CopyBlocks& operator=(const CopyBlocks&) = delete;
    // Copies the record (even size) into the current block, or a new one when it does not fit,
    // and counts one more reader of that block: where it went. Throws.
    void Place(const unsigned char* record, std::uint32_t size, MEMHANDLE* handle, std::uint32_t* offset);
    // The address of a source record's engine block, locked once for the whole copy (null: the
    // engine refused it).
    const unsigned char* SourceAddress(MEMHANDLE handle);

private:
    void Seal();
    std::unordered_map<MEMHANDLE, const unsigned char*> Sources;  // locked until the copy ends
    MEMHANDLE LastSource = 0;
    const unsigned char* LastAddress = nullptr;
    MEMHANDLE Current = 0;
    unsigned char* Base = nullptr;  // the current block, locked while it is filled
    std::uint32_t Used = 0;
    std::uint32_t Capacity = 0;
    std::uint32_t Growth;  // the least capacity of the next block
};

// Makes a deep copy's records go into blocks of its own (and, for a copy of many objects, its
// bodies come from an arena, as a load's do); a scope inside another, or without a source,
// does nothing. Without memory for its parts the copy goes on as any other copy.
class CopyScope {
public:
    explicit CopyScope(const WYRTObjectBody* source);
    ~CopyScope();
    CopyScope(const CopyScope&) = delete;
    CopyScope& operator=(const CopyScope&) = delete;

private:
    std::unique_ptr<CopyBlocks> Blocks;
    std::unique_ptr<BodyArena> Arena;
    std::unique_ptr<ArenaScope> InArena;
};

// The copy blocks of the thread's deep copy (null: none).
CopyBlocks* CurrentCopyBlocks();
// Drops count readers of a copy block; the last frees it. A failure is not reported: the
// readers are gone either way.
void ReleaseCopyBlock(MEMHANDLE handle, std::uint32_t count);

// Room from the thread's current arena (null: none, or the body is too large for it).
void* AllocateParsedBody(std::size_t size);
// Gives back the size bytes of a body when an arena holds it; false for any other block.
bool FreeParsedBody(void* p, std::size_t size);
// The bytes of the chunks kept for the next parse, and their release (the benchmark measures
// the tree without them).
std::size_t KeptArenaBytes();
void ReleaseKeptArenaChunks();

// For each rich-text type, the set of the types it is (itself and its parents up the chain),
// as bits of two words; and the type test on it (the wanted type must be 1..69, else
// 0xC000001A is thrown, as the public tag does).
struct RTTypeSets {
    std::uint64_t of[70][2];
};
extern const RTTypeSets kRTTypeSets;
inline int RTTypeIsA(unsigned type, WYRTTYPE wanted) {
    const int w = static_cast<int>(wanted);
    if (w < 1 || w > 69) Throw(WYERR_OUT_OF_RANGE);
    return (kRTTypeSets.of[type][w / 64] >> (w % 64)) & 1 ? TRUE : FALSE;
}
// A type in 0..69, else 0xC000001A is thrown.
inline std::uint8_t CheckedRTType(WYRTTYPE type) {
    const int value = static_cast<int>(type);
    if (value < 0 || value >= 70) Throw(WYERR_OUT_OF_RANGE);
    return static_cast<std::uint8_t>(value);
}

// How many times a rich-text body was marked dirty on this thread so far: a span in which the
// count did not move marked nothing dirty (a parse then leaves a clean tree).
std::uint64_t DirtyMarksOnThread();

// Reaches the protected members of the rich-text handles from inside the library.
struct RTAccess {
    static WYRTObjectBody* Body(const WYRTObject& o) { return o.GetRTObjectBody(); }
    // Shares the body without a type check.
    static void Bind(WYRTObject& o, WYRTObjectBody* body) { o.BindBody(body); }
    // Shares the body through the handle's typed assignment (may throw 0xC0000021).
    static void Assign(WYRTObject& o, WYRTObjectBody* body) { o = body; }
    static WYRTObject Char(WYStylizedTextBody* run, unsigned long offset) { return WYRTObject(run, offset); }
    // A handle that shares the body (null: a null handle), without a type check.
    static WYRTObject Handle(WYRTObjectBody* body) {
        WYRTObject o;
        if (body) o.BindBody(body);
        return o;
    }
    static unsigned long CopyRTObject(WYRTObject& o, const WYRTObject& source, WYRTCOPYOPTIONS options) {
        return o.CopyRTObject(source, options);
    }
    static int HasOffset(const WYRTObject& o) { return o.HasOffset(); }
    static WYRTCursorBody* CursorBody(const WYRTCursor& c) { return c.CursorBody(); }
    static WYRTCursor MakeCursor(const WYRTElement& element, int after) { return WYRTCursor(element, after); }
    static void SetCursorBody(WYRTCursor& c, WYRTCursorBody* body) { c = body; }
    static unsigned long GetNextObject(const WYRTCursor& c, WYRTObject* o) { return c.GetNextObject(o); }
    static unsigned long GetPreviousObject(const WYRTCursor& c, WYRTObject* o) { return c.GetPreviousObject(o); }
    static unsigned long FindParagraphStyle(const WYRTContainer& c, const WYRTObject& o, WYParagraphStyle& s) {
        return c.FindParagraphStyle(o, s);
    }
    static unsigned long SetTopContainer(WYRTContainer& c, WYRichTextBody* body) { return c.SetTopContainer(body); }
    static unsigned short GetNewPABID(WYRTContainer& c) { return c.GetNewPABID(); }
    static WYFontTableBody* FontTableBody(const WYFontTable& t) { return t.GetFontTableBody(); }
    static void SetFontTable(WYFontTable& t, WYFontTableBody* body) { t = body; }
    static WYFontStyleBody* FontStyleBody(const WYFontStyle& s) { return s.GetFontStyleBody(); }
    static void SetFontStyle(WYFontStyle& s, WYFontStyleBody* body) { s = body; }
    // A style of the font ID whose face the note's font table names.
    static WYFontStyle NoteFontStyle(unsigned long fontID, WYNoteBody* note) { return WYFontStyle(fontID, note); }
    static unsigned long AddFace(WYFontTable& t, unsigned char family, const char* name, unsigned char* id) {
        return t.AddFace(family, name, id);
    }
    static unsigned long SetFontStyleParts(WYFontStyle& s, const WYFontStyle& other, unsigned long mask) {
        return s.SetFontStyle(other, mask);
    }
    static WYParagraphStyleBody* StyleBody(const WYParagraphStyle& s) { return s.GetParagraphStyleBody(); }
    static void SetStyleBody(WYParagraphStyle& s, WYParagraphStyleBody* body) { s = body; }
    static WYPABDefinitionBody* TabsBody(const WYTabs& t);
    static void SetTabsBody(WYTabs& t, WYPABDefinitionBody* body) { t = body; }
};

// The header of a text run's record 0xFF85 (structure 113): signature, length (header and
// text, without the pad byte) and font id; the text follows it.
constexpr WORD kRunSignature = 0xFF85;
constexpr unsigned long kRunHeader = 8;
// The most text a run holds: its record must fit in one saved segment, an item value of at most
// 0xFFFF bytes whose first two are the type word, records stored at even lengths. A longer run
// would fit its 16-bit length field yet make every save of its note fail.
constexpr unsigned long kMaxStoredRecord = 0xFFFF - 3;
constexpr unsigned long kMaxRunText = kMaxStoredRecord - kRunHeader;
#pragma pack(push, 1)
struct RunHeader {
    WORD signature;
    WORD length;
    DWORD fontID;
};
#pragma pack(pop)

// Characters of UTF-8 engine text, and the byte offset of the character with a 0-based index
// (the length for an index at or past the end).
unsigned long CharCount(const char* bytes, unsigned long length);
unsigned long ByteOffsetOfChar(const char* bytes, unsigned long length, unsigned long index);
// How many of the first bytes of UTF-8 engine text fit into room bytes without cutting a
// character: all of them when they fit, else the most that end where a character ends.
std::size_t FittingBytes(const char* bytes, std::size_t length, std::size_t room);

// Reports a status the library way: returns it, and throws it when it is an error and the
// throw-all switch is on.
inline unsigned long Report(unsigned long status) { return WYCheckStatus(status); }

// Records that a body keeps outside its child list (hotspot ends, button and action records,
// prefixes, leading and trailing text runs, a graphic of an OLE object), each with the place
// in the record stream where it was met: before the body's own record, or before the child
// with that index (the child count for "after the children"). Writing puts them back there.
class HeldRecords {
public:
    static constexpr std::uint32_t kBeforeRecord = 0xFFFFFFFFu;
    // After every child, however many the container has by the time it is written (end records).
    static constexpr std::uint32_t kAfterChildren = 0xFFFFFFFEu;
    ~HeldRecords();
    void add(WYRTObjectBody* body, std::uint32_t position);
    // Holds body just before next, at next's position; at the end, at position 0, when next is
    // not held.
    void insertBefore(WYRTObjectBody* next, WYRTObjectBody* body);
    // Puts body in the place of old, which is closed and let go; FALSE when old is not held.
    bool replace(WYRTObjectBody* old, WYRTObjectBody* body);
    // Closes and lets go of a held object; FALSE when it is not held.
    bool remove(WYRTObjectBody* body);
    // The first held object of the RT type (exact type when exact is set), or null.
    WYRTObjectBody* find(WYRTTYPE type, bool exact = false) const;
    bool empty() const { return items_.empty(); }
    unsigned long size() const;
    // Writes the held objects at a position; status.
    unsigned long update(std::uint32_t position, unsigned long* offset, WYRichTextBody* richText);
    unsigned long setClean();
    // Closes and lets go of every held object.
    void close();
    template <class F>
    void forEach(F f) const {
        for (const auto& item : items_) f(item.body, item.position);
    }

private:
    struct Item {
        WYRTObjectBody* body;  // counted
        std::uint32_t position;
    };
    std::vector<Item> items_;
};

// What an edit has changed so far, so that a failure half-way puts the tree back as it was:
// the records and character positions of the runs it touches, the objects it linked in, the
// objects it took out of the tree (closed once the edit ends, when it asked for that) and other
// changes with their undoing. Changes outside the tree that cannot be undone wait for Commit.
class EditJournal {
public:
    EditJournal() = default;
    // Closes the objects taken out for good (the edit is complete).
    ~EditJournal();
    EditJournal(const EditJournal&) = delete;
    EditJournal& operator=(const EditJournal&) = delete;
    // Before the run's text changes (a run kept twice keeps its first state).
    void keepRun(WYStylizedTextBody* run);
    // An object the edit has linked into the tree.
    void added(WYRTObjectBody* body);
    // Takes the object (with its children) out of the tree; a roll-back puts it back where it
    // was, from wherever the edit put it meanwhile. With close, it is closed when the edit ends.
    unsigned long take(WYRTObjectBody* body, bool close);
    // A change and how to undo it.
    void onRollBack(std::function<void()> undo) { steps_.push_back(Step{std::move(undo), {}}); }
    // A change that waits until the rest of the edit is done; its status.
    void atCommit(std::function<unsigned long()> change) { commits_.push_back(std::move(change)); }
    // Makes the waiting changes; the first failure stops them (the caller rolls back). Then
    // deletes from the note record the attachments and OLE objects that the objects taken out
    // for good showed, unless rich text still shows them.
    unsigned long Commit();
    // Undoes the steps, unlinks the added objects and restores the runs' records and character
    // positions.
    void rollBack();

private:
    struct RunState {
        BodyRef<WYStylizedTextBody> run;
        std::string record;
        std::vector<std::pair<WYRTObject*, unsigned long>> handles;
    };
    struct Step {
        std::function<void()> undo;
        std::function<void()> finish;
    };
    std::vector<std::unique_ptr<RunState>> runs_;
    std::vector<std::unique_ptr<BodyRef<WYRTObjectBody>>> added_;
    std::vector<Step> steps_;
    std::vector<std::function<unsigned long()>> commits_;
    std::vector<WYItem> noteData_;
};

// Where gathered plain text goes: its bytes, with the engine blocks that stored records live in
// locked once for the whole gathering (unlocked when the sink goes).
class TextSink {
public:
    TextSink() = default;
    ~TextSink();
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;
    // The address of a locked engine block (null: the engine refused it).
    const unsigned char* Address(MEMHANDLE handle);
    std::string text;

private:
    std::vector<std::pair<MEMHANDLE, const unsigned char*>> locked_;
};

}  // namespace wy

// ---- Object bodies ------------------------------------------------------------------------------

// The body of every rich-text object: at most one record of the item, read in place until it
// changes (then copied into a private value block), the object's place in its tree (parent,
// siblings, index value) and its rich-text type. Parent and sibling references are counted;
// Close drops them.
class WYRTObjectBody : public WYBody {
public:
    static constexpr std::uint8_t kDirty = 0x01;
    static constexpr std::uint8_t kCDOutdated = 0x10;
    // The header's length of the current record is known: the current block's size, less one
    // with kLengthOdd (a record of odd length and its pad byte).
    static constexpr std::uint8_t kLengthKnown = 0x02;
    static constexpr std::uint8_t kLengthOdd = 0x04;
    // The body has a private value block (kept beside the body, see GetValueBlock).
    static constexpr std::uint8_t kHasValueBlock = 0x08;
    // A container that is the top of a rich text (its item body kept beside it); the bit stays
    // through closing the record and copying in place, as the reference does.
    static constexpr std::uint8_t kHasRichText = 0x20;
    // The shared block is a deep copy's block (wy::CopyBlocks), of which the body holds a count.
    static constexpr std::uint8_t kCopyBlock = 0x40;

    WYRTObjectBody();
    explicit WYRTObjectBody(WORD signature);
    // Over a stored record: signature, the engine block of the item value, the record's offset
    // in it and its length (rounded up to even).
    WYRTObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    ~WYRTObjectBody() override;

    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    // A body made during a record parse lives in the parse's arena, any other one in the
    // library allocator.
    static void* operator new(std::size_t size);
    // (Sized: a deleted body's bytes are known, so that they can be marked unusable.)
    static void operator delete(void* p, std::size_t size);
    // Made in the arena given (the parser's, which it reaches without a thread-local look-up);
    // the second form gives the room back when the constructor throws.
    static void* operator new(std::size_t size, wy::BodyArena& arena) {
        if (void* p = arena.Allocate(size)) return p;
        return WYPendrelClass::operator new(size);
    }
    static void operator delete(void* p, wy::BodyArena& arena);

    virtual unsigned long ConvertLinks(const WYRichText& source, const WYRichText& target);
    // Rebinds the file attachments the object shows, copied from the source note record (null:
    // the note record of the object's own rich text) into the note record of its rich text.
    virtual unsigned long CopyAttachments(WYNoteBody* source, int flags);
    virtual unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options);
    virtual unsigned long RemoveAndClose();
    virtual unsigned long FindContainer(WYRTTYPE type, WYRTObject* out);
    virtual std::uint32_t GetEndIndexValue() const { return IndexValue; }
    virtual std::uint32_t GetIndexCount() { return 1; }
    virtual unsigned long GetRichText(WYRichText* out);
    virtual unsigned long GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out);
    virtual unsigned long GetText(WYString* out);
    virtual unsigned long EnsureParagraphText(int before, int after, WYRTCursor* cursor);
    virtual int IsUnreferenced() const;
    virtual int IsSelectionValid(const WYRTObject& object, WYRTSelection* selection);
    virtual unsigned long Unlink(int keepChildren);
    virtual unsigned long AdjustLinkIDs(unsigned long first, long delta);
    virtual unsigned long SetFontStyle(const WYRTCursor& at, const WYFontStyle& style);
    virtual unsigned long SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                                       unsigned long mask);
    virtual unsigned long GetSize();
    virtual int FitsInBlock();
    virtual unsigned long RegisterFonts(const WYItem& item);
    virtual unsigned long SetDirty(int dirty);
    void SetIndexValue(std::uint32_t value) { IndexValue = value; }
    virtual unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next);
    virtual unsigned long FlushValueBlock();

    // Record access. The current block is the value block when it holds bytes, else the
    // shared block.
    int UseValueBlock() const {
        const WYMemoryBlock* block = GetValueBlock();
        return block && block->GetSize() != 0;
    }
    // The private value block (null: none). Few bodies ever have one, so it is kept in a table
    // beside the bodies rather than in each of them.
    WYMemoryBlock* GetValueBlock() const { return (Flags & kHasValueBlock) ? FindValueBlock() : nullptr; }
    int IsWritable();
    // The record's signature (0 for an empty record); the length out when given.
    WORD GetCDSignature(unsigned long* length = nullptr);
    unsigned long Read(unsigned long count, void* buffer, unsigned long offset);
    unsigned long ReadODS(WORD type, void* destination, unsigned long offset);
    unsigned long Write(unsigned long count, const void* data, unsigned long offset, unsigned long minimum);
    unsigned long WriteODS(WORD type, const void* source, unsigned long offset, unsigned long minimum);
    unsigned long MoveBytes(unsigned long offset, unsigned long count, long distance);
    // Makes the value block the record's home with the size (0: the current size); throws.
    void ResizeValueBlock(unsigned long size);
    void* Lock(unsigned long offset);
    void Unlock();
    int IsLocked() const;
    unsigned long GetBlockID(BLOCKID* blockid);
    // Size of the current block (no header read).
    unsigned long CurrentBlockSize() const {
        if (!(Flags & kHasValueBlock)) return SharedSize;
        const unsigned long size = FindValueBlock()->GetSize();
        return size ? size : SharedSize;
    }
    // The size of this object's own record (GetSize of a container adds its subtree).
    unsigned long RecordSize() {
        // A record read in place whose length is known: its even length, within its block.
        if (!Closed && !(Flags & kHasValueBlock) && !(SharedSize & 1) && (Flags & kLengthKnown)) return SharedSize;
        return MeasureRecord();
    }

    WYRTTYPE GetType() const { return static_cast<WYRTTYPE>(TypeValue); }
    int IsType(WYRTTYPE type) const { return wy::RTTypeIsA(TypeValue, type); }
    void SetType(WYRTTYPE type) { TypeValue = wy::CheckedRTType(type); }
    int IsDirty() const;
    int IsClosed() const { return Closed != 0; }
    std::uint32_t GetIndexValue() const { return IndexValue; }
    std::uint8_t GetFlags() const { return Flags; }

    // Tree.
    WYRTBaseContainerBody* Parent() const { return ParentRef.get(); }
    WYRTObjectBody* Previous() const { return PreviousRef.get(); }
    WYRTObjectBody* Next() const { return NextRef.get(); }
    unsigned long GetParentContainer(WYRTObject* out);
    unsigned long GetPreviousSibling(WYRTObject* out);
    unsigned long GetNextSibling(WYRTObject* out);
    // The root of the tree when it is a container (or, with allowBase, a base container).
    unsigned long GetTopContainer(WYRTObject* out, int allowBase);
    int IsInSameTree(WYRTObjectBody* other);
    unsigned long GetCommonContainer(WYRTObjectBody* other, WYRTObject* out);
    unsigned long InsertNextSibling(WYRTObjectBody* object);
    unsigned long InsertPreviousSibling(WYRTObjectBody* object);
    // Whether this object with its subtree lies before the other in document order.
    int IsLeftOf(WYRTObjectBody* other);

protected:
    friend class WYRTBaseContainerBody;
    friend class WYRTParser;
    friend class wy::HeldRecords;

    // The current record, locked while the object lives.
    class RecordView {
    public:
        explicit RecordView(WYRTObjectBody* body);
        ~RecordView();
        RecordView(const RecordView&) = delete;
        RecordView& operator=(const RecordView&) = delete;
        const unsigned char* data() const { return data_; }
        unsigned long size() const { return size_; }

    private:
        WYRTObjectBody* body_;
        WYMemoryBlock* block_ = nullptr;  // the value block locked (null: the shared block)
        const unsigned char* data_ = nullptr;
        unsigned long size_ = 0;
    };

    // Throws 0xC000001D on a closed body.
    void CheckOpen() const {
        if (Closed) wy::Throw(WYERR_ALREADY_CLOSED);
    }
    unsigned long CheckedStatus(unsigned long status) const { return wy::Report(status); }
    // The header's length of the current record, read once and kept until the record changes
    // (kept only when it is the current block's size or one less, which is how a record
    // normally lies in its block; any other is read each time).
    unsigned long HeaderLength() { return HeaderLengthIn(CurrentBlockSize()); }
    // The same, the current block's size given.
    unsigned long HeaderLengthIn(unsigned long block) {
        return (Flags & kLengthKnown) ? block - ((Flags & kLengthOdd) ? 1 : 0) : ReadHeaderLength();
    }
    unsigned long ReadHeaderLength();
    void RecordChanged() { Flags &= static_cast<std::uint8_t>(~(kLengthKnown | kLengthOdd)); }
    // Keeps the header's length of the current record when the block's size allows.
    void KeepLength(unsigned long length) { KeepLengthIn(length, CurrentBlockSize()); }
    void KeepLengthIn(unsigned long length, unsigned long block) {
        RecordChanged();
        if (length == block)
            Flags |= kLengthKnown;
        else if (length + 1 == block)
            Flags |= kLengthKnown | kLengthOdd;
    }
    void SetParent(WYRTBaseContainerBody* parent) { ParentRef.reset(parent); }
    void SetPrevious(WYRTObjectBody* previous) { PreviousRef.reset(previous); }
    void SetNext(WYRTObjectBody* next) { NextRef.reset(next); }
    // Points the shared block at the record's place (no header read).
    void AttachShared(MEMHANDLE handle, DWORD offset, DWORD size) {
        if (Flags & kCopyBlock) LeaveCopyBlock();
        SharedHandle = handle;
        SharedOffset = offset;
        SharedSize = size;
        RecordChanged();
    }
    // Gives up the body's count of its copy block.
    void LeaveCopyBlock() {
        Flags &= static_cast<std::uint8_t>(~kCopyBlock);
        wy::ReleaseCopyBlock(SharedHandle, 1);
    }
    // RecordSize in every case.
    unsigned long MeasureRecord();
    // Update's way for a record that is not read in place with its length known.
    [[gnu::noinline]] unsigned long UpdateAnyRecord(unsigned long offset, WYRichTextBody* richText, unsigned long* next);
    void DetachShared();
    // Frees the value block when it holds bytes.
    void FreeValueBlock();
    // Gives the body the block as its value block (null: none), the old one deleted; throws.
    void SetValueBlock(std::unique_ptr<WYMemoryBlock> block);
    WYMemoryBlock* FindValueBlock() const;
    unsigned long NewSize(unsigned long end, unsigned long minimum);
    // The step and range of an insertion between two neighbours; see the index algorithms.
    unsigned long PlaceBetween(WYRTObjectBody* object, bool after);
    // Puts an empty text run before or after this object; after it, the cursor (when given) is
    // moved to the run's end.
    unsigned long InsertEmptyRun(bool after, WYRTCursor* cursor);

    // (The small fields share one word, so that a body is 64 bytes: a parsed item holds one
    // body for each of its records. The constructors set the type and the closed bit.)
    std::uint32_t IndexValue = wy::kRTUnsetIndex;
    std::uint8_t TypeValue : 7;  // the rich-text type, 0..69
    std::uint8_t Closed : 1;
    std::uint8_t Flags = 0;
    std::uint16_t Spare = 0;  // room used by derived bodies
    MEMHANDLE SharedHandle = 0;
    std::uint32_t SharedOffset = 0;
    std::uint32_t SharedSize = 0;
    wy::BodyRef<WYRTBaseContainerBody> ParentRef;
    wy::BodyRef<WYRTObjectBody> PreviousRef;
    wy::BodyRef<WYRTObjectBody> NextRef;
};

// The body of every object that holds children: the ordered child list, the end of its index
// range, renumbering, searches by type in document order and the recursive forms of writing,
// dirty marking and font registration.
class WYRTBaseContainerBody : public WYRTObjectBody {
public:
    WYRTBaseContainerBody();
    explicit WYRTBaseContainerBody(WORD signature);
    WYRTBaseContainerBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    ~WYRTBaseContainerBody() override;

    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long ConvertLinks(const WYRichText& source, const WYRichText& target) override;
    unsigned long CopyAttachments(WYNoteBody* source, int flags) override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    std::uint32_t GetEndIndexValue() const override { return EndIndexValue; }
    std::uint32_t GetIndexCount() override;
    unsigned long GetRichText(WYRichText* out) override;
    unsigned long EnsureParagraphText(int before, int after, WYRTCursor* cursor) override;
    int IsUnreferenced() const override;
    unsigned long Unlink(int keepChildren) override;
    unsigned long GetSize() override;
    unsigned long RegisterFonts(const WYItem& item) override;
    unsigned long SetDirty(int dirty) override;
    unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) override;

    virtual unsigned long AppendChild(const WYRTObject& object);
    virtual unsigned long CopySelection(WYRTSelection* selection, WYRTBaseContainerBody* source,
                                        const WYRTObject* before);
    virtual unsigned long FindFirst(WYRTTYPE type, WYRTObject* out);
    virtual unsigned long FindLast(WYRTTYPE type, WYRTObject* out);
    virtual unsigned long FindNext(const WYRTObject& from, WYRTTYPE type, WYRTObject* out);
    virtual unsigned long FindPrevious(const WYRTObject& from, WYRTTYPE type, WYRTObject* out);
    virtual unsigned long GetCursor(WYRTCursor* cursor);
    virtual int HasChildren() const { return ChildCount != 0; }
    virtual unsigned long UnsupportedChildOperation(const WYRTObject& child, unsigned long operation);
    virtual unsigned long DeleteChildren();

    unsigned long GetFirstChild(WYRTObject* out) const;
    unsigned long GetLastChild(WYRTObject* out) const;
    WYRTObjectBody* FirstChild() const { return FirstRef.get(); }
    WYRTObjectBody* LastChild() const { return LastRef.get(); }
    unsigned long GetChildCount() const { return ChildCount; }
    int Contains(const WYRTObject& object) const;
    int ContainsBody(const WYRTObjectBody* body) const;
    unsigned long RenumberChildren();
    // Renumbers with as much room again left free, shared out before and after the last child
    // (where appends go), when the range allows; as RenumberChildren otherwise. With `objects`,
    // at most that many objects lie below the container (a parse knows its records), and they
    // need not be counted first; 0: they are counted.
    unsigned long RenumberChildrenLeavingRoomAtTheEnd(std::uint32_t objects = 0);
    void SetEndIndexValue(std::uint32_t value) { EndIndexValue = value; }
    // The rich-text item body this container is the top of (null for others).
    WYRichTextBody* GetRichTextBody() const {
        if (!(Flags & kHasRichText)) return nullptr;
        wy::BodyRef<WYRichTextBody>* held = wy::TopRichTexts().Find(this);
        return held ? held->get() : nullptr;
    }
    void SetRichTextBody(WYRichTextBody* body);
    // Links a free object as the last child without giving it an index value: the parser
    // numbers the whole tree once it is complete (RenumberChildren of the top container).
    void LinkChild(WYRTObjectBody* object);
    // Gives index values to the children from first to last (in this order, without values
    // of their own yet, or with old ones) and the objects below them, in one pass: in the gap
    // between their neighbours when it leaves them the steps of a single insertion, else after
    // renumbering the siblings around them (or the whole tree, when this container's range is
    // too small for its subtree).
    unsigned long NumberRun(WYRTObjectBody* first, WYRTObjectBody* last);
    // Moves every child of `from`, in order, into this container after `previous` (a child of
    // this one; null: before the first), numbered with one renumbering (NumberRun), and marks
    // this container dirty. A failure leaves them in `from`.
    unsigned long AdoptChildren(WYRTBaseContainerBody* from, WYRTObjectBody* previous);
    // Records that this body keeps outside its child list (null for most bodies).
    virtual wy::HeldRecords* Held() { return nullptr; }

protected:
    friend class WYRTObjectBody;
    unsigned long FindFirstIn(WYRTTYPE type, WYRTObject* out, bool testSelf);
    unsigned long RenumberChildren(std::uint32_t count);
    // Renumbers with as much room again left free next to one child (after it, or before it),
    // when the range allows: insertions that keep coming at one place (appends at the end, or
    // typing) then find room there for thousands of objects rather than for a few.
    unsigned long RenumberChildrenLeavingRoom(const WYRTObjectBody* child, bool after);
    // Makes room next to one child (after it, or before it) for an object of `needed` index
    // values by renumbering the siblings around it only: a window that widens by twice as many
    // siblings on each side at each round, until the values between its neighbours leave roomy
    // steps (RenumberChildrenLeavingRoom when no window short of the whole list does). An
    // insertion then costs what it touches, not the size of the container.
    unsigned long RenumberAround(const WYRTObjectBody* child, bool after, std::uint32_t needed);
    // The same for the children from `from` to `to`, the room left after `to` (after) or before
    // `from`.
    unsigned long RenumberAround(const WYRTObjectBody* from, const WYRTObjectBody* to, bool after,
                                 std::uint32_t needed);
    // Gives the children index values step apart from this container's own, with `before` values
    // left free before `hole` (a child, or null for none) and `after` values after it.
    unsigned long SpreadChildren(std::uint32_t step, const WYRTObjectBody* hole, std::uint32_t before,
                                 std::uint32_t after);
    // The same for the children from `first` to `last` (null: to the end), from the value
    // `start` on.
    unsigned long SpreadRange(WYRTObjectBody* first, const WYRTObjectBody* last, std::uint32_t start,
                              std::uint32_t step, const WYRTObjectBody* hole, std::uint32_t before,
                              std::uint32_t after);
    // Gives the object the value a step after `v`, and the objects below it the values that
    // follow in document order, step apart, in one pass; the end of its range (its index count
    // times the step past its value).
    static std::uint64_t SpreadObject(WYRTObjectBody* object, std::uint64_t v, std::uint32_t step);
    unsigned long FindLastIn(WYRTTYPE type, WYRTObject* out, bool testSelf);

    wy::BodyRef<WYRTObjectBody> FirstRef;
    wy::BodyRef<WYRTObjectBody> LastRef;
    std::uint32_t ChildCount = 0;
    std::uint32_t EndIndexValue = wy::kRTUnsetIndex;
};

// The body of element-like objects; composite data and anchor locations use it as it is.
class WYRTElementBody : public WYRTBaseContainerBody {
public:
    WYRTElementBody();
    explicit WYRTElementBody(WORD signature);
    WYRTElementBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    ~WYRTElementBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long EnsureParagraphText(int before, int after, WYRTCursor* cursor) override;
    unsigned long GetCursor(WYRTCursor* cursor) override;
};

// The body of containers (RT type 5 and below): a base container with the highest PAB id of
// its paragraphs. The top container of a rich-text item is one (RT type 31).
class WYRTContainerBody : public WYRTBaseContainerBody {
public:
    WYRTContainerBody();
    explicit WYRTContainerBody(WORD signature);
    WYRTContainerBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    ~WYRTContainerBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long FindContainer(WYRTTYPE type, WYRTObject* out) override;
    unsigned long GetCursor(WYRTCursor* cursor) override;

    virtual unsigned long GetEndCursor(WYRTCursor* cursor);
    virtual unsigned long Append(const WYRTObject& object, WYRTObject* result);
    virtual unsigned long Append(const WYString& text, int newParagraphs);
    // Whether an object of the type may go into this container.
    virtual int CanInsertType(WYRTTYPE type);
    unsigned long GetText(WYString* out) override;
    unsigned long GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out) override;
    // What a container's text puts after a child's text, and the first child whose text counts.
    virtual std::string TextSeparatorAfter(WYRTObjectBody* child);
    virtual WYRTObjectBody* FirstTextChild();
    virtual unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result);
    virtual unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs);
    // The content of another rich text at the cursor (none: at the end); the source stays as it is.
    virtual unsigned long Insert(const WYRichText& source, WYRTCursor* cursor);
    virtual unsigned long Append(const WYRichText& source);
    // Inserts the content of a rich text given up for it (an import's): at the cursor, or at
    // the end without one, as Insert does, but its objects move rather than being copied.
    unsigned long Take(const WYRichText& source, WYRTCursor* cursor);
    virtual unsigned long SetValue(const WYString& text, int newParagraphs);
    // The worker of every object insertion: the object itself (whole) or the children of a
    // container, a copy or the caller's new object, with paragraphs repaired around it, at the
    // cursor (none: at the end); result receives what was placed.
    virtual unsigned long Append(const WYRTObject& object, int whole, int copy, int repair, WYRTCursor* cursor,
                                 WYRTObject* result);

    // Deleting: one object, a count of positions, a range; the removal step they share.
    virtual unsigned long Delete(WYRTObject* object);
    virtual unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    virtual unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    // The steps of a deletion take a journal (none: their own, rolled back on a failure).
    unsigned long DeleteSelection(WYRTSelection* selection, wy::EditJournal* journal = nullptr);
    // Selections: a single object, the container of a type around a cursor, a count of
    // positions, a range. FALSE for what is no valid selection; errors are thrown.
    int IsSelectionValid(const WYRTObject& object, WYRTSelection* selection) override;
    int IsSelectionValid(const WYRTCursor& cursor, WYRTTYPE type, WYRTSelection* selection);
    int IsSelectionValid(const WYRTCursor& cursor, unsigned long count, int split, WYRTSelection* selection);
    int IsSelectionValid(const WYRTCursor& start, const WYRTCursor& end, int split, WYRTSelection* selection);
    // Links that name link-table entries (inline links never): all of them, those whose ids
    // were deleted (the others renumbered), and the entries of the note's link table with
    // every rich-text item of the note following.
    unsigned long DeleteLinks(wy::EditJournal* journal = nullptr);
    unsigned long DeleteLinksByID(unsigned long count, const std::uint32_t* ids, wy::EditJournal* journal = nullptr);
    // Moves the link-table ids from first on by delta (links copied in behind a table's entries).
    unsigned long AdjustLinkIDs(unsigned long first, long delta) override;
    // The table changes last, once the rich text of the note has followed.
    unsigned long DeleteLinkTableEntries(unsigned long count, const std::uint32_t* ids,
                                         wy::EditJournal* journal = nullptr);
    // The link-table ids of the links and link hotspots inside a selection, ascending.
    unsigned long GetSelectionLinkIDs(const WYRTSelection* selection, std::vector<std::uint32_t>* ids);
    // Whether a selection may go into a hotspot (no table, cell, button, hotspot or section in
    // or around it); search failures are thrown.
    int CanWrapSelection(WYRTSelection* selection);
    // Wraps the range into the new hotspot (a container that is in no tree yet).
    unsigned long InsertHotspot(const WYRTObject& hotspot, WYRTCursor* start, WYRTCursor* end);
    // Sections around a range: titled by a string or a formula, or with a header record given.
    unsigned long CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long InsertSection(const WYRTObject& header, WYRTCursor* start, WYRTCursor* end);
    // New objects at a cursor (none: at the end); the object built is the one placed, and the
    // result (may be null) refers to it.
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                 WYViewLink* result);
    unsigned long CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location, WYRTCursor* cursor,
                                   WYAnchorLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorName,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateDatabaseLink(TIMEDATE replicaID, const WYString& description, WYPendrelSession* session,
                                     WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                                 WYPendrelSession* session, WYRTCursor* cursor, WYViewLink* result);
    unsigned long CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                     const WYString& description, WYPendrelSession* session, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                   const WYString& description, const WYString& anchorText, WYPendrelSession* session,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
    // New hotspots around the range between two cursors; a URL link also sets the attribute
    // bits 0x01 and 0x04 of the text in the range.
    unsigned long CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end, WYTextPopup* result);
    unsigned long CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                     WYFormulaPopup* result);
    unsigned long CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result);
    unsigned long CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                    WYLinkHotspot* result);
    // A new action hotspot running the code around the range between two cursors.
    unsigned long CreateActionHotspot(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYMivoraScript& script, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleAction& action, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleActions& actions, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    // A new action hotspot without content holding the code (rtcreateaction.cpp).
    static WYActionHotspot NewActionHotspot(const WYFormula& formula);
    static WYActionHotspot NewActionHotspot(const WYMivoraScript& script);
    static WYActionHotspot NewActionHotspot(const WYSimpleAction& action);
    static WYActionHotspot NewActionHotspot(const WYSimpleActions& actions);
    unsigned long CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor, WYFormField* result);
    // Applets at a cursor: the base class name alone, or with alternate text and one or more
    // code files imported from the directory once the applet is in place.
    unsigned long CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYString& file,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYText& files,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    // Attachment hotspots at a cursor: for a file attached to the note record now (named as
    // given, else after the file), for a file the note already holds, or a copy of a hotspot.
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
    // A copy of an OLE object of another rich text at a cursor, with a copy of the note record's
    // OLE object and storage behind it under a new name "EXT" and five digits.
    unsigned long CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor, WYRTOLEObject* result);
    // Form fields and subforms by name (a subform also by an alias); 0xD00000FA when absent.
    unsigned long GetFormField(const WYString& name, WYFormField* result);
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result);
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    // The checks an object holding form fields or subforms passes before it is inserted here:
    // a form note as target, names the form does not hold yet, no subform in a subform note.
    // With a registration, the objects to enter are collected from placed (the object that goes
    // into the tree, a copy of object or object itself) and left to the caller; without one,
    // they are entered at once.
    unsigned long PrepareFormObjects(WYDatabaseBody* subformDatabase, const WYRTObject& object,
                                     wy::FormRegistration* registration = nullptr, const WYRTObject* placed = nullptr);
    // Makes every shared field of the tree a plain field, inside named subforms too.
    virtual unsigned long UnshareFormFields();
    // A copy of the shared field's definition at the cursor, made a reference to it; a shared
    // field of another database gives 0xC0000091.
    unsigned long InsertSharedField(const WYNote& sharedField, WYRTCursor* cursor, WYFormField* result);
    // Places a named subform built from its subform note (design/) at the cursor.
    unsigned long InsertSubform(const WYRTObject& subform, WYRTCursor* cursor, WYRTSubform* result);
    // Turns a hotspot into plain content: its children take its place.
    unsigned long ClearHotspot(WYRTBaseContainerBody* hotspot, wy::EditJournal* journal = nullptr);
    // Copies of a selection as a new rich text that belongs to no note: of a selection, an
    // object, the container of a type around a cursor, a count of positions, a range.
    using WYRTBaseContainerBody::GetRichText;
    virtual unsigned long GetRichText(WYRTSelection* selection, WYRichText* out);
    virtual unsigned long GetRichText(const WYRTObject& object, WYRichText* out);
    virtual unsigned long GetRichText(const WYRTCursor& cursor, WYRTTYPE type, WYRichText* out);
    virtual unsigned long GetRichText(const WYRTCursor& cursor, unsigned long count, WYRichText* out);
    virtual unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out);
    // The steps of a copy, run on the copy's empty top container: the selected objects, the
    // paragraph definitions and references the copied text needs, and no attachment or OLE
    // object (their data stays with the source's note).
    unsigned long AppendSelectionCopy(WYRTSelection* selection);
    unsigned long CopyParagraphDefinitions(WYRTSelection* selection);
    unsigned long RemoveAttachmentsAndOLEObjects();
    // The first attachment hotspot (or OLE object) in this container and below whose attachment
    // name equals the name (rtattach.cpp); 0xD00000FA when none, the output untouched; an
    // empty name or a null output 0xC0000019.
    unsigned long GetAttachment(const WYString& name, WYRTAttachment* out);
    unsigned long GetOLEObject(const WYString& name, WYRTOLEObject* out);
    // Moves paragraph definitions inside a selection that references after it still need in
    // front of those references (the selection may narrow).
    unsigned long PreservePABDefinitions(WYRTSelection* selection, wy::EditJournal* journal = nullptr);

    // Paragraph records around references: the nearest record of a paragraph type before or
    // after an object that matches the ids (a definition or style name the first id, a
    // hide-when record or plain reference either id, a formula reference its definition id
    // the first or its style id the second); 0xD00000FA when there is none.
    unsigned long FindPreviousPABObject(const WYRTObject& from, WYRTTYPE type, WORD first, WORD second,
                                        WYRTObject* out);
    unsigned long FindNextPABObject(const WYRTObject& from, WYRTTYPE type, WORD first, WORD second,
                                    WYRTObject* out);
    // Renumbers the paragraph records under this container from highest + 1 on, in the order
    // of first appearance, for text about to go into another container (cell: the table cell
    // that receives it, or a null handle); the new highest id goes to *newHighest.
    unsigned long RenumberPABIDs(WORD highest, WORD* newHighest, const WYRTObject& cell,
                                 wy::EditJournal* journal = nullptr);
    // Points the references from start to end (those inside tables in this container skipped,
    // end always) at a definition id and a style id.
    unsigned long ResetPABReferences(const WYRTObject* start, const WYRTObject* end, WORD definitionID, WORD styleID,
                                     wy::EditJournal* journal = nullptr);
    // Before a reference goes: drops the definition (with its hide-when or style-name record)
    // that no other reference needs, or moves it in front of the next reference that does.
    unsigned long ReleasePABDefinition(const WYRTObject* reference, wy::EditJournal* journal = nullptr);
    // Joins paragraphs: the next one to the cursor's, the cursor's to the previous one, every
    // one from the first cursor's to the second cursor's to the one before it; 0xD00000FA when
    // nothing could be joined. Starting a paragraph breaks the one at the cursor.
    virtual unsigned long MergeNextParagraph(WYRTCursor* cursor);
    virtual unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    virtual unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    virtual unsigned long StartNewParagraph(WYRTCursor* cursor);
    // The steps of a join: removing the break that a reference starts, and an empty run left
    // after the cursor.
    unsigned long MergeParagraphAtReference(const WYRTObject* reference, wy::EditJournal* journal = nullptr);
    unsigned long RemoveEmptyRunAtCursor(WYRTCursor* cursor, wy::EditJournal* journal = nullptr);
    // One paragraph style for every paragraph of a range (the cursor's paragraph).
    virtual unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end,
                                            const WYParagraphStyle& style);
    virtual unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    // The style as this container takes it (here unchanged; a table cell keeps its margins).
    virtual unsigned long AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted);
    // A definition in this container (outside tables) equal to the style's, with its
    // style-name or hide-when record; a definition named as a named style but with other
    // settings is first redefined in place (undone with the journal); 0xD00000FA when there is
    // none.
    unsigned long FindSameParagraphStyle(const WYParagraphStyle& style, WYRTObject* definition,
                                         WYRTObject* companion, wy::EditJournal* journal = nullptr);
    // Overwrites a definition and its style-name record with the style's, keeping their ids.
    unsigned long RedefineInPlace(WYParagraphStyleBody* style, const WYRTObject& definition,
                                  const WYRTObject& styleName, wy::EditJournal* journal);
    // The style of the container's first paragraph (0xC0000024 without any element), and the
    // font and paragraph style at a cursor.
    unsigned long GetFirstParagraphStyle(WYParagraphStyle& style);
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style);
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style);
    // Font styles: the rest of the cursor's run takes the style; the text of a range takes the
    // parts of the style the mask names.
    unsigned long SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) override;
    unsigned long SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                               unsigned long mask) override;

    // Paragraph bookkeeping of parsed records (RT types 55 to 59).
    unsigned long AddParsedPABRecord(const WYRTObject& record);
    void AddParsedPABID(WORD id) {
        if (id > Spare) Spare = id;
    }
    unsigned short GetNewPABID();
    unsigned short GetHighestPABID() const { return Spare; }
    unsigned long SetTopContainer(WYRichTextBody* richText);
    unsigned long FindParagraphStyle(const WYRTObject& object, WYParagraphStyle& style);
    // Text searches over the joined text of the container's runs (1-based offsets).
    unsigned long FindFirstString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                  unsigned long* offset);
    unsigned long FindLastString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                 unsigned long* offset);
    unsigned long FindNextString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                 unsigned long* offset);
    unsigned long FindPreviousString(const WYString& pattern, unsigned long options, WYStylizedText* run,
                                     unsigned long* offset);
    // Character searches (the run's prepared text goes to runText when given).
    unsigned long FindFirstChar(const WYChar& c, unsigned long options, WYStylizedText* run, WYString* runText,
                                unsigned long* offset);
    unsigned long FindLastChar(const WYChar& c, unsigned long options, WYStylizedText* run, WYString* runText,
                               unsigned long* offset);
    unsigned long FindNextChar(const WYChar& c, unsigned long options, WYStylizedText* run, WYString* runText,
                               unsigned long* offset);
    unsigned long FindPreviousChar(const WYChar& c, unsigned long options, WYStylizedText* run, WYString* runText,
                                   unsigned long* offset);

private:
    // The text of the children from first on (between the cursors when given, from the object
    // after the start cursor to the object before the end cursor).
    unsigned long GatherText(WYRTObjectBody* first, const WYRTCursor* from, const WYRTCursor* to,
                             WYRTObjectBody* startObject, WYRTObjectBody* last, WYString* out);
    // Tells the rich text that owns this container where its text was cut.
    void MarkTextEnd(WYRTObjectBody* child);
    // The first match at or after the position (0-based) of the start run, in it or later runs.
    unsigned long FindForward(WYStylizedTextBody* start, unsigned long position, const WYString& pattern,
                              unsigned long options, WYStylizedText* run, unsigned long* offset);
    // The top container of a rich text to insert, loaded when it was not yet.
    static unsigned long SourceTop(const WYRichText& source, WYRTContainer* top);
    // The end of a join of paragraphs at a reference: the break removed, an empty run at the
    // cursor tidied, the tree put back on a failure.
    unsigned long JoinAtReference(const WYRTObject& reference, WYRTCursor* cursor);
    // The character searches: 0 first, 1 last, 2 next, 3 previous.
    unsigned long FindChar(int which, const WYChar& c, unsigned long options, WYStylizedText* run, WYString* runText,
                           unsigned long* offset);
    // The backward searches over a window of runs: 1 last, 3 previous.
    unsigned long FindString(int which, const WYString& pattern, unsigned long options, WYStylizedText* run,
                             unsigned long* offset);
};

// A text run (RT type 6): the record 0xFF85 (header with the font id, then the text bytes). A
// text-run prefix record 0xFFC3 before it is its child and is written before it. Character
// handles into the run are registered with it.
class WYStylizedTextBody : public WYRTContainerBody {
public:
    // A new run holding the engine text (none for an empty run), font id 0x0A000001.
    explicit WYStylizedTextBody(const WYString& text);
    // A run without a record, for a copy to fill (WriteRecord gives it one): writing the record
    // of an empty run only for the copy to replace it cost a fifth of copying a small container.
    WYStylizedTextBody();
    // Writes the run's record: the default font id, then the stored text.
    unsigned long WriteRecord(const std::string& bytes);
    // Over a stored record found by the parser, with the note's font table (or null); another
    // signature throws 0xC000009C.
    WYStylizedTextBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, WYFontTable* fonts);
    ~WYStylizedTextBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long GetText(WYString* out) override;
    unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) override;
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;
    unsigned long CopySelection(WYRTSelection* selection, WYRTBaseContainerBody* source,
                                const WYRTObject* before) override;
    unsigned long RegisterFonts(const WYItem& item) override;

    unsigned long GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out) override;
    unsigned long AppendChild(const WYRTObject& object) override;
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs) override;
    unsigned long SetValue(const WYString& text, int newParagraphs) override;
    int CanInsertType(WYRTTYPE type) override;

    unsigned long GetByteCount();
    unsigned long GetCharacterCount();
    // Inserts the text after the first before characters; handles behind it move on.
    unsigned long InsertText(unsigned long before, const WYString& text);
    // Ends the run before the character at position; the rest goes to a new next run.
    unsigned long SplitText(unsigned long position);
    // The run's text bytes (stored form: a newline is a zero byte).
    std::string GetTextBytes();
    // Appends the run's text bytes to the sink; status.
    unsigned long AppendText(wy::TextSink& sink);
    unsigned long GetFontID();
    // The font style of the run, built from its font id, font table and prefix.
    unsigned long GetFontStyle(WYFontStyle* style);
    unsigned long SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) override;
    unsigned long SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                               unsigned long mask) override;
    // The whole run takes the style.
    unsigned long SetFontStyle(const WYFontStyle& style);
    // Appends stored text bytes at the end of the run; status.
    unsigned long AppendTextBytes(const char* bytes, unsigned long length);
    // Replaces the text with the characters [first, first + count) of the current text.
    unsigned long KeepCharacters(unsigned long first, unsigned long count);
    void RegisterRTChar(WYRTObject* handle);
    void UnregisterRTChar(WYRTObject* handle);
    // The character handles registered in the run, in registration order (none: empty).
    std::vector<WYRTObject*> RegisteredChars() const {
        std::vector<WYRTObject*> handles;
        if (const WYRTCharArray* chars = CharHandles())
            for (unsigned long i = 0; i < chars->GetCount(); ++i) handles.push_back(chars->GetAt(i));
        return handles;
    }
    // Gives this run the font of another: its font id, font table and effect record.
    unsigned long TakeFontOf(WYStylizedTextBody* other);
    // The font table the run reads its faces from (null: none), and a change of it.
    WYFontTableBody* GetFontTableBody() const { return Fonts(); }
    void SetFontTableBody(WYFontTableBody* table) { SetFonts(table); }
    // The whole record (header and text) and its restoration.
    std::string RecordBytes();
    unsigned long RestoreRecord(const std::string& record);

private:
    // What a run refers to besides its record: its font table and the character handles
    // registered in it.
    struct Extras {
        wy::BodyRef<WYFontTableBody> fonts;
        WYRTCharArray chars;
    };
    static constexpr std::uintptr_t kHasExtras = 1;
    // The font table (null: none).
    WYFontTableBody* Fonts() const {
        return (FontsAndChars & kHasExtras) ? ExtrasOf()->fonts.get()
                                            : reinterpret_cast<WYFontTableBody*>(FontsAndChars);
    }
    // Refers to the font table (null: none), the old one let go.
    void SetFonts(WYFontTableBody* table);
    // The registered character handles (null: none was ever registered). The array stays until
    // the run goes, so that it may be walked while handles leave it.
    WYRTCharArray* CharHandles() const {
        return (FontsAndChars & kHasExtras) ? &ExtrasOf()->chars : nullptr;
    }
    Extras* ExtrasOf() const { return reinterpret_cast<Extras*>(FontsAndChars & ~kHasExtras); }

    // One word: the font table itself (counted) while no character handle was ever registered,
    // else (low bit set) the run's Extras. A parsed run, one of tens of thousands, holds a font
    // table alone; the block is made by the first character handle.
    std::uintptr_t FontsAndChars = 0;
};

// ---- Cursor body ------------------------------------------------------------------------------

// A position: an element (possibly a character of a run) and whether the position is after it;
// an optional scope container and the options of its text searches.
class WYRTCursorBody : public WYBody {
public:
    // Without arguments: throws 0xC0000006.
    WYRTCursorBody();
    // A copy (source not valid: throws 0xC00000AB).
    WYRTCursorBody(const WYRTCursorBody& other);
    // On an object (as GotoObject; a null object throws 0xC0000024).
    explicit WYRTCursorBody(const WYRTObject& object);
    WYRTCursorBody(const WYRTElement& element, int after);
    WYRTCursorBody(WYStylizedTextBody* run, unsigned long offset, int after);
    ~WYRTCursorBody() override;
    WYRTCursorBody& operator=(const WYRTCursorBody&) = delete;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    unsigned long CopyFrom(const WYRTCursorBody* other);
    unsigned long Assign(WYStylizedTextBody* run, unsigned long offset, int after);
    void MoveNext();
    void MovePrevious();
    int IsEqual(WYRTCursorBody* other);
    int IsLeftOf(WYRTCursorBody* other);
    unsigned long GetOffset() const;
    unsigned long GetRTObject(WYRTObject* out);
    unsigned long GetNextObject(WYRTObject* out);
    unsigned long GetPreviousObject(WYRTObject* out);
    unsigned long GetRTElement(WYRTElement* out) const;
    unsigned long GetParentContainer(WYRTTYPE type, WYRTContainer* out);
    unsigned long GetFontStyle(WYFontStyle* style);
    unsigned long GetParagraphStyle(WYParagraphStyle* style);
    unsigned long GotoFirst(WYRTTYPE type, WYRTObject* out);
    unsigned long GotoLast(WYRTTYPE type, WYRTObject* out);
    unsigned long GotoNext(WYRTTYPE type, WYRTObject* out);
    unsigned long GotoPrevious(WYRTTYPE type, WYRTObject* out);
    unsigned long GotoFirst(const WYString& pattern);
    unsigned long GotoLast(const WYString& pattern);
    unsigned long GotoNext(const WYString& pattern);
    unsigned long GotoPrevious(const WYString& pattern);
    unsigned long GotoStart(WYRTTYPE type);
    unsigned long GotoEnd(WYRTTYPE type);
    unsigned long GotoStart(const WYRTContainer& container);
    unsigned long GotoEnd(const WYRTContainer& container);
    unsigned long GotoObject(const WYRTObject& object);
    unsigned long MoveToObject(const WYRTContainer& container, WYRTObject& object);
    int IsAtStart();
    int IsAtEnd();
    int IsInsertablePosition(WYRTTYPE type);
    unsigned long SetScope(const WYRTContainer& container);
    unsigned long RemoveScope();
    unsigned long SetSearchOptions(unsigned long options);
    unsigned long GetSearchOptions() const { return SearchOptions; }
    int IsValid() const { return IsValidIn(nullptr); }
    int IsValidIn(const WYRTBaseContainerBody* container) const;
    const WYRTElement& GetElement() const { return RTElement; }
    int IsAfter() const { return AfterElement; }
    void SetAfter(int after) { AfterElement = after ? TRUE : FALSE; }

private:
    unsigned long GetScopeContainer(WYRTContainer* scope) const;
    void Normalize();
    unsigned long ParentOf(const WYRTObject& object, WYRTObjectBody** parent) const;
    // What GetRTObject (elements) and GetNextObject (any object) give.
    unsigned long ObjectAt(WYRTTYPE type, WYRTObject* out);
    // The first or the last object of the type in the scope, and the cursor moved to it.
    unsigned long GotoFirstLast(WYRTTYPE type, bool last, WYRTObject* out);
    unsigned long GotoStartEnd(WYRTTYPE type, bool end);
    unsigned long GotoStartEnd(const WYRTContainer& container, bool end);
    unsigned long GotoString(int which, const WYString& pattern);
    unsigned long FinishGoto(const WYRTContainer& scope, WYRTObject& found);
    // Whether the cursor still stands where the last jump to an object that is no element left
    // it (several such objects, adjacent pictures for one, share one position).
    bool AtJump();

    WYRTElement RTElement;
    WYRTContainer ScopeContainer;
    std::uint32_t SearchOptions = 0;
    std::int32_t AfterElement = FALSE;
    // That object and the position the jump left (normalized): the next jump by type goes on
    // from the object rather than from the position.
    WYRTObject Jumped;
    WYRTElement JumpedElement;
    std::int32_t JumpedAfter = FALSE;
};

// ---- Composite and rich-text item bodies ---------------------------------------------------------

// The body of a composite item: its whole value (type word 1, then records) in FirstBlock,
// filled by the derived class (WriteContent) and written back as a replacement item (Flush).
class WYCompositeItemBody : public WYItemBody {
public:
    WYCompositeItemBody();
    WYCompositeItemBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    WYCompositeItemBody(const void* bytes, unsigned short type, unsigned long size);
    WYCompositeItemBody(BLOCKID value, unsigned short type, unsigned long size);
    ~WYCompositeItemBody() override;

    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long Expand(unsigned long offset, unsigned long count) override;
    unsigned long Flush(const WYString* name) override;
    unsigned long Shorten(unsigned long offset, unsigned long count) override;
    unsigned long Write(unsigned long offset, unsigned long count, const void* buffer) override;
    unsigned long WriteODS(unsigned long offset, unsigned short code, const void* structure) override;
    void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) override;
    virtual unsigned long WriteContent() = 0;

    unsigned long SwapValueBlock(WYMemoryBlock& block);
    WYMemoryBlock* GetFirstBlock() { return &FirstBlock; }
    // The owning note's engine handle (0 without a note or when it is closed).
    NOTEHANDLE GetOwningNoteHandle() const { return GetNoteHandle(); }

protected:
    WYMemoryBlock FirstBlock;
};

// One rich-text item: its segments, the object tree built from them on first use, and the
// output blocks the writer fills. (The save of the blocks as segments comes with the
// rich-text item operations.)
class WYRichTextBody : public WYCompositeItemBody {
public:
    struct Segment {
        BLOCKID item;
        BLOCKID value;
        DWORD length;
    };

    WYRichTextBody();
    WYRichTextBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    WYRichTextBody(BLOCKID value, unsigned short type, unsigned long size);
    ~WYRichTextBody() override;

    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    int IsUnreferenced() const override;
    int IsHeldByItsNoteOnly() const override;
    unsigned long Flush(const WYString* name) override;
    unsigned long WriteContent() override;

    int IsInitialized() const { return Top.get() != nullptr; }
    // The value memory is the body's own: it is freed when the body closes.
    void TakeValueOwnership() { State |= kOwnsValue; }
    int IsClosedRichText() const { return Closed != 0; }
    // Builds the tree from the segments (foreign tables apply to the last foreignCount segments).
    unsigned long Load(unsigned long foreignCount, WYFontTable* fonts, WYLinks* links);
    // Loads the tree when it is not built; status.
    unsigned long EnsureLoaded();
    // The tree loaded whole, as a road that copies its records out needs it: the failure that
    // stopped its load (the partial tree may be read but not written anywhere), else the status
    // of loading it now.
    unsigned long EnsureLoadedWhole();
    // Puts records composed in memory (each with its pad byte) into the empty tree, as a load
    // puts stored ones: they lie in one engine block of the body's own, read in place until
    // they change, and are new, so dirty until a write stores them. A failure leaves the tree
    // empty; status. The tables, when given, are those the records' faces and links name.
    unsigned long TakeRecords(const std::string& records, WYFontTable* fonts = nullptr, WYLinks* links = nullptr);
    unsigned long AddSegment(BLOCKID item, BLOCKID value, DWORD length);
    // Reads the further segments of the stored item (the later composite items of its name).
    unsigned long CollectFurtherSegments();
    unsigned long GetSegmentCount() const { return static_cast<unsigned long>(Segments.size()); }
    // The block where count bytes go at the running offset (a new block starts when needed).
    unsigned long GetCurrentMemoryBlock(unsigned long count, unsigned long* offset, WYMemoryBlock** block) {
        if (!FirstBlock.IsEmpty()) {
            WYMemoryBlock* current = MBIndex < 0 ? &FirstBlock : Blocks[static_cast<std::size_t>(MBIndex)].block.get();
            if (current->GetSize() >= *offset + count) {
                *block = current;
                return 0;
            }
        }
        return StartMemoryBlock(count, offset, block);
    }
    // A written block: index 0 is FirstBlock, then the further blocks; throws 0xC000001A past
    // the last one. used receives the bytes in use (type word included).
    WYMemoryBlock* GetOutputBlock(unsigned long index, unsigned long* used);
    unsigned long GetOutputBlockCount() const;
    unsigned long AddParsedPABRecord(const WYRTObject& record);
    // A parsed paragraph reference's PAB id; status.
    unsigned long AddParsedPABID(WORD id);
    unsigned short GetNewPABID();
    WYRTContainerBody* GetTopContainerBody() const { return Top.get(); }
    unsigned long GetTopContainer(WYRTContainer* out);
    // The caller's cursor that learns where a text query was cut (null: none); the position
    // of the given cursor is copied into it.
    void RegisterTextEndCursor(WYRTCursor* cursor) { TextEndCursor = cursor; }
    void SetTextEndCursor(const WYRTCursor& cursor) {
        if (TextEndCursor) TextEndCursor->Copy(cursor);
    }
    unsigned long GetFontTable(WYFontTable* table);
    // The note's link table: 0xD00000FA without a note or a table.
    unsigned long GetLinkTable(WYLinks* links);
    // The name of the note's link-table item: "$FormLinks" in forms and subforms, else "$Links".
    static const char* LinkTableName(WYNoteBody* note);
    // Copies source into target and, with the face in the mask and a note, enters the face into
    // the note's font table (the style then names the table's id).
    unsigned long RegisterFontStyle(const WYFontStyle* source, WYFontStyle* target, unsigned long mask);
    // The writer's address of bytes of engine memory, locked once per write.
    unsigned char* WriteAddress(MEMHANDLE handle) {
        // A write reads from one block and writes into another in turn: the last two answers
        // are kept at hand.
        if (handle && handle == Recent[0].first) return Recent[0].second;
        if (handle && handle == Recent[1].first) return Recent[1].second;
        return LockForWrite(handle);
    }
    // Before a write: the size of the tree, which sizes the last output block.
    void MeasureForWrite();
    // The block being written holds `used` bytes (the write moves on to a new one).
    void EndCurrentBlock(unsigned long used);
    // The write is complete, `used` bytes in the last block; the size written is kept.
    void EndBlocks(unsigned long used);
    // Unlocks what WriteAddress locked, then lets go of the copy blocks handed over.
    unsigned long EndWrite();  // the first unlock the engine refused, else 0
    // A record that read from a copy block lives in the block being written: its count of that
    // block is let go at EndWrite, once the write no longer holds the block locked. Throws
    // 0xC0000028 without memory to note it (the body still holds its count).
    void ReleaseAfterWrite(MEMHANDLE handle) {
        if (!CopyReleases.empty() && CopyReleases.back().first == handle) {
            ++CopyReleases.back().second;
            return;
        }
        try {
            CopyReleases.emplace_back(handle, 1);
        } catch (const std::bad_alloc&) {
            wy::Throw(WYERR_NO_MEMORY);
        }
    }
    // A write starts: the old first block and the old further blocks are kept (records still
    // read from them) until DropRetired, once every record lives in the new blocks.
    void BeginWrite(std::unique_ptr<WYMemoryBlock> oldFirst);
    void DropRetired();

    // ---- The item as one value (segments saved, read and recognised together) ----
    unsigned long GetValueSize() const override;
    int IsSameItem(DWORD pool, WORD offset) const override;
    int IsDirty() const override;
    unsigned long Read(unsigned long offset, unsigned long count, void* buffer) override;
    unsigned long ReadODS(unsigned long offset, unsigned short code, void* structure) override;
    void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) override;
    // A further segment (index below GetSegmentCount, else 0xC000001A thrown); null outputs skipped.
    void GetSegment(unsigned long index, BLOCKID* item, BLOCKID* value, DWORD* length) const;

    // ---- Forwarding to the top container: closed test, load on demand, validity ----
    int IsValid() const;
    unsigned long Append(const WYString& text, int newParagraphs);
    unsigned long Append(const WYRichText& other);
    unsigned long Append(const WYRTObject& object, WYRTObject* result);
    unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs);
    unsigned long Insert(const WYRichText& other, WYRTCursor* cursor);
    unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result);
    unsigned long SetValue(const WYString& text, int newParagraphs);
    unsigned long GetText(WYString* text, WYRTCursor* stop);
    unsigned long GetText(const WYRTCursor& start, const WYRTCursor& end, WYString* text, WYRTCursor* stop);
    unsigned long GetCursor(WYRTCursor* cursor);
    unsigned long GetEndCursor(WYRTCursor* cursor);
    unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    unsigned long Delete(WYRTObject* object);
    unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out);
    // New objects at a cursor and hotspots or sections around a range (anchors skip the validity
    // test).
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                 WYViewLink* result);
    unsigned long CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location, WYRTCursor* cursor,
                                   WYAnchorLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorName,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateDatabaseLink(TIMEDATE replicaID, const WYString& description, WYPendrelSession* session,
                                     WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                                 WYPendrelSession* session, WYRTCursor* cursor, WYViewLink* result);
    unsigned long CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                     const WYString& description, WYPendrelSession* session, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                   const WYString& description, const WYString& anchorText, WYPendrelSession* session,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
    unsigned long CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end, WYTextPopup* result);
    unsigned long CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                     WYFormulaPopup* result);
    unsigned long CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result);
    unsigned long CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                    WYLinkHotspot* result);
    // A new action hotspot running the code around the range between two cursors.
    unsigned long CreateActionHotspot(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYMivoraScript& script, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleAction& action, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleActions& actions, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor, WYFormField* result);
    // Applets at a cursor: the base class name alone, or with alternate text and one or more
    // code files imported from the directory once the applet is in place.
    unsigned long CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYString& file,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYText& files,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    // Attachment hotspots at a cursor: for a file attached to the note record now (named as
    // given, else after the file), for a file the note already holds, or a copy of a hotspot.
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor, WYRTOLEObject* result);
    // New OLE objects for a file and for an OLE object of the note record (rtolemake.cpp).
    unsigned long CreateOLEObject(const WYString& file, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& className, const WYString& userType, WYRTCursor* cursor,
                                  const WYString& attachmentName, WYRTOLEObject* result);
    unsigned long CreateOLEObject(const WYOLEObject& object, WYOLECLIPBOARDFORMAT format, const WYString& className,
                                  WYRTCursor* cursor, WYRTOLEObject* result);
    unsigned long GetFormField(const WYString& name, WYFormField* result);
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result);
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    unsigned long InsertSharedField(const WYNote& sharedField, WYRTCursor* cursor, WYFormField* result);
    unsigned long InsertSubform(const WYRTObject& subform, WYRTCursor* cursor, WYRTSubform* result);
    unsigned long GetRichText(const WYRTObject& object, WYRichText* out);
    unsigned long SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style);
    virtual unsigned long SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                       unsigned long mask);
    // Styles at a cursor, paragraph styles and breaks, and hotspots turned into plain content.
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style);
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style);
    unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end, const WYParagraphStyle& style);
    unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    unsigned long MergeNextParagraph(WYRTCursor* cursor);
    unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    unsigned long StartNewParagraph(WYRTCursor* cursor);
    unsigned long ClearHotspot(WYHotspot* hotspot);
    // The value tests throw their failures, warnings of the load included.
    int HasObjectOfType(WYRTTYPE type);
    int HasAttachments() { return HasObjectOfType(WYRTTYPE_ATTACHMENT); }
    int HasOLEObjects() { return HasObjectOfType(WYRTTYPE_OLE_OBJECT); }
    int HasLinks();
    int IsEmpty();
    int IsPlainText();
    WYRTTYPE GetType();
    // The link's index in the note's link table (the table is made when there is none).
    unsigned long AddLink(const NOTELINK& link, DWORD* index);

    // A rendered copy of the document (through the form when given) appended at the end.
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYNote* form);
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYString& formName);

    // Import through the filter that the configuration names for the file's type (or a named
    // filter library) at the cursor (null: the end), and export of a range the same way.
    unsigned long Import(const WYString& file, WYRTCursor* cursor, const WYString& fileType);
    unsigned long Import(const WYString& file, const WYString& library, WYRTCursor* cursor, const WYString& argument);
    unsigned long Export(const WYString& file, const WYRTCursor& start, const WYRTCursor& end, const WYString& fileType);
    unsigned long Export(const WYString& file, const WYString& library, const WYRTCursor& start, const WYRTCursor& end,
                         const WYString& argument);

    // ---- Copies from another note record, removals ----
    unsigned long CopyFrom(WYRichTextBody* source);
    unsigned long LoadWithForeignTables(WYFontTable* fonts, WYLinks* links, WYNoteBody* sourceNote);
    unsigned long DeleteLinks();
    unsigned long DeleteLinksByID(unsigned long count, const std::uint32_t* ids);

    // ---- Attachment hotspots and OLE objects by attachment name (rtattach.cpp) ----
    // The first in document order whose name is equal (0xD00000FA when none; an empty name or
    // a null result 0xC0000019).
    unsigned long GetAttachment(const WYString& name, WYRTAttachment* result);
    unsigned long GetOLEObject(const WYString& name, WYRTOLEObject* result);
    // Takes the first of the name out of the tree and, when asked, deletes the note record's
    // attachment or OLE object of that name (its failure unreported); 0xD00000FA when none.
    unsigned long DeleteAttachment(const WYString& name, int deleteData);
    unsigned long DeleteAttachment(const WYAttachment& attachment, int deleteData);
    unsigned long DeleteOLEObject(const WYString& name, int deleteData);
    unsigned long DeleteOLEObject(const WYRTOLEObject& object, int deleteData);
    // Whether the item shows an object of the type and name; an item that cannot be read or
    // searched counts as showing it.
    bool ShowsNamed(WYRTTYPE type, const WYString& name);

private:
    // The closed test and the load of a forwarding operation (and the validity test). The
    // operations that never load (making attachments and OLE objects, clearing a hotspot)
    // answer 0xC0000007 for an item not loaded yet.
    unsigned long Ready(bool validity, bool load = true);
    // The removal by attachment name behind DeleteAttachment and DeleteOLEObject.
    unsigned long RemoveNamed(WYRTTYPE type, const WYString& name, int deleteData);
    // The steps of a save.
    unsigned long WriteSegments(BLOCKID* first, std::vector<Segment>* written, const WYString* name);
    unsigned long DeleteOldSegments();
    void TakeBackSegments(BLOCKID first, const std::vector<Segment>& written);
    void ResetBlocks();
    unsigned long ParseSegment(WYRTParser& parser, BLOCKID value, DWORD length, WYFontTable* fonts, WYLinks* links);
    // A copy of a segment of odd length with the last record's zero pad byte (freed on Close).
    unsigned long PaddedCopy(BLOCKID* value, DWORD length);
    unsigned long FitBlocks();
    void ReleaseBlocks();

    struct OutputBlock {
        std::unique_ptr<WYMemoryBlock> block;
        std::uint32_t used = 0;
    };

    std::uint32_t FirstBlockUsed = 0;
    std::int32_t Closed = 0;
    WYRTCursor* TextEndCursor = nullptr;
    // The failure that stopped the load: the partial tree may be read but is not written back.
    std::uint32_t LoadStatus = 0;
    wy::BodyRef<WYRTContainerBody> Top;
    std::vector<Segment> Segments;
    // Engine blocks of the body's own that records read in place: padded copies of segments
    // and records composed in memory (freed on Close).
    std::vector<MEMHANDLE> RecordBlocks;
    std::vector<OutputBlock> Blocks;  // the blocks after FirstBlock
    std::int32_t MBIndex = -1;        // -1: FirstBlock is being written
    std::uint32_t TotalSize = 0;  // the size of the tree being written
    // The tree's size as its load parsed it or the last write wrote it (kUnmeasured: not known).
    // Any change to the tree marks its top dirty: while the top is clean, a write takes this
    // size rather than measuring the tree again. (It only sizes the last output block: a size
    // that is off moves the end of a block, never what the blocks hold.)
    static constexpr std::uint32_t kUnmeasured = 0xFFFFFFFFu;
    std::uint32_t KnownSize = kUnmeasured;
    std::vector<std::pair<MEMHANDLE, unsigned char*>> Locked;  // addresses locked while writing
    std::pair<MEMHANDLE, unsigned char*> Recent[2] = {};        // the last two answers of WriteAddress
    std::uint8_t RecentVictim = 0;                               // the one the next new answer replaces
    std::vector<std::pair<MEMHANDLE, std::uint32_t>> CopyReleases;  // copy blocks' counts, let go at EndWrite
    unsigned char* LockForWrite(MEMHANDLE handle);
    // The bytes written into the first block and the further blocks before `further`.
    std::uint64_t WrittenBytes(std::int32_t further) const;
    // The slow part of GetCurrentMemoryBlock: the record does not fit in the current block.
    unsigned long StartMemoryBlock(unsigned long count, unsigned long* offset, WYMemoryBlock** block);
    std::vector<std::unique_ptr<WYMemoryBlock>> Retired;      // earlier values, see BeginWrite
};

// ---- Parser and writer --------------------------------------------------------------------------

// Turns the records of a rich-text item into the object tree under the rich-text body's top
// container; one parser serves one load.
class WYRTParser {
public:
    // The bodies met most are made in the arena given (none: as any other body).
    explicit WYRTParser(WYRichTextBody* body, wy::BodyArena* arena = nullptr);
    // Never throws: an unfinished load is reported by Finish.
    ~WYRTParser();
    WYRTParser(const WYRTParser&) = delete;
    WYRTParser& operator=(const WYRTParser&) = delete;

    unsigned long SetSource(DWORD memory, DWORD offset);
    unsigned long ParseRecord(const BYTE* value, DWORD offset, WORD signature, DWORD length, WYFontTable* fonts,
                              WYLinks* links) {
        ++Records;
        // Paragraph marks and text runs outside any open object, the records met most, take
        // the short way; so does a run right after its prefix (the prefix alone on the stack).
        if (signature == 0xFF85 && StackPointer == 1 && Stack[0]->GetType() == WYRTTYPE_TEXT_RUN_PREFIX) {
            const unsigned long status = ParseTextRun(signature, SourceOffset + offset, length, fonts);
            return status ? WYCheckStatus(status) : 0;
        }
        if (!StackPointer) {
            if (signature == 0x81) {
                AddPlainRecord(WYRTTYPE_NEW_PARAGRAPH, signature, SourceBlock, SourceOffset + offset, length);
                return 0;
            }
            if (signature == 0xFF85) {
                const unsigned long status = ParseTextRun(signature, SourceOffset + offset, length, fonts);
                return status ? WYCheckStatus(status) : 0;
            }
            if (signature == 0x83) {
                const unsigned long status = ParseReference(value, offset, length);
                return status ? WYCheckStatus(status) : 0;
            }
            if (signature == 0xFFC3) {
                PushRunPrefix(SourceOffset + offset, length);
                return 0;
            }
        }
        return ParseAnyRecord(value, offset, signature, length, fonts, links);
    }
    // The end of the stream: closes a trailing graphic, puts a prefix still waiting back into
    // the tree, and gives 0xC00000BC when containers are still open.
    unsigned long Finish();
    // The records handed to ParseRecord (each makes one object at most).
    std::uint32_t RecordCount() const { return Records; }

private:
    unsigned long ParseAnyRecord(const BYTE* value, DWORD offset, WORD signature, DWORD length,
                                 WYFontTable* fonts, WYLinks* links);
    unsigned long ParseReference(const BYTE* value, DWORD offset, DWORD length);
    void PushRunPrefix(DWORD at, DWORD length);
    unsigned long Dispatch(const BYTE* value, DWORD offset, WORD signature, DWORD length, WYFontTable* fonts,
                           WYLinks* links);
    void AddToContainer(const WYRTObject& object);
    void AddBody(WYRTObjectBody* body);
    void AddPlainRecord(WYRTTYPE type, WORD signature, DWORD memory, DWORD offset, DWORD length);
    void Push(const WYRTObject& object);
    void PushBody(WYRTObjectBody* body);
    WYRTObject Pop();
    int CanPush() const { return StackPointer < wy::kParserStackSize; }
    unsigned long GetLastChild(WYRTObject* out);
    void AddCompositeData(WORD signature, DWORD memory, DWORD offset, DWORD length);
    WYRTBaseContainerBody* CurrentContainer();
    WYRTObjectBody* Top() const { return StackPointer ? Stack[StackPointer - 1].get() : nullptr; }
    bool TopIs(WYRTTYPE type) const {
        WYRTObjectBody* top = Top();
        return top && top->IsType(type);
    }
    // The type of the open object on top (none when the stack is empty).
    WYRTTYPE TopType() const { return StackPointer ? Stack[StackPointer - 1]->GetType() : WYRTTYPE_NONE; }
    // A prefix left on top by a record that does not take it goes back into the tree.
    void SettleDanglingPrefix(WORD signature);
    unsigned long ParseHotspotBegin(const BYTE* value, DWORD offset, WORD signature, DWORD length);
    unsigned long ParseHotspotEnd(WORD signature, DWORD offset, DWORD length);
    unsigned long ParseTextRun(WORD signature, DWORD offset, DWORD length, WYFontTable* fonts);
    unsigned long ParseField(const BYTE* value, WORD signature, DWORD offset, DWORD length, WYFontTable* fonts);
    unsigned long AddPABRecord(WYRTObjectBody* body);

    // A new body of a kind met in every paragraph, made in the parse's arena.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        if (Arena) return new (*Arena) T(std::forward<Args>(args)...);
        return new T(std::forward<Args>(args)...);
    }

    WYRichTextBody* Body;
    wy::BodyArena* Arena;
    std::uint32_t Records = 0;
    std::uint16_t StackPointer = 0;
    DWORD SourceBlock = 0;
    DWORD SourceOffset = 0;
    wy::BodyRef<WYRTObjectBody> Stack[wy::kParserStackSize];
    int NewButton = TRUE;
    DWORD SegmentCount = 0;
    int ColorTablePending = FALSE;
    int PatternTablePending = FALSE;
    int BitmapComplete = TRUE;
    int MetafilesComplete = TRUE;
};

// The handle of one character position of a text run (RT type 4). Runs reset the handles
// registered in them through it; it makes no copies of objects.
class WYRTChar : public WYRTElement {
public:
    WYRTChar();
    WYRTChar(const WYRTChar& other);
    // A character position (another object throws 0xC0000021).
    explicit WYRTChar(const WYRTObject& other);
    WYRTChar& operator=(const WYRTChar& other);
    // Only a null body: the handle lets its character go (any other pointer throws 0xC0000024).
    WYRTChar& operator=(WYRTObjectBody* body);
    WYCLASSID GetClassID() const override;

protected:
    unsigned long CopyRTObject(const WYRTObject& source, WYRTCOPYOPTIONS options) override;
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The handle of a hotspot-end record (RT type 61).
class WYHotspotEnd : public WYRTObject {
public:
    WYHotspotEnd();
    WYHotspotEnd(const WYRTObject& other);
    WYHotspotEnd& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// ---- Style bodies and record handles --------------------------------------------------------------

// The body of the note's font table item "$Fonts".
class WYFontTableBody : public WYCompositeItemBody {
public:
    WYFontTableBody();
    explicit WYFontTableBody(const CDFACE& face);
    WYFontTableBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    ~WYFontTableBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long GetCount() override;
    unsigned long WriteContent() override;
    void Reattach(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) override;
    virtual unsigned long ReadContent();
    virtual void InvalidateContent() { HighestFace = 0; }

    // Position p (count: append), requested id (0: automatic), family byte and engine name.
    unsigned long AddFace(unsigned long position, unsigned char requested, unsigned char family, const WYString& name,
                          unsigned char* faceID);
    unsigned long DeleteFaces(unsigned long position, unsigned long count);
    unsigned long GetCDFaceByFaceID(unsigned char faceID, CDFACE* face);
    unsigned long GetCDFaceByName(const WYString& name, CDFACE* face);
    unsigned long GetCDFaceByPosition(unsigned long position, CDFACE* face);
    unsigned long DeleteByFaceID(unsigned char faceID);
    unsigned long DeleteByName(const WYString& name);
    unsigned long FindFaceName(const char* name, unsigned long length, unsigned char* faceID);
    int IsRead() const { return HighestFace != 0; }

private:
    unsigned long ReadEntries();
    unsigned long EnsureRead();
    int FindName(const WYString& name, unsigned long* position);

    std::uint16_t HeaderSignature = 0;
    std::uint16_t HeaderLength = 0;
    std::uint16_t Count = 0;
    CDFACE Faces[256] = {};
    unsigned char HighestFace = 0;
};

// The body of a font style: a font id, the face's description for custom faces and the record
// that owns the style (changes mark it dirty).
class WYFontStyleBody : public WYBody {
public:
    WYFontStyleBody();
    WYFontStyleBody(unsigned long fontID, const WYFontTable* table);
    WYFontStyleBody(unsigned long fontID, WYNoteBody* note);
    WYFontStyleBody(unsigned long fontID, const WYFontTable* table, WYRTObjectBody* owner, const WYRTObject* prefix);
    WYFontStyleBody(unsigned char pitch, unsigned char family, const WYString& name, int trueType, int monospaced);
    WYFontStyleBody(const WYFontStyleBody& other);
    ~WYFontStyleBody() override;
    WYFontStyleBody& operator=(const WYFontStyleBody&) = delete;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;

    virtual unsigned long Assign(unsigned long fontID, WYNoteBody* note);
    virtual unsigned long Assign(unsigned long fontID, const WYFontTable* table, WYRTObjectBody* owner,
                                 const WYRTObject* prefix);
    virtual unsigned long Assign(unsigned long fontID, const WYFontTable* table, const WYRTObject* prefix);
    virtual int IsValidAttributes(unsigned short attributes) const;
    virtual int IsValidAttributeByte(unsigned char attributes) const;

    // Copies the font id and face of another style (the owner stays).
    void CopyStyle(const WYFontStyleBody& other);
    int IsValid() const;
    void AssertValid() const;
    unsigned long MarkOwnerDirty();
    WYRTObjectBody* GetOwner() const { return Owner.get(); }
    void SetOwner(WYRTObjectBody* owner) { Owner.reset(owner); }
    // Merges ids under a mask; 0xC0000019 for invalid merged attributes.
    unsigned long Merge(unsigned long other, unsigned long mask, unsigned long* result) const;

    static unsigned short WordOfByte(unsigned char attributes);
    static unsigned char ByteOfWord(unsigned short attributes);

    std::uint32_t FontID = WYFONTID_DEFAULT;
    CDFACE Face = {};

private:
    wy::BodyRef<WYRTObjectBody> Owner;
};

// The body of a paragraph definition record 0xFF82 (RT type 57).
class WYPABDefinitionBody : public WYRTObjectBody {
public:
    WYPABDefinitionBody();
    WYPABDefinitionBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYPABDefinitionBody(WORD pabID, WYUNITS units, WORD flags);
    WYPABDefinitionBody(const CDPABDEFINITION& definition, WYUNITS units);
    ~WYPABDefinitionBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    virtual unsigned long Reserved() { return 0; }
    virtual unsigned long SetDefaults(int newID);

    // The record, read whole; a failure is returned.
    unsigned long ReadDefinition(CDPABDEFINITION* definition);
    // Writes the record whole (unlinking the preview flags when asked).
    unsigned long WriteDefinition(CDPABDEFINITION* definition, bool unlink);
    static void Unlink(CDPABDEFINITION* definition);
    int IsEqual(WYPABDefinitionBody* other);

    unsigned long SetAlignment(WORD value);
    unsigned long SetLineSpacing(WORD value);
    unsigned long SetSpacingAbove(WORD value);
    unsigned long SetSpacingBelow(WORD value);
    unsigned long SetWord(std::size_t field, WORD value);
    unsigned long GetLeftMargin(double* value);
    unsigned long GetRightMargin(double* value);
    unsigned long GetFirstLineMargin(double* value);
    unsigned long SetLeftMargin(double value);
    unsigned long SetRightMargin(double value);
    unsigned long SetMargins(WORD left, WORD right);
    unsigned long GetFirstLineIndentation(WYINDENTATION* kind);
    unsigned long SetFirstLineIndentation(WYINDENTATION kind);
    unsigned long GetFirstLineIndentationValue(double* value);
    unsigned long SetFirstLineIndentationValue(double value);
    unsigned long GetListStyle(WYLISTSTYLE* style);
    unsigned long SetListStyle(WYLISTSTYLE style);
    // Flag bits of Flags (second = false) or Flags2 (second = true).
    unsigned long GetFlag(WORD bit, bool second, int* on);
    unsigned long SetFlag(WORD bit, bool second, int on);
    unsigned long SetFlagsWord(WORD flags, bool second);
    unsigned long GetHideWhenPrinting(int* on);
    unsigned long GetHidePreview(WORD bit, WORD plainBit, int* on);
    unsigned long SetHidePreview(WORD bit, int on);
    unsigned long SetHidePlain(WORD bit, int on);
    unsigned long SetPABID(WORD id);
    WORD GetPABID() const { return StoredPABID; }
    WYUNITS GetUnits() const { return static_cast<WYUNITS>(Units); }
    WYUNITS GetTabUnits() const { return static_cast<WYUNITS>(TabUnits); }
    unsigned long SetUnits(WYUNITS units);
    unsigned long SetTabUnits(WYUNITS units);

    // Tabs.
    unsigned long GetTab(unsigned long index, double* position);
    unsigned long AddTab(double position, WYTABALIGNMENT alignment);
    unsigned long GetTabAlignment(double position, WYTABALIGNMENT* alignment);
    unsigned long GetTabCount(unsigned long* count);
    unsigned long RemoveTab(double position);
    unsigned long RemoveAllTabs();
    unsigned long SetTabAlignment(double position, WYTABALIGNMENT alignment);
    unsigned long SetTabInterval(double interval, WYTABALIGNMENT alignment);

    static WYUNITS ResolveUnits(WYUNITS units);
    static double ToUnits(long twips, WYUNITS units);
    static double ToTwipsExact(double value, WYUNITS units);

private:
    int FindTab(const CDPABDEFINITION& definition, long twips) const;

    WORD StoredPABID = 0;
    WORD IndentationValue = 360;
    std::uint8_t Units = WYUNITS_INCHES;
    std::uint8_t TabUnits = WYUNITS_INCHES;
};

// The body of a style-name record 0xA6 (RT type 59), with its font style when it has one.
class WYPABStyleNameBody : public WYRTObjectBody {
public:
    WYPABStyleNameBody();
    WYPABStyleNameBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, WYFontTable* fonts);
    ~WYPABStyleNameBody() override;
    unsigned long Close() override;
    WYCLASSID GetClassID() const override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    int IsUnreferenced() const override;
    unsigned long SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) override;
    unsigned long SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                               unsigned long mask) override;
    unsigned long RegisterFonts(const WYItem& item) override;
    unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) override;
    virtual unsigned long SetFontStyle(const WYFontStyle& style);

    // Writes a new record with the PAB id and name (engine text of the platform name).
    void MakeRecord(WORD pabID, const WYString& name);
    WYFontStyle& FontStyleHandle() { return FontStyle; }

private:
    WYFontStyle FontStyle;
    // The font style's id when the stored id was last read or written: the stored id is
    // rewritten only once the style has changed since (a face the style cannot resolve
    // without a font table leaves the stored id as it is).
    std::uint32_t KnownFontID = 0;
};

