// The members of an ACL role: the names of the entries that hold it, as a text list (a note-level
// value, so this member of the ACL lives with text lists).
#include "wynoteint.h"
#include "wyacl.h"
#include "wytext.h"

unsigned long WYACL::GetRoleMembers(const WYString& role, WYText* names) {
    if (role.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!names) return WYCheckStatus(WYERR_NULL_POINTER);
    if (names->GetCount() != 0) {
        const unsigned long status = names->DeleteAll();
        if (status) return WYCheckStatus(status);
    }
    if (const unsigned long status = IsRoleNameValid(role)) return WYCheckStatus(status);
    if (!IsOpen()) return WYCheckStatus(WYERR_ACL_NOT_OPEN);
    if (!IsRoleInList(role)) return WYCheckStatus(WYERR_NO_MATCH);
    DropEntries();
    const unsigned long status = CurrentEntries();
    if (status) return status;
    WYText members;
    for (unsigned long i = 0; i < Cache->GetCount(); ++i) {
        const WYACLEntryBody* body = Cache->operator[](i).GetACLEntryBody();
        const WYACLRoleArray& roles = body->Roles;
        for (unsigned long r = 0; r < roles.GetCount(); ++r) {
            if (WYStringCompare(roles[r], role, 0) == 0) {
                members << body->Name;
                break;
            }
        }
    }
    const unsigned long count = members.GetCount();
    *names = members;
    return count ? 0 : WYWARN_NOT_FOUND;
}
