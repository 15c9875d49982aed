// Whether a names list (a design note's readers or authors, a form's users, a document's readers)
// holds the current user, matched as the ACL matches its entries: by name, through a group of
// the address book of the database's server, or by one of the roles of the user's entry.
#include "acl.h"

#include "names.h"

namespace eng {

UserNames::UserNames(const ResolvedPath& path, const Rights& rights) : path_(path), rights_(rights) {
    const std::string user = currentUserName();
    if (!user.empty()) user_ = aclNameKey(user);
}

STATUS UserNames::holds(const std::vector<std::string>& list, bool* holds) {
    *holds = false;
    if (user_.empty()) return NOERROR;
    for (const std::string& entry : list) {
        if (entry.size() >= 2 && entry.front() == '[' && entry.back() == ']') {
            const std::string role = aclNameKey(entry.substr(1, entry.size() - 2));
            for (const std::string& r : rights_.roles)
                if (aclNameKey(r) == role) *holds = true;
        } else if (aclNameKey(entry) == user_) {
            *holds = true;
        } else {
            if (!groupsRead_) {
                if (STATUS st = groupsOfUser(path_.base, user_, &groups_)) return st;
                groupsRead_ = true;
            }
            if (groups_.count(aclNameKey(entry))) *holds = true;
        }
        if (*holds) return NOERROR;
    }
    return NOERROR;
}

}  // namespace eng
