// Internal interface of databases as a whole: databases opened by path (dbopen.cpp),
// information text and replica settings (dbinfo.cpp), used by copies, address books and
// replication; the full-text index, which copies build.
#pragma once

#include "storage.h"

#include <functional>
#include <memory>

namespace eng {

// Opens a database or directory as EngDbOpenEx does (the modified times may be null).
STATUS openPath(const char* netPath, WORD options, DBHANDLE* handle, TIMEDATE* dataModified,
                TIMEDATE* designModified);

// The information text of a database file (ERR_CORRUPT for a damaged record), and one of its
// fields (INFOPARSE_...; empty when there is none).
STATUS readInfo(DbFile& file, std::string* text);
std::string infoField(const std::string& text, WORD selector);
// The replica settings of a database file, and writing them (inside the caller's transaction).
STATUS readReplicaInfo(DbFile& file, DBREPLICAINFO* info);
STATUS writeReplicaInfo(DbFile& file, const DBREPLICAINFO& info);
bool sameReplicaId(const TIMEDATE& a, const TIMEDATE& b);
// Visits every engine database below a root (files below `skip` left out, and the temporary
// files of copies and creations) with its replica settings (replicas.cpp). A file that is no
// engine database is passed over; one that is but cannot be read goes to `unreadable` with its
// status, when given (else it is passed over too).
using ReplicaVisit = std::function<void(const std::string& relative, const std::string& path,
                                        const std::shared_ptr<DbFile>& file, const DBREPLICAINFO& info)>;
void walkReplicas(const std::string& root, const std::string& skip, const ReplicaVisit& visit,
                  const std::function<void(const std::string& relative, STATUS failure)>& unreadable = nullptr);
// A server holds one database of a replica ID: ERR_REPLICA_EXISTS when a database of the
// server the path reaches, other than the file `except`, has the ID (nothing for a local path).
// Called under the root's lock (lockRoot) so that two makers cannot both pass.
STATUS checkOneReplica(const ResolvedPath& where, const TIMEDATE& replicaId, const std::string& except);
// The replica ID is one the user may give a new replica on a server: no server holds a
// database of it, or the user is the Manager of one that does (ERR_NO_MANAGER_ACCESS
// otherwise), so that a local database given another's replica ID places no replica of it.
STATUS checkIdentityHolder(const TIMEDATE& replicaId);
// Drops what a database knows of its replication with other replicas (inside the caller's
// transaction).
STATUS forgetReplicationHistory(DbFile& file);

// Takes out of a copy of a database (copytraces.cpp), inside the transaction that shapes it and
// after the notes it leaves out are gone, what would still tell of those notes or of other users:
// the source's view index, folder contents and object lists that name notes it does not hold,
// the unread lists of users other than its maker.
STATUS leaveOutTraces(DbFile& copy);

// The full-text index of a database file (view/fulltext.cpp), inside the caller's transaction: built
// anew (or, with FT_INDEX_UPDATE and an index in place, brought up to date), and dropped.
STATUS indexFullText(DbFile& file, WORD options, FT_INDEX_STATS* stats);
STATUS dropFullText(DbFile& file);

}  // namespace eng
