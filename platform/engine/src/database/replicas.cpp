// The replicas a folder holds: a server holds one database of a replica ID, and a replica is
// placed on a server only by one who may give it that identity there.
#include "acl.h"
#include "dbadmin.h"
#include "files.h"
#include "names.h"

namespace eng {

bool sameReplicaId(const TIMEDATE& a, const TIMEDATE& b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

void walkReplicas(const std::string& root, const std::string& skip, const ReplicaVisit& visit,
                  const std::function<void(const std::string&, STATUS)>& unreadable) {
    walkFiles(root, true, [&](const std::string& relative, const std::string& path) {
        if (!skip.empty() && path.compare(0, skip.size() + 1, skip + "/") == 0) return false;
        if (fs::isTempName(path)) return false;  // a copy being made, or what a killed one left
        std::shared_ptr<DbFile> file;
        DBREPLICAINFO info;
        STATUS st = openDatabaseFile(path, &file);
        if (!st) st = readReplicaInfo(*file, &info);
        if (!st)
            visit(relative, path, file, info);
        else if (st != ERR_NOT_A_DATABASE && st != ERR_NOEXIST && unreadable)  // gone since the listing
            unreadable(relative, st);
        return false;
    });
}

STATUS checkOneReplica(const ResolvedPath& where, const TIMEDATE& replicaId, const std::string& except) {
    if (where.server.empty()) return NOERROR;
    bool found = false;
    walkReplicas(where.base, std::string(),
                 [&](const std::string&, const std::string& path, const std::shared_ptr<DbFile>&,
                     const DBREPLICAINFO& info) {
                     if (path != except && sameReplicaId(info.ReplicaID, replicaId)) found = true;
                 });
    return found ? ERR_REPLICA_EXISTS : NOERROR;
}

STATUS checkIdentityHolder(const TIMEDATE& replicaId) {
    std::string root;
    if (serversRoot(&root) != NOERROR) return NOERROR;  // no servers: no replica there to own the ID
    std::vector<std::string> held;
    walkReplicas(root, std::string(),
                 [&](const std::string& relative, const std::string&, const std::shared_ptr<DbFile>&,
                     const DBREPLICAINFO& info) {
                     if (sameReplicaId(info.ReplicaID, replicaId) && relative.find('/') != std::string::npos)
                         held.push_back(relative);
                 });
    if (held.empty()) return NOERROR;
    for (const std::string& relative : held) {
        // servers/<server>/<path>: reached as "<server>!!<path>", opened as the user.
        const size_t slash = relative.find('/');
        const std::string netPath = relative.substr(0, slash) + "!!" + relative.substr(slash + 1);
        HandleGuard handle;
        STATUS st = openPath(netPath.c_str(), 0, handle.out(), nullptr, nullptr);
        if (st) continue;
        Database* db = findDatabase(handle.get(), &st);
        if (db && checkLevel(*db, ACL_LEVEL_MANAGER) == NOERROR) return NOERROR;
    }
    return ERR_NO_MANAGER_ACCESS;
}

}  // namespace eng
