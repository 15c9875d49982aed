// Access control lists: a database's list read into engine memory, its entries by name, its
// roles, administration server and uniform access, and saving it into the database.
#include "wydbint.h"
#include "wyacl.h"
#include "wydatabase.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Works on an in-memory copy of a database's access control list. Assign reads the copy and wraps
// its engine handle in Link, which the entries and role lists taken from it also use; edits go to
// that copy, and Save stores it in the database. Name lookups run over Cache, a list enumerated
// from the copy: edits only mark it modified, and CurrentEntries rebuilds it at the next lookup.
// CacheLevel tells which minimum level the list was built with. Close undoes all of this, so
// Assign has to come before the other work.
constexpr unsigned kFirstLibraryRoleSlot = 5;
// The one bit of the ACL's flag word that this class changes.
constexpr std::uint32_t kUniformAccess = 0x0001;
// Update flag for EngAclUpdateEntry where only the level is to change; the new name, privileges
// and entry flags are then passed as null or zero.
constexpr WORD kChangeLevel = 0x0002;


}  // namespace

WYACL::WYACL() = default;

WYACL::~WYACL() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report it; the in-memory ACL is let go either way.
    }
}

WYCLASSID WYACL::GetClassID() const { return WYCLASSID_WYACL; }

bool WYACL::IsOpen() const { return wy::ACLHandleOf(Link) != NULLHANDLE; }

DHANDLE WYACL::GetACLHandle() const { return wy::ACLHandleOf(Link); }

// May be called repeatedly or on an object that was never assigned, since the null checks skip
// what is not there. Changes that were not saved are lost. It returns 0 even if the engine fails
// to free the memory.
unsigned long WYACL::Close() {
    DatabaseHandle = NULLHANDLE;
    if (DatabaseBody) {
        WYDatabaseBody* body = DatabaseBody;
        // Cleared before DetachACL runs, so that a call back into Close from there would find no
        // body and not detach twice.
        DatabaseBody = nullptr;
        body->DetachACL();
    }
    Flags = 0;
    // A default level set on this copy does not carry over to the next one.
    DefaultSet = 0;
    DropEntries();
    if (Link) {
        // Kept in a local because the link may no longer exist after its release, and because the
        // link must show NULLHANDLE before the memory goes: a holder of the link then never sees a
        // freed handle.
        const DHANDLE handle = Link->Handle;
        // Entries and role lists taken from this ACL see it closed from here on.
        Link->Handle = NULLHANDLE;
        wy::ReleaseACLLink(Link);
        Link = nullptr;
        if (handle != NULLHANDLE) wy::Unreported(EngMemFree(handle));
    }
    return 0;
}

// Failures come back raw, without WYCheckStatus. A failed read leaves this object closed, because
// the former list has already been let go.
unsigned long WYACL::Assign(WYDatabaseBody* body) {
    if (!body) return WYERR_NULL_POINTER;
    const DBHANDLE database = body->GetDatabaseHandle();
    // An ACL object open on another database lets go of it first.
    Close();
    DHANDLE handle = NULLHANDLE;
    const STATUS engine = EngAclRead(database, &handle);
    if (engine != NOERROR) return engine;
    try {
        Link = wy::NewACLLink(handle);
    } catch (...) {
        // Until the link exists nothing else owns the handle, so it is freed here before the
        // exception moves on.
        wy::Unreported(EngMemFree(handle));
        throw;
    }
    DatabaseBody = body;
    DatabaseHandle = database;
    return 0;
}

// Brings a name to the engine's canonical form. Lookups compare names in this form, so a name
// skipped past this step could miss its entry.
WYString WYACL::Canonical(const WYString& name) {
    char canonical[256] = {};
    // The engine leaves the name as given when it cannot convert it.
    wy::Unreported(EngNameCanonicalize(0, nullptr, name.GetBuf(), canonical, sizeof canonical, nullptr));
    // Guarantees an end to the text even if the conversion fills all 256 bytes.
    canonical[sizeof canonical - 1] = 0;
    // The cast selects the WYString constructor that takes const int*; the buffer still holds
    // chars, not ints.
    return WYString(reinterpret_cast<const int*>(canonical));
}

// If the default entry's name loads as empty text, no name counts as the default one.
int WYACL::IsDefault(const WYString& name) {
    wy::LoadDefaultEntryName(DefaultName);
    return (DefaultName[0] && wy::SameText(name.GetBuf(), DefaultName)) ? 1 : 0;
}

// ---- The cached entry list ---------------------------------------------------------------------

void WYACL::DropEntries() {
    delete Cache;
    Cache = nullptr;
}

// The list is not rebuilt here, so a run of edits costs a single enumeration at the next lookup.
void WYACL::MarkEntriesModified() {
    if (Cache) Cache->Modified = 1;
}

// Gives the lookups a complete and current list: on 0 Cache is not null, on failure it is null. A
// list built for another minimum level is dropped as well, because entries below that level would
// be missing and a search would wrongly report no match.
unsigned long WYACL::CurrentEntries() {
    if (Cache && (Cache->IsModified() || CacheLevel != WYACLLEVEL_NOACCESS)) DropEntries();
    if (Cache) return 0;
    unsigned long status = 0;
    Cache = new WYACLEntryArray(Link, &status, WYACLLEVEL_NOACCESS);
    CacheLevel = WYACLLEVEL_NOACCESS;
    // The constructor reports failure through status and may leave a partly filled list, which
    // must not serve later lookups.
    if (status) DropEntries();
    return status;
}

// ---- Entries -----------------------------------------------------------------------------------

unsigned long WYACL::CreateEntry(const WYString& name, WYACLLEVEL level, WYACLEntry* entry) {
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!wy::ValidACLLevel(level)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    return WYCheckStatus(AddEntry(Canonical(name), level, entry));
}

// Common end of both CreateEntry overloads. It expects an open ACL and a canonical name, and
// returns the raw status for the caller to pass through WYCheckStatus.
unsigned long WYACL::AddEntry(const WYString& canonical, WYACLLEVEL level, WYACLEntry* entry) {
    const STATUS engine =
        EngAclAddEntry(GetACLHandle(), canonical.GetBuf(), static_cast<WORD>(level), nullptr, 0);
    if (engine != NOERROR) return engine;
    MarkEntriesModified();
    // A null entry means that the caller does not want the new entry back.
    if (entry) entry->CreateACLEntryBody(Link, canonical, level);
    return 0;
}

unsigned long WYACL::CreateEntry(const WYACLEntry& source, WYACLEntry* entry) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    if (!source.GetBody()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    // The new entry takes the source's name and level only; the source may belong to another
    // ACL, open or not.
    const WYACLEntryBody* from = source.GetACLEntryBody();
    const WYString canonical = Canonical(from->Name);
    if (canonical.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The out entry receives the new entry of this ACL.
    return WYCheckStatus(AddEntry(canonical, from->Level, entry));
}

// The callers have checked that the ACL is open and the name is not empty. The default entry is
// never deleted here: it yields a warning, returned without WYCheckStatus, and the list stays
// unchanged.
unsigned long WYACL::DeleteByName(const WYString& name) {
    if (IsDefault(name)) return WYWARN_DEFAULT_ENTRY;
    const STATUS engine = EngAclDeleteEntry(GetACLHandle(), Canonical(name).GetBuf());
    if (engine != NOERROR) return WYCheckStatus(engine);
    MarkEntriesModified();
    return 0;
}

unsigned long WYACL::DeleteEntry(const WYString& name) {
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    return DeleteByName(name);
}

unsigned long WYACL::DeleteEntry(const WYACLEntry& entry) {
    if (!entry.GetBody()) return WYCheckStatus(WYERR_UNINITIALIZED_ARGUMENT);
    // Only the name is used: the entry may come from another ACL.
    const WYString name = entry.GetACLEntryBody()->Name;
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    return DeleteByName(name);
}

// Deletes from the engine's copy while walking Cache, which stays unchanged during the loop, so
// the indexes remain valid. The default entry is kept. The first engine failure ends the loop, and
// entries deleted up to then stay deleted.
unsigned long WYACL::DeleteAllEntries() {
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    unsigned long status = CurrentEntries();
    if (status) return status;
    for (unsigned long i = 0; i < Cache->GetCount() && status == 0; ++i) {
        const WYACLEntryBody* body = Cache->operator[](i).GetACLEntryBody();
        if (IsDefault(body->Name)) continue;
        // The name was read from this same ACL, so it is used as it stands, without Canonical.
        const STATUS engine = EngAclDeleteEntry(GetACLHandle(), body->Name.GetBuf());
        if (engine != NOERROR) status = engine;
    }
    // Dropped after a failure too, since some of the listed entries may already be gone.
    DropEntries();
    return WYCheckStatus(status);
}

// *entry is written only on a match. It then refers to the body in Cache itself, not to a copy,
// and Save writes that body back as long as the list is still there.
unsigned long WYACL::GetEntry(const WYString& name, WYACLEntry* entry) {
    if (!entry) return WYCheckStatus(WYERR_NULL_POINTER);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    const unsigned long status = CurrentEntries();
    if (status) return status;
    const WYString canonical = Canonical(name);
    for (unsigned long i = 0; i < Cache->GetCount(); ++i) {
        WYACLEntry candidate = Cache->operator[](i);
        if (wy::SameText(candidate.GetACLEntryBody()->Name.GetBuf(), canonical.GetBuf())) {
            *entry = candidate;
            return 0;
        }
    }
    return WYCheckStatus(WYERR_NO_MATCH);
}

// Hands out the entries at or above minimumLevel. The assignment copies the bodies, so the
// caller's entries are separate from the ones in Cache.
unsigned long WYACL::GetEntries(WYACLEntryArray* entries, WYACLLEVEL minimumLevel) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    if (!entries) return WYCheckStatus(WYERR_NULL_POINTER);
    // Emptied before anything is read, so a failure further down does not leave old entries in the
    // caller's list.
    if (entries->GetCount() != 0) {
        entries->CleanUpObjects();
        entries->Count = 0;
    }
    if (Cache && (CacheLevel != minimumLevel || Cache->IsModified())) DropEntries();
    CacheLevel = minimumLevel;
    if (!Cache) {
        unsigned long status = 0;
        Cache = new WYACLEntryArray(Link, &status, minimumLevel);
        if (status) {
            DropEntries();
            return status;
        }
    }
    *entries = *Cache;
    // The list is not kept after this call, so the next lookup enumerates again and a Save before
    // that has no cached entries to write back.
    DropEntries();
    return 0;
}

// Gives the level listed for exactly this name. Neither groups nor the default entry are
// consulted: a name without an entry of its own throws WYERR_NO_MATCH.
WYACLLEVEL WYACL::GetAccessLevel(const WYString& name) {
    if (name.GetBufLength() == 0) wy::Throw(WYERR_NULL_STRING);
    if (!IsOpen()) wy::Throw(WYERR_ACL_NOT_OPEN);
    const unsigned long status = CurrentEntries();
    if (status) wy::Throw(status);
    const WYString canonical = Canonical(name);
    for (unsigned long i = 0; i < Cache->GetCount(); ++i) {
        const WYACLEntryBody* body = Cache->operator[](i).GetACLEntryBody();
        if (wy::SameText(body->Name.GetBuf(), canonical.GetBuf())) return body->Level;
    }
    wy::Throw(WYERR_NO_MATCH);
}

unsigned long WYACL::SetAccessLevel(const WYString& name, WYACLLEVEL level) {
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!wy::ValidACLLevel(level)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    const STATUS engine = EngAclUpdateEntry(GetACLHandle(), Canonical(name).GetBuf(), kChangeLevel, nullptr,
                                            static_cast<WORD>(level), nullptr, 0);
    // An unknown name is reported with the same code as in GetEntry, not with the engine's own.
    if (ERR(engine) == ERR_ACL_NO_ENTRY) return WYCheckStatus(WYERR_NO_MATCH);
    if (engine != NOERROR) return WYCheckStatus(engine);
    MarkEntriesModified();
    return 0;
}

// A level set through SetDefaultAccessLevel since the ACL was opened is returned directly;
// otherwise the default entry is searched by name in the list.
WYACLLEVEL WYACL::GetDefaultAccessLevel() {
    if (!IsOpen()) wy::Throw(WYERR_ACL_NOT_OPEN);
    if (DefaultSet) return DefaultLevel;
    const unsigned long status = CurrentEntries();
    if (status) wy::Throw(status);
    for (unsigned long i = 0; i < Cache->GetCount(); ++i) {
        const WYACLEntryBody* body = Cache->operator[](i).GetACLEntryBody();
        if (IsDefault(body->Name)) return body->Level;
    }
    wy::Throw(WYERR_NO_MATCH);
}

unsigned long WYACL::SetDefaultAccessLevel(WYACLLEVEL level) {
    if (!wy::ValidACLLevel(level)) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    // The null name stands for the default entry here, so its text is not needed.
    const STATUS engine =
        EngAclUpdateEntry(GetACLHandle(), nullptr, kChangeLevel, nullptr, static_cast<WORD>(level), nullptr, 0);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Recorded only after the engine accepted the level, so a failed call does not change what
    // GetDefaultAccessLevel returns.
    DefaultSet = 1;
    DefaultLevel = level;
    MarkEntriesModified();
    return 0;
}

// ---- Roles -------------------------------------------------------------------------------------

unsigned long WYACL::IsRoleNameValid(const WYString& role) const { return wy::CheckRoleName(role); }

// Returns the slot number, or -1 if no slot from first upwards holds the role. Slot names are
// compared with the bracketed form of the role, so callers can pass it as they were given it.
int WYACL::FindRoleSlot(const WYString& role, unsigned first) {
    const std::string bracketed = wy::BracketedRole(role);
    char name[256];
    for (unsigned slot = first; slot < WYACLRoleArray::kSlots; ++slot) {
        name[0] = 0;
        // A slot whose name cannot be read is passed over.
        if (EngAclGetRoleName(GetACLHandle(), static_cast<WORD>(slot), name) != NOERROR) continue;
        name[sizeof name - 1] = 0;
        if (wy::IsRoleSlotName(name) && wy::SameText(name, bracketed.c_str())) return static_cast<int>(slot);
    }
    return -1;
}

// Searches from slot 0 and so also finds roles that DeleteRole and RenameRole do not touch.
int WYACL::IsRoleInList(const WYString& role) { return FindRoleSlot(role, 0) >= 0 ? 1 : 0; }

// Takes the first free slot from kFirstLibraryRoleSlot on: with slots 5 and 6 named and 7 empty,
// the role goes into 7. If none is free the result is a warning, returned without WYCheckStatus.
unsigned long WYACL::CreateRole(const WYString& role) {
    if (role.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    if (const unsigned long status = IsRoleNameValid(role)) return WYCheckStatus(status);
    char name[256];
    for (unsigned slot = kFirstLibraryRoleSlot; slot < WYACLRoleArray::kSlots; ++slot) {
        // Cleared for each slot, so the name of the slot before cannot be taken for this one's.
        name[0] = 0;
        if (EngAclGetRoleName(GetACLHandle(), static_cast<WORD>(slot), name) != NOERROR) continue;
        if (name[0]) continue;
        const STATUS engine = EngAclSetRoleName(GetACLHandle(), static_cast<WORD>(slot), role.GetBuf());
        if (ERR(engine) == ERR_ACL_NO_ENTRY) return WYCheckStatus(WYERR_NO_MATCH);
        return WYCheckStatus(engine);
    }
    return WYWARN_NO_ROLE_SLOT;
}

// A role in a slot below kFirstLibraryRoleSlot gives WYERR_NO_MATCH, even though IsRoleInList
// finds it.
unsigned long WYACL::DeleteRole(const WYString& role) {
    if (role.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    if (const unsigned long status = IsRoleNameValid(role)) return WYCheckStatus(status);
    const int slot = FindRoleSlot(role, kFirstLibraryRoleSlot);
    if (slot < 0) return WYCheckStatus(WYERR_NO_MATCH);
    // Entries keep their bit for the slot.
    return WYCheckStatus(EngAclSetRoleName(GetACLHandle(), static_cast<WORD>(slot), ""));
}

unsigned long WYACL::RenameRole(const WYString& oldRole, const WYString& newRole) {
    if (oldRole.GetBufLength() == 0 || newRole.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (const unsigned long status = IsRoleNameValid(oldRole)) return WYCheckStatus(status);
    if (const unsigned long status = IsRoleNameValid(newRole)) return WYCheckStatus(status);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    const int slot = FindRoleSlot(oldRole, kFirstLibraryRoleSlot);
    if (slot < 0) return WYCheckStatus(WYERR_NO_MATCH);
    // Renamed in place: every entry that held the old role holds the new one.
    return WYCheckStatus(EngAclSetRoleName(GetACLHandle(), static_cast<WORD>(slot), newRole.GetBuf()));
}

unsigned long WYACL::GetRoles(WYACLRoleArray* roles) {
    if (!roles) return WYCheckStatus(WYERR_NULL_POINTER);
    roles->Empty();
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    unsigned long status = 0;
    // Built in a local and assigned only on success, so the caller gets the full list or an empty
    // one.
    WYACLRoleArray all(Link, &status);
    if (status) return WYCheckStatus(status);
    *roles = all;
    return 0;
}

// ---- Administration server and uniform access ----------------------------------------------

WYString WYACL::GetAdminServer() {
    if (!IsOpen()) wy::Throw(WYERR_ACL_NOT_OPEN);
    char name[256] = {};
    const STATUS engine = EngAclGetAdminServer(GetACLHandle(), name);
    if (engine != NOERROR) wy::Throw(engine);
    name[sizeof name - 1] = 0;
    return WYString(reinterpret_cast<const int*>(name));
}

unsigned long WYACL::SetAdminServer() {
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    return WYCheckStatus(EngAclSetAdminServer(GetACLHandle(), ""));
}

unsigned long WYACL::SetAdminServer(const WYString& server) {
    if (server.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    return WYCheckStatus(EngAclSetAdminServer(GetACLHandle(), Canonical(server).GetBuf()));
}

// Asks the engine on each call; Flags merely keeps the word last read or written.
int WYACL::GetUniformAccess() {
    if (!IsOpen()) wy::Throw(WYERR_ACL_NOT_OPEN);
    DWORD flags = 0;
    const STATUS engine = EngAclGetFlags(GetACLHandle(), &flags);
    if (engine != NOERROR) wy::Throw(engine);
    Flags = flags;
    return (Flags & kUniformAccess) ? 1 : 0;
}

unsigned long WYACL::SetUniformAccess(int flag) {
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    // The other bits of the word are the ACL's own: read them before writing the word back.
    DWORD flags = 0;
    STATUS engine = EngAclGetFlags(GetACLHandle(), &flags);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Any nonzero flag switches the bit on. A word of 0x0006 becomes 0x0007 when switched on, and
    // 0x0007 becomes 0x0006 when switched off.
    flags = flag ? (flags | kUniformAccess) : (flags & ~kUniformAccess);
    engine = EngAclSetFlags(GetACLHandle(), flags);
    if (engine != NOERROR) return WYCheckStatus(engine);
    Flags = flags;
    return 0;
}

// ---- Saving ----------------------------------------------------------------------------------

unsigned long WYACL::Save() {
    // A closed ACL throws here, while later failures are returned as a status, so callers have to
    // handle both.
    if (!IsOpen()) wy::Throw(WYERR_ACL_NOT_OPEN);
    // Remembered so that a list already in use is read again after the store, while one that was
    // never read stays unread.
    const bool hadEntries = Cache != nullptr;
    if (Cache) {
        // An entry whose change cannot be written keeps the ACL from being stored half changed.
        const unsigned long status = Cache->Refresh();
        if (status) return WYCheckStatus(status);
    }
    // Must follow the refresh: it stores the engine's copy, which has the entries' changes only
    // once they are written back.
    const STATUS engine = EngAclStore(DatabaseHandle, GetACLHandle(), 0, 0);
    if (engine != NOERROR) return WYCheckStatus(engine);
    if (hadEntries) {
        DropEntries();
        unsigned long status = 0;
        Cache = new WYACLEntryArray(Link, &status, WYACLLEVEL_NOACCESS);
        CacheLevel = WYACLLEVEL_NOACCESS;
        // The ACL is already stored at this point; a failure here concerns only reading the
        // entries again.
        if (status) {
            DropEntries();
            return status;
        }
    }
    return 0;
}
