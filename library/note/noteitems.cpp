// Items of a note record: the note body's list of item bodies (one per item, shared by every
// handle of the item), creating items in four forms with the item options, the factories that
// pick a body class from the item type, finding, deleting and renaming items, loading the
// bodies at open, re-synchronising them after the engine rewrote the note record, and writing
// changed bodies back before a save.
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
constexpr unsigned long kNoBody = 0xC0000003UL;  // "No match found": no listed body yet

bool validOption(WYITEMOPTION option) {
    return option == WYITEMOPTION_ADD_ANOTHER || option == WYITEMOPTION_REPLACE_EXISTING ||
           option == WYITEMOPTION_FAIL_IF_PRESENT;
}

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

// The body class a typed handle class binds to; 0 for a plain WYItem (any body).
WYCLASSID bodyClassOf(WYCLASSID handleClass) {
    switch (handleClass) {
    case WYCLASSID_WYTEXT:
        return WYCLASSID_WYTEXTBODY;
    case WYCLASSID_WYNUMBERS:
        return WYCLASSID_WYNUMBERSBODY;
    case WYCLASSID_WYDATETIMES:
        return WYCLASSID_WYDATETIMESBODY;
    case WYCLASSID_WYLINKS:
        return WYCLASSID_WYITEMBODY;
    case WYCLASSID_WYRICHTEXT:
        return WYCLASSID_WYRICHTEXTBODY;
    case WYCLASSID_WYFONTTABLE:
        return WYCLASSID_WYFONTTABLEBODY;
    case WYCLASSID_WYACTIONS:
        return WYCLASSID_WYACTIONSBODY;
    case WYCLASSID_WYOLEOBJECT:
        return WYCLASSID_WYOLEOBJECTBODY;
    case WYCLASSID_WYATTACHMENT:
        return WYCLASSID_WYATTACHMENTBODY;
    default:
        return static_cast<WYCLASSID>(0);
    }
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

}  // namespace

void wy::RegisterDefaultCompositeBody(CompositeBodyMaker maker) { g_defaultCompositeMaker = maker; }
void wy::RegisterComposedBodyLoader(ComposedBodyLoader loader) { g_composedBodyLoader = loader; }
wy::ComposedBodyLoader wy::GetComposedBodyLoader() { return g_composedBodyLoader; }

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
    WYItemBody* body = maker ? maker(this, item, flags, value, size)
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
    WYItemBody* body;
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
    const unsigned long status = AddItemBody(body);
    if (status) wy::Throw(status);
    return body;
}

class WYNoteBody::KnownNameScope {
public:
    KnownNameScope(WYNoteBody* note, BLOCKID item, const char* name, WORD length) : note_(note) {
        note->KnownItem = item;
        note->KnownItemName = name;
        note->KnownItemNameLength = length;
    }
    ~KnownNameScope() {
        note_->KnownItem = BLOCKID{0, 0};
        note_->KnownItemName = nullptr;
        note_->KnownItemNameLength = 0;
    }
    KnownNameScope(const KnownNameScope&) = delete;
    KnownNameScope& operator=(const KnownNameScope&) = delete;

private:
    WYNoteBody* note_;
};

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

// A body already listed is found again by its item block.
STATUS WYNoteBody::ReadHeaders() {
    constexpr DWORD kFirst = 16;
    Headers.resize(kFirst);
    DWORD count = 0;
    DWORD total = 0;
    STATUS status = EngItemGetHeaders(NoteHandle, 0, Headers.data(), kFirst, &count, &total);
    if (status != NOERROR) return status;
    if (count > total) return ERR_CORRUPT;
    if (total > count) {
        Headers.resize(total);
        DWORD more = 0;
        status = EngItemGetHeaders(NoteHandle, count, Headers.data() + count, total - count, &more, nullptr);
        if (status != NOERROR) return status;
        if (more != total - count) return ERR_CORRUPT;
    }
    Headers.resize(total);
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

// ---- Finding ----------------------------------------------------------------------------------------

// Names compare byte for byte (an exact comparison).
WYItemBody* WYNoteBody::FindItemBody(const char* name, WORD length) const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetNameLength() == length && std::memcmp(body->GetNameBytes(), name, length) == 0) return body;
    }
    return nullptr;
}

WYItemBody* WYNoteBody::FindNoteLinkItemBody() const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetTypeWord() == TYPE_LINK_LIST) return body;
    }
    return nullptr;
}

WYItemBody* WYNoteBody::FindTypedItemBody(const char* name, WORD length, WORD type) const {
    for (WYPendrelClass* p = Bodies().GetFirst(); p; p = Bodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetTypeWord() == type && body->GetNameLength() == length &&
            std::memcmp(body->GetNameBytes(), name, length) == 0)
            return body;
    }
    return nullptr;
}

unsigned long WYNoteBody::BindItem(BLOCKID item, WYItem* handle) {
    WYItemBody* body = nullptr;
    for (WYPendrelClass* p = Bodies().GetFirst(); p && !body; p = Bodies().GetNext(p)) {
        auto* b = static_cast<WYItemBody*>(p);
        if (b->IsSameItem(item.pool, item.block)) body = b;
    }
    if (!body) return kNoBody;
    if (!handle) return 0;
    return BindBody(body, handle);
}

unsigned long WYNoteBody::BindBody(WYItemBody* body, WYItem* handle) {
    const WYCLASSID cls = handle->GetClassID();
    if (cls != WYCLASSID_WYITEM) {
        // A typed handle binds only to the body class it reads (its library type alone would
        // let a text handle take a plain body).
        unsigned long kind = 0;
        GetItemTypeForClass(cls, &kind, nullptr);
        const unsigned long mine = WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID());
        if (kind != mine || body->GetClassID() != bodyClassOf(cls)) return WYERR_INVALID_PARAMETER;
    }
    handle->Assign(this, body);
    return 0;
}

int WYNoteBody::HasItem(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) wy::Throw(WYERR_NULL_STRING);
    const STATUS status =
        EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), nullptr, nullptr, nullptr, nullptr);
    if ((status & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
    if (status != NOERROR) wy::Throw(status);  // an item that cannot be looked for is not "absent"
    return 1;
}

unsigned long WYNoteBody::GetItemType(const WYString& name) {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) wy::Throw(WYERR_NULL_STRING);
    const WYItemBody* body = FindItemBody(name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
    if (!body) return WYITEMTYPE_NONE;
    return WYItemTypeFromQSFType(body->GetTypeWord(), body->GetFlags(), body->GetClassID());
}

unsigned long WYNoteBody::GetItemCount() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return Bodies().GetCount();
}

int WYNoteBody::HasLinks() {
    if (!NoteHandle) wy::Throw(WYERR_NOTE_NOT_OPEN);
    return FindNoteLinkItemBody() ? 1 : 0;
}

unsigned long WYNoteBody::GetItem(const WYString& name, WYItem* item) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!item) return WYCheckStatus(WYERR_NULL_POINTER);
    try {
        const char* wanted = name.GetBuf();
        const auto wantedLength = static_cast<WORD>(name.GetBufLength());
        if (BodiesDeferred) {
            unsigned long answered = 0;
            if (GetDeferredItem(wanted, wantedLength, item, &answered)) return answered;
            const unsigned long made = MakeDeferredBodies();
            if (made) return made;
        }
        bool known = false;
        if (WYItemBody* indexed = FindIndexedItem(wanted, wantedLength, &known)) {
            if (!WYIsItemOfHandleClass(item->GetClassID(), indexed->GetTypeWord(), indexed->GetValueBlockID(),
                                       indexed->ValueSize, indexed->GetNameBytes(), indexed->GetNameLength()))
                return WYCheckStatus(WYERR_ITEM_TYPE);
            const unsigned long bound = BindBody(indexed, item);
            return bound ? WYCheckStatus(bound) : 0;
        }
        if (known) return WYCheckStatus(ERR_ITEM_NOT_FOUND);
        BLOCKID block = {0, 0};
        WORD type = 0;
        BLOCKID value = {0, 0};
        DWORD size = 0;
        STATUS status = EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block, &type,
                                    &value, &size);
        if (status != NOERROR) return WYCheckStatus(status);
        // The item's body, when it has one, knows the stored name; else the engine tells it.
        WYItemBody* listed = nullptr;
        for (WYPendrelClass* p = Bodies().GetFirst(); p && !listed; p = Bodies().GetNext(p)) {
            auto* b = static_cast<WYItemBody*>(p);
            if (b->IsSameItem(block.pool, block.block)) listed = b;
        }
        char stored[ITEM_NAME_SIZE];
        const char* storedName = stored;
        WORD length = 0;
        WORD flags = 0;
        if (listed) {
            storedName = listed->GetNameBytes();
            length = listed->GetNameLength();
        } else {
            status = EngItemQuery(NoteHandle, block, stored, sizeof stored, &length, &flags, nullptr, nullptr, nullptr);
            if (status != NOERROR) return WYCheckStatus(status);
        }
        if (!WYIsItemOfHandleClass(item->GetClassID(), type, value, size, storedName, length))
            return WYCheckStatus(WYERR_ITEM_TYPE);
        const unsigned long bound = listed ? BindBody(listed, item) : kNoBody;
        if (bound == 0) return 0;
        if (bound != kNoBody) return WYCheckStatus(bound);
        MakeItemBody(block, type, flags, value, size, stored, length);
        const unsigned long rebound = BindItem(block, item);
        if (rebound) return WYCheckStatus(rebound == kNoBody ? WYERR_ITEM_TYPE : rebound);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- Creating ----------------------------------------------------------------------------------------

unsigned long WYNoteBody::CreateEmptyItem(const WYString& name, WORD type, WORD flags, BLOCKID* item, BLOCKID* value,
                                          DWORD* size) {
    const char* bytes = nullptr;
    DWORD length = 0;
    const unsigned char emptyRange[4] = {0, 0, 0, 0};
    MEMHANDLE list = NULLHANDLE;
    switch (type) {
    case TYPE_NUMBER_RANGE:
    case TYPE_TIME_RANGE:
        bytes = reinterpret_cast<const char*>(emptyRange);
        length = sizeof emptyRange;
        break;
    case TYPE_NUMBER:
    case TYPE_TIME:
    case TYPE_TEXT:
        break;
    case TYPE_TEXT_LIST: {
        void* address = nullptr;
        WORD listSize = 0;
        const STATUS status = EngListCreate(0, 0, FALSE, &list, &address, &listSize);
        if (status != NOERROR) return WYCheckStatus(status);
        bytes = static_cast<const char*>(address);
        length = listSize;
        break;
    }
    case TYPE_COMPOSITE:
        // An empty rich text: the type word alone.
        break;
    default:
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    }
    unsigned long status = wy::AppendItem(NoteHandle, flags, name.GetBuf(), static_cast<WORD>(name.GetBufLength()),
                                          type, bytes, length, item, value);
    if (size) *size = length + 2;
    if (list) {
        status = wy::FirstFailure(status, EngMemUnlock(list));
        status = wy::FirstFailure(status, EngMemFree(list));
    }
    return WYCheckStatus(status);
}

// Another item of the name may be added whatever the note record holds, except a rich text:
// the note record is asked only when the option or the type depends on it. Items to replace
// are deleted only once the new one stands (DropReplacedItems), so that a failed append keeps
// them.
unsigned long WYNoteBody::ApplyOption(const WYString& name, WYITEMOPTION option, unsigned long libraryType) {
    if (option == WYITEMOPTION_ADD_ANOTHER && libraryType != WYITEMTYPE_COMPOSITE) return 0;
    if (option == WYITEMOPTION_REPLACE_EXISTING) return 0;
    if (!HasItem(name)) return 0;
    if (option == WYITEMOPTION_FAIL_IF_PRESENT) return WYERR_ITEM_EXISTS;
    return WYERR_ITEM_EXISTS;  // another rich text of the name
}

// The new item is the last of its name: every item of the name found before it goes.
unsigned long WYNoteBody::DropReplacedItems(const WYString& name, WYItemBody* made) {
    for (;;) {
        BLOCKID block = {0, 0};
        const STATUS found =
            EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block, nullptr, nullptr, nullptr);
        if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
        if (found != NOERROR) return WYCheckStatus(found);
        if (made->IsSameItem(block.pool, block.block)) return 0;
        WYItem held;
        unsigned long status = BindItem(block, &held);
        if (status) return WYCheckStatus(status);
        if (held.GetBody() == made) return 0;
        status = DeleteItem(&held);
        if (status) return status;
    }
}

// The appends give the new item's block, so that it is not looked for by its name.
unsigned long WYNoteBody::CreateItem(const WYString& name, WYItem* item, unsigned short flags, WYITEMOPTION option) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!item) return WYCheckStatus(WYERR_NULL_POINTER);
    unsigned long kind = 0;
    unsigned short type = 0;
    GetItemTypeForClass(item->GetClassID(), &kind, &type);
    if (!validOption(option) || kind == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        unsigned long status = ApplyOption(name, option, kind);
        if (status) return WYCheckStatus(status);
        BLOCKID block = {0, 0};
        BLOCKID value = {0, 0};
        DWORD size = 0;
        status = CreateEmptyItem(name, type, flags, &block, &value, &size);
        if (status) return status;
        WYItemBody* made = nullptr;
        {
            const KnownNameScope known(this, block, name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
            made = MakeNewItemBody(kind, block, type, flags, value, size);
            item->Assign(this, made);
        }
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            status = DropReplacedItems(name, made);
            if (status) return status;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CreateItem(const WYString& name, unsigned long type, const void* value, unsigned long length,
                                     unsigned short flags, WYITEMOPTION option, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    if (!validOption(option)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (result && result->GetClassID() != WYCLASSID_WYITEM) {
        // A typed result takes only its own library type: a plain text (0x500) is not a
        // WYText's text list (0x501).
        unsigned long kind = 0;
        GetItemTypeForClass(result->GetClassID(), &kind, nullptr);
        if (kind == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        if (type != kind) return WYCheckStatus(WYERR_ITEM_TYPE);
    }
    if (type > MAXWORD) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (length > ITEM_MAX_VALUE - 2 || (length && !value)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long libraryType =
        WYItemTypeFromQSFType(static_cast<unsigned short>(type), flags, WYCLASSID_WYITEMBODY);
    try {
        const unsigned long status = ApplyOption(name, option, libraryType);
        if (status) return WYCheckStatus(status);
        BLOCKID block = {0, 0};
        BLOCKID valueBlock = {0, 0};
        const STATUS appended =
            wy::AppendItem(NoteHandle, flags, name.GetBuf(), static_cast<WORD>(name.GetBufLength()),
                           static_cast<WORD>(type), value, static_cast<DWORD>(length), &block, &valueBlock);
        if (appended != NOERROR) return WYCheckStatus(appended);
        // The name just appended is the stored name.
        WYItemBody* body = MakeItemBody(block, static_cast<WORD>(type), flags, valueBlock,
                                        static_cast<DWORD>(length) + 2, name.GetBuf(),
                                        static_cast<WORD>(name.GetBufLength()));
        if (result) result->Assign(this, body);
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            const unsigned long dropped = DropReplacedItems(name, body);
            if (dropped) return dropped;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CreateItem(const WYItem& item, WYITEMOPTION option, WYItem* result) {
    WYItemBody* source = static_cast<WYItemBody*>(item.GetBody());
    if (!source) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!source->GetNoteBody()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const WYString name = wy::EngineString(source->GetNameBytes(), source->GetNameLength());
    return CreateItem(name, item, source->GetFlags(), option, result);
}

unsigned long WYNoteBody::CreateItem(const WYString& name, const WYItem& item, unsigned short flags,
                                     WYITEMOPTION option, WYItem* result) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    WYItemBody* source = static_cast<WYItemBody*>(item.GetBody());
    if (!source) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    if (!validOption(option) || !source->IsOpen() || source->IsDeleted()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The source is held while the items of the name may be deleted.
    const WYItem hold(item);
    const char* bytes = name.GetBuf();
    const WORD length = static_cast<WORD>(name.GetBufLength());
    // The items of a composite copy appended so far: a copy that fails before its body is
    // made takes them back, so that no part of it is left in the note record.
    std::vector<BLOCKID> copiedSegments;
    const auto takeBack = [&](unsigned long failure) {
        for (auto it = copiedSegments.rbegin(); it != copiedSegments.rend(); ++it)
            wy::Unreported(EngItemDeleteByBlock(NoteHandle, *it));
        copiedSegments.clear();
        return failure;
    };
    try {
        unsigned long status;
        // Flushed first: a rich text never written has its value only then.
        if (source->IsDirty()) {
            status = source->Flush(nullptr);
            if (status) return WYCheckStatus(status);
        }
        if (!source->HasValue()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        if (result) {
            const WYCLASSID cls = result->GetClassID();
            if (cls != WYCLASSID_WYITEM) {
                const WYCLASSID wanted = bodyClassOf(cls);
                if (wanted == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
                if (cls == WYCLASSID_WYOLEOBJECT || source->GetClassID() != wanted) return WYCheckStatus(WYERR_ITEM_TYPE);
            }
        }
        const unsigned long libraryType =
            WYItemTypeFromQSFType(source->GetTypeWord(), source->GetFlags(), source->GetClassID());
        if (HasItem(name)) {
            if (option == WYITEMOPTION_FAIL_IF_PRESENT) return WYCheckStatus(WYERR_ITEM_EXISTS);
            if (option == WYITEMOPTION_REPLACE_EXISTING) {
                // An item does not replace itself.
                if (source->GetNoteBody() == this &&
                    WYStringCompare(wy::EngineString(source->GetNameBytes(), source->GetNameLength()), name, 0) == 0)
                    return WYCheckStatus(WYERR_INVALID_PARAMETER);
                // The items replaced go once the copy stands.
            } else if (libraryType == WYITEMTYPE_COMPOSITE) {
                return WYCheckStatus(WYERR_ITEM_EXISTS);
            }
        }
        if (libraryType == WYITEMTYPE_COMPOSITE && source->GetTypeWord() == TYPE_COMPOSITE) {
            // The first item, then the source's further segments, in order.
            std::vector<BLOCKID> segments;
            if (WYNoteBody* owner = source->GetNoteBody()) {
                status = owner->GetSegments(source, &segments);
                if (status) return WYCheckStatus(status);
            }
            const auto append = [&](BLOCKID copy, DWORD size) -> unsigned long {
                BLOCKID item = {0, 0};
                const STATUS appended = WYAppendItemByBlockID(NoteHandle, flags, bytes, length, copy, size, &item);
                if (appended != NOERROR) {
                    wy::Unreported(EngMemFree(copy.pool));  // not taken over by the engine
                    return appended;
                }
                copiedSegments.push_back(item);
                return 0;
            };
            BLOCKID copy = {0, 0};
            status = source->CopyValueToBlock(&copy);
            if (status == 0) status = append(copy, source->ValueSize);  // the first item alone
            for (std::size_t i = 0; status == 0 && i < segments.size(); ++i) {
                BLOCKID segmentValue = {0, 0};
                DWORD segmentSize = 0;
                status = EngItemQuery(source->GetNoteBody()->NoteHandle, segments[i], nullptr, 0, nullptr, nullptr,
                                      nullptr, &segmentValue, &segmentSize);
                if (status == 0) status = CopyValueBlock(segmentValue, segmentSize, &copy);
                if (status == 0) status = append(copy, segmentSize);
            }
            if (status) return WYCheckStatus(takeBack(status));
        }
        BLOCKID block = {0, 0};
        WORD stored = source->GetTypeWord();
        BLOCKID value = {0, 0};
        DWORD size = source->GetValueSize();
        if (libraryType == WYITEMTYPE_COMPOSITE) {
            // The first item of the copy (items it replaces still stand before it).
            STATUS found;
            if (copiedSegments.empty()) {
                found = EngItemFind(NoteHandle, bytes, length, &block, &stored, &value, &size);
            } else {
                block = copiedSegments.front();
                found = EngItemQuery(NoteHandle, block, nullptr, 0, nullptr, nullptr, &stored, &value, &size);
            }
            if (found != NOERROR) return WYCheckStatus(takeBack(found));
        } else if (source->GetClassID() == WYCLASSID_WYATTACHMENTBODY) {
            // The copy of an attachment gets a copy of its object.
            status = CopyAttachmentItem(source, bytes, length, flags, &block, &value, &size);
            if (status) return WYCheckStatus(status);
        } else {
            STATUS appended;
            {
                const wy::ValueLock lock(source);
                appended = wy::AppendItem(NoteHandle, flags, bytes, length, stored, lock.get() + 2, size - 2, &block,
                                          &value);
            }
            if (appended != NOERROR) return WYCheckStatus(appended);
        }
        WYItemBody* body = MakeItemBody(block, stored, flags, value, size);
        copiedSegments.clear();  // the body holds the copy now
        if (result) result->Assign(this, body);
        // Rich text from another note record names faces and links of that note's tables: the
        // copy is loaded with them and merges them into this note record.
        WYNoteBody* from = source->GetNoteBody();
        const wy::ComposedBodyLoader load = wy::GetComposedBodyLoader();
        if (load && from && from != this && body->GetClassID() == WYCLASSID_WYRICHTEXTBODY &&
            source->GetClassID() == WYCLASSID_WYRICHTEXTBODY) {
            // Records that do not parse are copied as they are stored, unmerged.
            status = load(body, from->GetFontTableBody(), from->FindNoteLinkItemBody(), from);
            if (status && status != WYERR_CORRUPT) {
                // A copy whose rich text cannot be brought over goes again.
                WYItem copy;
                copy.Assign(this, body);
                if (result) result->Assign(nullptr, nullptr);
                wy::Unreported(DeleteItem(&copy));
                return WYCheckStatus(status);
            }
        }
        if (option == WYITEMOPTION_REPLACE_EXISTING) {
            status = DropReplacedItems(name, body);
            if (status) return status;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(takeBack(thrown));
    }
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::CopyAttachmentItem(WYItemBody* source, const char* name, WORD length, WORD flags,
                                             BLOCKID* item, BLOCKID* value, DWORD* size) {
    // The engine copies the item with its object, under the source's name and flags, as the
    // last item of that name.
    STATUS status = EngItemCopy(NoteHandle, source->GetItemBlockID());
    if (status != NOERROR) return status;
    BLOCKID copied = {0, 0};
    WORD type = 0;
    status = static_cast<STATUS>(
        FindLastItem(source->GetNameBytes(), source->GetNameLength(), &copied, &type, value, size));
    if (status != NOERROR) return status;
    if (length == source->GetNameLength() && std::memcmp(name, source->GetNameBytes(), length) == 0 &&
        flags == source->GetFlags()) {
        *item = copied;
        return 0;
    }
    // Under another name or flags: the copy's value goes to a new item and the copy goes.
    BLOCKID copiedValue = *value;
    {
        const wy::MemLock lock(copiedValue.pool);
        status = lock.get() ? wy::AppendItem(NoteHandle, flags, name, length, type, lock.get() + copiedValue.block + 2,
                                             *size - 2, item, value)
                            : static_cast<STATUS>(ERR_BAD_HANDLE);
    }
    if (status != NOERROR) {
        wy::Unreported(EngNoteDeleteAttachment(NoteHandle, copied));
        return status;
    }
    return EngItemDeleteByBlock(NoteHandle, copied);
}

// ---- Deleting ----------------------------------------------------------------------------------------

unsigned long WYNoteBody::DeleteItemBody(WYItemBody* body) {
    std::vector<BLOCKID> segments;
    STATUS status = static_cast<STATUS>(GetSegments(body, &segments));
    if (status != NOERROR) return status;
    body->UnlockValue(1);
    // An attachment goes with its object, an OLE object with its storage (the engine removes
    // the information item too).
    if (body->GetClassID() == WYCLASSID_WYATTACHMENTBODY) {
        status = EngNoteDeleteAttachment(NoteHandle, body->GetItemBlockID());
    } else if (body->GetClassID() == WYCLASSID_WYOLEOBJECTBODY &&
               static_cast<WYOLEObjectBody*>(body)->GetAttachmentName().GetBufLength()) {
        const WYString storage = static_cast<WYOLEObjectBody*>(body)->GetAttachmentName();
        status = EngObjectOleDelete(NoteHandle, storage.GetBuf(), 1, GetDecryptionKey(), 0);
    } else {
        status = EngItemDeleteByBlock(NoteHandle, body->GetItemBlockID());
    }
    if (status != NOERROR) return status;
    body->ClearItemBlock();
    for (const BLOCKID& segment : segments) {
        status = EngItemDeleteByBlock(NoteHandle, segment);
        if (status != NOERROR) return status;
    }
    if (body == FontTable) FontTable = nullptr;
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::DeleteItem(WYItem* item) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYItemBody* body = item ? static_cast<WYItemBody*>(item->GetBody()) : nullptr;
    if (!body || body->GetNoteBody() != this || !body->IsOpen() || body->IsDeleted())
        return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The handle given may be the last one: the body lives until it is unlisted.
    ++body->RefCount;
    const bool storage = body->GetClassID() == WYCLASSID_WYOLEOBJECTBODY;
    unsigned long status = DeleteItemBody(body);
    if (status == 0) status = RemoveItemBody(body);
    if (status == 0) {
        body->SetDeleted();
        item->Assign(nullptr, nullptr);
        // The storage's attachments went with an OLE object: their bodies go too.
        if (storage) status = ResyncItemBodies();
    }
    wy::ReleaseReference(body);
    return WYCheckStatus(status);
}

unsigned long WYNoteBody::DeleteItem(const WYString& name, int acceptMissing) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (name.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    unsigned long deleted = 0;
    try {
        for (;;) {
            BLOCKID block = {0, 0};
            const STATUS found = EngItemFind(NoteHandle, name.GetBuf(), static_cast<WORD>(name.GetBufLength()), &block,
                                             nullptr, nullptr, nullptr);
            if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND)
                return deleted || acceptMissing ? 0 : WYCheckStatus(found);
            if (found != NOERROR) return WYCheckStatus(found);
            // An item the body list does not know (the engine changed the note record behind
            // it) gives 0xC0000003; a re-sync or a reopen lists it.
            WYItem held;
            unsigned long status = BindItem(block, &held);
            if (status) return WYCheckStatus(status);
            status = DeleteItem(&held);
            if (status) return status;
            ++deleted;
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}

unsigned long WYNoteBody::DeleteAllItems() {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    for (WYPendrelClass* p = Bodies().GetFirst(); p;) {
        auto* body = static_cast<WYItemBody*>(p);
        p = Bodies().GetNext(p);
        ++body->RefCount;
        unsigned long status = DeleteItemBody(body);
        if (status == 0) status = RemoveItemBody(body);
        if (status == 0) body->SetDeleted();
        wy::ReleaseReference(body);
        if (status) return WYCheckStatus(status);
    }
    Modified = 1;
    FontTable = nullptr;
    return 0;
}

// ---- Renaming ----------------------------------------------------------------------------------------

// The item is appended under the new name before the old one goes, so that a failure never
// loses the value. Composite bodies (rich text, font tables) write themselves under the new name
// when flushed with it: their items are not copied a second time.
unsigned long WYNoteBody::RenameItemBody(WYItemBody* body, const WYString& newName) {
    unsigned long status = body->Flush(&newName);
    if (status) return status;
    const WYCLASSID kind = body->GetClassID();
    if (kind == WYCLASSID_WYCOMPOSITEITEMBODY || kind == WYCLASSID_WYRICHTEXTBODY || kind == WYCLASSID_WYFONTTABLEBODY) {
        body->SetName(newName);
        if (body == FontTable) FontTable = nullptr;  // the note record has no "$Fonts" now
        Modified = 1;
        return 0;
    }
    const char* bytes = newName.GetBuf();
    const WORD length = static_cast<WORD>(newName.GetBufLength());
    std::vector<BLOCKID> segments;
    status = GetSegments(body, &segments);
    if (status) return status;
    BLOCKID copy = {0, 0};
    status = body->CopyValueToBlock(&copy);
    if (status) return status;
    BLOCKID item = {0, 0};
    STATUS engine = WYAppendItemByBlockID(NoteHandle, body->GetFlags(), bytes, length, copy, body->ValueSize, &item);
    if (engine != NOERROR) {
        wy::Unreported(EngMemFree(copy.pool));  // not taken over by the engine
        return engine;
    }
    body->UnlockValue(1);
    engine = EngItemDeleteByBlock(NoteHandle, body->GetItemBlockID());
    if (engine != NOERROR) {
        wy::Unreported(EngItemDeleteByBlock(NoteHandle, item));  // the old item stays as it was
        return engine;
    }
    WORD type = 0;
    WORD flags = 0;
    BLOCKID value = {0, 0};
    DWORD size = 0;
    engine = EngItemQuery(NoteHandle, item, nullptr, 0, nullptr, &flags, &type, &value, &size);
    if (engine != NOERROR) return engine;
    body->Reattach(item, type, body->GetFlags(), value, size);
    for (const BLOCKID& segment : segments) {
        WORD segmentFlags = 0;
        BLOCKID segmentValue = {0, 0};
        DWORD segmentSize = 0;
        engine = EngItemQuery(NoteHandle, segment, nullptr, 0, nullptr, &segmentFlags, nullptr, &segmentValue,
                              &segmentSize);
        if (engine == NOERROR) {
            BLOCKID segmentCopy = {0, 0};
            status = CopyValueBlock(segmentValue, segmentSize, &segmentCopy);
            if (status) return status;
            engine = WYAppendItemByBlockID(NoteHandle, segmentFlags, bytes, length, segmentCopy, segmentSize, nullptr);
            if (engine != NOERROR) wy::Unreported(EngMemFree(segmentCopy.pool));
        }
        if (engine == NOERROR) engine = EngItemDeleteByBlock(NoteHandle, segment);
        if (engine != NOERROR) return engine;
    }
    body->SetName(newName);
    body->SetDirty(1);
    Modified = 1;
    return 0;
}

unsigned long WYNoteBody::RenameItem(const WYString& oldName, const WYString& newName) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (oldName.IsNull() || newName.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        if (HasItem(newName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        const char* bytes = oldName.GetBuf();
        const WORD length = static_cast<WORD>(oldName.GetBufLength());
        BLOCKID block = {0, 0};
        STATUS found = EngItemFind(NoteHandle, bytes, length, &block, nullptr, nullptr, nullptr);
        if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND) return WYWARN_NOT_FOUND;
        while (found == NOERROR) {
            WYItem held;
            unsigned long status = BindItem(block, &held);
            if (status) return WYCheckStatus(status);
            status = RenameItemBody(static_cast<WYItemBody*>(held.GetBody()), newName);
            if (status) return WYCheckStatus(status);
            found = EngItemFind(NoteHandle, bytes, length, &block, nullptr, nullptr, nullptr);
        }
        if ((found & ERR_MASK) != ERR_ITEM_NOT_FOUND) return WYCheckStatus(found);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

unsigned long WYNoteBody::RenameItem(WYItem& item, const WYString& newName) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYItemBody* body = static_cast<WYItemBody*>(item.GetBody());
    if (!body || !body->GetNoteBody() || newName.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (body->GetNoteBody() != this || !body->IsOpen() || body->IsDeleted()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        if (HasItem(newName)) return WYCheckStatus(WYERR_ITEM_EXISTS);
        return WYCheckStatus(RenameItemBody(body, newName));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
}
