// Items of a note record: the note body's list of item bodies (one per item, shared by every
// handle of the item), the factories that pick a body class from the item type, loading the
// bodies at open, re-synchronising them after the engine rewrote the note record, and writing
// changed bodies back before a save. Finding items is in noteitemfind.cpp, creating them in
// noteitemcreate.cpp, deleting and renaming them in noteitemremove.cpp.
//
// Composite items (type 1: rich text, "$Fonts", "$ACTIONS", "$OLEOBJINFO") get the body that
// the folder owning it registered by name ("$Fonts": the font table), else a plain item body;
// the stored items that follow the first item of a composite name (its
// segments) are found in the note record when the item is deleted or renamed.
#include "wynoteint.h"
#include "wyattach.h"
#include "wydatetimes.h"
#include "wynote.h"
#include "wynumbers.h"
#include "wyoleobj.h"
#include "wytext.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kModule = "wynoteb";

bool sameBlock(BLOCKID a, BLOCKID b) { return a.pool == b.pool && a.block == b.block; }

// Holds a reference on a note body while its item bodies are made: an item body takes a
// reference on its note and lets it go again when its making fails (a damaged "$ACTIONS"), and
// a note body that nothing else holds yet (one a factory is still making) must not go with it.
class NoteHold {
public:
    explicit NoteHold(WYBody* note) : note_(note) { ++note_->RefCount; }
    ~NoteHold() { --note_->RefCount; }
    NoteHold(const NoteHold&) = delete;
    NoteHold& operator=(const NoteHold&) = delete;

private:
    WYBody* note_;
};

bool nameIs(const char* name, WORD length, const char* literal) {
    const std::size_t n = std::strlen(literal);
    return length == n && std::memcmp(name, literal, n) == 0;
}

// Calls visit(header) for every item of the open note in stored order, reading the headers a
// batch at a time; the first nonzero status of visit ends the walk and is returned, else the
// engine's status (0 at the end).
template <class Visit>
unsigned long forEachItemHeader(NOTEHANDLE note, Visit visit) {
    constexpr DWORD kBatch = 16;
    ITEM_HEADER headers[kBatch];
    for (DWORD start = 0;;) {
        DWORD count = 0;
        DWORD total = 0;
        const STATUS status = EngItemGetHeaders(note, start, headers, kBatch, &count, &total);
        if (status != NOERROR) return status;
        for (DWORD i = 0; i < count; ++i)
            if (const unsigned long stop = visit(headers[i])) return stop;
        start += count;
        if (count == 0 || start >= total) return 0;
    }
}

// The listed item bodies of a note while it re-synchronises them with its items. Every body
// starts unmatched; an item takes the first unmatched body of its item block, else the first
// unmatched body of its name in list order. Bodies made during the walk join the list at its
// end, matched. Indexes by block and by name make each step take constant time.
class ItemPairing {
public:
    explicit ItemPairing(const WYObjectList& list) {
        for (WYPendrelClass* p = list.GetFirst(); p; p = list.GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            body->SetUnmatched(1);
            const std::size_t index = Add(body);
            auto block = byBlock_.emplace(BlockKey(body->GetItemBlockID()), Chain{index, index});
            if (!block.second) {
                entries_[block.first->second.last].sameBlock = index;
                block.first->second.last = index;
            }
            byName_[std::string(body->GetNameBytes(), body->GetNameLength())].members.push_back(index);
        }
    }

    // The body the item pairs with, now matched, or null; then *matched is the first matched
    // body of the name in list order (null when there is none).
    WYItemBody* Take(BLOCKID item, const char* name, WORD length, WYItemBody** matched) {
        *matched = nullptr;
        const auto block = byBlock_.find(BlockKey(item));
        if (block != byBlock_.end()) {
            for (std::size_t i = block->second.first; i != kNone; i = entries_[i].sameBlock) {
                WYItemBody* body = entries_[i].body;
                if (entries_[i].listed && body->IsUnmatched() && body->IsSameItem(item.pool, item.block))
                    return Match(body);
            }
        }
        key_.assign(name, length);
        const auto named = byName_.find(key_);
        if (named == byName_.end()) return nullptr;
        Name& n = named->second;
        for (; n.next < n.members.size(); ++n.next) {
            const Entry& e = entries_[n.members[n.next]];
            if (e.listed && e.body->IsUnmatched()) return Match(e.body);
        }
        if (n.firstMatched != kNone) *matched = entries_[n.firstMatched].body;
        return nullptr;
    }

    // A body that stays listed, matched: taken and kept, or made during the walk.
    void Settle(WYItemBody* body) {
        const auto known = index_.find(body);
        const std::size_t index = known != index_.end() ? known->second : Add(body);
        Name& n = byName_[std::string(body->GetNameBytes(), body->GetNameLength())];
        if (n.firstMatched == kNone || index < n.firstMatched) n.firstMatched = index;
    }

    // The first body of the name matched so far and still listed, or null.
    WYItemBody* FirstMatched(const char* name, WORD length) {
        key_.assign(name, length);
        const auto named = byName_.find(key_);
        if (named == byName_.end() || named->second.firstMatched == kNone) return nullptr;
        const Entry& e = entries_[named->second.firstMatched];
        return e.listed ? e.body : nullptr;
    }

    // A taken body about to leave the list.
    void Drop(WYItemBody* body) {
        const auto known = index_.find(body);
        if (known != index_.end()) entries_[known->second].listed = false;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Entry {
        WYItemBody* body;
        std::size_t sameBlock;  // the next entry of the same item block
        bool listed;
    };
    struct Chain {
        std::size_t first;
        std::size_t last;
    };
    struct Name {
        std::vector<std::size_t> members;  // the bodies listed at the start, in list order
        std::size_t next = 0;              // members before it are matched or gone
        std::size_t firstMatched = kNone;  // the first matched body in list order
    };

    static std::uint64_t BlockKey(BLOCKID block) { return (std::uint64_t{block.pool} << 16) | block.block; }

    std::size_t Add(WYItemBody* body) {
        const std::size_t index = entries_.size();
        entries_.push_back(Entry{body, kNone, true});
        index_.emplace(body, index);
        return index;
    }

    static WYItemBody* Match(WYItemBody* body) {
        body->SetUnmatched(0);
        return body;
    }

    std::vector<Entry> entries_;  // list order; bodies made during the walk last
    std::unordered_map<WYItemBody*, std::size_t> index_;
    std::unordered_map<std::uint64_t, Chain> byBlock_;
    std::unordered_map<std::string, Name> byName_;
    std::string key_;
};

// The item's name bytes (engine text) through the engine.
STATUS queryName(NOTEHANDLE note, BLOCKID item, char* name, WORD* length) {
    return EngItemQuery(note, item, name, ITEM_NAME_SIZE, length, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// ---- Walking the note record's items ------------------------------------------------------------

unsigned long WYNoteBody::GetFirstItem(BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value, DWORD* size) const {
    STATUS status = EngItemFind(NoteHandle, nullptr, 0, item, nullptr, nullptr, nullptr);
    if (status != NOERROR) return status;
    status = EngItemQuery(NoteHandle, *item, nullptr, 0, nullptr, flags, type, value, size);
    return status;
}

unsigned long WYNoteBody::GetNextItem(BLOCKID previous, BLOCKID* item, WORD* type, WORD* flags, BLOCKID* value,
                                      DWORD* size) const {
    STATUS status = EngItemFindNext(NoteHandle, previous, nullptr, 0, item, nullptr, nullptr, nullptr);
    if (status != NOERROR) return status;
    status = EngItemQuery(NoteHandle, *item, nullptr, 0, nullptr, flags, type, value, size);
    return status;
}

unsigned long WYNoteBody::FindUnboundItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                                          DWORD* size) const {
    BLOCKID found = {0, 0};
    STATUS status = EngItemFind(NoteHandle, name, length, &found, type, value, size);
    for (;;) {
        if (status != NOERROR) return WYCheckStatus(status);
        bool bound = false;
        for (WYPendrelClass* p = Bodies().GetFirst(); p && !bound; p = Bodies().GetNext(p))
            bound = static_cast<WYItemBody*>(p)->IsSameItem(found.pool, found.block) != 0;
        if (!bound) break;
        status = EngItemFindNext(NoteHandle, found, name, length, &found, type, value, size);
    }
    *item = found;
    return 0;
}

unsigned long WYNoteBody::FindLastItem(const char* name, WORD length, BLOCKID* item, WORD* type, BLOCKID* value,
                                       DWORD* size) const {
    BLOCKID found = {0, 0};
    WORD foundType = 0;
    BLOCKID foundValue = {0, 0};
    DWORD foundSize = 0;
    STATUS status = EngItemFind(NoteHandle, name, length, &found, &foundType, &foundValue, &foundSize);
    if (status != NOERROR) return status;
    for (;;) {
        BLOCKID next = {0, 0};
        WORD nextType = 0;
        BLOCKID nextValue = {0, 0};
        DWORD nextSize = 0;
        status = EngItemFindNext(NoteHandle, found, name, length, &next, &nextType, &nextValue, &nextSize);
        if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) break;
        if (status != NOERROR) return status;
        found = next;
        foundType = nextType;
        foundValue = nextValue;
        foundSize = nextSize;
    }
    *item = found;
    if (type) *type = foundType;
    if (value) *value = foundValue;
    if (size) *size = foundSize;
    return 0;
}

unsigned long WYNoteBody::GetSegments(const WYItemBody* body, std::vector<BLOCKID>* segments) const {
    segments->clear();
    if (body->GetTypeWord() != TYPE_COMPOSITE || !NoteHandle ||
        nameIs(body->GetNameBytes(), body->GetNameLength(), "$OLEOBJINFO"))
        return 0;
    BLOCKID at = body->GetItemBlockID();
    for (;;) {
        BLOCKID next = {0, 0};
        WORD type = 0;
        const STATUS status =
            EngItemFindNext(NoteHandle, at, body->GetNameBytes(), body->GetNameLength(), &next, &type, nullptr, nullptr);
        if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
        if (status != NOERROR) return status;
        bool bound = false;
        // (A rich-text body claims its own further segments: only other bodies count.)
        for (WYPendrelClass* p = Bodies().GetFirst(); p && !bound; p = Bodies().GetNext(p))
            bound = p != body && static_cast<WYItemBody*>(p)->IsSameItem(next.pool, next.block) != 0;
        if (type == TYPE_COMPOSITE && !bound) segments->push_back(next);
        at = next;
    }
}

unsigned long WYNoteBody::CopyValueBlock(BLOCKID source, DWORD size, BLOCKID* copy) const {
    WY_ASSERT_TEXT(size > 0 && copy != nullptr, "size > 0 && dest", kModule);
    MEMHANDLE handle = NULLHANDLE;
    const STATUS status = EngMemAlloc(0, size, &handle);
    if (status != NOERROR) return status;
    {
        const wy::MemLock target(handle);
        const wy::MemLock from(source.pool);
        if (!target.get() || !from.get()) {
            wy::Unreported(EngMemFree(handle));
            return WYERR_ITEM_NO_VALUE;
        }
        std::memcpy(target.get(), from.get() + source.block, size);
    }
    *copy = BLOCKID{handle, 0};
    return 0;
}

void WYNoteBody::GetItemTypeForClass(WYCLASSID cls, unsigned long* kind, unsigned short* type) {
    unsigned long k = 0;
    unsigned short t = 0;
    switch (cls) {
    case WYCLASSID_WYACTIONS:
        k = WYITEMTYPE_ACTIONS;
        t = TYPE_COMPOSITE;
        break;
    case WYCLASSID_WYDATETIMES:
        k = WYITEMTYPE_DATETIMES;
        t = TYPE_TIME_RANGE;
        break;
    case WYCLASSID_WYFONTTABLE:
        k = WYITEMTYPE_FONTTABLE;
        t = TYPE_COMPOSITE;
        break;
    case WYCLASSID_WYLINKS:
        k = WYITEMTYPE_NOTELINKS;
        t = TYPE_LINK_LIST;
        break;
    case WYCLASSID_WYNUMBERS:
        k = WYITEMTYPE_NUMBERS;
        t = TYPE_NUMBER_RANGE;
        break;
    case WYCLASSID_WYOLEOBJECT:
        k = WYITEMTYPE_OLEOBJECT;
        t = TYPE_COMPOSITE;
        break;
    case WYCLASSID_WYRICHTEXT:
        k = WYITEMTYPE_COMPOSITE;
        t = TYPE_COMPOSITE;
        break;
    case WYCLASSID_WYTEXT:
        k = WYITEMTYPE_TEXT;
        t = TYPE_TEXT_LIST;
        break;
    default:
        break;
    }
    if (kind) *kind = k;
    if (type) *type = t;
}

// ---- The list of item bodies ------------------------------------------------------------------

unsigned long WYNoteBody::AddItemBody(WYItemBody* body) {
    DropItemIndex();
    unsigned long status;
    try {
        status = ListedBodies.AddNewObject(body);  // every item body is made with new
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        if (body->RefCount == 0) delete body;
        return status;
    }
    ++body->RefCount;
    const WYCLASSID cls = body->GetClassID();
    if (cls == WYCLASSID_WYATTACHMENTBODY) ++AttachmentCount;
    if (cls == WYCLASSID_WYOLEOBJECTBODY) ++OLEObjectCount;
    return 0;
}

unsigned long WYNoteBody::RemoveItemBody(WYItemBody* body) {
    WY_ASSERT_TEXT(body != nullptr, "item", kModule);
    DropItemIndex();
    // The headers are read again, without the body.
    HeadersRead = false;
    if (body == FontTable) FontTable = nullptr;
    body->Close();
    WY_ASSERT_TEXT(body->RefCount > 0, "RefCount > 0", "wycommon");
    --body->RefCount;
    if (body->GetClassID() == WYCLASSID_WYATTACHMENTBODY && AttachmentCount) --AttachmentCount;
    if (body->GetClassID() == WYCLASSID_WYOLEOBJECTBODY && OLEObjectCount) --OLEObjectCount;
    return ListedBodies.DeleteObject(body);
}

unsigned long WYNoteBody::AddArrayBody(WYItemArrayBody* array) {
    try {
        return ArrayBodies.AddObject(array);
    } catch (unsigned long thrown) {
        return thrown;
    }
}

void WYNoteBody::ReleaseItemBodies() {
    DropItemIndex();
    DropHeaders();
    // A body kept after its close holds no headers.
    std::vector<ITEM_HEADER>().swap(Headers);
    ++RefCount;
    try {
        ArrayBodies.DeleteAllObjects();
        for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p)) {
            auto* body = static_cast<WYItemBody*>(p);
            WY_ASSERT_TEXT(body->RefCount > 0, "RefCount > 0", "wycommon");
            --body->RefCount;
        }
        // Bodies that handles still hold are closed and stay with them; the others go.
        ListedBodies.DeleteAllObjects();
    } catch (...) {
        --RefCount;
        throw;
    }
    --RefCount;
    FontTable = nullptr;
}

// ---- Factories ------------------------------------------------------------------------------------

namespace {

// Filled while the library loads, read afterwards.
wy::CompositeBodyMaker g_defaultCompositeMaker = nullptr;
wy::ComposedBodyLoader g_composedBodyLoader = nullptr;
wy::RichTextReadCheck g_richTextReadCheck = nullptr;

}  // namespace

void wy::RegisterDefaultCompositeBody(CompositeBodyMaker maker) { g_defaultCompositeMaker = maker; }
void wy::RegisterComposedBodyLoader(ComposedBodyLoader loader) { g_composedBodyLoader = loader; }
wy::ComposedBodyLoader wy::GetComposedBodyLoader() { return g_composedBodyLoader; }
void wy::RegisterRichTextReadCheck(RichTextReadCheck check) { g_richTextReadCheck = check; }
wy::RichTextReadCheck wy::GetRichTextReadCheck() { return g_richTextReadCheck; }

WYItemBody* WYNoteBody::MakeCompositeItemBody(BLOCKID item, WORD flags, BLOCKID value, DWORD size) {
    char buffer[ITEM_NAME_SIZE];
    WORD length = 0;
    const char* name = GetKnownItemName(item, &length);
    if (!name) {
        const STATUS status = queryName(NoteHandle, item, buffer, &length);
        if (status != NOERROR) wy::Throw(status);
        name = buffer;
    }
    wy::CompositeBodyMaker maker = wy::FindCompositeBodyMaker(name, length);
    if (!maker && !nameIs(name, length, "$OLEOBJINFO") && !nameIs(name, length, "$ACTIONS"))
        maker = g_defaultCompositeMaker;
    WYItemBody* body = maker ? maker(this, item, TYPE_COMPOSITE, flags, value, size)
                             : new WYItemBody(this, item, TYPE_COMPOSITE, flags, value, size);
    if (nameIs(name, length, "$Fonts") && !FontTable) FontTable = body;
    return body;
}

namespace {

struct CompositeMaker {
    const char* name;
    wy::CompositeBodyMaker maker;
};

// Filled while the library loads, read afterwards.
CompositeMaker g_compositeMakers[8] = {};

}  // namespace

void wy::RegisterCompositeBody(const char* name, CompositeBodyMaker maker) {
    for (CompositeMaker& entry : g_compositeMakers) {
        if (!entry.name || std::strcmp(entry.name, name) == 0) {
            entry = CompositeMaker{name, maker};
            return;
        }
    }
    WY_ASSERT_TEXT(false, "compositeMakers", kModule);
}

namespace {

// Filled while the library loads, read afterwards.
wy::RichTextReferenceRemover g_attachmentRemover = nullptr;
wy::RichTextReferenceRemover g_oleObjectRemover = nullptr;
wy::RichTextReferenceFinder g_referenceFinder = nullptr;

}  // namespace

void wy::RegisterRichTextReferenceRemovers(RichTextReferenceRemover attachments, RichTextReferenceRemover oleObjects,
                                           RichTextReferenceFinder finder) {
    g_attachmentRemover = attachments;
    g_oleObjectRemover = oleObjects;
    g_referenceFinder = finder;
}

namespace {
wy::LinkTableDeleter g_linkTableDeleter = nullptr;
}  // namespace

void wy::RegisterLinkTableDeleter(LinkTableDeleter deleter) { g_linkTableDeleter = deleter; }

unsigned long wy::DeleteAsLinkTable(WYNoteBody* note, const WYString& name) {
    return g_linkTableDeleter && !name.IsNull() ? g_linkTableDeleter(note, name) : WYWARN_NOT_FOUND;
}

unsigned long wy::RemoveRichTextReferences(const WYNoteBody& note, const WYString& name, bool oleObjects) {
    const RichTextReferenceRemover remover = oleObjects ? g_oleObjectRemover : g_attachmentRemover;
    if (!remover) return 0;
    const WYObjectList& bodies = note.GetItemBodies();
    for (WYPendrelClass* p = bodies.GetFirst(); p; p = bodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) continue;
        const unsigned long status = remover(body, name);
        if (status) return status;
    }
    return 0;
}

bool wy::RichTextShows(const WYNoteBody& note, const WYString& name, bool oleObject) {
    if (!g_referenceFinder) return false;
    const WYObjectList& bodies = note.GetItemBodies();
    for (WYPendrelClass* p = bodies.GetFirst(); p; p = bodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetClassID() == WYCLASSID_WYRICHTEXTBODY && g_referenceFinder(body, name, oleObject)) return true;
    }
    return false;
}

wy::CompositeBodyMaker wy::FindCompositeBodyMaker(const char* name, WORD length) {
    for (const CompositeMaker& entry : g_compositeMakers)
        if (entry.name && nameIs(name, length, entry.name)) return entry.maker;
    return nullptr;
}

// While bodies wait to be made, only text, number and date/time bodies are made alone (their
// bodies ask nothing of the rest of the note record); for any other item every body is made
// first, and the item's body then is the one that walk made.
WYItemBody* WYNoteBody::MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    const NoteHold hold(this);
    const unsigned long kind = WYItemTypeFromQSFType(type, flags, WYCLASSID_WYITEMBODY);
    if (BodiesDeferred && kind != WYITEMTYPE_TEXT && kind != WYITEMTYPE_NUMBERS && kind != WYITEMTYPE_DATETIMES) {
        const unsigned long made = MakeDeferredBodies();
        if (made) wy::Throw(made);
        for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p))
            if (static_cast<WYItemBody*>(p)->IsSameItem(item.pool, item.block)) return static_cast<WYItemBody*>(p);
    }
    WYItemBody* body = nullptr;
    // An action bar is one whatever its type: the maker registered for the name gets the type
    // word and refuses any but composite (the note record does not open).
    WORD knownLength = 0;
    const char* known = kind == WYITEMTYPE_COMPOSITE ? nullptr : GetKnownItemName(item, &knownLength);
    const wy::CompositeBodyMaker bar =
        known && nameIs(known, knownLength, "$ACTIONS") ? wy::FindCompositeBodyMaker(known, knownLength) : nullptr;
    if (bar) {
        body = bar(this, item, type, flags, value, size);
    } else {
        switch (kind) {
        case TYPE_OBJECT:
            // A file object whose name fits the value is an attachment; anything else stays plain.
            if (WYAttachmentBody::IsFileValue(type, value, size))
                body = new WYAttachmentBody(this, item, type, flags, value, size);
            else
                body = new WYItemBody(this, item, type, flags, value, size);
            break;
        case WYITEMTYPE_TEXT:
            body = new WYTextBody(this, item, type, flags, value, size);
            break;
        case WYITEMTYPE_NUMBERS:
            body = new WYNumbersBody(this, item, type, flags, value, size);
            break;
        case WYITEMTYPE_DATETIMES:
            body = new WYDatetimesBody(this, item, type, flags, value, size);
            break;
        case WYITEMTYPE_COMPOSITE:
            body = MakeCompositeItemBody(item, flags, value, size);
            break;
        default:
            body = new WYItemBody(this, item, type, flags, value, size);
            break;
        }
    }
    const unsigned long status = AddItemBody(body);
    if (status) wy::Throw(status);
    return body;
}

WYItemBody* WYNoteBody::MakeItemBody(BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size, const char* name,
                                     WORD nameLength) {
    const KnownNameScope known(this, item, name, nameLength);
    return MakeItemBody(item, type, flags, value, size);
}

const char* WYNoteBody::GetKnownItemName(BLOCKID item, WORD* length) const {
    if (!KnownItemName || !sameBlock(item, KnownItem)) return nullptr;
    *length = KnownItemNameLength;
    return KnownItemName;
}

// The body class follows the type word of the stored item, so that an item made from bytes of
// a plain type (0x300, 0x400, 0x500) gets the number, date/time or text body that typed
// handles bind to later.
WYItemBody* WYNoteBody::MakeNewItemBody(unsigned long, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size) {
    return MakeItemBody(item, type, flags, value, size);
}

// Only the headers are read at the open: a reader of a few items pays for those alone.
unsigned long WYNoteBody::LoadItemBodies() {
    DropHeaders();
    EngItemGetListVersion(DeferredVersion);
    const STATUS status = ReadHeaders();
    if (status != NOERROR) {
        Headers.clear();
        return status;
    }
    BodiesDeferred = true;
    return 0;
}

// The first headers are read into a buffer left unfilled and only those read are kept: sized by
// resize first, the list would fill every header's name buffer with zeros before the engine
// fills it. The rest of a note of more items are read in one call. A body already listed is
// found again by its item block.
STATUS WYNoteBody::ReadHeaders() {
    constexpr DWORD kFirst = 16;
    ITEM_HEADER first[kFirst];
    Headers.clear();
    DWORD count = 0;
    DWORD total = 0;
    STATUS status = EngItemGetHeaders(NoteHandle, 0, first, kFirst, &count, &total);
    if (status != NOERROR) return status;
    if (count > total) return ERR_CORRUPT;
    Headers.reserve(total);
    Headers.assign(first, first + count);
    if (total > count) {
        Headers.resize(total);
        DWORD more = 0;
        status = EngItemGetHeaders(NoteHandle, count, Headers.data() + count, total - count, &more, nullptr);
        if (status != NOERROR) return status;
        if (more != total - count) return ERR_CORRUPT;
    }
    HeaderBodies.assign(total, nullptr);
    for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        for (std::size_t i = 0; i < Headers.size(); ++i)
            if (body->IsSameItem(Headers[i].Item.pool, Headers[i].Item.block)) HeaderBodies[i] = body;
    }
    HeadersRead = true;
    return NOERROR;
}

void WYNoteBody::DropHeaders() {
    BodiesDeferred = false;
    HeadersRead = false;
    Headers.clear();
    HeaderBodies.clear();
}

void WYNoteBody::MakeDeferredOrThrow() {
    const unsigned long status = MakeDeferredBodies();
    if (status) wy::Throw(status);
}

// The bodies made so far (by GetItem, or for items made since) stay the bodies of their item
// blocks; the walk makes the others.
unsigned long WYNoteBody::MakeDeferredBodies() {
    if (!BodiesDeferred) return 0;
    if (!NoteHandle) {
        DropHeaders();
        return 0;
    }
    BodiesDeferred = false;
    const NoteHold hold(this);
    const unsigned long status = LoadAllItemBodies();
    // A failed walk took its bodies back: the next call tries again.
    if (status) {
        BodiesDeferred = true;
        return WYCheckStatus(status);
    }
    DropHeaders();
    return 0;
}

// Only text, number and date/time items get their body here (see MakeItemBody).
bool WYNoteBody::GetDeferredItem(const char* name, WORD length, WYItem* item, unsigned long* status) {
    // An empty name stands for any item in the engine's lookup: the engine answers it.
    if (length == 0) return false;
    DWORD version[2];
    EngItemGetListVersion(version);
    if (version[0] != DeferredVersion[0] || version[1] != DeferredVersion[1]) return false;
    if (!HeadersRead && ReadHeaders() != NOERROR) return false;
    std::size_t i = 0;
    while (i < Headers.size() && !wy::SameItemName(Headers[i].Name, Headers[i].NameLength, name, length)) ++i;
    if (i == Headers.size()) {
        *status = WYCheckStatus(ERR_ITEM_NOT_FOUND);
        return true;
    }
    const ITEM_HEADER& h = Headers[i];
    const unsigned long kind = WYItemTypeFromQSFType(h.Type, h.Flags, WYCLASSID_WYITEMBODY);
    if (kind != WYITEMTYPE_TEXT && kind != WYITEMTYPE_NUMBERS && kind != WYITEMTYPE_DATETIMES) return false;
    if (!WYIsItemOfHandleClass(item->GetClassID(), h.Type, h.Value, h.ValueLength, h.Name, h.NameLength)) {
        *status = WYCheckStatus(WYERR_ITEM_TYPE);
        return true;
    }
    WYItemBody* body = HeaderBodies[i];
    if (!body) {
        body = MakeItemBody(h.Item, h.Type, h.Flags, h.Value, h.ValueLength, h.Name, h.NameLength);
        HeaderBodies[i] = body;
    }
    const unsigned long bound = BindBody(body, item);
    *status = bound ? WYCheckStatus(bound) : 0;
    return true;
}

// The headers come in batches, each item with its name, so that no body asks the engine again.
// A body already listed stays the body of its item block; a listed body whose item is gone
// leaves the list, and the list takes the stored order. A walk that fails takes the bodies it
// made out of the list again.
unsigned long WYNoteBody::LoadAllItemBodies() {
    // Read before the walk: a change made meanwhile leaves the index unused.
    DWORD version[2];
    EngItemGetListVersion(version);
    std::vector<WYItemBody*> earlier;
    for (WYPendrelClass* p = ListedBodies.GetFirst(); p; p = ListedBodies.GetNext(p))
        earlier.push_back(static_cast<WYItemBody*>(p));
    const auto takeEarlier = [&](BLOCKID item) -> WYItemBody* {
        for (WYItemBody*& body : earlier) {
            if (body && body->IsSameItem(item.pool, item.block)) {
                WYItemBody* taken = body;
                body = nullptr;
                return taken;
            }
        }
        return nullptr;
    };
    std::vector<WYItemBody*> ordered;
    ordered.reserve(16);
    std::vector<WYItemBody*> made;
    made.reserve(16);
    // Composite names that have a body: a further item of such a name is a segment of it.
    std::unordered_set<std::string> composites;
    const auto visit = [&](const ITEM_HEADER& h) -> unsigned long {
        const bool composite = h.Type == TYPE_COMPOSITE;
        if (composite && !nameIs(h.Name, h.NameLength, "$OLEOBJINFO") &&
            !composites.emplace(h.Name, h.NameLength).second)
            return 0;
        if (WYItemBody* kept = earlier.empty() ? nullptr : takeEarlier(h.Item)) {
            if (composite && nameIs(h.Name, h.NameLength, "$Fonts") && !FontTable) FontTable = kept;
            ordered.push_back(kept);
            return 0;
        }
        if (!composite) {
            WYItemBody* body = MakeItemBody(h.Item, h.Type, h.Flags, h.Value, h.ValueLength, h.Name, h.NameLength);
            made.push_back(body);
            ordered.push_back(body);
            return 0;
        }
        WYItemBody* body;
        {
            const KnownNameScope known(this, h.Item, h.Name, h.NameLength);
            body = MakeCompositeItemBody(h.Item, h.Flags, h.Value, h.ValueLength);
        }
        const unsigned long added = AddItemBody(body);
        if (added) return added;
        made.push_back(body);
        ordered.push_back(body);
        return 0;
    };
    // The headers read at the open serve while the engine reports the same item list.
    unsigned long status = 0;
    try {
        if (HeadersRead && version[0] == DeferredVersion[0] && version[1] == DeferredVersion[1]) {
            for (std::size_t i = 0; i < Headers.size() && status == 0; ++i) status = visit(Headers[i]);
        } else {
            status = forEachItemHeader(NoteHandle, visit);
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        for (WYItemBody* body : made) wy::Unreported(RemoveItemBody(body));
        return status;
    }
    if (!earlier.empty()) {
        for (WYItemBody* gone : earlier) {
            if (!gone) continue;
            const unsigned long removed = RemoveItemBody(gone);
            if (removed) return removed;
        }
        for (WYItemBody* body : ordered) {
            const unsigned long moved = ListedBodies.MoveToEnd(body);
            if (moved) return moved;
        }
    }
    KeepItemIndex(std::move(ordered), version);
    return 0;
}

// One lock and unlock tell the address; it holds while the engine moves and frees no memory
// (the version is read first, so that a change meanwhile is seen at the next call).
const unsigned char* WYNoteBody::PeekEngineMemory(MEMHANDLE block) {
    DWORD version[2];
    EngMemGetMoveVersion(version);
    if (block == PeekedBlock && version[0] == PeekedVersion[0] && version[1] == PeekedVersion[1])
        return PeekedAddress;
    PeekedBlock = NULLHANDLE;
    void* address = EngMemLock(block);
    if (!address) return nullptr;
    if (EngMemUnlock(block) != NOERROR) return nullptr;
    PeekedBlock = block;
    PeekedAddress = static_cast<const unsigned char*>(address);
    PeekedVersion[0] = version[0];
    PeekedVersion[1] = version[1];
    return PeekedAddress;
}

void WYNoteBody::KeepItemIndex(std::vector<WYItemBody*>&& bodies, const DWORD version[2]) {
    ItemIndex = std::move(bodies);
    ItemIndexVersion[0] = version[0];
    ItemIndexVersion[1] = version[1];
    ItemIndexValid = true;
}

WYItemBody* WYNoteBody::FindIndexedItem(const char* name, WORD length, bool* known) {
    *known = false;
    // An empty name stands for any item in the engine's lookup: the engine answers it.
    if (!ItemIndexValid || length == 0) return nullptr;
    DWORD version[2];
    EngItemGetListVersion(version);
    if (version[0] != ItemIndexVersion[0] || version[1] != ItemIndexVersion[1]) {
        DropItemIndex();
        return nullptr;
    }
    *known = true;
    for (WYItemBody* body : ItemIndex)
        if (wy::SameItemName(body->GetNameBytes(), body->GetNameLength(), name, length)) return body;
    return nullptr;
}

// Bodies are paired with the items first by item block, then by name, so that several items
// of one name keep their own bodies; a body whose item is gone is closed and unlisted. The
// pairing indexes the bodies, so that the whole re-sync takes time in proportion to the items.
unsigned long WYNoteBody::ResyncItemBodies() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!BodiesDeferred) return ResyncListedBodies();
    // The bodies made so far keep their item blocks; every other item gets its body.
    return MakeDeferredBodies();
}

unsigned long WYNoteBody::ResyncListedBodies() {
    try {
        DWORD version[2];
        EngItemGetListVersion(version);
        std::vector<WYItemBody*> ordered;
        ordered.reserve(ListedBodies.GetCount());
        ItemPairing pairing(ListedBodies);
        std::vector<WYItemBody*> regather;
        WYItemBody* oldFontTable = FontTable;
        FontTable = nullptr;
        const unsigned long walked = forEachItemHeader(NoteHandle, [&](const ITEM_HEADER& h) -> unsigned long {
            const char* name = h.Name;
            const WORD length = h.NameLength;
            WYItemBody* matchedByName = nullptr;
            WYItemBody* body = pairing.Take(h.Item, name, length, &matchedByName);
            if (!body) {
                // A further segment of a composite item already matched, or a new item.
                if (!(matchedByName && h.Type == TYPE_COMPOSITE && matchedByName->GetTypeWord() == TYPE_COMPOSITE &&
                      !nameIs(name, length, "$OLEOBJINFO"))) {
                    WYItemBody* made = MakeItemBody(h.Item, h.Type, h.Flags, h.Value, h.ValueLength, name, length);
                    pairing.Settle(made);
                    ordered.push_back(made);
                }
                return 0;
            }
            // A further segment of a composite item whose first segment already has its body
            // kept a body of its own while it was sealed: that body goes, and the composite
            // body gathers the segment once the walk is done.
            if (h.Type == TYPE_COMPOSITE && !nameIs(name, length, "$OLEOBJINFO")) {
                WYItemBody* first = pairing.FirstMatched(name, length);
                if (first && first != body && first->GetTypeWord() == TYPE_COMPOSITE) {
                    pairing.Drop(body);
                    const unsigned long removed = RemoveItemBody(body);
                    if (removed) return removed;
                    if (std::find(regather.begin(), regather.end(), first) == regather.end())
                        regather.push_back(first);
                    return 0;
                }
            }
            const bool same = sameBlock(body->GetItemBlockID(), h.Item) && body->HasValue() &&
                              sameBlock(body->GetValueBlockID(), h.Value) && body->ValueSize == h.ValueLength;
            if (!same) {
                // A plain body whose item now holds a text, number or date/time value or a file
                // object (a decrypted item) is made again, so that typed handles can bind to it.
                const unsigned long kind = WYItemTypeFromQSFType(h.Type, h.Flags, WYCLASSID_WYITEMBODY);
                // A sealed item that is composite now gets the body of its kind (rich text).
                const bool needsTypedBody =
                    body->GetClassID() == WYCLASSID_WYITEMBODY &&
                    (kind == WYITEMTYPE_TEXT || kind == WYITEMTYPE_NUMBERS || kind == WYITEMTYPE_DATETIMES ||
                     (h.Type == TYPE_COMPOSITE && body->GetTypeWord() != TYPE_COMPOSITE) ||
                     WYAttachmentBody::IsFileValue(h.Type, h.Value, h.ValueLength));
                if (!needsTypedBody && (body->GetTypeWord() == h.Type ||
                                        WYIsItemOfHandleClass(body->GetClassID(), h.Type, h.Value, h.ValueLength,
                                                              name, length))) {
                    body->Reattach(h.Item, h.Type, h.Flags, h.Value, h.ValueLength);
                } else {
                    pairing.Drop(body);
                    const unsigned long removed = RemoveItemBody(body);
                    if (removed) return removed;
                    body = MakeItemBody(h.Item, h.Type, h.Flags, h.Value, h.ValueLength, name, length);
                }
            }
            pairing.Settle(body);
            ordered.push_back(body);
            if (h.Type == TYPE_COMPOSITE && nameIs(name, length, "$Fonts") && !FontTable) FontTable = body;
            return 0;
        });
        if (walked) return WYCheckStatus(walked);
        for (WYItemBody* body : regather)
            body->Reattach(body->GetItemBlockID(), body->GetTypeWord(), body->ItemFlags, body->GetValueBlockID(),
                           body->ValueSize);
        for (WYPendrelClass* p = ListedBodies.GetFirst(); p;) {
            auto* body = static_cast<WYItemBody*>(p);
            p = ListedBodies.GetNext(p);
            if (!body->IsUnmatched()) continue;
            const unsigned long removed = RemoveItemBody(body);
            if (removed) return WYCheckStatus(removed);
        }
        if (!FontTable && oldFontTable) FontTable = FindTypedItemBody("$Fonts", 6, TYPE_COMPOSITE);
        KeepItemIndex(std::move(ordered), version);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::FlushItemBodies() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const unsigned long made = MakeDeferredBodies();
    if (made) return made;
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body == FontTable || !body->IsDirty()) continue;
        const unsigned long status = body->Flush(nullptr);
        if (status) return WYCheckStatus(status);
    }
    if (FontTable && FontTable->IsDirty()) {
        const unsigned long status = FontTable->Flush(nullptr);
        if (status) return WYCheckStatus(status);
    }
    return 0;
}
