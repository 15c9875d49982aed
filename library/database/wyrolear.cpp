// Role names of access control lists: the shared state of an open ACL, the form of role names,
// and the read-only lists of the roles of an ACL or of one entry.
#include "wydbint.h"
#include "wyacl.h"
#include "npendrel.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kModule = "wyrolear";
constexpr std::size_t kNameSize = 256;

// The role of a bracketed slot name: without its opening bracket and, when it has one, its
// closing bracket.
WYString unbracketed(const char* name) {
    std::size_t length = std::strlen(name);
    std::size_t start = 0;
    if (length > 0 && (name[0] == '[' || name[0] == '(')) start = 1;
    if (length > start && (name[length - 1] == ']' || name[length - 1] == ')')) --length;
    return WYString(reinterpret_cast<const int*>(name + start), length - start);
}

// A slot's name into a zero-ended buffer of kNameSize bytes; the engine's status.
STATUS readSlot(DHANDLE acl, unsigned slot, char* name) {
    name[0] = 0;
    const STATUS status = EngAclGetRoleName(acl, static_cast<WORD>(slot), name);
    name[kNameSize - 1] = 0;
    return status;
}

// The result of a slot scan that stopped at a failing read: the end of the slots is none.
unsigned long scanEnd(STATUS status) { return ERR(status) == ERR_ACL_NO_ENTRY ? 0 : status; }

bool bitSet(const BYTE* privileges, unsigned slot) { return (privileges[slot / 8] >> (slot % 8)) & 1; }

}  // namespace

// ---- The shared state of an open ACL ------------------------------------------------------------

WYACLLink* wy::NewACLLink(DHANDLE handle) {
    auto* link = static_cast<WYACLLink*>(std::malloc(sizeof(WYACLLink)));
    if (!link) Throw(WYERR_NO_MEMORY);
    link->Handle = handle;
    link->Users = 1;
    return link;
}

WYACLLink* wy::HoldACLLink(WYACLLink* link) {
    if (link) ++link->Users;
    return link;
}

void wy::ReleaseACLLink(WYACLLink* link) {
    if (link && --link->Users == 0) std::free(link);
}

void wy::LoadDefaultEntryName(char* buffer) {
    if (buffer[0]) return;
    // The engine's text 1093 names the default entry; without it no name is the default's.
    const WORD length = EngMiscLoadString(NULLHANDLE, 1093, buffer, static_cast<WORD>(kNameSize));
    buffer[length < kNameSize ? length : kNameSize - 1] = 0;
}

bool wy::SameText(const char* a, const char* b) {
    return WYStringCompare(reinterpret_cast<const int*>(a), reinterpret_cast<const int*>(b), 0) == 0;
}

std::string wy::BracketedRole(const WYString& role) {
    return "[" + std::string(role.GetBuf(), role.GetBufLength()) + "]";
}

unsigned long wy::CheckRoleName(const WYString& role) {
    const unsigned long length = role.GetBufLength();
    if (length == 0) return 0;
    const char* text = role.GetBuf();
    const char first = text[0];
    const char last = text[length - 1];
    if (first == '[' || first == '(' || last == ']' || last == ')') return WYERR_INVALID_ROLE;
    return 0;
}

// ---- Role lists ------------------------------------------------------------------------------

WYACLRoleArray::WYACLRoleArray() = default;

WYACLRoleArray::WYACLRoleArray(WYACLLink* acl, unsigned long* status) {
    WY_ASSERT_TEXT(status != nullptr, "wystat", kModule);
    *status = 0;
    const DHANDLE handle = wy::ACLHandleOf(acl);
    if (handle == NULLHANDLE) {
        *status = WYERR_ACL_NOT_OPEN;
        return;
    }
    Link = wy::HoldACLLink(acl);
    char name[kNameSize];
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        const STATUS engine = readSlot(handle, slot, name);
        if (engine != NOERROR) {
            *status = scanEnd(engine);
            break;
        }
        if (wy::IsRoleSlotName(name)) ++Count;
    }
    Source = kWholeACL;
}

WYACLRoleArray::WYACLRoleArray(WYACLLink* acl, const BYTE* privileges, unsigned long* status) {
    WY_ASSERT_TEXT(status != nullptr, "wystat", kModule);
    *status = 0;
    const DHANDLE handle = wy::ACLHandleOf(acl);
    if (handle == NULLHANDLE) {
        *status = WYERR_ACL_NOT_OPEN;
        return;
    }
    Link = wy::HoldACLLink(acl);
    std::string names;
    char name[kNameSize];
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        if (!bitSet(privileges, slot)) continue;
        const STATUS engine = readSlot(handle, slot, name);
        if (engine != NOERROR) {
            *status = scanEnd(engine);
            break;
        }
        if (!wy::IsRoleSlotName(name)) continue;
        names.append(name, std::strlen(name) + 1);
        ++Count;
    }
    if (Count != 0) {
        Names = static_cast<char*>(std::malloc(names.size()));
        if (!Names) {
            Count = 0;
            wy::Throw(WYERR_NO_MEMORY);
        }
        std::memcpy(Names, names.data(), names.size());
        NamesSize = static_cast<std::uint32_t>(names.size());
    }
    Source = kOneEntry;
}

WYACLRoleArray::WYACLRoleArray(const WYACLRoleArray& other) : WYPendrelClass(other) { CopyRoleArray(other); }

WYACLRoleArray& WYACLRoleArray::operator=(const WYACLRoleArray& other) {
    if (this == &other) return *this;
    WYPendrelClass::operator=(other);
    Empty();
    CopyRoleArray(other);
    return *this;
}

WYACLRoleArray::~WYACLRoleArray() {
    Empty();
    wy::ReleaseACLLink(Link);
}

WYCLASSID WYACLRoleArray::GetClassID() const { return WYCLASSID_WYACLROLEARRAY; }

void WYACLRoleArray::Empty() {
    std::free(Names);
    Names = nullptr;
    NamesSize = 0;
    Count = 0;
}

void WYACLRoleArray::CopyRoleArray(const WYACLRoleArray& other) {
    // The copy is made before anything changes, so a failure leaves the list empty.
    char* names = nullptr;
    if (other.Names) {
        names = static_cast<char*>(std::malloc(other.NamesSize));
        if (!names) wy::Throw(WYERR_NO_MEMORY);
        std::memcpy(names, other.Names, other.NamesSize);
    }
    WYACLLink* link = wy::HoldACLLink(other.Link);
    wy::ReleaseACLLink(Link);
    Link = link;
    Modified = other.Modified;
    Count = other.Count;
    Source = other.Source;
    Names = names;
    NamesSize = names ? other.NamesSize : 0;
}

WYString WYACLRoleArray::operator[](unsigned long index) const {
    if (index >= Count) wy::Throw(WYERR_SUBSCRIPT);
    if (Source == kOneEntry) {
        const char* name = Names;
        for (unsigned long i = 0; i < index; ++i) name += std::strlen(name) + 1;
        return unbracketed(name);
    }
    // The roles of a whole ACL are read from the ACL at the call.
    const DHANDLE handle = wy::ACLHandleOf(Link);
    if (handle == NULLHANDLE) wy::Throw(WYERR_ACL_NOT_OPEN);
    char name[kNameSize];
    unsigned long seen = 0;
    for (unsigned slot = 0; slot < kSlots; ++slot) {
        if (readSlot(handle, slot, name) != NOERROR || !wy::IsRoleSlotName(name)) continue;
        if (seen++ == index) return unbracketed(name);
    }
    // The ACL now holds fewer roles than when the list was made.
    wy::Throw(WYERR_SUBSCRIPT);
}
