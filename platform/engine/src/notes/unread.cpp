// Unread tables: per database and user, the note IDs of the documents the user has not read,
// stored in the database file (table `unread`, keyed by the canonical user name). Documents first
// saved after a table was written count as unread; deleted ones drop out. Tables handed to
// callers are remembered (with the content the engine gave them) so that an update can bring
// them in step with the database while keeping the caller's own changes.
#include "acl.h"
#include "names.h"
#include "notes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

namespace eng {
namespace {

using Ids = std::vector<DWORD>;

Ids intersect(const Ids& a, const Ids& b) {
    Ids r;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

Ids unite(const Ids& a, const Ids& b) {
    Ids r;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

Ids subtract(const Ids& a, const Ids& b) {
    Ids r;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(r));
    return r;
}

// The user a table belongs to: the name's canonical form (names.h, userName), so that every
// form of the name finds the same table and no short form stands for two users. Tables are
// looked up without regard to ASCII case.
STATUS userOf(const char* name, WORD length, std::string* user) {
    if (!name) return ERR_BAD_PARAM;
    size_t n = 0;
    while (n < length && name[n] != 0) ++n;
    if (n == 0) return ERR_BAD_PARAM;
    return userName(std::string(name, n), user);
}

// ---- Stored tables ---------------------------------------------------------------------------

struct Documents {
    Ids live;     // every document that is not deleted, ascending (when whole)
    int64_t seen = 0;  // the stamp from which a document saved now would be new
    bool whole = true;  // live was read (else see liveAmong)
};

struct Stored {
    bool exists = false;
    Ids ids;
    int64_t seen = 0;
};

}  // namespace

// The live documents of a file with their first-save stamps as last read, kept while no note of
// it changed since: every save, deletion or new note takes a stamp after every stamp held
// (nextStamp), so the highest stamp tells. A HotSync reads the mail database's unread table at
// its start and brings it up to date at its end.
struct LiveDocuments {
    int64_t latest = 0;
    std::vector<std::pair<DWORD, int64_t>> documents;
};

size_t keptBytes(const LiveDocuments& documents) {
    return sizeof documents + documents.documents.capacity() * sizeof documents.documents[0];
}

namespace {

// A live document: a data note not deleted. The SQL form and the form for a row read.
constexpr const char* kLiveDocument = "deleted = 0 AND (class & 32767) = 1";
bool isLiveDocument(int64_t deleted, int64_t noteClass) { return deleted == 0 && (noteClass & 32767) == 1; }

// Calls visit(id, added, live) for every note changed after the stamp (through the index of
// modified times): its first-save stamp and whether it is a live document now.
template <class Visit>
STATUS visitChanged(DbFile& file, int64_t after, Visit visit) {
    Stmt q(file, "SELECT id, added, deleted, class FROM notes WHERE modified > ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, after);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        visit(static_cast<DWORD>(q.integer(0)), q.integer(1), isLiveDocument(q.integer(2), q.integer(3)));
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Brings the kept documents up to date with the notes changed after their stamp: a document
// saved is put in (or stays), anything else (a deletion stub, a note of another class) goes.
STATUS takeChanges(DbFile& file, LiveDocuments* cache) {
    std::vector<std::pair<DWORD, int64_t>> live;
    Ids gone;
    if (STATUS st = visitChanged(file, cache->latest, [&](DWORD id, int64_t added, bool isLive) {
            if (isLive)
                live.emplace_back(id, added);
            else
                gone.push_back(id);
        }))
        return st;
    std::sort(live.begin(), live.end());
    std::sort(gone.begin(), gone.end());
    std::vector<std::pair<DWORD, int64_t>> merged;
    merged.reserve(cache->documents.size() + live.size());
    auto in = live.begin();
    for (const auto& d : cache->documents) {
        while (in != live.end() && in->first < d.first) merged.push_back(*in++);
        if (in != live.end() && in->first == d.first) continue;  // saved again: its new row follows
        if (!std::binary_search(gone.begin(), gone.end(), d.first)) merged.push_back(d);
    }
    merged.insert(merged.end(), in, live.end());
    cache->documents = std::move(merged);
    return NOERROR;
}

STATUS readDocuments(DbFile& file, int64_t seen, Documents* docs, Ids* addedSince) {
    docs->live.clear();
    if (addedSince) addedSince->clear();
    int64_t latest;
    if (STATUS st = Stmt(file, "SELECT max(modified) FROM notes").integerRow(-1, &latest)) return st;
    const bool kept = file.liveDocuments != nullptr;
    if (!kept) file.liveDocuments = std::make_shared<LiveDocuments>();
    LiveDocuments& cache = *file.liveDocuments;
    STATUS st = NOERROR;
    if (kept && cache.latest < latest) {
        // Only the notes changed since are read again (through the index of modified times).
        st = takeChanges(file, &cache);
    } else if (!kept || cache.latest != latest) {
        cache.documents.clear();
        static const std::string all = std::string("SELECT id, added FROM notes WHERE ") + kLiveDocument + " ORDER BY id";
        Stmt q(file, all.c_str());
        st = q.status();
        int rc = SQLITE_DONE;
        while (!st && (rc = q.step()) == SQLITE_ROW) cache.documents.emplace_back(static_cast<DWORD>(q.integer(0)), q.integer(1));
        if (!st && rc != SQLITE_DONE) st = sqlStatus(rc);
    }
    if (st) {
        file.liveDocuments.reset();  // read again in full next time
        return st;
    }
    cache.latest = latest;
    docs->live.reserve(cache.documents.size());
    for (const auto& d : cache.documents) {
        docs->live.push_back(d.first);
        if (addedSince && d.second >= seen) addedSince->push_back(d.first);
    }
    // Every later save is stamped after every stamp held now (nextStamp).
    docs->seen = latest + 1;
    return NOERROR;
}

STATUS readStored(DbFile& file, const std::string& user, Stored* out) {
    *out = Stored();
    Stmt q(file, "SELECT ids, seen FROM unread WHERE user = ?1");
    if (STATUS st = q.status()) return st;
    q.bindText(1, user);
    int rc = q.step();
    if (rc == SQLITE_DONE) return NOERROR;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    size_t size = 0;
    const uint8_t* bytes = q.blob(0, &size);
    if (size % 4 != 0 || (size && !bytes)) return ERR_CORRUPT;
    out->ids.resize(size / 4);
    if (size) std::memcpy(out->ids.data(), bytes, size);
    for (size_t i = 1; i < out->ids.size(); ++i)
        if (out->ids[i] <= out->ids[i - 1]) return ERR_CORRUPT;
    out->seen = q.integer(1);
    out->exists = true;
    return NOERROR;
}

// The stamp before which a stored table's IDs must be checked against every live document: the
// cutoff of the deletion stubs purged (a deletion made after the table was written may have
// gone with its stub), or the mark a copy of the database leaves (it leaves out notes and
// stubs: see leaveOutTraces).
STATUS unreadCutoff(DbFile& file, int64_t* cutoff) {
    int64_t copied = INT64_MIN;
    if (STATUS st = stubsCutoff(file, cutoff)) return st;
    if (STATUS st = Stmt(file, "SELECT value FROM meta WHERE key = 'unread_cutoff'").integerRow(INT64_MIN, &copied))
        return st;
    *cutoff = std::max(*cutoff, copied);
    return NOERROR;
}

// A stored table brought up to date from the notes changed since it was written alone: its IDs
// were live documents then (every table is stored so), every change since bears a later stamp
// (nextStamp), and none of those changes went since (see unreadCutoff). A note changed since
// that is no live document now leaves the table; a live document first saved since joins it.
STATUS changesSince(DbFile& file, Stored* now, Documents* docs) {
    int64_t latest;
    if (STATUS st = Stmt(file, "SELECT max(modified) FROM notes").integerRow(-1, &latest)) return st;
    Ids gone, added;
    const int64_t seen = now->seen, after = seen == INT64_MIN ? seen : seen - 1;
    if (STATUS st = visitChanged(file, after, [&](DWORD id, int64_t firstSaved, bool isLive) {
            if (!isLive)
                gone.push_back(id);
            else if (firstSaved >= seen)
                added.push_back(id);
        }))
        return st;
    std::sort(gone.begin(), gone.end());
    std::sort(added.begin(), added.end());
    now->ids = unite(subtract(now->ids, gone), added);
    docs->live.clear();
    docs->whole = false;
    docs->seen = latest + 1;
    return NOERROR;
}

// The IDs that are live documents now: from docs when it holds every live document; else each
// looked up when they are few and the file's documents are not kept in memory; else from every
// live document (readDocuments).
constexpr size_t kLookedUp = 256;
STATUS liveAmong(DbFile& file, const Documents& docs, const Ids& ids, Ids* out) {
    out->clear();
    if (ids.empty()) return NOERROR;
    if (docs.whole) {
        *out = intersect(ids, docs.live);
        return NOERROR;
    }
    if (!file.liveDocuments && ids.size() <= kLookedUp) {
        for (DWORD id : ids) {
            Stmt q(file, "SELECT deleted, class FROM notes WHERE id = ?1");
            q.bind(1, id);
            const int rc = q.step();
            if (rc == SQLITE_ROW && isLiveDocument(q.integer(0), q.integer(1))) out->push_back(id);
            else if (rc != SQLITE_ROW && rc != SQLITE_DONE) return sqlStatus(rc);
        }
        return NOERROR;
    }
    Documents all;
    if (STATUS st = readDocuments(file, 0, &all, nullptr)) return st;
    *out = intersect(ids, all.live);
    return NOERROR;
}

// base, changed by the caller into mine, merged into theirs, what the database holds now: the
// database's state with the caller's changes (IDs read and IDs made unread since base) applied,
// kept to live documents. Theirs holds live documents only: only the IDs the caller added are
// looked at.
STATUS mergeLive(DbFile& file, const Documents& docs, const Ids& theirs, const Ids& base, const Ids& mine, Ids* out) {
    Ids added;
    if (STATUS st = liveAmong(file, docs, subtract(mine, base), &added)) return st;
    *out = unite(subtract(theirs, subtract(base, mine)), added);
    return NOERROR;
}

// What the database holds for a user now: the stored IDs that are still documents, and the
// documents added since the table was written. Without the file's documents in memory, a
// stored table is brought up to date from the notes changed since it was written
// (changesSince; docs then does not hold every live document); else every live document is
// read, or the kept ones brought up to date.
STATUS current(DbFile& file, const std::string& user, Stored* now, Documents* docs) {
    if (STATUS st = readStored(file, user, now)) return st;
    if (now->exists && !file.liveDocuments) {
        int64_t cutoff;
        if (STATUS st = unreadCutoff(file, &cutoff)) return st;
        if (cutoff <= now->seen) return changesSince(file, now, docs);
    }
    docs->whole = true;
    Ids added;
    if (STATUS st = readDocuments(file, now->exists ? now->seen : 0, docs, now->exists ? &added : nullptr))
        return st;
    if (now->exists) now->ids = unite(intersect(now->ids, docs->live), added);
    return NOERROR;
}

STATUS store(DbFile& file, const std::string& user, const Ids& ids, int64_t seen) {
    Stmt q(file, "INSERT OR REPLACE INTO unread(user, ids, seen) VALUES(?1, ?2, ?3)");
    if (STATUS st = q.status()) return st;
    q.bindText(1, user).bind(2, ids.empty() ? "" : static_cast<const void*>(ids.data()), ids.size() * 4).bind(3, seen);
    return q.run();
}

// ---- Tables given out --------------------------------------------------------------------------

struct Given {
    uint64_t serial = 0;  // of the table's memory block
    std::string file;     // absolute path of the database
    std::string user;
    Ids base;  // what the engine last put into the table
};

std::map<DHANDLE, Given>& given() {
    static auto* tables = new std::map<DHANDLE, Given>();  // never destroyed, as the handle table
    static bool hooked = false;
    if (!hooked) {
        addShutdownHook([] { given().clear(); });
        hooked = true;
    }
    return *tables;
}

// Notes what the engine puts into tables it hands out, in two steps: made ready (all that can
// fail) before the transaction commits, and put in place (nothing that can fail) once it has.
class Remember {
public:
    ~Remember() {
        if (done_) return;
        for (DHANDLE table : added_) given().erase(table);
    }
    void prepare(DHANDLE table, const DbFile& file, const std::string& user, const Ids& base) {
        auto& g = given();
        for (auto it = g.begin(); it != g.end();) {  // forget tables that are gone
            MemBlock* b = findMem(it->first);
            it = (!b || b->serial != it->second.serial) ? g.erase(it) : std::next(it);
        }
        MemBlock* b = findMem(table);
        if (!b) return;
        entries_.reserve(entries_.size() + 1);
        added_.reserve(added_.size() + 1);
        Given entry{b->serial, file.path, user, base};
        if (g.try_emplace(table).second) added_.push_back(table);
        entries_.emplace_back(table, std::move(entry));
    }
    void done() noexcept {
        for (auto& e : entries_) std::swap(given().find(e.first)->second, e.second);
        done_ = true;
    }

private:
    std::vector<std::pair<DHANDLE, Given>> entries_;
    std::vector<DHANDLE> added_;  // entries made for tables not remembered before
    bool done_ = false;
};

const Given* recall(DHANDLE table, const DbFile& file) {
    auto& g = given();
    auto it = g.find(table);
    MemBlock* b = findMem(table);
    if (it == g.end() || !b || b->serial != it->second.serial || it->second.file != file.path) return nullptr;
    return &it->second;
}

// A caller's table: its IDs, refused when locked (the engine rewrites it in place).
STATUS callerTable(DHANDLE table, Ids* ids) {
    if (STATUS st = idTableIds(table, ids)) return st;
    return findMem(table)->locks ? ERR_LOCKED : NOERROR;
}

// Rewrites tables in place; every table is put back as it was when a later step fails.
class Rewrite {
public:
    ~Rewrite() {
        if (!done_)
            for (const Saved& s : saved_) {
                MemBlock* b = findMem(s.table);
                if (!b) continue;
                // The block never shrinks its capacity and is not locked: this cannot fail.
                reallocMem(b, static_cast<DWORD>(s.bytes.size()));
                std::memcpy(b->data, s.bytes.data(), s.bytes.size());
            }
    }
    STATUS set(DHANDLE table, const Ids& ids) {
        MemBlock* b = findMem(table);
        if (!b) return ERR_BAD_HANDLE;
        saved_.push_back({table, std::vector<uint8_t>(b->data, b->data + b->size)});
        return setIdTableIds(table, ids);
    }
    void keep() { done_ = true; }

private:
    struct Saved {
        DHANDLE table;
        std::vector<uint8_t> bytes;
    };
    std::vector<Saved> saved_;
    bool done_ = false;
};

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngDbGetUnreadTable(DBHANDLE db, const char* userName, WORD nameLength, BOOL create, DHANDLE* table) try {
    ENG_ENTRY("EngDbGetUnreadTable");
    if (table) *table = NULLHANDLE;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!table) return ERR_BAD_PARAM;
    std::string user;
    STATUS s = eng::userOf(userName, nameLength, &user);
    if (s || (s = eng::checkOwnList(*d, user, eng::Action::Read))) return s;
    eng::DbFile& file = *d->file;
    eng::Stored now;
    eng::Documents docs;
    {
        // A read, beside any writer: only a table to be made takes the write lock. Without a
        // stored table the documents are read only to make one (every document unread).
        eng::ReadTransaction read(file);
        if ((s = read.status()) || (s = eng::readStored(file, user, &now)) ||
            ((now.exists || create) && (s = eng::current(file, user, &now, &docs))) || (s = read.end()))
            return s;
    }
    std::optional<eng::Transaction> tx;
    if (!now.exists) {
        if (!create) return NOERROR;  // no table, and none asked for
        // A user without a table has every document unread: so it is given from the read, and
        // stored when the write lock is free at once, never waiting for a writer (else a later
        // call stores it: until then none stored means the same). Looked at again under the
        // lock: another writer may have stored one meanwhile.
        now.ids = docs.live;
        bool locked = false;
        if ((s = eng::beginWithoutWaiting(file, &tx, &locked))) return s;
        if (locked) {
            if ((s = eng::current(file, user, &now, &docs))) return s;
            if (!now.exists) {
                now.ids = docs.live;
                if ((s = eng::store(file, user, now.ids, docs.seen))) return s;
            }
        }
    }
    eng::HandleGuard h;
    if ((s = eng::newIdTable(now.ids, h.out()))) return s;
    eng::Remember remember;
    remember.prepare(h.get(), file, user, now.ids);
    if (tx && (s = tx->commit())) return s;
    remember.done();
    *table = h.release();
    return NOERROR;
} ENG_CATCH

STATUS EngDbSetUnreadTable(DBHANDLE db, const char* userName, WORD nameLength, BOOL flag, DHANDLE earlier,
                           DHANDLE unread) try {
    ENG_ENTRY("EngDbSetUnreadTable");
    (void)flag;  // every table is written at once
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::Ids mine, before;
    STATUS s = eng::callerTable(unread, &mine);
    if (s) return s;
    if (earlier != NULLHANDLE && (s = eng::callerTable(earlier, &before))) return s;
    std::string user;
    if ((s = eng::userOf(userName, nameLength, &user)) || (s = eng::checkOwnList(*d, user, eng::Action::Update)))
        return s;
    eng::DbFile& file = *d->file;
    eng::Transaction tx(file);
    if ((s = tx.status())) return s;
    eng::Stored now;
    eng::Documents docs;
    if ((s = eng::current(file, user, &now, &docs))) return s;
    // With the table as the caller had it before, only the caller's changes are applied, so
    // that changes stored meanwhile stay; otherwise the caller's table is stored as it is.
    eng::Ids result;
    if (now.exists && earlier != NULLHANDLE)
        s = eng::mergeLive(file, docs, now.ids, before, mine, &result);
    else
        s = eng::liveAmong(file, docs, mine, &result);
    if (s || (s = eng::store(file, user, result, docs.seen))) return s;
    eng::Rewrite rewrite;
    if ((s = rewrite.set(unread, result))) return s;
    if (earlier != NULLHANDLE && earlier != unread && (s = rewrite.set(earlier, result))) return s;
    eng::Remember remember;
    remember.prepare(unread, file, user, result);
    if (earlier != NULLHANDLE) remember.prepare(earlier, file, user, result);
    if ((s = tx.commit())) return s;
    rewrite.keep();
    remember.done();
    return NOERROR;
} ENG_CATCH

STATUS EngDbUpdateUnreadTable(DBHANDLE db, DHANDLE table) try {
    ENG_ENTRY("EngDbUpdateUnreadTable");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::Ids mine;
    STATUS s = eng::callerTable(table, &mine);
    if (s) return s;
    eng::DbFile& file = *d->file;
    // A read of what is stored (the caller's table alone changes), beside any writer.
    eng::ReadTransaction tx(file);
    if ((s = tx.status())) return s;
    const eng::Given* g = eng::recall(table, file);
    // A table given out for another user (before the current user changed) is theirs.
    if (g && (s = eng::checkOwnList(*d, g->user, eng::Action::Update))) return s;
    eng::Stored now;
    eng::Documents docs;
    eng::Ids result;
    if (g) {
        if ((s = eng::current(file, g->user, &now, &docs))) return s;
    } else {
        docs.whole = false;  // the table's IDs alone are looked at (liveAmong)
    }
    // A table the engine gave out for a user follows what is stored for that user (none stored:
    // every document unread, read whole by current), keeping the caller's changes; any other
    // table only loses the documents deleted since.
    if (g && !now.exists) now.ids = docs.live;
    if (g)
        s = eng::mergeLive(file, docs, now.ids, g->base, mine, &result);
    else
        s = eng::liveAmong(file, docs, mine, &result);
    if (s) return s;
    eng::Rewrite rewrite;
    if ((s = rewrite.set(table, result))) return s;
    eng::Remember remember;
    if (g) {
        const std::string user = g->user;  // the entry itself may be replaced
        remember.prepare(table, file, user, now.ids);
    }
    if ((s = tx.end())) return s;
    rewrite.keep();
    remember.done();
    return NOERROR;
} ENG_CATCH

}  // extern "C"
