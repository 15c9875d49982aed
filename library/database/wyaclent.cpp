// Entries of access control lists: the body with its name, level, flags and roles, the writing
// of changes into the in-memory ACL, and the handle.
#include "wydbint.h"
#include "wyacl.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Bits of the modified word, which are also the change mask of the engine's update.
constexpr std::uint16_t kNameChanged = 0x0001;
constexpr std::uint16_t kLevelChanged = 0x0002;
constexpr std::uint16_t kFlagsChanged = 0x0008;
// These two changes can share one engine call under the entry's present name. A rename is kept
// apart because it needs the old and the new name together.
constexpr std::uint16_t kLevelAndFlags = kLevelChanged | kFlagsChanged;

// Entry flags.
constexpr std::uint16_t kNoCreate = 0x0001;
constexpr std::uint16_t kServer = 0x0002;
constexpr std::uint16_t kNoDelete = 0x0004;
constexpr std::uint16_t kPersonalAgents = 0x0008;
constexpr std::uint16_t kPersonalFolders = 0x0010;
constexpr std::uint16_t kPerson = 0x0020;
constexpr std::uint16_t kGroup = 0x0040;
constexpr std::uint16_t kSharedFolders = 0x0080;
constexpr std::uint16_t kScripts = 0x0100;
constexpr std::uint16_t kReadPublic = 0x0200;
constexpr std::uint16_t kWritePublic = 0x0400;
constexpr std::uint16_t kAdminServer = 0x8000;
// SetUserType clears these bits before it sets the new ones, so no part of the old type remains
// and the other flags survive.
constexpr std::uint16_t kTypeBits = kServer | kPerson | kGroup;


// What a test, grant or withdrawal of a role looks for in the enumeration of the ACL.
struct RoleSearch {
    DHANDLE acl;
    const char* role;  // "[role]"
    const char* entry;
    // ChangeRole passes this code through unchecked; a value outside 0 to 2 would match the slot
    // and change nothing.
    int operation;     // 0 test, 1 withdraw, 2 grant
    int found;
    bool done;
    // Carries a failure out of the callback, which has no return value of its own.
    unsigned long status;
};

// Called by the engine for the entries of the ACL. It picks the entry by name, finds the slot
// whose role name matches, and reads or changes that slot's bit in place. The outcome travels back
// to ChangeRole in the RoleSearch.
void changeRole(void* context, const char* name, WORD, ACL_PRIVILEGES* privileges, WORD) {
    auto* search = static_cast<RoleSearch*>(context);
    // The callback cannot stop the enumeration, so once there is a result or a failure the
    // remaining entries are passed over here.
    if (!name || !name[0] || search->done || search->status) return;
    try {
        if (!wy::SameText(name, search->entry)) return;
        char slotName[256];
        for (unsigned slot = 0; slot < WYACLRoleArray::kSlots; ++slot) {
            slotName[0] = 0;
            // A slot whose name cannot be read is skipped rather than treated as a failure, since
            // the wanted role may sit in a later slot.
            if (EngAclGetRoleName(search->acl, static_cast<WORD>(slot), slotName) != NOERROR) continue;
            slotName[sizeof slotName - 1] = 0;
            if (!wy::IsRoleSlotName(slotName) || !wy::SameText(slotName, search->role)) continue;
            // The privileges are the entry's own bits inside the in-memory ACL.
            BYTE& byte = privileges->BitMask[slot / 8];
            // Slot 10, for example, is bit 2 of byte 1: 10 / 8 = 1 and 10 % 8 = 2, which gives the
            // mask 0x04.
            const BYTE bit = static_cast<BYTE>(1u << (slot % 8));
            if (search->operation == 0) search->found = (byte & bit) ? 1 : 0;
            if (search->operation == 1) byte = static_cast<BYTE>(byte & ~bit);
            if (search->operation == 2) byte = static_cast<BYTE>(byte | bit);
            search->done = true;
            return;
        }
        // Reached when the entry was found but no slot carries the role's name.
        search->status = WYERR_NO_MATCH;
    } catch (unsigned long status) {
        // Exceptions are turned into a status here so that none of them unwinds through the
        // engine's enumeration.
        search->status = status;
    } catch (...) {
        search->status = WYERR_NO_MEMORY;
    }
}

}  // namespace

// ---- The body -------------------------------------------------------------------------------

WYACLEntryBody::WYACLEntryBody() = default;

// The checks come before the link is held, because the destructor that releases it does not run
// when a constructor throws.
WYACLEntryBody::WYACLEntryBody(WYACLLink* acl, const WYString& name, WYACLLEVEL level) {
    if (wy::ACLHandleOf(acl) == NULLHANDLE) wy::Throw(WYERR_ACL_NOT_OPEN);
    if (name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    if (!wy::ValidACLLevel(level)) wy::Throw(WYERR_INVALID_PARAMETER);
    Link = wy::HoldACLLink(acl);
    Name = name;
    Level = level;
}

WYACLEntryBody::WYACLEntryBody(const WYACLEntryBody& other) : WYBody(other.GetSession()) { *this = other; }

WYACLEntryBody& WYACLEntryBody::operator=(const WYACLEntryBody& other) {
    if (this == &other) return *this;
    // The default entry's name is loaded again when needed.
    Roles = other.Roles;
    // Each body has its own hold on the link, which its destructor gives back; copying the bare
    // pointer would release one hold twice.
    WYACLLink* link = wy::HoldACLLink(other.Link);
    wy::ReleaseACLLink(Link);
    Link = link;
    EntryFlags = other.EntryFlags;
    Level = other.Level;
    Name = WYString(reinterpret_cast<const int*>(other.Name.GetBuf()), other.Name.GetBufLength());
    NewName = WYString(reinterpret_cast<const int*>(other.NewName.GetBuf()), other.NewName.GetBufLength());
    NewNameWaiting = other.NewNameWaiting;
    std::memcpy(Privileges, other.Privileges, sizeof Privileges);
    // Changes still waiting travel with the copy, so its next WriteBack sends them to the same ACL
    // as well.
    Modified = other.Modified;
    return *this;
}

// Nothing is written back here: a change still marked in Modified is lost with the body.
WYACLEntryBody::~WYACLEntryBody() { wy::ReleaseACLLink(Link); }

WYCLASSID WYACLEntryBody::GetClassID() const { return WYCLASSID_WYACLENTRYBODY; }

// Looks the handle up afresh on each call, so an ACL that has been closed since the entry was made
// is noticed. Methods call it before they touch the fields, which leaves the entry unchanged on
// that failure.
DHANDLE WYACLEntryBody::RequireACL() const {
    const DHANDLE handle = wy::ACLHandleOf(Link);
    if (handle == NULLHANDLE) wy::Throw(WYERR_ACL_NOT_OPEN);
    return handle;
}

// An empty DefaultName matches nothing; otherwise an entry could be taken for the default one when
// no name was loaded.
bool WYACLEntryBody::IsDefault(const WYString& name) {
    wy::LoadDefaultEntryName(DefaultName);
    return DefaultName[0] && wy::SameText(name.GetBuf(), DefaultName);
}

// Sends the waiting changes in two steps, level and flags first, then the rename. Each step clears
// its bits in Modified only after the engine accepted it, so a failed step stays marked and the
// next call tries it again. Failures are returned, not thrown.
unsigned long WYACLEntryBody::WriteBack() {
    const DHANDLE acl = wy::ACLHandleOf(Link);
    if (acl == NULLHANDLE) return WYERR_ACL_NOT_OPEN;
    if (Modified & kLevelAndFlags) {
        // The default entry is named to the engine by a null name. A rename still waiting is
        // written below, with its new name.
        const char* name = IsDefault(Name) ? nullptr : Name.GetBuf();
        // The mask leaves out the name bit, since no new name is passed in this call even if a
        // rename is waiting.
        const STATUS status = EngAclUpdateEntry(acl, name, static_cast<WORD>(Modified & kLevelAndFlags), nullptr,
                                                static_cast<WORD>(Level), nullptr, EntryFlags);
        if (status != NOERROR) return status;
        Modified = static_cast<std::uint16_t>(Modified & ~kLevelAndFlags);
    }
    if ((Modified & kNameChanged) && NewNameWaiting) {
        // The engine still knows the entry by its old name, so that name finds it. The level and
        // flag bits were cleared above, which leaves only the name bit in Modified.
        STATUS status = EngAclUpdateEntry(acl, Name.GetBuf(), Modified, NewName.GetBuf(), static_cast<WORD>(Level),
                                          nullptr, EntryFlags);
        if (status != NOERROR) return status;
        // Name moves on only after the engine has renamed the entry, because later updates and
        // role searches find the entry by it.
        Name = NewName;
        NewName = WYString();
        NewNameWaiting = false;
        Modified = static_cast<std::uint16_t>(Modified & ~kNameChanged);
        // Level and flags are sent once more under the new name, whether or not they had changed.
        // The status of this call is the result, but the rename stands even if it fails.
        status = EngAclUpdateEntry(acl, Name.GetBuf(), kLevelAndFlags, nullptr, static_cast<WORD>(Level), nullptr,
                                   EntryFlags);
        return status;
    }
    return 0;
}

// Marks the change and writes it at once, together with anything left over from an earlier
// failure. If the write fails the mark stays, so Refresh can repeat it.
void WYACLEntryBody::Change(std::uint16_t what) {
    Modified = static_cast<std::uint16_t>(Modified | what);
    const unsigned long status = WriteBack();
    if (status) wy::Throw(status);
}

void WYACLEntryBody::SetFlag(std::uint16_t bit, bool set) {
    RequireACL();
    // With EntryFlags 0x0005, clearing bit 0x0004 leaves 0x0001. The cast is needed because the
    // operators work on int.
    EntryFlags = static_cast<std::uint16_t>(set ? (EntryFlags | bit) : (EntryFlags & ~bit));
    Change(kFlagsChanged);
}

// Roles bypass Modified and WriteBack: the enumeration callback works directly on the privilege
// bits in the ACL. The entry is looked up by Name, so a rename still waiting has no effect here.
unsigned long WYACLEntryBody::ChangeRole(const WYString& role, int operation, int* found) {
    const DHANDLE acl = RequireACL();
    if (role.GetBufLength() == 0) return WYERR_NULL_STRING;
    if (const unsigned long status = wy::CheckRoleName(role)) return status;
    // The search keeps only a pointer into this string, so it must live until the enumeration has
    // ended.
    const std::string bracketed = wy::BracketedRole(role);
    RoleSearch search{acl, bracketed.c_str(), Name.GetBuf(), operation, 0, false, 0};
    const STATUS engine = EngAclEnumEntries(acl, changeRole, &search);
    // A failure of the enumeration itself takes precedence over one noted by the callback; found
    // is written only when both are clear.
    if (engine != NOERROR) return engine;
    if (search.status) return search.status;
    if (found) *found = search.found;
    return 0;
}

// ---- The handle -----------------------------------------------------------------------------

WYACLEntry::WYACLEntry() = default;

WYACLEntry::WYACLEntry(const WYACLEntry& other) : WYSmartPtr(other) {}

WYACLEntry& WYACLEntry::operator=(const WYACLEntry& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

WYACLEntry& WYACLEntry::operator=(WYACLEntryBody* body) {
    WYSmartPtr::operator=(static_cast<WYBody*>(body));
    return *this;
}

WYACLEntry::~WYACLEntry() = default;

WYCLASSID WYACLEntry::GetClassID() const { return WYCLASSID_WYACLENTRY; }

WYACLEntryBody* WYACLEntry::RequireBody() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return GetACLEntryBody();
}

// Repeats changes that an earlier setter could not write. With nothing marked and the ACL open,
// the result is 0.
unsigned long WYACLEntry::Refresh() {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return WYCheckStatus(GetACLEntryBody()->WriteBack());
}

// A handle that already has a body keeps it: the arguments are then ignored and the result is
// still 0. Failures of the body's constructor are thrown.
unsigned long WYACLEntry::CreateACLEntryBody(WYACLLink* acl, const WYString& name, WYACLLEVEL level) {
    if (!Body) *this = new WYACLEntryBody(acl, name, level);
    return 0;
}

WYString WYACLEntry::GetName() const {
    WYACLEntryBody* body = RequireBody();
    body->RequireACL();
    return body->Name;
}

// Failures come back as a status. If the engine refuses the rename, GetName still gives the old
// name, and the new one waits for the next WriteBack.
unsigned long WYACLEntry::SetName(const WYString& name) {
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        WYACLEntryBody* body = RequireBody();
        body->RequireACL();
        if (name.GetBufLength() == 0) return WYERR_NULL_STRING;
        char canonical[256] = {};
        // The engine leaves the name as given when it cannot convert it.
        wy::Unreported(EngNameCanonicalize(0, nullptr, name.GetBuf(), canonical, sizeof canonical, nullptr));
        canonical[sizeof canonical - 1] = 0;
        body->NewName = WYString(reinterpret_cast<const int*>(canonical));
        body->NewNameWaiting = true;
        body->Modified = static_cast<std::uint16_t>(body->Modified | kNameChanged);
        return body->WriteBack();
    }));
}

WYACLLEVEL WYACLEntry::GetAccessLevel() const {
    WYACLEntryBody* body = RequireBody();
    body->RequireACL();
    return body->Level;
}

// A missing body, a closed ACL or a bad level is returned as a status, but a failed write is
// thrown by Change, with the new level already stored in the body.
unsigned long WYACLEntry::SetAccessLevel(WYACLLEVEL level) {
    WYACLEntryBody* body = nullptr;
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        body = RequireBody();
        body->RequireACL();
        return wy::ValidACLLevel(level) ? 0 : WYERR_INVALID_PARAMETER;
    });
    if (status) return WYCheckStatus(status);
    body->Level = level;
    body->Change(kLevelChanged);
    return 0;
}

WYACLUSERTYPE WYACLEntry::GetUserType() const {
    WYACLEntryBody* body = RequireBody();
    body->RequireACL();
    const bool server = body->FlagSet(kServer);
    const bool person = body->FlagSet(kPerson);
    const bool group = body->FlagSet(kGroup);
    // The pairs must be tested before the single bits: flags 0x0060 are a person group and would
    // otherwise be reported as a person.
    if (server && group) return WYACLUSERTYPE_SERVER_GROUP;
    if (person && group) return WYACLUSERTYPE_PERSON_GROUP;
    if (person) return WYACLUSERTYPE_PERSON;
    if (server) return WYACLUSERTYPE_SERVER;
    if (group) return WYACLUSERTYPE_GROUP;
    return WYACLUSERTYPE_UNSPECIFIED;
}

unsigned long WYACLEntry::SetUserType(WYACLUSERTYPE type) {
    // Indexed by the numeric value of the type, so the order must follow the enumeration. Value 3
    // gives 0x0020 | 0x0040 = 0x0060, and value 5 clears the type.
    static constexpr std::uint16_t kBits[] = {kPerson,          kServer,          kGroup,
                                              kPerson | kGroup, kServer | kGroup, 0};
    WYACLEntryBody* body = nullptr;
    const auto value = static_cast<std::int32_t>(type);
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        body = RequireBody();
        body->RequireACL();
        // Guards the index into kBits; the signed conversion above lets a negative value be caught
        // too.
        return (value >= 0 && value <= 5) ? 0 : WYERR_INVALID_PARAMETER;
    });
    if (status) return WYCheckStatus(status);
    body->EntryFlags = static_cast<std::uint16_t>((body->EntryFlags & ~kTypeBits) | kBits[value]);
    body->Change(kFlagsChanged);
    return 0;
}

// These three need a body but no open ACL, unlike GetUserType. For a person group both IsGroup and
// IsPerson give 1.
int WYACLEntry::IsGroup() const { return RequireBody()->FlagSet(kGroup) ? 1 : 0; }
int WYACLEntry::IsPerson() const { return RequireBody()->FlagSet(kPerson) ? 1 : 0; }
int WYACLEntry::IsServer() const { return RequireBody()->FlagSet(kServer) ? 1 : 0; }

// Each flag's getter reads it through the entry's ACL (set, or clear when inverted, gives 1);
// its setter writes the change into the ACL and throws a failure.
#define WY_ACL_FLAG(Getter, Setter, bit, inverted)                                  \
    int WYACLEntry::Getter() const {                                               \
        WYACLEntryBody* body = RequireBody();                                      \
        body->RequireACL();                                                        \
        return (body->FlagSet(bit) != (inverted)) ? 1 : 0;                         \
    }                                                                              \
    void WYACLEntry::Setter(int flag) { RequireBody()->SetFlag(bit, (flag != 0) != (inverted)); }

// The engine's bit forbids here, hence inverted: SetCanCreateDocuments(1) computes true != true
// and clears kNoCreate, and the getter then turns the clear bit into 1.
WY_ACL_FLAG(GetCanCreateDocuments, SetCanCreateDocuments, kNoCreate, true)
WY_ACL_FLAG(GetCanDeleteDocuments, SetCanDeleteDocuments, kNoDelete, true)
WY_ACL_FLAG(GetCanCreatePersonalAgents, SetCanCreatePersonalAgents, kPersonalAgents, false)
WY_ACL_FLAG(GetCanCreatePersonalFolders, SetCanCreatePersonalFolders, kPersonalFolders, false)
WY_ACL_FLAG(GetCanCreateSharedFolders, SetCanCreateSharedFolders, kSharedFolders, false)
WY_ACL_FLAG(GetCanCreateMivoraScript, SetCanCreateMivoraScript, kScripts, false)
WY_ACL_FLAG(GetCanReadPublicDocuments, SetCanReadPublicDocuments, kReadPublic, false)
WY_ACL_FLAG(GetCanWritePublicDocuments, SetCanWritePublicDocuments, kWritePublic, false)
WY_ACL_FLAG(GetIsAdminServer, SetIsAdminServer, kAdminServer, false)

#undef WY_ACL_FLAG

unsigned long WYACLEntry::GetRoles(WYACLRoleArray* roles) const {
    return WYCheckStatus(wy::StatusOrThrown([&]() -> unsigned long {
        WYACLEntryBody* body = RequireBody();
        body->RequireACL();
        if (!roles) return WYERR_NULL_POINTER;
        // Emptied first, so the caller's old contents are gone even when the result is
        // WYWARN_NOT_FOUND.
        roles->Empty();
        if (body->Roles.GetCount()) *roles = body->Roles;
        return roles->GetCount() == 0 ? WYWARN_NOT_FOUND : 0;
    }));
}

// The return value is the answer itself, so failures such as an unknown role are thrown, whereas
// EnableRole and DisableRole return them.
int WYACLEntry::IsRoleEnabled(const WYString& role) const {
    int found = 0;
    const unsigned long status = RequireBody()->ChangeRole(role, 0, &found);
    if (status) wy::Throw(status);
    return found;
}

unsigned long WYACLEntry::EnableRole(const WYString& role) {
    return WYCheckStatus(wy::StatusOrThrown([&] { return RequireBody()->ChangeRole(role, 2, nullptr); }));
}

unsigned long WYACLEntry::DisableRole(const WYString& role) {
    return WYCheckStatus(wy::StatusOrThrown([&] { return RequireBody()->ChangeRole(role, 1, nullptr); }));
}
