// Who may read a document that its readers items restrict: where the ACL is honoured, a Manager,
// the server whose database it is, and the names its readers and authors items list (by name,
// group or role, as the ACL's entries). One check for every road that reads, lists, copies,
// replicates, changes or deletes a document (docs/engine.md, "Access control").
#include "acl.h"

#include "names.h"

namespace eng {
namespace {

// Whether the current user is the server that keeps the database: it reads all of its files.
bool userIsServer(const ResolvedPath& path) {
    const std::string user = currentUserName();
    return !path.server.empty() && !user.empty() && aclNameKey(user) == aclNameKey(serverNameOf(path));
}

// Whether the user reads every document whatever its readers.
bool readsAll(const ResolvedPath& path, const Rights& rights) {
    return !rights.enforced || rights.level >= ACL_LEVEL_MANAGER || userIsServer(path);
}

}  // namespace

STATUS readersAdmit(const ResolvedPath& path, const Rights& rights, const DocumentReaders& readers, bool* admitted) {
    *admitted = true;
    if (!readers.restricted || readsAll(path, rights)) return NOERROR;
    UserNames names(path, rights);
    return names.holds(readers.names, admitted);
}

STATUS readersAllow(const ResolvedPath& path, const Rights& rights, Action action, const DocumentReaders& readers) {
    if (action == Action::Create) return NOERROR;
    bool admitted = false;
    if (STATUS st = readersAdmit(path, rights, readers, &admitted)) return st;
    return admitted ? NOERROR : refusedAction(action);
}

STATUS hiddenDocuments(const ResolvedPath& path, const Rights& rights, DbFile& file, std::vector<NOTEID>* hidden) {
    hidden->clear();
    if (readsAll(path, rights)) return NOERROR;
    UserNames names(path, rights);
    return forEachRestricted(file, [&](NOTEID id, const DocumentReaders& readers) -> STATUS {
        bool holds = false;
        if (STATUS st = names.holds(readers.names, &holds)) return st;
        if (!holds) hidden->push_back(id);
        return NOERROR;
    });
}

STATUS hiddenDocuments(Database& db, std::vector<NOTEID>* hidden) {
    hidden->clear();
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    return hiddenDocuments(db.path, rights, *db.file, hidden);
}

}  // namespace eng
