// Replication of the local databases with the replicas a server keeps: each direction of each
// pair of replicas is one transaction on the receiving replica, its replication history
// included, so that an interrupted replication leaves both replicas valid and the next run
// takes up what was not received.
#include "acl.h"
#include "crypto.h"
#include "dbadmin.h"
#include "notes.h"
#include "objnames.h"
#include "objowners.h"
#include "objrows.h"
#include "objstream.h"
#include "versions.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace eng {
namespace {

// One step of a replication: a point where a test may fail it or end the process.
STATUS step() {
    static CallSite site("EngReplReplicate:step");
    CallScope scope(site);
    return scope.injected();
}

struct Replica {
    std::string relative;  // below its root: the file name that the file list matches
    std::string netPath;
    WORD flags = 0;
    std::shared_ptr<DbFile> file;  // kept open for the run, so that the replication shares it
};

int64_t replicaKey(const TIMEDATE& id) { return static_cast<int64_t>((uint64_t(id.Innards[1]) << 32) | id.Innards[0]); }

// The engine databases below a root with their replica IDs, in name order; files below `skip`
// (the servers' folders, when they lie in the data directory) are left out. Files that are
// databases but cannot be read go to `unreadable`.
std::vector<std::pair<int64_t, Replica>> replicasIn(const std::string& root, const std::string& server,
                                                    const std::string& skip,
                                                    const std::function<void(const std::string&, STATUS)>& unreadable) {
    std::vector<std::pair<int64_t, Replica>> found;
    walkReplicas(
        root, skip,
        [&](const std::string& relative, const std::string&, const std::shared_ptr<DbFile>& file,
            const DBREPLICAINFO& info) {
            found.emplace_back(replicaKey(info.ReplicaID),
                               Replica{relative, server.empty() ? relative : server + "!!" + relative, info.Flags, file});
        },
        unreadable);
    return found;
}

// The database ID as the keys of histories and echoes name it: the stored ID, or for a file
// made before IDs were stored, the creation stamp that was its ID.
STATUS databaseId(DbFile& file, std::string* key) {
    int64_t id = -1;
    STATUS st = Stmt(file, "SELECT value FROM meta WHERE key = 'database_id'").integerRow(-1, &id);
    if (!st && id == -1) st = Stmt(file, "SELECT value FROM meta WHERE key = 'created'").integerRow(0, &id);
    if (!st) *key = std::to_string(id);
    return st;
}

// The stamp up to which the receiver took in the source's changes; a damaged history reads as
// none (everything is sent again, which changes nothing that arrived) and is reported.
STATUS historyOf(DbFile& receiver, const std::string& key, int64_t* since, bool* damaged) {
    *since = 0;
    *damaged = false;
    Stmt q(receiver, "SELECT typeof(value), value FROM meta WHERE key = ?1");
    q.bindText(1, key);
    const int rc = q.step();
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    if (q.text(0) != "integer" || q.integer(1) < 0) {
        *damaged = true;
        return NOERROR;
    }
    *since = q.integer(1);
    return NOERROR;
}

struct SourceNote {
    NoteRow row;
    std::string title;
    bool hasTitle = false;
    std::string items;
    NoteVersions versions;  // what the version descends from
    // The sender's note whose objects these items name, when it is not row.unid (a conflict
    // document made of the sender's version).
    std::optional<UNIVERSALNOTEID> sourceUnid;
    // When the items name the receiver's objects already: the receiver's note that owns them
    // (its conflict document's); 0 otherwise.
    NOTEID objectsOf = 0;
};

// Orders two byte strings: negative, 0 or positive.
int compareBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    const int c = std::memcmp(a, b, std::min(aSize, bSize));
    return c ? c : aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

// The digest of the bytes of an object a file value of a note names, as a replica holds them:
// zeros when the note has no such object (the value reads as gone there).
using ObjectDigest = std::array<uint8_t, 32>;
STATUS fileDigest(DbFile& file, NOTEID note, DWORD id, ObjectDigest* digest) {
    digest->fill(0);
    STATUS st = noteHoldsObject(file, note, id);
    if (st == ERR_OBJECT_NOT_FOUND) return NOERROR;
    if (!st) st = storedDigest(file, id, digest->data());
    return st == ERR_OBJECT_NOT_FOUND ? NOERROR : st;
}

// A version of a note and the replica that holds it.
struct Version {
    DbFile& file;
    const NoteRow& row;
    const std::string& items;
};

// Orders two items of versions of a note by what they hold: 0 for one item as two replicas hold
// it (a clear file value names each replica's own copy of its object, so the object IDs are not
// compared, the bytes of the objects are), else the same order whichever replica holds which.
STATUS compareItems(const Version& va, const ItemRef& p, const Version& vb, const ItemRef& q, int* order) {
    *order = compareBytes(reinterpret_cast<const uint8_t*>(p.name.data()), p.name.size(),
                          reinterpret_cast<const uint8_t*>(q.name.data()), q.name.size());
    if (*order) return NOERROR;
    if (p.flags != q.flags) {
        *order = p.flags < q.flags ? -1 : 1;
        return NOERROR;
    }
    DWORD pId, qId, size;
    if (p.length == q.length && fileObjectOf(p.value, p.length, &pId, &size) &&
        fileObjectOf(q.value, q.length, &qId, &size)) {
        // The value less the object ID (bytes 4 to 7: after the type word and object type),
        // then the bytes each replica's object holds.
        if ((*order = std::memcmp(p.value, q.value, 4)) || (*order = std::memcmp(p.value + 8, q.value + 8, p.length - 8)))
            return NOERROR;
        ObjectDigest pDigest, qDigest;
        if (STATUS st = fileDigest(va.file, va.row.id, pId, &pDigest)) return st;
        if (STATUS st = fileDigest(vb.file, vb.row.id, qId, &qDigest)) return st;
        *order = std::memcmp(pDigest.data(), qDigest.data(), pDigest.size());
        return NOERROR;
    }
    *order = compareBytes(p.value, p.length, q.value, q.length);
    return NOERROR;
}

// Orders two versions of a note by what they hold (compareItems, item by item): 0 for one
// version as two replicas hold it, else the same order whichever replica holds which, so that
// both replicas pick the same winner. A live version orders after a deletion stub.
STATUS compareVersions(const Version& va, const Version& vb, int* order) {
    const NoteRow &a = va.row, &b = vb.row;
    *order = 0;
    if (a.deleted != b.deleted) {
        *order = a.deleted ? -1 : 1;
        return NOERROR;
    }
    for (const auto& [x, y] : {std::pair<int64_t, int64_t>{a.noteClass, b.noteClass}, {a.privileges, b.privileges},
                               {a.flags, b.flags}})
        if (x != y) {
            *order = x < y ? -1 : 1;
            return NOERROR;
        }
    if (a.deleted) return NOERROR;
    const auto* aBytes = reinterpret_cast<const uint8_t*>(va.items.data());
    const auto* bBytes = reinterpret_cast<const uint8_t*>(vb.items.data());
    std::vector<ItemRef> x, y;
    if (parseItems(aBytes, va.items.size(), &x) != NOERROR || parseItems(bBytes, vb.items.size(), &y) != NOERROR) {
        *order = compareBytes(aBytes, va.items.size(), bBytes, vb.items.size());
        return NOERROR;
    }
    if (x.size() != y.size()) {
        *order = x.size() < y.size() ? -1 : 1;
        return NOERROR;
    }
    for (size_t i = 0; i < x.size() && !*order; ++i)
        if (STATUS st = compareItems(va, x[i], vb, y[i], order)) return st;
    if (*order) *order = *order < 0 ? -1 : 1;
    return NOERROR;
}

// The universal ID of the conflict document of a losing version: the same on every replica, so
// that replicas that both find the conflict keep one document of it, and another for each
// version, so that versions of one note made at one sequence in the same hundredth of a second
// on three replicas or more each keep a document of their own. It mixes the note's universal ID
// with the version's sequence time and a digest of what it holds as compareVersions reads it
// (each file value by the bytes of its object, not by its ID, which is each replica's own).
STATUS conflictUnid(const Version& loser, UNIVERSALNOTEID* unid) {
    const NoteRow& row = loser.row;
    std::string form;
    const auto put = [&form](const void* p, size_t n) { form.append(static_cast<const char*>(p), n); };
    put(&row.seqTime, sizeof row.seqTime);
    put(&row.noteClass, sizeof row.noteClass);
    put(&row.privileges, sizeof row.privileges);
    put(&row.flags, sizeof row.flags);
    const auto* bytes = reinterpret_cast<const uint8_t*>(loser.items.data());
    std::vector<ItemRef> items;
    if (parseItems(bytes, loser.items.size(), &items) != NOERROR) {
        put(bytes, loser.items.size());
    } else {
        for (const ItemRef& item : items) {
            const uint64_t nameSize = item.name.size(), length = item.length;
            put(&nameSize, sizeof nameSize);
            put(item.name.data(), item.name.size());
            put(&item.flags, sizeof item.flags);
            put(&length, sizeof length);
            DWORD id, size;
            if (fileObjectOf(item.value, item.length, &id, &size)) {
                put(item.value, 4);
                put(item.value + 8, item.length - 8);
                ObjectDigest digest;
                if (STATUS st = fileDigest(loser.file, row.id, id, &digest)) return st;
                put(digest.data(), digest.size());
            } else {
                put(item.value, item.length);
            }
        }
    }
    uint8_t digest[32];
    crypto::sha256(form.data(), form.size(), digest);
    DWORD mix[2];
    std::memcpy(mix, digest, sizeof mix);
    *unid = row.unid;
    unid->File.Innards[0] ^= mix[0] | 1u;
    unid->File.Innards[1] ^= mix[1];
    return NOERROR;
}

class Receiver {
public:
    Receiver(DbFile& from, Database& to, REPLFILESTATS& counts, DWORD& stubs, int64_t stamp)
        : from_(from), to_(to), file_(*to.file), counts_(counts), stubs_(stubs), echoStamp_(stamp) {}
    // Whether a version was written with the stamp: only then is the stamp the receiver's to
    // keep as an echo (a stamp no row holds may be given to a later change).
    bool wroteEcho() const { return wroteEcho_; }

    STATUS take(const SourceNote& n, int64_t stamp) {
        // The receiver's rights decide what it takes; what it may not take stays as it is there.
        Stmt q(file_, "SELECT " NOTE_ROW_COLUMNS ", items, versions FROM notes WHERE unid = ?1");
        q.bind(1, &n.row.unid, sizeof n.row.unid);
        const int rc = q.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
        if (rc == SQLITE_DONE) {
            if (n.row.deleted) {
                ++stubs_;
                return write(nullptr, n, stamp, 0, n.versions);
            }
            if (!mayCreate(n.row.noteClass, n.items)) return NOERROR;
            ++counts_.NotesAdded;
            return write(nullptr, n, stamp, 0, n.versions);
        }
        Stored have;
        if (STATUS st = readNoteRow(q, &have.row)) return st;
        size_t size = 0;
        const uint8_t* bytes = q.blob(kNoteRowColumns, &size);
        if (bytes) have.items.assign(reinterpret_cast<const char*>(bytes), size);
        bytes = q.blob(kNoteRowColumns + 1, &size);
        have.versions = readVersions(bytes, size, have.row);
        // The sender's version was made after seeing the receiver's (a newer one), or the
        // receiver's after seeing the sender's (an older one, or the same).
        bool newer = holdsContentOf(n.versions, have.versions), older = holdsContentOf(have.versions, n.versions);
        if (newer && older && !n.versions.recorded && !have.versions.recorded) {
            // One sequence and time, neither recorded: one version only when both hold the same.
            int order = 0;
            if (STATUS st = compareVersions({from_, n.row, n.items}, {file_, have.row, have.items}, &order)) return st;
            if (order) newer = older = false;
        }
        if (older) return keepSeen(have, n.versions);
        if (newer) return replace(n, have, stamp, false);
        return resolve(n, have, stamp);
    }

private:
    // The receiver's version of a note as stored.
    struct Stored {
        NoteRow row;
        std::string items;
        NoteVersions versions;
    };

    // Two versions neither of which was made after seeing the other. A change against a
    // deletion stays (the deletion is seen by it). Of two changes, the later one (its sequence
    // time, then its sequence, then what it holds) wins on every replica alike; the other is
    // merged with it where the document's form asks for that and they changed other items, and
    // kept as a conflict document otherwise. The same change made on both sides is one version.
    STATUS resolve(const SourceNote& n, const Stored& have, int64_t stamp) {
        if (n.row.deleted) return keepSeen(have, n.versions);
        if (have.row.deleted) return replace(n, have, stamp, false);
        int content = 0;
        if (STATUS st = compareVersions({from_, n.row, n.items}, {file_, have.row, have.items}, &content)) return st;
        int order = n.row.seqTime != have.row.seqTime ? (n.row.seqTime > have.row.seqTime ? 1 : -1)
                    : n.row.seq != have.row.seq   ? (n.row.seq > have.row.seq ? 1 : -1)
                                                  : content;
        if (content == 0) return order > 0 ? replace(n, have, stamp, false) : keepSeen(have, n.versions);
        const bool incomingWins = order > 0;
        bool merged = false;
        if (STATUS st = merge(n, have, incomingWins, stamp, &merged)) return st;
        if (merged) return NOERROR;
        bool haveKept = false, passed = false;
        if (STATUS st = keepConflict(incomingWins ? have.row : n.row, incomingWins ? have.items : n.items,
                                     incomingWins ? have.versions : n.versions, have.row.unid, incomingWins, stamp,
                                     &haveKept, &passed))
            return st;
        if (incomingWins) return replace(n, have, stamp, haveKept);
        // A losing version the user may not keep here is not counted as seen: it stays the
        // sender's, whose replication back keeps it there.
        return passed ? NOERROR : keepSeen(have, n.versions);
    }

    // The receiver's version stays; it descends now from what the sender's does too (nothing
    // else of the note changes, not its stamp: this is no change to send on).
    STATUS keepSeen(const Stored& have, const NoteVersions& other) {
        NoteVersions kept = have.versions;
        if (!widenSeen(&kept, other)) return NOERROR;
        std::string bytes;
        writeVersions(kept, &bytes);
        Stmt q(file_, "UPDATE notes SET versions = ?2 WHERE id = ?1");
        q.bind(1, have.row.id).bindStatic(2, bytes.data(), bytes.size());
        return q.run();
    }

    // The sender's version takes the place of the receiver's, descending from both.
    STATUS replace(const SourceNote& n, const Stored& have, int64_t stamp, bool haveKept) {
        NoteVersions versions = n.versions;
        widenSeen(&versions, have.versions);
        STATUS st = NOERROR;
        if (n.row.deleted) {
            if (have.row.deleted) return keepSeen(have, n.versions);
            if (!allowed(Action::Delete, have.row, have.items, nullptr)) return NOERROR;
            ++counts_.NotesDeleted;
        } else {
            if (!allowed(Action::Update, have.row, have.items, &n)) return NOERROR;
            ++counts_.NotesUpdated;
        }
        // The objects of the version replaced go with it, unless its conflict document took them;
        // its run information stays the note's (each replica keeps the record of its own runs).
        DWORD keep = 0;
        if (!have.row.deleted && !n.row.deleted && (st = storedRunInfo(file_, have.row.id, &keep))) return st;
        if (!have.row.deleted && !haveKept && (st = freeNoteObjects(file_, have.row.id, have.row.unid, keep)))
            return st;
        return write(&have.row, n, stamp, keep, versions);
    }

    // Merges two live documents where their form asks for it (*merged then): the winner with the
    // items of the names the loser alone changed, a new version made here after seeing both,
    // written with a stamp of its own, so that it goes back to the sender too.
    STATUS merge(const SourceNote& n, const Stored& have, bool incomingWins, int64_t stamp, bool* merged) {
        *merged = false;
        const NoteRow& w = incomingWins ? n.row : have.row;
        const NoteRow& l = incomingWins ? have.row : n.row;
        if (!(w.noteClass & NOTE_CLASS_DOCUMENT) || w.noteClass != l.noteClass || w.privileges != l.privileges ||
            w.flags != l.flags || !n.versions.recorded || !have.versions.recorded)
            return NOERROR;
        const std::string& wItems = incomingWins ? n.items : have.items;
        const std::string& lItems = incomingWins ? have.items : n.items;
        bool asked = false;
        if (STATUS st = formMergesConflicts(file_, wItems, &asked)) return st;
        const std::string wForm = foldDesignName(formOfItems(reinterpret_cast<const uint8_t*>(wItems.data()), wItems.size()));
        if (asked && foldDesignName(formOfItems(reinterpret_cast<const uint8_t*>(lItems.data()), lItems.size())) != wForm)
            if (STATUS st = formMergesConflicts(file_, lItems, &asked)) return st;
        if (!asked) return NOERROR;
        std::vector<ItemRef> wRefs, lRefs;
        if (parseItems(reinterpret_cast<const uint8_t*>(wItems.data()), wItems.size(), &wRefs) != NOERROR ||
            parseItems(reinterpret_cast<const uint8_t*>(lItems.data()), lItems.size(), &lRefs) != NOERROR)
            return NOERROR;
        const Version wv{incomingWins ? from_ : file_, w, wItems}, lv{incomingWins ? file_ : from_, l, lItems};
        const SameItems same = [&](const std::vector<ItemRef>& a, const std::vector<ItemRef>& b, bool* equal) -> STATUS {
            int order = 0;
            for (size_t i = 0; i < a.size() && !order; ++i)
                if (STATUS st = compareItems(wv, a[i], lv, b[i], &order)) return st;
            *equal = order == 0;
            return NOERROR;
        };
        const NoteVersions& wVersions = incomingWins ? n.versions : have.versions;
        const NoteVersions& lVersions = incomingWins ? have.versions : n.versions;
        std::vector<std::string> fromLoser;
        bool merges = false;
        if (STATUS st = planMerge(wRefs, wVersions, lRefs, lVersions, same, &fromLoser, &merges)) return st;
        if (!merges) return NOERROR;
        uint64_t self;
        if (STATUS st = versionReplica(file_, &self)) return st;
        SourceNote m;
        m.row = w;
        m.row.seq = std::max(w.seq, l.seq) + 1;
        m.row.seqTime = stamp + 1;
        if (STATUS st = mergedItems(wItems, w.modified, lItems, l.modified, fromLoser, &m.items)) return st;
        if (!allowed(Action::Update, have.row, have.items, &m)) return NOERROR;
        m.versions = mergedVersions(wVersions, lVersions, fromLoser, self, m.row.seq, m.row.seqTime);
        ++counts_.NotesUpdated;
        *merged = true;
        if (!incomingWins) {
            // The receiver's version with some of the sender's items: its objects stay its own.
            m.objectsOf = have.row.id;
            return write(&have.row, m, stamp + 1, 0, m.versions);
        }
        DWORD keep = 0;
        if (STATUS st = freeNoteObjects(file_, have.row.id, have.row.unid, keep)) return st;
        return write(&have.row, m, stamp + 1, keep, m.versions);
    }

    // The receiver's note as stored (and its items), and the version taking its place: a design
    // note's owner and lists count, and a private one becomes no one's but its owner's.
    bool allowed(Action action, const NoteRow& have, const std::string& haveItems, const SourceNote* incoming) {
        Rights rights;
        if (rightsIn(to_, &rights) != NOERROR) return false;
        if (allowedNote(to_.path, rights, action, have.noteClass, reinterpret_cast<const uint8_t*>(haveItems.data()),
                        haveItems.size()) != NOERROR)
            return false;
        const WORD cls = incoming ? incoming->row.noteClass : 0;
        // A document the version makes name another form: as if made with that form.
        if ((cls & NOTE_CLASS_DOCUMENT) &&
            allowedFormChange(to_, rights, reinterpret_cast<const uint8_t*>(haveItems.data()), haveItems.size(),
                              reinterpret_cast<const uint8_t*>(incoming->items.data()), incoming->items.size()) != NOERROR)
            return false;
        return !(cls & NOTE_CLASS_PRIVATE) || !guardedClass(cls) ||
               allowedNote(to_.path, rights, Action::Update, cls,
                           reinterpret_cast<const uint8_t*>(incoming->items.data()), incoming->items.size()) == NOERROR;
    }
    // A new note of the sender's (a version, or a conflict document made of one).
    bool mayCreate(WORD noteClass, const std::string& items) {
        Rights rights;
        if (rightsIn(to_, &rights) != NOERROR) return false;
        return allowedVersion(to_, rights, Action::Create, noteClass, reinterpret_cast<const uint8_t*>(items.data()),
                              items.size()) == NOERROR;
    }

    // Keeps the losing version of a document as a conflict document: its items, "$Conflict" and
    // a "$REF" that makes it a response of the note (the winner). The receiver's own version
    // (`own`) takes its objects along (*kept); the sender's gets copies, as any version it sends.
    // *passed: a version the user may not make a document of here.
    STATUS keepConflict(const NoteRow& loser, const std::string& items, const NoteVersions& versions,
                        const UNIVERSALNOTEID& winner, bool own, int64_t stamp, bool* kept, bool* passed) {
        if (loser.deleted || !(loser.noteClass & NOTE_CLASS_DOCUMENT)) return NOERROR;
        if (!own && !mayCreate(loser.noteClass, items)) {
            *passed = true;
            return NOERROR;
        }
        SourceNote c;
        c.row = loser;
        if (STATUS st = conflictUnid({own ? file_ : from_, loser, items}, &c.row.unid)) return st;
        c.row.seq = 1;
        {
            Stmt q(file_, "SELECT id FROM notes WHERE unid = ?1");
            q.bind(1, &c.row.unid, sizeof c.row.unid);
            const int rc = q.step();
            if (rc == SQLITE_ROW) return NOERROR;  // kept already
            if (rc != SQLITE_DONE) return sqlStatus(rc);
        }
        Note note;
        if (STATUS st = decodeItems(note, reinterpret_cast<const uint8_t*>(items.data()), items.size(), stamp)) return st;
        for (size_t i = note.items.size(); i-- > 0;)
            if (sameItemName(note.items[i].name, "$REF")) removeItem(note, i);
        const std::string mark = textItemValue("1");
        std::string parent;
        putWord(parent, TYPE_NOTE_REFS);
        putWord(parent, 1);
        putBytes(parent, &winner, sizeof winner);
        STATUS st = appendItem(note, "$Conflict", 0, mark.data(), static_cast<DWORD>(mark.size()));
        if (!st) st = appendItem(note, "$REF", ITEM_SUMMARY, parent.data(), static_cast<DWORD>(parent.size()));
        std::vector<int64_t> stamps;
        for (const Item& item : note.items) stamps.push_back(item.modified ? item.modified : stamp);
        if (!st) st = encodeItems(note, stamps, &c.items);
        freeItems(note);
        if (st) return st;
        // What it descends from is the losing version's, the same on every replica that keeps it.
        c.versions = versions;
        c.versions.seq = c.row.seq;
        ++counts_.Conflicts;
        if (own) {
            if (STATUS st = moveListedObjects(file_, loser.unid, c.row.unid)) return st;
            *kept = true;
            c.objectsOf = loser.id;
        } else {
            c.sourceUnid = loser.unid;
        }
        // A stamp of their own: the conflict document is new to the sender too.
        return write(nullptr, c, stamp + 1, 0, c.versions);
    }

    // Gives the receiver its own copy of every object the sender's version names. Clear file
    // values are made to name the copies; sealed ones cannot be changed without the note's key,
    // so their copies are listed for the note under the IDs the values name (objnames.h). The
    // copies of clear values are listed too, under the IDs the values named where the note was
    // signed, so that its signature still holds.
    STATUS carryObjects(const SourceNote& n, std::string* items, std::vector<ObjectName>* listed) {
        const UNIVERSALNOTEID& source = n.sourceUnid ? *n.sourceUnid : n.row.unid;
        std::vector<ObjectName> named;
        if (STATUS st = listedObjects(from_, source, &named)) return st;
        std::vector<ItemRef> refs;
        if (STATUS st = parseItems(reinterpret_cast<const uint8_t*>(n.items.data()), n.items.size(), &refs)) return st;
        // No object made here may take an ID that a value or the list names.
        DWORD highest = 0, id, size;
        bool clear = false;
        for (const ObjectName& o : named) highest = std::max(highest, o.named);
        for (const ItemRef& r : refs)
            if (fileObjectOf(r.value, r.length, &id, &size)) {
                clear = true;
                highest = std::max(highest, id);
            }
        if (highest)
            if (STATUS st = reserveObjectIds(file_, highest)) return st;
        for (const ObjectName& o : named) {
            if (std::any_of(refs.begin(), refs.end(), [&](const ItemRef& r) {
                    return fileObjectOf(r.value, r.length, &id, &size) && id == o.object;
                }))
                continue;  // a clear value's: listed below with its copy
            ObjectName copy{o.named, 0};
            if (o.object) {
                const STATUS st = copyObject(from_, o.object, file_, &copy.object);
                if (st && st != ERR_OBJECT_NOT_FOUND) return st;  // one that is gone stays gone
            }
            listed->push_back(copy);
        }
        if (!clear) {
            *items = n.items;
            return NOERROR;
        }
        Note note;
        std::vector<std::pair<DWORD, DWORD>> copies;
        STATUS st = decodeItems(note, reinterpret_cast<const uint8_t*>(n.items.data()), n.items.size(), n.row.modified);
        if (!st) st = copyNoteObjects(note, from_, file_, &copies, GoneObjects::Keep);
        std::vector<int64_t> stamps;
        for (const Item& item : note.items) stamps.push_back(item.modified);
        if (!st) st = encodeItems(note, stamps, items);
        freeItems(note);
        for (size_t i = 0; i < copies.size() && !st; ++i) {
            ObjectName copy{0, copies[i].second};
            if (!(st = namedObject(from_, source, copies[i].first, &copy.named))) listed->push_back(copy);
        }
        return st;
    }

    // Writes the source's version of a note: over the receiver's row, or as a new row. The
    // receiver's own change stamp marks it, so that its modified-note queries see it.
    // `keepRunInfo`: the run information the replaced version owned, which the note keeps;
    // `versions`: what the version written descends from.
    STATUS write(const NoteRow* have, const SourceNote& n, int64_t stamp, DWORD keepRunInfo,
                 const NoteVersions& versions) {
        const NoteRow& r = n.row;
        std::string carried;
        std::vector<ObjectName> listed;
        if (!r.deleted && !n.objectsOf) {
            if (STATUS st = carryObjects(n, &carried, &listed)) return st;
        } else {
            carried = n.items;
        }
        // The sender's run-information value names the sender's object: the note's here is its
        // own (the replaced version's, else a new one).
        DWORD runInfo = 0;
        if (!r.deleted && !n.objectsOf)
            if (STATUS st = receiveRunInfo(file_, &carried, r.noteClass, keepRunInfo, &runInfo)) return st;
        if (keepRunInfo && !runInfo)
            if (STATUS st = freeObject(file_, keepRunInfo)) return st;  // the new version has none
        if (!n.objectsOf)
            if (STATUS st = listObjects(file_, r.unid, listed, true)) return st;
        Stmt q(file_, have ? "UPDATE notes SET seq = ?2, seq_time = ?3, class = ?4, modified = ?5, added = ?6,"
                             " deleted = ?7, privileges = ?8, flags = ?9, title = ?10, summary = ?13, items = ?11,"
                             " versions = ?14 WHERE id = ?1"
                           : "INSERT INTO notes(id, seq, seq_time, class, modified, added, deleted, privileges, flags,"
                             " title, summary, items, unid, versions)"
                             " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?13, ?11, ?12, ?14)");
        if (have)
            q.bind(1, have->id);
        else
            q.bindNull(1).bind(12, &r.unid, sizeof r.unid);
        q.bind(2, r.seq).bind(3, r.seqTime).bind(4, r.noteClass).bind(5, stamp).bind(6, r.added);
        q.bind(7, r.deleted ? 1 : 0).bind(8, r.privileges).bind(9, r.flags);
        if (n.hasTitle && !r.deleted)
            q.bindText(10, n.title);
        else
            q.bindNull(10);
        std::string summary;
        if (r.deleted) {
            q.bindNull(11).bindNull(13);
        } else {
            q.bindStatic(11, carried.data(), carried.size());
            if (summaryOfItems(reinterpret_cast<const uint8_t*>(carried.data()), carried.size(), &summary))
                q.bindStatic(13, summary.data(), summary.size());
            else
                q.bindNull(13);
        }
        std::string recorded;
        writeVersions(versions, &recorded);
        if (recorded.empty())
            q.bindNull(14);
        else
            q.bindStatic(14, recorded.data(), recorded.size());
        if (STATUS st = q.run()) return st;
        if (stamp == echoStamp_) wroteEcho_ = true;
        const NOTEID id = have ? have->id : static_cast<NOTEID>(sqlite3_last_insert_rowid(file_.sql));
        // The copies made here are the note's own; a conflict document takes its version's.
        for (const ObjectName& o : listed)
            if (o.object)
                if (STATUS st = setObjectOwner(file_, o.object, id)) return st;
        if (n.objectsOf)
            if (STATUS st = moveObjectOwner(file_, n.objectsOf, id)) return st;
        if (runInfo)
            if (STATUS st = setObjectOwner(file_, runInfo, id)) return st;
        // A note new here goes into the folders (or takes in the documents) its marks name.
        if (!have && !r.deleted)
            if (STATUS st = applyFolderMarks(file_, r.unid, id, r.noteClass)) return st;
        UNIVERSALNOTEID parent;
        const auto* items = reinterpret_cast<const uint8_t*>(carried.data());
        const bool response = !r.deleted && storedParent(items, carried.size(), &parent);
        if (STATUS st = indexReaders(file_, id, r.noteClass, r.deleted, items, carried.size(), !have)) return st;
        return indexParent(file_, id, response ? &parent : nullptr);
    }

    DbFile& from_;
    Database& to_;
    DbFile& file_;
    REPLFILESTATS& counts_;
    DWORD& stubs_;
    int64_t echoStamp_;
    bool wroteEcho_ = false;
};

// Takes the source's changes since the receiver's history into the receiver, in one
// transaction with the history. Special notes (the icon, the ACL and the other notes of a
// class with the default bit) stay each replica's own.
STATUS replicateOneWay(Database& from, Database& to, REPLFILESTATS& counts, REPLSTATS& stats) {
    if (STATUS st = step()) return st;
    ++counts.TotalFiles;
    // The receiver's history of the sender; and the stamp of the versions the sender last took
    // in from the receiver (its echo), which the receiver has already and which are not sent
    // back.
    std::string fromId, toId;
    if (STATUS st = databaseId(*from.file, &fromId)) return st;
    if (STATUS st = databaseId(*to.file, &toId)) return st;
    const std::string key = "repl_history:" + fromId;
    const std::string echoKey = "repl_echo:" + toId;
    int64_t echo = -1;
    if (STATUS st = Stmt(*from.file, "SELECT value FROM meta WHERE key = ?1").bindText(1, echoKey).integerRow(-1, &echo))
        return st;
    // Folder contents filed before they were marked are marked first, so that they travel.
    if (STATUS st = markEarlierContents(*from.file)) return st;
    Transaction tx(*to.file);
    STATUS st = tx.status();
    if (st) return st;
    // The receiver's shared folders as the direction begins, for those its deletions take away.
    SharedFolders folders;
    if ((st = listSharedFolders(*to.file, &folders))) return st;
    int64_t since = 0, stamp = 0;
    bool damaged = false;
    if ((st = historyOf(*to.file, key, &since, &damaged)) || (st = nextStamp(*to.file, &stamp))) return st;
    if (damaged) {
        ++stats.NumberErrors;
        stats.LastError = ERR_REPL_HISTORY;
    }
    WORD readable = NOTE_CLASS_ALL;
    Rights fromRights;
    if ((st = readableClasses(from, &readable)) || (st = rightsIn(from, &fromRights))) return st;
    const DWORD before = counts.NotesAdded + counts.NotesDeleted + counts.NotesUpdated + counts.Conflicts;
    int64_t upTo = since;
    Receiver receiver(*from.file, to, counts, stats.StubsInitialized, stamp);
    // Two ranges of stamps, so that the echo is stepped over rather than read: before it, and
    // after it (or after the history when that is later).
    const std::pair<int64_t, int64_t> ranges[2] = {{since, echo > since ? echo : since},
                                                    {std::max(since, echo), INT64_MAX}};
    for (const auto& range : ranges) {
        if (range.second <= range.first + 1 && range.second != INT64_MAX) continue;
        Stmt q(*from.file,
               "SELECT " NOTE_ROW_COLUMNS ", title, items, versions FROM notes WHERE modified > ?1 AND modified < ?2"
               " AND class < 32768 ORDER BY modified",
               Stmt::own);
        q.bind(1, range.first).bind(2, range.second);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            SourceNote n;
            if ((st = readNoteRow(q, &n.row))) return st;
            upTo = std::max(upTo, n.row.modified);
            if (!(n.row.noteClass & readable)) continue;
            n.hasTitle = !q.isNull(kNoteRowColumns);
            if (n.hasTitle) n.title = q.text(kNoteRowColumns);
            size_t size = 0;
            const uint8_t* items = q.blob(kNoteRowColumns + 1, &size);
            if (items) n.items.assign(reinterpret_cast<const char*>(items), size);
            size_t recordSize = 0;
            const uint8_t* record = q.blob(kNoteRowColumns + 2, &recordSize);
            n.versions = readVersions(record, recordSize, n.row);
            // A design note the user may not read (another's private one), or a document whose
            // readers leave the user out, is not sent.
            if (!n.row.deleted && fromRights.enforced &&
                (guardedClass(n.row.noteClass) || (n.row.noteClass & NOTE_CLASS_DOCUMENT)) &&
                allowedNote(from.path, fromRights, Action::Read, n.row.noteClass, items, size) != NOERROR)
                continue;
            if ((st = receiver.take(n, stamp))) return st;
        }
        if (rc != SQLITE_DONE) return sqlStatus(rc);
    }
    // Folder contents, after the notes they name.
    if ((readable & NOTE_CLASS_DOCUMENT) && (st = receiveFolderMarks(*from.file, to, "repl_marks:" + fromId)))
        return st;
    // Shared folders of one name, made apart on the two replicas, become one.
    std::vector<UNIVERSALNOTEID> views;
    if ((st = mergeSameNamedFolders(to, folders, stamp, &views))) return st;
    // Everything up to the echo was read: the history may pass it.
    upTo = std::max(upTo, echo);
    const std::string ownEcho = "repl_echo:" + fromId;
    if ((st = setMeta(*to.file, key.c_str(), upTo)) ||
        (receiver.wroteEcho() && (st = setMeta(*to.file, ownEcho.c_str(), stamp))) || (st = step()) ||
        (st = tx.commit()))
        return st;
    forgetViews(*to.file, views);
    if (counts.NotesAdded + counts.NotesDeleted + counts.NotesUpdated + counts.Conflicts != before) ++counts.ChangedFiles;
    return NOERROR;
}

bool wanted(const Replica& local, DWORD options, WORD fileCount, const char* fileList) {
    if (local.flags & (REPLICA_DISABLED | REPLICA_NEVER_REPLICATE)) return false;
    const bool isTemplate = hasExtension(local.relative, ".qtf");
    if ((options & (REPL_DATABASES | REPL_TEMPLATES)) &&
        !(options & (isTemplate ? REPL_TEMPLATES : REPL_DATABASES)))
        return false;
    const WORD priority = local.flags & REPLICA_PRIORITY_MASK;
    if ((options & REPL_PRIORITY_HIGH) && priority != REPLICA_PRIORITY_HIGH) return false;
    if ((options & REPL_PRIORITY_MEDIUM) && priority == REPLICA_PRIORITY_LOW) return false;
    if (fileCount == 0) return true;
    const size_t slash = local.relative.rfind('/');
    const std::string name = slash == std::string::npos ? local.relative : local.relative.substr(slash + 1);
    const char* p = fileList;
    const char* end = fileList + REPL_FILE_LIST_SIZE;
    for (WORD i = 0; i < fileCount && p < end; ++i) {
        const size_t n = strnlen(p, static_cast<size_t>(end - p));
        if (n == name.size() && strncasecmp(p, name.c_str(), n) == 0) return true;
        p += n + 1;
    }
    return false;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngReplReplicate(const char* port, const char* server, DWORD options, WORD fileCount, const char* fileList,
                        const void* reserved, REPLSTATS* stats) try {
    ENG_ENTRY("EngReplReplicate");
    (void)port;
    REPLSTATS s{};
    if (stats) *stats = s;
    if (!server || !*server || reserved || (fileCount && !fileList)) return ERR_BAD_PARAM;
    eng::ResolvedPath serverRoot, localRoot;
    STATUS st = eng::resolveNetPath((std::string(server) + "!!x").c_str(), &serverRoot);
    if (st) return st;
    if ((st = eng::resolveNetPath("local", &localRoot))) return st;
    const bool receive = !(options & REPL_SEND) || (options & REPL_RECEIVE);
    const bool send = !(options & REPL_RECEIVE) || (options & REPL_SEND);
    STATUS first = NOERROR;
    const auto fail = [&](STATUS failure, REPLFILESTATS& counts) {
        ++counts.Failures;
        ++counts.Errors;
        ++s.NumberErrors;
        s.LastError = failure;
        if (!first) first = failure;
    };
    // Where a pair that fails before either direction begins is counted.
    REPLFILESTATS& pairs = receive ? s.Received : s.Sent;
    // A database file of either side that cannot be read may be one of a pair: a pair that
    // failed.
    const auto unreadable = [&](const std::string&, STATUS failure) { fail(failure, pairs); };
    // A server holds one database of a replica ID; one that holds more (files put there by other
    // means) is not replicated with: which of them is the replica cannot be told.
    std::map<int64_t, eng::Replica> remote;
    std::set<int64_t> shared;
    for (auto& r : eng::replicasIn(serverRoot.base, server, std::string(), unreadable))
        if (!remote.emplace(r.first, std::move(r.second)).second) shared.insert(r.first);
    const size_t slash = serverRoot.base.rfind('/');
    const std::string serversDir = slash == std::string::npos ? std::string() : serverRoot.base.substr(0, slash);
    // Every local replica of a server's database replicates with it, in name order.
    for (const auto& local : eng::replicasIn(localRoot.base, std::string(), serversDir, unreadable)) {
        auto there = remote.find(local.first);
        if (there == remote.end() || !eng::wanted(local.second, options, fileCount, fileList)) continue;
        if (shared.count(local.first)) {
            fail(ERR_REPLICA_EXISTS, pairs);
            continue;
        }
        eng::HandleGuard a, b;
        if ((st = eng::openPath(local.second.netPath.c_str(), 0, a.out(), nullptr, nullptr)) ||
            (st = eng::openPath(there->second.netPath.c_str(), 0, b.out(), nullptr, nullptr))) {
            fail(st, pairs);
            continue;
        }
        eng::Database* mine = eng::findDatabase(a.get(), &st);
        eng::Database* theirs = eng::findDatabase(b.get(), &st);
        if (!mine || !theirs) {
            fail(st, pairs);
            continue;
        }
        if (receive && (st = eng::replicateOneWay(*theirs, *mine, s.Received, s))) fail(st, s.Received);
        if (send && (st = eng::replicateOneWay(*mine, *theirs, s.Sent, s))) fail(st, s.Sent);
    }
    if (!first && s.LastError) first = s.LastError;
    if (stats) *stats = s;
    return first;
} ENG_CATCH

}  // extern "C"
