// Lists of the entries of an access control list: read from the ACL by one enumeration, copied,
// written back and released.
#include "wydbint.h"
#include "wyacl.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Builds and owns a list of entry bodies. The constructor taking a link runs one engine
// enumeration, whose callback AddFromACL turns each accepted entry into a body and adds it. The
// list holds one reference on each body and keeps the ACL's link; entries returned by index share
// those bodies, while copying a list makes new ones. Count is raised by the callers of AddEntry
// and has to match the bodies stored.
constexpr const char* kModule = "wyaclena";

// Carried through the engine's untyped context pointer; it lives on the constructor's stack. Once
// status is set, the callback ignores the remaining entries.
struct Enumeration {
    WYACLEntryArray* list;
    WYACLLink* acl;
    long minimumLevel;
    unsigned long status;
};

}  // namespace

WYACLEntryArray::WYACLEntryArray() = default;

// The engine's enumeration of the entries calls this for each; nothing is thrown back to it.
struct WYACLEntryArrayFill {
    static void AddFromACL(void* context, const char* name, WORD level, ACL_PRIVILEGES* privileges, WORD flags);
};

// The object exists even when *status reports a failure and may then hold only part of the
// entries, so callers drop it.
WYACLEntryArray::WYACLEntryArray(WYACLLink* acl, unsigned long* status, WYACLLEVEL minimumLevel) {
    WY_ASSERT_TEXT(status != nullptr, "wystat", kModule);
    *status = 0;
    const DHANDLE handle = wy::ACLHandleOf(acl);
    if (handle == NULLHANDLE) {
        *status = WYERR_ACL_NOT_OPEN;
        return;
    }
    Link = wy::HoldACLLink(acl);
    Enumeration enumeration{this, acl, static_cast<long>(minimumLevel), 0};
    // An engine failure takes precedence over one recorded by the callback.
    const STATUS engine = EngAclEnumEntries(handle, WYACLEntryArrayFill::AddFromACL, &enumeration);
    *status = engine != NOERROR ? engine : enumeration.status;
}

void WYACLEntryArrayFill::AddFromACL(void* context, const char* name, WORD level, ACL_PRIVILEGES* privileges,
                                     WORD flags) {
    auto* enumeration = static_cast<Enumeration*>(context);
    // With a minimum level of 4, an entry of level 3 is skipped and one of level 4 is kept.
    if (enumeration->status || !name || !name[0] || static_cast<long>(level) < enumeration->minimumLevel) return;
    WYACLEntryBody* body = nullptr;
    try {
        body = new WYACLEntryBody(enumeration->acl, WYString(reinterpret_cast<const int*>(name)),
                                  WYACLLEVEL_NOACCESS);
        // Numbers outside 1 to 6, such as 7, become WYACLLEVEL_NOACCESS; the filter above has
        // already compared the raw number.
        body->Level = (level >= 1 && level <= 6) ? static_cast<WYACLLEVEL>(level) : WYACLLEVEL_NOACCESS;
        body->EntryFlags = flags;
        if (privileges) {
            unsigned long roleStatus = 0;
            const WYACLRoleArray roles(enumeration->acl, privileges->BitMask, &roleStatus);
            // If the roles cannot be read, the entry is still listed, just without them.
            if (roleStatus == 0 && roles.GetCount() != 0) body->Roles = roles;
            std::memcpy(body->Privileges, privileges->BitMask, sizeof body->Privileges);
        }
        enumeration->list->AddEntry(body);
        ++enumeration->list->Count;
    } catch (unsigned long status) {
        // A count of zero means that the list did not take the body, so it is deleted here;
        // otherwise it belongs to the list.
        if (body && body->RefCount == 0) delete body;
        enumeration->status = status;
    } catch (...) {
        if (body && body->RefCount == 0) delete body;
        enumeration->status = WYERR_NO_MEMORY;
    }
}

WYACLEntryArray::WYACLEntryArray(const WYACLEntryArray& other) : WYPendrelClass(other) { CopyEntryArray(other); }

WYACLEntryArray& WYACLEntryArray::operator=(const WYACLEntryArray& other) {
    // Without this test the cleanup below would empty the source before it is copied.
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    CleanUpObjects();
    Count = 0;
    CopyEntryArray(other);
    return *this;
}

WYACLEntryArray::~WYACLEntryArray() {
    try {
        CleanUpObjects();
    } catch (...) {
        // A destructor cannot report it; the entries the list held are let go either way.
    }
    wy::ReleaseACLLink(Link);
}

WYCLASSID WYACLEntryArray::GetClassID() const { return WYCLASSID_WYACLENTRYARRAY; }

// Takes the list's reference first and gives it back if storing fails, so after the throw the body
// is still the caller's to delete.
void WYACLEntryArray::AddEntry(WYACLEntryBody* body) {
    ++body->RefCount;
    const unsigned long status = Entries.AddObject(body);
    if (status) {
        --body->RefCount;
        wy::Throw(status);
    }
}

// Walks from the front, so access by index takes longer towards the end. With three entries, index
// 2 takes two steps and index 3 throws.
WYACLEntry WYACLEntryArray::operator[](unsigned long index) const {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    WYPendrelClass* object = Entries.GetFirst();
    for (unsigned long i = 0; object && i < index; ++i) object = Entries.GetNext(object);
    if (!object) wy::Throw(WYERR_SUBSCRIPT);
    WYACLEntry entry;
    entry = static_cast<WYACLEntryBody*>(object);
    return entry;
}

// Stops at the first failure; entries before it stay written.
unsigned long WYACLEntryArray::Refresh() {
    for (WYPendrelClass* object = Entries.GetFirst(); object; object = Entries.GetNext(object)) {
        const unsigned long status = static_cast<WYACLEntryBody*>(object)->WriteBack();
        if (status) return status;
    }
    return 0;
}

// Leaves Count alone, so callers that go on using the list reset it.
void WYACLEntryArray::CleanUpObjects() {
    // The list's reference on each body goes; bodies that handles still hold are only closed.
    for (WYPendrelClass* object = Entries.GetFirst(); object; object = Entries.GetNext(object)) {
        auto* body = static_cast<WYBody*>(object);
        WY_ASSERT_TEXT(body->RefCount > 0, "RefCount > 0", kModule);
        --body->RefCount;
    }
    Entries.DeleteAllObjects();
}

void WYACLEntryArray::CopyEntryArray(const WYACLEntryArray& other) {
    // Held before the old link is released: if both are the same link, releasing first could
    // destroy it.
    WYACLLink* link = wy::HoldACLLink(other.Link);
    wy::ReleaseACLLink(Link);
    Link = link;
    Modified = other.Modified;
    Count = 0;
    for (WYPendrelClass* object = other.Entries.GetFirst(); object; object = other.Entries.GetNext(object)) {
        // Each body is duplicated, so changing an entry of one list does not change the other.
        auto* copy = new WYACLEntryBody(*static_cast<WYACLEntryBody*>(object));
        try {
            AddEntry(copy);
        } catch (...) {
            delete copy;
            throw;
        }
        ++Count;
    }
}
