// Note records: creation in memory, open, update (one transaction each), deletion into
// deletion stubs, header members, identity lookups, special notes and modified-note queries.
#include "acl.h"
#include "depositors.h"
#include "notes.h"
#include "objnames.h"
#include "objowners.h"
#include "objstream.h"
#include "security.h"
#include "versions.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

constexpr NOTEID kSpecialMask = 0xFFFF0000u;

STATUS rowById(DbFile& file, NOTEID id, NoteRow* row) {
    Stmt q(file, "SELECT " NOTE_ROW_COLUMNS " FROM notes WHERE id = ?1");
    q.bind(1, id);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    return readNoteRow(q, row);
}

// Items up to this size (16 KiB) come along when a row is read for its information, for an
// open that follows; larger ones are left on disk.
constexpr int kRecentItemsMax = 16384;

// Lowers the connection's length limit while a query steps: a value over it fails the step with
// SQLITE_TOOBIG from its stored length, before SQLite reads it (overflow pages included) or
// copies it. A test of length() in the query would copy every small value once more.
class LengthLimit {
public:
    LengthLimit(sqlite3* sql, int limit) : sql_(sql), saved_(sqlite3_limit(sql, SQLITE_LIMIT_LENGTH, limit)) {}
    ~LengthLimit() { sqlite3_limit(sql_, SQLITE_LIMIT_LENGTH, saved_); }
    LengthLimit(const LengthLimit&) = delete;
    LengthLimit& operator=(const LengthLimit&) = delete;

private:
    sqlite3* sql_;
    int saved_;
};

// The row of a note ID for its information (EngNoteGetInfoById): kept with its small items in
// the file's recent row, with the data version it was read in. A row whose items are over the
// limit is read again without them.
STATUS infoById(DbFile& file, NOTEID id, NoteRow* row) {
    RecentRow& recent = file.recent;
    recent.valid = false;
    // The log index header before the query and while it holds its read transaction: when the
    // two agree, the query read the state that header stands for. Only a query that begins its
    // own read transaction tells it (another statement under way keeps an older state).
    // A note read held from a caller's read before reads the latest state: this call's entry
    // let it go otherwise (DbFile::holdNoteRead).
    WalHeader before;
    const bool held = file.heldNoteRead(&before);
    const bool ownRead = held || (file.idle() && file.walHeader(&before));
    Stmt q(file, "SELECT " NOTE_ROW_COLUMNS ", items FROM notes WHERE id = ?1");
    q.bind(1, id);
    int rc;
    {
        LengthLimit limit(file.sql, kRecentItemsMax);
        rc = q.step();
    }
    if (rc == SQLITE_TOOBIG) return rowById(file, id, row);
    if (rc == SQLITE_DONE) return ERR_NOTE_NOT_FOUND;
    if (rc != SQLITE_ROW) return sqlStatus(rc);
    if (STATUS st = readNoteRow(q, row)) return st;
    // Inside a transaction of the engine's own connection neither the log index header nor the
    // data version tells its uncommitted changes yet: nothing is kept then.
    if (q.isNull(kNoteRowColumns) || sqlite3_get_autocommit(file.sql) == 0) return NOERROR;
    // The state the query read is told by the log index header when it read the same before
    // the query and while it holds its read transaction; else by the data version, read while
    // the query holds that transaction.
    recent.walKnown = ownRead && file.walHeader(&recent.wal) && recent.wal == before;
    // The read is held for the caller's next read of a note when it stands for a known state
    // and no other engine function made this call.
    if (recent.walKnown && !held && outermostCall()) file.holdNoteRead(recent.wal);
    if (!recent.walKnown && !file.dataVersion(&recent.version)) return NOERROR;
    size_t size = 0;
    const uint8_t* items = q.blob(kNoteRowColumns, &size);
    recent.items.assign(items, items + size);
    recent.row = *row;
    recent.valid = true;
    return NOERROR;
}

// Nothing was committed to the file since the recent row was read: its log index header reads
// the same (no transaction needed), else the data version, read in a transaction of its own.
// A row known by its header whose header reads otherwise now is read again: every commit
// changes the header.
bool recentIsCurrent(DbFile& file, const RecentRow& recent) {
    if (recent.walKnown) {
        WalHeader now;
        return file.idleButHeldRead() && file.walHeader(&now) && now == recent.wal;
    }
    uint32_t version;
    return file.currentDataVersion(&version) && version == recent.version;
}

STATUS rowByUnid(DbFile& file, const UNIVERSALNOTEID& unid, NoteRow* row) {
    Stmt q(file, "SELECT " NOTE_ROW_COLUMNS " FROM notes WHERE unid = ?1");
    q.bind(1, &unid, sizeof unid);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    return readNoteRow(q, row);
}

ORIGINATORID oidOf(const NoteRow& row) {
    ORIGINATORID oid{};
    oid.File = row.unid.File;
    oid.Note = row.unid.Note;
    oid.Sequence = row.seq;
    oid.SequenceTime = timedateFromHundredths(row.seqTime);
    return oid;
}

// The file part of a new universal ID: a random 32-bit prefix drawn once per process, then a
// counter from a random start, both stored most significant byte first. Universal IDs made
// one after the other thus sort together, so the index of universal IDs grows at its end
// instead of at random places (one page written per new note, not one read and written at
// random); the prefix and start keep processes apart (a process made by fork() draws its own),
// the creation time does the rest.
TIMEDATE newFilePart() {
    static unsigned drawnIn = 0;
    static uint64_t prefix = 0;
    static uint32_t counter = 0;
    if (drawnIn != processGeneration()) {
        drawnIn = processGeneration();
        prefix = randomBits() & 0xFFFFFFFF00000000ull;
        counter = static_cast<uint32_t>(randomBits());
    }
    const uint64_t value = prefix | counter++;
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(value >> (56 - 8 * i));
    TIMEDATE file;
    std::memcpy(&file, bytes, sizeof file);
    return file;
}

ORIGINATORID newOid(int64_t now) {
    ORIGINATORID oid{};
    oid.File = newFilePart();
    oid.Note = timedateFromHundredths(now);  // bytes 8-15 of the universal ID: its creation time
    oid.Sequence = 0;
    oid.SequenceTime = oid.Note;
    return oid;
}

void fillInfo(const NoteRow& row, ORIGINATORID* oid, TIMEDATE* modified, WORD* noteClass) {
    if (oid) *oid = oidOf(row);
    if (modified) *modified = timedateFromHundredths(row.modified);
    if (noteClass) *noteClass = row.noteClass;
}

// keep: the vector holding the items' bytes, for the note to take over (decodeItems).
STATUS makeNote(DBHANDLE handle, const NoteRow& row, const uint8_t* items, size_t size, std::unique_ptr<Note>* out,
                std::vector<uint8_t>* keep = nullptr) {
    if (row.deleted) return ERR_NOTE_NOT_OPENABLE;
    auto note = std::make_unique<Note>();
    note->db = handle;
    note->id = row.id;
    note->oid = oidOf(row);
    note->noteClass = row.noteClass;
    note->privileges = row.privileges;
    note->flags = row.flags;
    note->modified = row.modified;
    note->added = row.added;
    if (STATUS st = decodeItems(*note, items, size, row.modified, keep)) return st;
    *out = std::move(note);
    return NOERROR;
}

STATUS loadNote(Database& db, DBHANDLE handle, NOTEID id, std::unique_ptr<Note>* out) {
    DbFile& file = *db.file;
    RecentRow& recent = file.recent;
    if (recent.valid && recent.row.id == id) {
        // The row read for the note's information, when nothing was committed since. The note
        // takes its items' bytes over: the row is kept no longer.
        recent.valid = false;
        if (sqlite3_get_autocommit(file.sql) != 0 && recentIsCurrent(file, recent))
            return makeNote(handle, recent.row, recent.items.data(), recent.items.size(), out, &recent.items);
    }
    Stmt q(file, "SELECT " NOTE_ROW_COLUMNS ", items FROM notes WHERE id = ?1");
    q.bind(1, id);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    NoteRow row;
    if (STATUS st = readNoteRow(q, &row)) return st;
    size_t size = 0;
    const uint8_t* items = q.blob(kNoteRowColumns, &size);
    return makeNote(handle, row, items, size, out);
}

// ---- Storing a note ----------------------------------------------------------------------------

// What an update writes, worked out from the note in memory.
struct NoteImage {
    std::vector<const uint8_t*> values;  // each item's value bytes
    std::vector<uint64_t> hashes;  // of each item's flags and value, as stored now
    bool isResponse = false;
    UNIVERSALNOTEID parent{};
    bool hasTitle = false;
    std::string title;
    int64_t stamp = 0;             // the update's stamp
    std::vector<int64_t> stamps;   // each item's change stamp
    std::string items;             // the serialised items
    std::string summary;           // the summary items alone
    bool hasSummary = false;       // false: stored as NULL (the items could not be read back)
    std::vector<SavedItem> savedItems;  // each item's name and whether the update changed it
    std::string versions;          // what the version descends from (versions.h)

    // Empties the image and keeps its buffers.
    void clear() {
        values.clear();
        hashes.clear();
        isResponse = false;
        parent = UNIVERSALNOTEID{};
        hasTitle = false;
        title.clear();
        stamp = 0;
        stamps.clear();
        items.clear();
        summary.clear();
        hasSummary = false;
        savedItems.clear();
        versions.clear();
    }
};

// Buffers up to these sizes are kept from one update to the next; a larger note lets its own go.
constexpr size_t kKeptImageBytes = 64 * 1024;
constexpr size_t kKeptImageItems = 1024;

std::unique_ptr<NoteImage>& keptImage() {
    static auto* kept = new std::unique_ptr<NoteImage>();  // never destroyed, as the handle table
    return *kept;
}

// The image of one update. Its buffers come from the update before (updates run one at a time,
// under the engine lock), so that a save allocates nothing for them once they have grown to a
// note's size; an update made while another is under way gets buffers of its own.
class ImageLease {
public:
    ImageLease() : image_(std::move(keptImage())) {
        if (!image_) image_ = std::make_unique<NoteImage>();
    }
    ~ImageLease() {
        if (image_->items.capacity() > kKeptImageBytes || image_->summary.capacity() > kKeptImageBytes || image_->values.capacity() > kKeptImageItems) return;
        image_->clear();
        keptImage() = std::move(image_);
    }
    ImageLease(const ImageLease&) = delete;
    ImageLease& operator=(const ImageLease&) = delete;
    NoteImage& image() { return *image_; }

private:
    std::unique_ptr<NoteImage> image_;
};

// Where an update goes: a new row, or the stored row of the note's ID or universal ID.
struct Target {
    NOTEID id = 0;
    bool exists = false;
    NoteRow existing;
};

// Checks every value whose layout the engine knows, and takes what the row needs besides the
// items: the parent and the title. Sealed values in a note without its "$Seal" item could never
// be opened again: such a note is refused.
STATUS describeNote(const Note& note, NoteImage* image) {
    image->values.reserve(note.items.size());
    image->hashes.reserve(note.items.size());
    bool anySealed = false;
    for (const Item& item : note.items) {
        const uint8_t* value = itemValue(item);
        if (!value) return ERR_CORRUPT;
        if (STATUS st = checkValue(value, item.length)) return st;
        anySealed = anySealed || readWord(value) == TYPE_SEALED;
        image->values.push_back(value);
        image->hashes.push_back(valueHash(item.flags, value, item.length));
    }
    if (anySealed && !firstItemNamed(note, "$Seal")) return ERR_SEC_TAMPERED;
    image->isResponse = noteParent(note, &image->parent);
    image->hasTitle = (note.noteClass & 0x7FFE) != 0 && titleText(note, &image->title);
    return NOERROR;
}

// Serialises the items with their change stamps: items changed since they were read (given a
// new value, or written in place) take the update's stamp.
STATUS encodeNote(const Note& note, NoteImage* image) {
    image->stamps.reserve(note.items.size());
    image->savedItems.reserve(note.items.size());
    for (size_t i = 0; i < note.items.size(); ++i) {
        const Item& item = note.items[i];
        const bool changed = item.changed || image->hashes[i] != savedHash(note, item);
        image->stamps.push_back(changed ? image->stamp : item.modified);
        image->savedItems.push_back({item.name, changed});
    }
    if (STATUS st = encodeItems(note, image->stamps, &image->items, &image->values)) return st;
    image->hasSummary = summaryOfItems(reinterpret_cast<const uint8_t*>(image->items.data()), image->items.size(),
                                       &image->summary);
    return NOERROR;
}

// The row the note goes to. A new note that brings the universal ID of a stored note replaces
// it; a note with an ID must find its live row there, of the same universal ID: a note moved to
// another database with its old ID never overwrites a stranger.
STATUS findTarget(DbFile& file, const Note& note, Target* target) {
    const UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
    target->id = note.id;
    if (note.id == 0) {
        if (note.freshUnid) return NOERROR;  // made by EngNoteCreate: no stored note has it
        STATUS st = rowByUnid(file, unid, &target->existing);
        if (st == ERR_NOTE_NOT_FOUND) return NOERROR;
        if (st) return st;
        target->exists = true;
        target->id = target->existing.id;
        return NOERROR;
    }
    if (STATUS st = rowById(file, note.id, &target->existing)) return st;
    if (target->existing.deleted) return ERR_NOTE_DELETED;
    if (std::memcmp(&target->existing.unid, &unid, sizeof unid) != 0) return ERR_BAD_PARAM;
    target->exists = true;
    return NOERROR;
}

// A save through a handle never undoes a change it did not see: the stored note must be the
// version the handle was opened on or last stored (its sequence and sequence time, and the
// file's change stamp of it, since another replica's version made in the same hundredth shares
// the first two and replication writes it with a stamp of its own), else ERR_NOTE_CHANGED and
// nothing is stored, whatever the note holds. A new note that brings the universal ID of a
// stored one (a copy put in its place) replaces it, as it means to.
STATUS checkUnchanged(const Note& note, const Target& target) {
    if (note.id == 0 || !target.exists) return NOERROR;
    const TIMEDATE stored = timedateFromHundredths(target.existing.seqTime);
    return target.existing.seq == note.oid.Sequence && stored.Innards[0] == note.oid.SequenceTime.Innards[0] &&
                   stored.Innards[1] == note.oid.SequenceTime.Innards[1] && target.existing.modified == note.modified
               ? NOERROR
               : ERR_NOTE_CHANGED;
}

// What the new version descends from: the stored version it replaces (none for a note new to
// the file), changed here.
STATUS recordVersions(DbFile& file, const Target& target, DWORD seq, NoteImage* image) {
    uint64_t replica;
    if (STATUS st = versionReplica(file, &replica)) return st;
    NoteVersions before;
    if (target.exists)
        if (STATUS st = storedVersions(file, target.existing, &before)) return st;
    writeVersions(changedVersions(target.exists ? &before : nullptr, replica, seq, image->stamp, image->savedItems,
                                  false),
                  &image->versions);
    return NOERROR;
}

// A response never answers itself, nor one of its own responses: the parents of its parent,
// walked up through the parent index, never lead back to the note (ERR_RESPONSE_LOOP).
STATUS checkParentChain(DbFile& file, const Note& note, const NoteImage& image) {
    if (!image.isResponse) return NOERROR;
    const UNIVERSALNOTEID self{note.oid.File, note.oid.Note};
    UNIVERSALNOTEID at = image.parent;
    std::vector<UNIVERSALNOTEID> seen;
    for (;;) {
        if (std::memcmp(&at, &self, sizeof at) == 0) return ERR_RESPONSE_LOOP;
        // A loop stored before (by replication) ends the walk where it closes.
        const auto same = [&](const UNIVERSALNOTEID& u) { return std::memcmp(&u, &at, sizeof u) == 0; };
        if (std::any_of(seen.begin(), seen.end(), same)) return NOERROR;
        seen.push_back(at);
        Stmt q(file, "SELECT r.parent FROM notes n JOIN refs r ON r.id = n.id WHERE n.unid = ?1");
        q.bind(1, &at, sizeof at);
        const int rc = q.step();
        if (rc == SQLITE_DONE) return NOERROR;
        if (rc != SQLITE_ROW) return sqlStatus(rc);
        size_t size = 0;
        const uint8_t* parent = q.blob(0, &size);
        if (!parent || size != sizeof at) return NOERROR;
        std::memcpy(&at, parent, sizeof at);
    }
}

// Writes the note's row (inside the caller's transaction) and its entry in the parent index.
// A new row takes the next ID (one above the highest, since rows are never removed: deletion
// stubs keep theirs); the target's ID is the note's ID afterwards.
//
// An update names only the columns that may change: SQLite rewrites the entry of every index
// that holds a column the statement sets, whether or not its value changes, and in a large
// database each is a page read and written at random. The universal ID never changes (the
// target has the note's); the class, the first save and the stub mark mostly stay.
STATUS writeRow(DbFile& file, const Note& note, const NoteImage& image, DWORD seq, int64_t added, Target* target) {
    const UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
    const bool same = target->exists && !target->existing.deleted && target->existing.noteClass == note.noteClass &&
                      target->existing.added == added;
    Stmt q(file, !target->exists ? "INSERT INTO notes(id, unid, seq, seq_time, class, modified, added, deleted, privileges,"
                                   " flags, title, summary, items, versions)"
                                   " VALUES(?1, ?2, ?3, ?4, ?5, ?4, ?6, 0, ?7, ?8, ?9, ?11, ?10, ?12)"
                 : same ? "UPDATE notes SET seq = ?3, seq_time = ?4, modified = ?4, privileges = ?7, flags = ?8,"
                          " title = ?9, summary = ?11, items = ?10, versions = ?12 WHERE id = ?1"
                        : "UPDATE notes SET seq = ?3, seq_time = ?4, class = ?5, modified = ?4, added = ?6, deleted = 0,"
                          " privileges = ?7, flags = ?8, title = ?9, summary = ?11, items = ?10, versions = ?12"
                          " WHERE id = ?1");
    if (target->exists)
        q.bind(1, target->id);
    else
        q.bindNull(1);
    // The universal ID and the items outlive the statement's step: bound without a copy.
    q.bindStatic(2, &unid, sizeof unid).bind(3, seq).bind(4, image.stamp).bind(5, note.noteClass);
    q.bind(6, added).bind(7, note.privileges).bind(8, note.flags);
    if (image.hasTitle)
        q.bindText(9, image.title);
    else
        q.bindNull(9);
    q.bindStatic(10, image.items.data(), image.items.size());
    if (image.hasSummary)
        q.bindStatic(11, image.summary.data(), image.summary.size());
    else
        q.bindNull(11);
    if (image.versions.empty())
        q.bindNull(12);
    else
        q.bindStatic(12, image.versions.data(), image.versions.size());
    if (STATUS st = q.run()) return st;
    const auto* items = reinterpret_cast<const uint8_t*>(image.items.data());
    if (target->exists) {
        if (STATUS st = indexReaders(file, target->id, note.noteClass, false, items, image.items.size())) return st;
        return indexParent(file, target->id, image.isResponse ? &image.parent : nullptr);
    }
    const int64_t rowid = sqlite3_last_insert_rowid(file.sql);
    if (rowid <= 0 || (rowid & NOTEID_DELETED_MASK) || rowid > 0xFFFFFFFFll) return ERR_TOO_BIG;
    target->id = static_cast<NOTEID>(rowid);
    if (STATUS st = indexReaders(file, target->id, note.noteClass, false, items, image.items.size(), true)) return st;
    // A new ID has no parent entry yet.
    return image.isResponse ? indexParent(file, target->id, &image.parent) : NOERROR;
}

// The note in memory after its update: its identity, stamps and the items as stored.
void markStored(Note& note, const NoteImage& image, NOTEID id, DWORD seq, int64_t added) {
    for (size_t i = 0; i < note.items.size(); ++i) {
        Item& item = note.items[i];
        item.modified = image.stamps[i];
        setSavedHash(item, image.hashes[i]);
        item.changed = false;
    }
    note.storedItems = {};  // every saved hash is known now
    forgetResponses(note);
    note.freshUnid = false;
    note.id = id;
    note.oid.Sequence = seq;
    note.oid.SequenceTime = timedateFromHundredths(image.stamp);
    note.modified = image.stamp;
    note.added = added;
}

// Writes a note's row in one transaction: a crash leaves the note as before or as after.
STATUS storeNote(Note& note) {
    STATUS st;
    Database* db = findDatabase(note.db, &st);
    if (!db) return st;
    // A private design note records its owner, a document who saved it, before it is described:
    // the items are stored. The author's list goes again when the store fails.
    AuthorChange author(note);
    if (((note.noteClass & NOTE_CLASS_PRIVATE) && guardedClass(note.noteClass)) ||
        (note.noteClass & NOTE_CLASS_DOCUMENT)) {
        Target before;
        if ((st = findTarget(*db->file, note, &before)) ||
            (st = recordPrivateOwner(*db, note, before.exists ? &before.existing : nullptr)) ||
            (st = recordAuthor(*db, before.exists ? &before.existing : nullptr, &author)))
            return st;
    }
    // A document of one who may not read what it deposits records its depositor the same way.
    if ((st = recordDepositor(*db, note))) return st;
    ImageLease lease;
    NoteImage& image = lease.image();
    if ((st = describeNote(note, &image))) return st;
    DbFile& file = *db->file;
    Transaction tx(file);
    Target target;
    if ((st = tx.status()) || (st = nextStamp(file, &image.stamp)) || (st = encodeNote(note, &image)) ||
        (st = findTarget(file, note, &target)) || (st = checkUnchanged(note, target)) ||
        (st = checkParentChain(file, note, image)) ||
        (st = checkStore(*db, target.exists ? &target.existing : nullptr, note.noteClass, image.items)))
        return st;
    const DWORD seq = std::max(note.oid.Sequence, target.exists ? target.existing.seq : 0) + 1;
    const int64_t added = target.exists && !target.existing.deleted ? target.existing.added : image.stamp;
    if ((st = recordVersions(file, target, seq, &image)) || (st = writeRow(file, note, image, seq, added, &target)))
        return st;
    // The objects the stored note named and this one dropped go with the change; so do the
    // copies made for this note that it dropped before they were ever stored.
    const auto unstored = [&note](DWORD id) {
        return std::find(note.unstoredObjects.begin(), note.unstoredObjects.end(), id) != note.unstoredObjects.end();
    };
    // Only the note's own objects are freed here, or those this process made for it: a value
    // can name another note's object (one the sender of a replicated note had lost names the
    // receiver's object of that ID), and another process may hold what it made for a note this
    // one was copied from (a process made by fork()).
    bool scrub = false;
    for (const Note::DroppedObject& d : note.droppedObjects) {
        if (d.file.lock().get() != &file || !(target.exists || unstored(d.id))) continue;
        st = noteHoldsObject(file, target.id, d.id);
        if (st == ERR_OBJECT_NOT_FOUND) continue;  // gone already, or none of this note's
        if (st) return st;
        if ((st = freeObject(file, d.id))) return st;
        scrub = scrub || d.secret;
    }
    // The note owns what its values name; a value naming an object that is gone fails the store.
    if ((st = ownStoredObjects(file, note, target.id, image.values))) return st;
    const UNIVERSALNOTEID unid{note.oid.File, note.oid.Note};
    if (note.sealedObjectsSeen) {
        // Sealed file values hide the objects they name: they are listed in the clear, under
        // the IDs they named where the note came from.
        std::vector<ObjectName> names;
        for (DWORD id : note.sealedObjects) {
            ObjectName name{id, id};
            if ((st = noteNamedObject(file, note, id, &name.named))) return st;
            names.push_back(name);
        }
        if ((st = listObjects(file, unid, names, note.sealedObjectsWhole))) return st;
    } else if (note.sealedListHeld) {
        // A copy of an encrypted note that was not decrypted: the list it holds names its copies.
        std::vector<ObjectName> names;
        for (const auto& listed : note.sealedList) names.push_back({listed.first, listed.second});
        if ((st = listObjects(file, unid, names, true))) return st;
    }
    // A new note only adds rows (listing sealed objects may replace rows: not counted as adding).
    if (!target.exists && !note.sealedObjectsSeen && !note.sealedListHeld) tx.addsOnly();
    if ((st = tx.commit())) return st;
    author.keep();
    // The note's stamp is now the highest of the file: the next update can start from it.
    file.markStamp(image.stamp);
    if (file.storedStamps) file.storedStamps->push_back(image.stamp);
    markStored(note, image, target.id, seq, added);
    note.droppedObjects.clear();
    note.unstoredObjects.clear();
    note.sealedListHeld = false;  // its database lists them now
    note.sealedList.clear();
    if (scrub) {
        // The freed pages are zeroed in the file; the log still holds the clear bytes as they
        // were written, so it is folded into the file and cut to nothing. Best effort: a reader
        // in another process may hold it, and the log is overwritten as it is used again; the
        // note is stored either way, so a failure here is not the update's. A walk of this
        // process that holds a read of the file lets go first: the fold would wait for it.
        file.letHoldersGo();
        const int rc = sqlite3_wal_checkpoint_v2(file.sql, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        static_cast<void>(rc);
    }
    return NOERROR;
}

}  // namespace

// Turns a stored note into a deletion stub: its items go, its identity and class stay.
// The row is taken out and a new one put in its place rather than updated: an update would
// leave the small stub alone on the page the note's body filled, a deletion lets SQLite merge
// that page with its neighbours, so that the space comes free for other notes. A view's stored
// index goes with it; its unid is added to *views, for the index kept in memory to go once the
// transaction is committed (forgetViews).
STATUS stubNote(Database& db, NOTEID id, int64_t stamp, bool missingIsError, std::vector<UNIVERSALNOTEID>* views) {
    DbFile& file = *db.file;
    NoteRow row;
    STATUS st = rowById(file, id, &row);
    if (st == ERR_NOTE_NOT_FOUND && !missingIsError) return NOERROR;
    if (st) return st;
    if (row.deleted) return missingIsError ? ERR_NOTE_DELETED : NOERROR;
    if ((st = checkStoredNote(db, Action::Delete, id, row.noteClass))) return st;
    // The note's own objects go with it (an agent's run information among them): those it
    // owns, never another note's that a value names.
    if ((st = freeNoteObjects(file, id, row.unid))) return st;
    if (row.noteClass & NOTE_CLASS_VIEW) {
        if ((st = view::dropStoredIndex(file, row.unid))) return st;
        views->push_back(row.unid);
    }
    // The deletion is a version of the note too, made over the one it deletes.
    NoteVersions before;
    uint64_t replica;
    if ((st = storedVersions(file, row, &before)) || (st = versionReplica(file, &replica))) return st;
    std::string versions;
    writeVersions(changedVersions(&before, replica, row.seq + 1, stamp, {}, true), &versions);
    {
        Stmt q(file, "DELETE FROM notes WHERE id = ?1");
        q.bind(1, id);
        if ((st = q.run())) return st;
    }
    {
        Stmt q(file,
               "INSERT INTO notes(id, unid, seq, seq_time, class, modified, added, deleted, privileges, flags,"
               " title, summary, items, versions) VALUES(?1, ?2, ?3, ?4, ?5, ?4, ?6, 1, ?7, ?8, NULL, NULL, NULL, ?9)");
        q.bind(1, id).bind(2, &row.unid, sizeof row.unid).bind(3, int64_t(row.seq) + 1).bind(4, stamp);
        q.bind(5, row.noteClass).bind(6, row.added).bind(7, row.privileges).bind(8, row.flags);
        if (versions.empty())
            q.bindNull(9);
        else
            q.bindStatic(9, versions.data(), versions.size());
        if ((st = q.run())) return st;
    }
    if ((st = indexReaders(file, id, row.noteClass, true, nullptr, 0))) return st;
    return indexParent(file, id, nullptr);
}

void forgetViews(DbFile& file, const std::vector<UNIVERSALNOTEID>& views) {
    for (const UNIVERSALNOTEID& unid : views) view::forgetIndex(file, unid);
}

STATUS purgeOldStubs(DbFile& file, int64_t stamp) {
    int64_t days = 0, last = 0;
    STATUS st;
    if ((st = Stmt(file, "SELECT value FROM meta WHERE key = 'replica_remove_days'").integerRow(0, &days)) ||
        (st = Stmt(file, "SELECT value FROM meta WHERE key = 'stubs_purged'").integerRow(0, &last)))
        return st;
    if (days <= 0 || stamp - last < kHundredthsPerDay) return NOERROR;
    const int64_t cutoff = stamp - days * kHundredthsPerDay;
    Stmt q(file, "DELETE FROM notes WHERE deleted = 1 AND modified < ?1");
    if ((st = q.status())) return st;
    q.bind(1, cutoff);
    if ((st = q.run())) return st;
    // What was taken in step by step from a stamp before the cutoff (view and full-text
    // indexes) has missed those deletions for good: it is built anew.
    int64_t before = 0;
    if ((st = Stmt(file, "SELECT value FROM meta WHERE key = 'stubs_cutoff'").integerRow(0, &before))) return st;
    if ((st = setMeta(file, "stubs_purged", stamp))) return st;
    return cutoff > before ? setMeta(file, "stubs_cutoff", cutoff) : NOERROR;
}

namespace {

// Runs a deletion (a transaction of its own); one that met a full disk runs once more, after
// the log is folded back (see Transaction): it then writes into the log's own space, so that
// a deletion, which frees space, is not refused for want of it.
template <class F>
STATUS deleteWithRoom(DbFile& file, F attempt) {
    STATUS st = attempt();
    if (st == ERR_DISK_FULL && file.logWaiting()) {
        clearFailure();
        st = attempt();
    }
    return st;
}

}  // namespace

STATUS stubsCutoff(DbFile& file, int64_t* cutoff) {
    return Stmt(file, "SELECT value FROM meta WHERE key = 'stubs_cutoff'").integerRow(INT64_MIN, cutoff);
}

STATUS readUnid(const Stmt& q, int column, UNIVERSALNOTEID* unid) {
    size_t size = 0;
    const uint8_t* bytes = q.blob(column, &size);
    if (!bytes || size != sizeof(UNIVERSALNOTEID)) return ERR_CORRUPT;
    std::memcpy(unid, bytes, sizeof *unid);
    return NOERROR;
}

STATUS readNoteRow(const Stmt& q, NoteRow* row, int first) {
    row->id = static_cast<NOTEID>(q.integer(first));
    if (STATUS st = readUnid(q, first + kNoteRowUnid, &row->unid)) return st;
    row->seq = static_cast<DWORD>(q.integer(first + 2));
    row->seqTime = q.integer(first + 3);
    row->noteClass = static_cast<WORD>(q.integer(first + 4));
    row->modified = q.integer(first + 5);
    row->added = q.integer(first + 6);
    row->deleted = q.integer(first + 7) != 0;
    row->privileges = static_cast<WORD>(q.integer(first + 8));
    row->flags = static_cast<WORD>(q.integer(first + 9));
    return NOERROR;
}

namespace {

// A closing note's stored items (taken over from its file's recent row) go back to that row
// as room for the next row it keeps, when it keeps none now: reading note after note then
// allocates no buffer for each.
void returnStoredItems(Note& note) {
    if (note.storedItems.capacity() == 0) return;
    STATUS st;
    Database* db = findDatabase(note.db, &st);
    if (!db) return;
    RecentRow& recent = db->file->recent;
    if (!recent.valid && recent.items.capacity() < note.storedItems.capacity()) recent.items.swap(note.storedItems);
}

}  // namespace

}  // namespace eng

using eng::Database;
using eng::Note;

extern "C" {

STATUS EngNoteCreate(DBHANDLE db, NOTEHANDLE* note) try {
    ENG_ENTRY("EngNoteCreate");
    if (note) *note = NULLHANDLE;
    STATUS st;
    if (!eng::findDatabase(db, &st)) return st;
    if (!note) return ERR_BAD_PARAM;
    auto n = std::make_unique<Note>();
    n->db = db;
    n->modified = eng::nowHundredths();
    n->oid = eng::newOid(n->modified);
    n->freshUnid = true;
    DHANDLE h = eng::addHandle(eng::Kind::Note, std::move(n));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *note = h;
    return NOERROR;
} ENG_CATCH

STATUS EngNoteOpen(DBHANDLE db, NOTEID id, WORD flags, NOTEHANDLE* note) try {
    ENG_ENTRY("EngNoteOpen");
    if (note) *note = NULLHANDLE;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!note) return ERR_BAD_PARAM;
    if ((id & eng::kSpecialMask) == eng::kSpecialMask) {
        if ((st = eng::specialNoteId(*d->file, static_cast<WORD>(id), &id))) return st;
    } else if (id & NOTEID_DELETED_MASK) {
        return ERR_NOTE_NOT_OPENABLE;
    }
    std::unique_ptr<Note> n;
    if ((st = eng::loadNote(*d, db, id, &n))) return st;
    if ((st = eng::checkOpenNote(*d, eng::Action::Read, *n))) return st;
    // Every open reads the whole note; the response information is read now when asked for.
    if ((flags & OPEN_RESPONSE_INFO) && (st = eng::readResponses(*n))) return st;
    DHANDLE h = eng::addHandle(eng::Kind::Note, std::move(n));
    if (h == NULLHANDLE) return ERR_MEMORY;
    *note = h;
    return NOERROR;
} ENG_CATCH

STATUS EngNoteClose(NOTEHANDLE note) try {
    // Like the header calls and a new originator ID, a close leaves a duplicate borrowing its
    // source's objects: a copy into another database (duplicate, close the source, rewrite the
    // header) writes nothing into the source's (noteobjects.cpp).
    ENG_ENTRY_LEAVING_PENDING("EngNoteClose");
    // The handle is looked up once: taken out of the table, the note goes when `n` does.
    std::unique_ptr<eng::Object> n = eng::releaseHandle(note, eng::Kind::Note);
    if (!n) return ERR_BAD_HANDLE;
    eng::freeUnstoredObjects(static_cast<Note&>(*n));
    eng::returnStoredItems(static_cast<Note&>(*n));
    return NOERROR;
} ENG_CATCH

STATUS EngNoteUpdate(NOTEHANDLE note, WORD flags) try {
    ENG_ENTRY("EngNoteUpdate");
    eng_scope_.recordFlags(flags);  // UPDATE_OPTION and the caller's flags: every update is stored at once
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    // An agent's run information is its own, whatever road the note came by.
    if (STATUS st = eng::prepareRunInfo(*n)) return st;
    return eng::storeWithSeal(*n, eng::storeNote);
} ENG_CATCH

STATUS EngNoteDelete(DBHANDLE db, NOTEID id, WORD flags) try {
    ENG_ENTRY("EngNoteDelete");
    eng_scope_.recordFlags(flags);
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (id & NOTEID_DELETED_MASK) return ERR_NOTE_DELETED;
    return eng::deleteWithRoom(*d->file, [&]() -> STATUS {
        eng::Transaction tx(*d->file);
        STATUS s;
        int64_t stamp;
        std::vector<UNIVERSALNOTEID> views;
        if ((s = tx.status()) || (s = eng::nextStamp(*d->file, &stamp)) ||
            (s = eng::stubNote(*d, id, stamp, true, &views)) || (s = eng::purgeOldStubs(*d->file, stamp)) ||
            (s = tx.commit()))
            return s;
        eng::forgetViews(*d->file, views);
        return NOERROR;
    });
} ENG_CATCH

STATUS EngNoteDuplicate(NOTEHANDLE note, NOTEHANDLE* copy) try {
    ENG_ENTRY("EngNoteDuplicate");
    if (copy) *copy = NULLHANDLE;
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!copy) return ERR_BAD_PARAM;
    std::unique_ptr<Note> c = eng::copyNoteHeader(*n);
    c->seal = n->seal;
    // The objects of sealed file values that a note not decrypted names are known by its list:
    // the duplicate holds it, to get copies of its own as it does of its clear values' objects.
    c->sealedListHeld = n->sealedListHeld;
    c->sealedList = n->sealedList;
    for (const eng::Item& item : n->items) {
        const uint8_t* value = eng::itemValue(item);
        if (!value) return ERR_CORRUPT;
        eng::Item* added = nullptr;
        STATUS st = eng::appendItem(*c, item.name, item.flags, value, item.length, &added);
        if (st) return st;
        added->modified = item.modified;
        eng::setSavedHash(*added, eng::savedHash(*n, item));
        added->changed = item.changed;
    }
    {
        STATUS st;
        Database* d = eng::findDatabase(n->db, &st);
        if (d && (st = eng::holdSealedList(*d->file, *c))) return st;
    }
    eng::HandleGuard made(eng::addHandle(eng::Kind::Note, std::move(c)));
    if (made.get() == NULLHANDLE) return ERR_MEMORY;
    // Each note owns its attachments' objects: the duplicate gets copies, made where it is first
    // used or stored.
    eng::borrowObjects(made.get());
    *copy = made.release();
    return NOERROR;
} ENG_CATCH

STATUS EngNoteReadHeader(NOTEHANDLE note, WORD member, void* value) try {
    ENG_ENTRY_LEAVING_PENDING("EngNoteReadHeader");  // see EngNoteClose
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!value) return ERR_BAD_PARAM;
    TIMEDATE td;
    STATUS st;
    switch (member) {
    case NOTE_MEMBER_DB:
        std::memcpy(value, &n->db, sizeof n->db);
        return NOERROR;
    case NOTE_MEMBER_ID:
        std::memcpy(value, &n->id, sizeof n->id);
        return NOERROR;
    case NOTE_MEMBER_OID:
        std::memcpy(value, &n->oid, sizeof n->oid);
        return NOERROR;
    case NOTE_MEMBER_CLASS:
        std::memcpy(value, &n->noteClass, sizeof n->noteClass);
        return NOERROR;
    case NOTE_MEMBER_MODIFIED:
    case NOTE_MEMBER_ACCESSED:
        td = eng::timedateFromHundredths(n->modified);
        std::memcpy(value, &td, sizeof td);
        return NOERROR;
    case NOTE_MEMBER_PRIVILEGES:
        std::memcpy(value, &n->privileges, sizeof n->privileges);
        return NOERROR;
    case NOTE_MEMBER_FLAGS:
        std::memcpy(value, &n->flags, sizeof n->flags);
        return NOERROR;
    case NOTE_MEMBER_FIRST_ITEM: {
        BLOCKID first{0, 0};
        if (!n->items.empty()) first = BLOCKID{note, n->items.front().slot};
        std::memcpy(value, &first, sizeof first);
        return NOERROR;
    }
    case NOTE_MEMBER_PARENT:
        if ((st = eng::readResponses(*n))) return st;
        std::memcpy(value, &n->parent, sizeof n->parent);
        return NOERROR;
    case NOTE_MEMBER_RESPONSE_COUNT:
        if ((st = eng::readResponses(*n))) return st;
        std::memcpy(value, &n->responseCount, sizeof n->responseCount);
        return NOERROR;
    case NOTE_MEMBER_RESPONSES:
        if ((st = eng::readResponses(*n))) return st;
        std::memcpy(value, &n->responses, sizeof n->responses);
        return NOERROR;
    case NOTE_MEMBER_ADDED:
        td = n->added ? eng::timedateFromHundredths(n->added) : TIMEDATE{{0, 0}};
        std::memcpy(value, &td, sizeof td);
        return NOERROR;
    default:
        return ERR_BAD_PARAM;
    }
} ENG_CATCH

STATUS EngNoteReadIdentity(NOTEHANDLE note, NOTEID* id, ORIGINATORID* oid, TIMEDATE* modified, WORD* noteClass) try {
    ENG_ENTRY_LEAVING_PENDING("EngNoteReadIdentity");  // see EngNoteClose
    const Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (id) *id = n->id;
    if (oid) *oid = n->oid;
    if (modified) *modified = eng::timedateFromHundredths(n->modified);
    if (noteClass) *noteClass = n->noteClass;
    return NOERROR;
} ENG_CATCH

STATUS EngNoteWriteHeader(NOTEHANDLE note, WORD member, const void* value) try {
    ENG_ENTRY_LEAVING_PENDING("EngNoteWriteHeader");  // see EngNoteClose
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!value && member != NOTE_MEMBER_ID) return ERR_BAD_PARAM;
    STATUS st;
    switch (member) {
    case NOTE_MEMBER_DB: {
        DBHANDLE db;
        std::memcpy(&db, value, sizeof db);
        Database* to = eng::findDatabase(db, &st);
        if (!to) return st;
        // Attachments come along: the note's objects are copied into the other database.
        Database* from = db != n->db ? eng::findDatabase(n->db, &st) : nullptr;
        if (from && from->file != to->file) {
            if ((st = eng::moveNoteObjects(*n, *from->file, *to->file))) return st;
            n->droppedObjects.clear();
        }
        n->db = db;
        eng::forgetResponses(*n);
        return NOERROR;
    }
    case NOTE_MEMBER_ID:
        // A null value makes the note new: its first update gives it an ID.
        if (value)
            std::memcpy(&n->id, value, sizeof n->id);
        else
            n->id = 0;
        eng::forgetResponses(*n);
        return NOERROR;
    case NOTE_MEMBER_OID:
        std::memcpy(&n->oid, value, sizeof n->oid);
        n->freshUnid = false;
        eng::forgetResponses(*n);
        return NOERROR;
    case NOTE_MEMBER_CLASS: {
        WORD c;
        std::memcpy(&c, value, sizeof c);
        if ((c & NOTE_CLASS_ALL) == 0) return ERR_BAD_PARAM;
        n->noteClass = c;
        return NOERROR;
    }
    case NOTE_MEMBER_PRIVILEGES:
        std::memcpy(&n->privileges, value, sizeof n->privileges);
        return NOERROR;
    case NOTE_MEMBER_FLAGS:
        std::memcpy(&n->flags, value, sizeof n->flags);
        return NOERROR;
    default:
        return ERR_BAD_PARAM;
    }
} ENG_CATCH

STATUS EngNoteGetInfoById(DBHANDLE db, NOTEID id, ORIGINATORID* oid, TIMEDATE* modified, WORD* noteClass) try {
    ENG_ENTRY("EngNoteGetInfoById");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    eng::NoteRow row;
    if ((st = eng::infoById(*d->file, id & ~NOTEID_DELETED_MASK, &row))) return st;
    eng::fillInfo(row, oid, modified, noteClass);
    return row.deleted ? ERR_NOTE_DELETED : NOERROR;
} ENG_CATCH

STATUS EngNoteGetInfoByUnid(DBHANDLE db, const UNIVERSALNOTEID* unid, NOTEID* id, ORIGINATORID* oid,
                            TIMEDATE* modified, WORD* noteClass) try {
    ENG_ENTRY("EngNoteGetInfoByUnid");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!unid) return ERR_BAD_PARAM;
    eng::NoteRow row;
    if ((st = eng::rowByUnid(*d->file, *unid, &row))) return st;
    if (id) *id = row.id;
    eng::fillInfo(row, oid, modified, noteClass);
    return row.deleted ? ERR_NOTE_DELETED : NOERROR;
} ENG_CATCH

STATUS EngDbNewOriginatorId(DBHANDLE db, ORIGINATORID* oid) try {
    ENG_ENTRY_LEAVING_PENDING("EngDbNewOriginatorId");  // see EngNoteClose
    STATUS st;
    if (!eng::findDatabase(db, &st)) return st;
    if (!oid) return ERR_BAD_PARAM;
    *oid = eng::newOid(eng::nowHundredths());
    return NOERROR;
} ENG_CATCH

STATUS EngDbGetSpecialNoteId(DBHANDLE db, WORD classWithDefault, NOTEID* id) try {
    ENG_ENTRY("EngDbGetSpecialNoteId");
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!id || (classWithDefault & NOTE_CLASS_ALL) == 0) return ERR_BAD_PARAM;
    return eng::specialNoteId(*d->file, classWithDefault, id);
} ENG_CATCH

STATUS EngDbGetModifiedNoteIds(DBHANDLE db, WORD classMask, TIMEDATE since, TIMEDATE* until, DHANDLE* table) try {
    ENG_ENTRY("EngDbGetModifiedNoteIds");
    if (table) *table = NULLHANDLE;
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!table) return ERR_BAD_PARAM;
    if ((st = eng::readableClasses(*d, &classMask))) return st;
    eng::Rights rights;
    if ((st = eng::rightsIn(*d, &rights))) return st;
    eng::DbFile& file = *d->file;
    // A read: one state of the file for the query and the end time, beside any writer, never
    // waiting for one.
    eng::ReadTransaction tx(file);
    if ((st = tx.status())) return st;
    // Nor a document whose readers leave the user out.
    std::vector<NOTEID> hidden;
    if ((classMask & NOTE_CLASS_DOCUMENT) && (st = eng::hiddenDocuments(d->path, rights, file, &hidden))) return st;
    std::vector<DWORD> ids;
    {
        // A start at or before the first change of any note takes every note: the table is read
        // in order then, rather than each note looked up from the index of modified times. Only
        // a start before 1970 (the minimum time, a wildcard) asks for the first change.
        const int64_t bound = eng::sinceBound(since);
        int64_t first = INT64_MIN;
        if (bound <= 0 &&
            (st = eng::Stmt(file, "SELECT min(modified) FROM notes").integerRow(INT64_MAX, &first)))
            return st;
        const bool all = bound <= first;
        eng::Stmt q(file, all ? "SELECT id, class, deleted FROM notes"
                              : "SELECT id, class, deleted FROM notes WHERE modified >= ?1");
        if ((st = q.status())) return st;
        if (!all) q.bind(1, bound);
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            auto noteClass = static_cast<WORD>(q.integer(1));
            if ((noteClass & classMask & NOTE_CLASS_ALL) == 0) continue;
            auto id = static_cast<DWORD>(q.integer(0));
            if (q.integer(2) != 0) {
                if (!(classMask & NOTE_CLASS_WITH_STUBS)) continue;
                id |= NOTEID_DELETED_MASK;
            } else if ((noteClass & NOTE_CLASS_DOCUMENT) && eng::isHidden(hidden, id)) {
                continue;
            } else if (rights.enforced && eng::guardedClass(noteClass)) {
                // A design note the user may not read (another's private one) is not listed.
                bool readable = false;
                if ((st = eng::storedNoteReadable(d->path, rights, file, id, noteClass, &readable))) return st;
                if (!readable) continue;
            }
            ids.push_back(id);
        }
        if (rc != SQLITE_DONE) return eng::sqlStatus(rc);
    }
    // The end time is exact for the state read: every change in it is stamped before it, and
    // every change it lacks (one being written now included) at or after it.
    int64_t end;
    if ((st = eng::uncommittedStampBound(file, &end))) return st;
    if ((st = tx.end())) return st;
    if (until) *until = eng::timedateFromHundredths(end);
    if (ids.empty()) return ERR_NO_MODIFIED_NOTES;
    std::sort(ids.begin(), ids.end());
    return eng::newIdTable(ids, table);
} ENG_CATCH

STATUS EngDbDeleteByIdTable(DBHANDLE db, DHANDLE table, WORD flags) try {
    ENG_ENTRY("EngDbDeleteByIdTable");
    eng_scope_.recordFlags(flags);
    STATUS st;
    Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    std::vector<DWORD> ids;
    if ((st = eng::idTableIds(table, &ids))) return st;
    return eng::deleteWithRoom(*d->file, [&]() -> STATUS {
        eng::Transaction tx(*d->file);
        STATUS s;
        int64_t stamp;
        std::vector<UNIVERSALNOTEID> views;
        if ((s = tx.status()) || (s = eng::nextStamp(*d->file, &stamp))) return s;
        for (DWORD id : ids) {
            if (id & NOTEID_DELETED_MASK) continue;  // already a deletion stub
            NOTEID noteId = id;
            eng::NoteRow row;
            // Every listed note must exist; nothing is deleted otherwise.
            if ((s = eng::rowById(*d->file, noteId, &row))) return s;
            if ((s = eng::stubNote(*d, noteId, stamp, false, &views))) return s;
        }
        if ((s = eng::purgeOldStubs(*d->file, stamp)) || (s = tx.commit())) return s;
        eng::forgetViews(*d->file, views);
        return NOERROR;
    });
} ENG_CATCH

}  // extern "C"
