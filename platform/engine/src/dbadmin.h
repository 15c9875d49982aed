// Internal interface of databases as a whole: replica settings (dbinfo.cpp), used by copies
// and replication.
#pragma once

#include "storage.h"

namespace eng {

// The replica settings of a database file, and writing them (inside the caller's transaction).
STATUS readReplicaInfo(DbFile& file, DBREPLICAINFO* info);
STATUS writeReplicaInfo(DbFile& file, const DBREPLICAINFO& info);
// Drops what a database knows of its replication with other replicas (inside the caller's
// transaction).
STATUS forgetReplicationHistory(DbFile& file);

}  // namespace eng
