// The navigator handle: a shared navigator body with the handle's own position and index, and
// the forwarding of every operation to the body with the handle's null-body status.
#include "wyviewint.h"

#include <cstring>

namespace {

constexpr const char* kModule = "viewnav";

}  // namespace

WYVFNavigator::WYVFNavigator() = default;

// The copy refers to the same body but takes its own position and index, so from here on the two
// handles move through the entries independently.
WYVFNavigator::WYVFNavigator(const WYVFNavigator& other)
    : WYSmartPtr(other), Index(other.Index), Position(other.Position), NullBodyError(other.NullBodyError) {}

WYVFNavigator::~WYVFNavigator() = default;

WYVFNavigator& WYVFNavigator::operator=(const WYVFNavigator& other) {
    if (&other == this) return *this;
    WYSmartPtr::operator=(other);
    Index = other.Index;
    Position = other.Position;
    NullBodyError = other.NullBodyError;
    return *this;
}

// Attaches the handle to a body, or detaches it when body is null. A newly attached handle stands
// at the start of the body's range, and the null-body status goes back to the "not initialized"
// one, whatever the handle carried before.
WYVFNavigator& WYVFNavigator::operator=(WYVFNavigatorBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    if (body)
        Position = body->GetStart();
    else
        Position.Reset();
    Index = 0;
    NullBodyError = WYERR_OBJECT_NOT_INITIALIZED;
    return *this;
}

WYCLASSID WYVFNavigator::GetClassID() const { return WYCLASSID_WYVFNAVIGATOR; }

WYVFNavigatorBody* WYVFNavigator::GetVFNavigatorBody() const { return static_cast<WYVFNavigatorBody*>(Body); }

// The answer of the methods that report by status when there is no body. Those that return a value
// instead go through RequireBody, which throws the same NullBodyError.
unsigned long WYVFNavigator::NoBody() const { return WYCheckStatus(NullBodyError); }

WYVFNavigatorBody* WYVFNavigator::RequireBody() const {
    if (!Body) wy::Throw(NullBodyError);
    return GetVFNavigatorBody();
}

// Closing acts on the shared body, so other handles to it find it closed too, while only this
// handle's position and index are put back. A handle without a body counts as closed already and
// gives 0.
unsigned long WYVFNavigator::Close() {
    if (!Body) return 0;
    Position.Reset();
    Index = 0;
    return GetVFNavigatorBody()->Close();
}

// Index and Position work as a pair: the body may walk from the entry last read to the wanted one
// instead of counting from the start. With Index at 10, asking for 12 takes two steps forward from
// Position.
WYVFEntry WYVFNavigator::operator[](unsigned long index) {
    WYVFNavigatorBody* body = RequireBody();
    WYVFEntry entry;
    const unsigned long status = body->GetEntryByIndex(index, Index, &Position, &entry);
    if (status) wy::Throw(status);
    // Stored only after success, when the body has moved Position to this same entry. If the two
    // came apart, the next subscript would count its distance from the wrong place.
    Index = static_cast<std::uint32_t>(index);
    return entry;
}

unsigned long WYVFNavigator::DeleteAllEntries() {
    if (!Body) return NoBody();
    return wy::Status(wy::Guarded([&] { return GetVFNavigatorBody()->DeleteAllEntries(); }));
}

unsigned long WYVFNavigator::DeleteEntries(WYVFEntry* entry, int withDescendants) {
    if (!Body) return NoBody();
    return wy::Status(wy::Guarded([&] { return GetVFNavigatorBody()->DeleteEntries(entry, withDescendants); }));
}

unsigned long WYVFNavigator::DeleteEntries(const WYVFPosition& position, int withDescendants) {
    if (!Body) return NoBody();
    // The body takes a position it may write to, so it gets a copy and the caller's constant one
    // stays as it was.
    WYVFPosition copy(position);
    return wy::Status(wy::Guarded([&] { return GetVFNavigatorBody()->DeleteEntries(&copy, withDescendants); }));
}

// ---- Find ---------------------------------------------------------------------------------------

unsigned long WYVFNavigator::Find(const WYVFFindKeys* keys, const WYVFFindOptions* options, WYVFEntry* entry,
                                  unsigned long* count, WYVFNavigator* found) {
    // Cleared before the body check, so that the caller reads 0 matches even when the call fails
    // for want of a body.
    if (count) *count = 0;
    if (!Body) return NoBody();
    const unsigned long status =
        wy::Guarded([&] { return GetVFNavigatorBody()->Find(keys, options, entry, &Position, count, found); });
    // Position may now be anywhere, and its distance from the start is not known. Index 0 makes
    // the body count the next subscript from its own start and leave Position out of it. The other
    // methods that move Position set Index to 0 for the same reason.
    if (status == 0) Index = 0;
    return wy::Status(status);
}

namespace {

// A one-key find: the key set lives for the call only.
template <class Key>
unsigned long findOne(WYVFNavigator* navigator, const Key& key, const WYVFFindOptions* options, WYVFEntry* entry,
                      unsigned long* count, WYVFNavigator* found,
                      unsigned long (WYVFNavigator::*find)(const WYVFFindKeys&, const WYVFFindOptions&, WYVFEntry*,
                                                           unsigned long*, WYVFNavigator*),
                      unsigned long (WYVFNavigator::*findDefault)(const WYVFFindKeys&, WYVFEntry*, unsigned long*,
                                                                  WYVFNavigator*)) {
    // The two member pointers are both written as &WYVFNavigator::Find by the callers; the
    // parameter types here pick the overload. Null options choose the overload without options, so
    // an options object is never made up.
    WYVFFindKeys keys;
    const unsigned long appended = keys.Append(key);
    // A key that cannot be added ends the call before any search, with position and count
    // untouched.
    if (appended) return appended;
    return options ? (navigator->*find)(keys, *options, entry, count, found)
                   : (navigator->*findDefault)(keys, entry, count, found);
}

}  // namespace

unsigned long WYVFNavigator::Find(const WYVFFindKeys& keys, WYVFEntry* entry, unsigned long* count,
                                  WYVFNavigator* found) {
    return Find(&keys, nullptr, entry, count, found);
}

unsigned long WYVFNavigator::Find(const WYVFFindKeys& keys, const WYVFFindOptions& options, WYVFEntry* entry,
                                  unsigned long* count, WYVFNavigator* found) {
    return Find(&keys, &options, entry, count, found);
}

unsigned long WYVFNavigator::Find(const WYString& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    // The null stands for "no options" and leads to the overload that passes a null options
    // pointer on to the body.
    return findOne(this, key, nullptr, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

unsigned long WYVFNavigator::Find(const WYString& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                  unsigned long* count, WYVFNavigator* found) {
    return findOne(this, key, &options, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

unsigned long WYVFNavigator::Find(const WYDatetime& key, WYVFEntry* entry, unsigned long* count,
                                  WYVFNavigator* found) {
    return findOne(this, key, nullptr, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

unsigned long WYVFNavigator::Find(const WYDatetime& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                  unsigned long* count, WYVFNavigator* found) {
    return findOne(this, key, &options, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

unsigned long WYVFNavigator::Find(const double& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    return findOne(this, key, nullptr, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

unsigned long WYVFNavigator::Find(const double& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                  unsigned long* count, WYVFNavigator* found) {
    return findOne(this, key, &options, entry, count, found, &WYVFNavigator::Find, &WYVFNavigator::Find);
}

// ---- Entries and positions ------------------------------------------------------------------------

unsigned long WYVFNavigator::GetEntry(WYVFEntry* entry) {
    if (!Body) return NoBody();
    // Reads the entry where the handle stands.
    const unsigned long status = wy::Guarded([&] { return GetVFNavigatorBody()->GetEntry(&Position, entry); });
    if (status == 0) Index = 0;
    return wy::Status(status);
}

unsigned long WYVFNavigator::GetEntry(WYVFEntry* entry, const WYVFPosition& position) {
    if (!Body) return NoBody();
    WYVFPosition copy(position);
    const unsigned long status = wy::Guarded([&] { return GetVFNavigatorBody()->GetEntry(&copy, entry); });
    if (status == 0) {
        // The handle moves to the given position only once the entry there has been read, so a
        // failed call leaves it where it was.
        Position = position;
        Index = 0;
    }
    return wy::Status(status);
}

unsigned long WYVFNavigator::GetEntryCount() { return RequireBody()->GetEntryCount(); }

WYDatabase WYVFNavigator::GetEntryDatabase() {
    WYVFNavigatorBody* body = RequireBody();
    WYDatabase db;
    // A closed body makes GetEntryDatabaseBody throw its closed status, which passes through to
    // the caller.
    wy::SetDatabase(&db, body->GetEntryDatabaseBody());
    return db;
}

unsigned long WYVFNavigator::GetIDTable(DHANDLE* table) {
    // Without a body this throws, although the method otherwise answers by status.
    WYVFNavigatorBody* body = RequireBody();
    return wy::Status(wy::Guarded([&] { return body->GetIDTable(table); }));
}

unsigned long WYVFNavigator::GetPosition(WYVFPosition* position) {
    if (!Body) return NoBody();
    if (!position) return wy::Status(WYERR_NULL_POINTER);
    *position = Position;
    WYVFNavigatorBody* body = GetVFNavigatorBody();
    COLLECTIONPOSITION* p = position->GetCollectionPosition();
    // Hits of a full-text navigator are numbered from 1, but a handle that has not moved yet can
    // stand at 0. The caller is given 1 in that case, a number the body's range test accepts when
    // there are hits. Only the caller's copy changes; the handle's own Position keeps its 0.
    if (body->IsFTSearch() && p && p->SiblingNumbers[0] == 0 && body->GetCount() > 0) {
        WY_ASSERT_TEXT(p->Level == 0, "cpos->Level == 0", kModule);
        p->SiblingNumbers[0] = 1;
    }
    return 0;
}

unsigned long WYVFNavigator::GetViewFolder(WYViewFolder* view) {
    if (!Body) return NoBody();
    return wy::Status(wy::Guarded([&] { return GetVFNavigatorBody()->GetViewFolder(view); }));
}

unsigned long WYVFNavigator::Goto(WYNAVIGATION mode, WYVFEntry* entry) {
    if (!Body) return NoBody();
    // The body writes the new place into this handle's Position, so other handles on the same body
    // stay where they are.
    const unsigned long status = wy::Guarded([&] { return GetVFNavigatorBody()->Goto(mode, &Position, entry); });
    if (status == 0) Index = 0;
    return wy::Status(status);
}

int WYVFNavigator::IsCategorized() {
    WYVFNavigatorBody* body = RequireBody();
    // Closing clears the flags, so without this test a closed navigator would pass for one that is
    // not categorized.
    if (!body->IsOpen()) wy::Throw(body->GetClosedStatus());
    return (body->GetFlags() & WYVFNavigatorBody::kCategorized) ? 1 : 0;
}

int WYVFNavigator::IsFTSearch() {
    WYVFNavigatorBody* body = RequireBody();
    if (!body->IsOpen()) wy::Throw(body->GetClosedStatus());
    return body->IsFTSearch() ? 1 : 0;
}

unsigned long WYVFNavigator::Refresh() {
    if (!Body) return NoBody();
    WYVFNavigatorBody* body = GetVFNavigatorBody();
    const unsigned long status = wy::Guarded([&] { return body->Refresh(); });
    if (status == 0) {
        // Entries may have shifted in the updated collection, so the old position could name a
        // different one. Only this handle returns to the start; others on the same body keep their
        // positions and need ResetPosition.
        Position = body->GetStart();
        Index = 0;
    }
    return wy::Status(status);
}

unsigned long WYVFNavigator::ResetPosition() {
    if (!Body) return NoBody();
    Position = GetVFNavigatorBody()->GetStart();
    Index = 0;
    return 0;
}

unsigned long WYVFNavigator::SetPosition(const WYVFPosition& position) {
    if (!Body) return NoBody();
    // The body only checks that the position is in range and, outside full-text searches, that an
    // entry is there. The handle takes it over below if that succeeds.
    WYVFPosition copy(position);
    const unsigned long status = wy::Guarded([&] { return GetVFNavigatorBody()->SetPosition(&copy); });
    if (status == 0) {
        Position = position;
        Index = 0;
    }
    return wy::Status(status);
}
