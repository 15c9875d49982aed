// The run information an agent's runs leave in the object its "$AssistRunInfo" names: the
// run's record (its time, count, the agent's last change, the database, the exit code and the
// stamp that the next run on changed documents starts from), the documents another writer
// changed while the run went on, and the log. Read before a run on changed documents and
// rewritten in place after every run.
#include "acl.h"
#include "agent.h"
#include "objowners.h"
#include "objrows.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace agent {
namespace {

constexpr size_t kRunRecord = 40;  // structure 326
constexpr size_t kRunStamp = 32;   // in structure 326, after the exit code
constexpr WORD kRunEntries = 3;    // the record, the documents another writer changed, the log
constexpr size_t kMaxRunInfo = 0xFFFFFF;

bool liveDocument(DbFile& file, NOTEID id) {
    Stmt q(file, "SELECT 1 FROM notes WHERE id = ?1 AND deleted = 0 AND (class & 32767) = 1");
    q.bind(1, id);
    // A failed look counts as live: the run's own open then decides.
    return q.row(ERR_NOTE_NOT_FOUND) != ERR_NOTE_NOT_FOUND;
}

// The live documents changed at a stamp in [from, to) whose last change is not one of the
// run's own (`own` ascending, as stamps are given out).
STATUS changedByOthers(DbFile& file, int64_t from, int64_t to, const std::vector<int64_t>& own,
                       std::vector<NOTEID>* ids) {
    Stmt q(file, "SELECT id, modified FROM notes WHERE modified >= ?1 AND modified < ?2 AND deleted = 0"
                 " AND (class & 32767) = 1");
    if (STATUS st = q.status()) return st;
    q.bind(1, from).bind(2, to);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        if (!std::binary_search(own.begin(), own.end(), q.integer(1))) ids->push_back(static_cast<NOTEID>(q.integer(0)));
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace

void lastRun(const Agent& agent, LastRun* last) {
    *last = LastRun();
    // Anything that does not read as the agent's own run information takes every document.
    if (!agent.runInfo) return;
    STATUS st;
    Database* d = findDatabase(agent.db, &st);
    if (!d || noteHoldsObject(*d->file, agent.id, agent.runInfo)) return;
    ObjectInfo info;
    if (objectInfo(*d->file, agent.runInfo, &info) || info.size == 0) return;
    const DWORD size = info.size;
    std::vector<uint8_t> bytes(size);
    if (StoredReader(*d->file, agent.runInfo, size).read(0, bytes.data(), size)) return;
    std::vector<RunInfoEntry> entries;
    if (!runInfoTable(bytes.data(), size, size, &entries) || entries[0].length < kRunRecord) return;
    const uint8_t* data = bytes.data();
    const uint8_t* record = data + entries[0].offset;
    TIMEDATE since;
    std::memcpy(&since, record + kRunStamp, sizeof since);
    // A record written before runs kept a stamp gives its run time.
    if (since.Innards[0] == 0 && since.Innards[1] == 0) std::memcpy(&since, record, sizeof since);
    if (since.Innards[0] == 0 && since.Innards[1] == 0) return;
    std::vector<NOTEID> missed;
    if (entries.size() > 1) {
        if (entries[1].length % sizeof(NOTEID)) return;
        for (size_t at = 0; at < entries[1].length; at += sizeof(NOTEID))
            missed.push_back(readDword(data + entries[1].offset + at));
    }
    for (NOTEID id : missed)
        if (liveDocument(*d->file, id)) last->missed.push_back(id);
    last->since = since;
    last->ran = true;
}

RunStamps::~RunStamps() { end(); }

STATUS RunStamps::begin(const Agent& agent) {
    STATUS st;
    Database* d = findDatabase(agent.db, &st);
    if (!d) return st;
    if ((st = uncommittedStampBound(*d->file, &start_))) return st;
    file_ = d->file;
    previous_ = file_->storedStamps;
    file_->storedStamps = &own_;
    return NOERROR;
}

void RunStamps::end() {
    if (!file_) return;
    file_->storedStamps = previous_;
    file_.reset();
}

STATUS writeRunInfo(Agent& agent, const RunStamps& stamps, DWORD processed, STATUS exit, const std::string& log) {
    if (!agent.runInfo) return NOERROR;
    DBREPLICAINFO replica{};
    if (STATUS st = EngDbGetReplicaInfo(agent.db, &replica)) return st;
    STATUS st;
    Database* d = findDatabase(agent.db, &st);
    if (!d) return st;
    // The next run on changed documents starts at the stamp that every change this run has not
    // seen reaches, and takes as well the documents another writer changed between the run's
    // start and that stamp: the run's own changes are not taken again, nobody else's is missed.
    // Stamps are compared with stamps, never with a clock.
    int64_t next = 0;
    std::vector<NOTEID> missed;
    if ((st = uncommittedStampBound(*d->file, &next)) ||
        (st = changedByOthers(*d->file, stamps.start(), next, stamps.own(), &missed)))
        return st;
    const size_t fixed = 8 + 8 * kRunEntries + kRunRecord + log.size();
    if (fixed + sizeof(NOTEID) * missed.size() > kMaxRunInfo) {
        // Too many to list: the next run starts where this one did, and takes this run's own
        // changes again rather than miss another writer's.
        next = stamps.start();
        missed.clear();
    }
    std::string bytes;
    putDword(bytes, 0);
    putWord(bytes, kRunEntries);
    putWord(bytes, 0);
    for (const size_t length : {kRunRecord, sizeof(NOTEID) * missed.size(), log.size()}) {
        putDword(bytes, static_cast<DWORD>(length));
        putDword(bytes, 0);
    }
    const TIMEDATE now = nowTimedate(), from = timedateFromHundredths(next);
    putBytes(bytes, &now, sizeof now);
    putDword(bytes, processed);
    putBytes(bytes, &agent.modified, sizeof agent.modified);
    putBytes(bytes, &replica.ReplicaID, sizeof replica.ReplicaID);
    putDword(bytes, exit & 0x3FFF);
    putBytes(bytes, &from, sizeof from);
    for (NOTEID id : missed) putDword(bytes, id);
    bytes += log;
    if (bytes.size() > kMaxRunInfo) return ERR_TOO_BIG;
    const DWORD size = static_cast<DWORD>(bytes.size());
    DbFile& file = *d->file;
    Transaction tx(file);
    if ((st = tx.status())) return st;
    // The run writes through the agent note: its own object only (objowners.h). One that is
    // another note's, or gone, gives the agent a new one (in the same transaction).
    DWORD object = agent.runInfo;
    st = noteHoldsObject(file, agent.id, object);
    if (st == ERR_OBJECT_NOT_FOUND) st = giveRunInfo(file, agent.id, agent.noteClass, &object);
    if (st) return st;
    ObjectInfo info;
    if ((st = objectInfo(file, object, &info))) return st;
    // As every run has needed: the right to create notes of the object's class.
    if ((st = checkAccess(*d, Action::Create, info.objectClass ? info.objectClass : WORD(NOTE_CLASS_DOCUMENT))) ||
        (st = resizeObjectRows(file, object, info.size, size)) ||
        (st = writeStoredBytes(file, object, size, 0, reinterpret_cast<const uint8_t*>(bytes.data()), size)) ||
        (st = tx.commit()))
        return st;
    agent.runInfo = object;
    return NOERROR;
}

}  // namespace agent
}  // namespace eng
