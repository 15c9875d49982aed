// The view index: kept in the entry database (table view_index: one row per view, with the
// design stamp it was built for and the stamp from which changed notes are still to be taken in;
// table view_rows: one row per document of the view, its sort key and its summary), and in
// memory per open database file (the sorted documents with their keys). Opening with update
// takes in the notes changed since the last update, so its cost follows the changes; a changed
// design builds the index anew.
#include "formula_note.h"
#include "summary.h"
#include "viewindex.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>

namespace eng {
namespace view {

// What one open file remembers of one view's index. The integer fields mirror the row in
// view_index, and openIndex compares id, gen and design with that row to tell whether docs still
// matches the stored rows. docs and snapshot are shared and const: an update puts new objects in
// their place, so a caller that still holds an earlier snapshot keeps it unchanged.
struct IndexState {
    int64_t id = 0;
    int64_t design = 0;
    int64_t stamp = 0;
    int64_t gen = 0;
    int64_t members = 0;  // generation of a folder's contents taken in
    std::shared_ptr<const Design> designData;
    std::shared_ptr<const DocSet> docs;
    std::shared_ptr<const Snapshot> snapshot;
};

// Hangs on the entry file's DbFile, so all views opened over that file share it. tables records
// that the two tables were created or found, which spares later opens the CREATE statements.
struct FileViews {
    bool tables = false;
    std::map<std::string, IndexState> indexes;  // by the view's universal ID bytes
};

namespace {

// Creates the holder on first use. dropIndex tests file.views itself instead, since it has nothing
// to forget when no holder exists.
FileViews& viewsOf(DbFile& file) {
    if (!file.views) file.views = std::make_shared<FileViews>();
    return *file.views;
}

// The length is given explicitly because the ID is raw bytes and may contain zeros, at which a
// plain C string would end.
std::string unidKey(const UNIVERSALNOTEID& unid) {
    return std::string(reinterpret_cast<const char*>(&unid), sizeof unid);
}

// The error text is only collected to be freed; the caller gets the status made from the result
// code. sqlite3_free accepts null, so success needs no separate path.
STATUS exec(DbFile& file, const char* sqlText) {
    char* message = nullptr;
    int rc = sqlite3_exec(file.sql, sqlText, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK ? NOERROR : sqlStatus(rc);
}

// view_rows is clustered on (ix, key), which lets loadRows and scanSummaries read one view in key
// order without a sort. The second index, on (ix, note), serves deleteRows and readSummary, which
// know the note but not its key.
STATUS ensureTables(DbFile& file) {
    FileViews& v = viewsOf(file);
    if (v.tables) return NOERROR;
    STATUS st = exec(file,
                     "CREATE TABLE IF NOT EXISTS view_index(id INTEGER PRIMARY KEY, unid BLOB NOT NULL UNIQUE,"
                     " design INTEGER NOT NULL, stamp INTEGER NOT NULL, gen INTEGER NOT NULL,"
                     " members INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE IF NOT EXISTS view_rows(ix INTEGER NOT NULL, key BLOB NOT NULL,"
                     " note INTEGER NOT NULL, parent INTEGER NOT NULL, summary BLOB NOT NULL,"
                     " PRIMARY KEY(ix, key)) WITHOUT ROWID;"
                     "CREATE INDEX IF NOT EXISTS view_rows_by_note ON view_rows(ix, note);");
    // Set only on success, so that after a failure the next call tries again.
    if (st == NOERROR) v.tables = true;
    return st;
}

// One document as the index keeps it.
struct Row {
    // key is the complete sort key, ending in the note ID. parent is 0 for a document that is not
    // shown as a response. summary is filled only on the way into the table; rows kept for a
    // DocSet leave it empty.
    NOTEID note = 0;
    NOTEID parent = 0;
    std::string key;
    std::vector<uint8_t> summary;
};

// Evaluates a note for a view: whether it belongs, and its key and summary.
class RowMaker {
public:
    // Holds references to the file and the design, so both must outlive it. One instance serves a
    // whole run, and its member buffers are used again for each note.
    RowMaker(DbFile& entryFile, const Design& design) : file_(entryFile), design_(design) {}

    // member: folders decide membership themselves (the caller passes whether it holds the note).
    STATUS make(NOTEID id, const uint8_t* items, size_t size, const UNIVERSALNOTEID& unid, int64_t modified,
                bool folderMember, bool* belongs, Row* row) {
        *belongs = false;
        STATUS st = parseItems(items, size, &refs_);
        if (st) return NOERROR;  // a damaged note is left out of the view
        context_.reset(&refs_, unid, modified);
        if (design_.folder) {
            if (!folderMember) return NOERROR;
        } else if (design_.hasCode && design_.program.selects()) {
            formula::EvalResult r;
            st = formula::evaluate(design_.program, context_, &r);
            // Only ERR_MEMORY ends the run. With another error from the selection formula just
            // this note is left out; passing the error on would make the whole build fail because
            // of one note.
            if (st == ERR_MEMORY) return st;
            if (st != NOERROR || !r.matches) return NOERROR;
        }
        values_.clear();
        if (design_.hasCode && !design_.code.summaryNames.empty()) {
            context_.reset(&refs_, unid, modified);
            st = formula::evaluateSummary(design_.code, context_, &values_);
            if (st == ERR_MEMORY) return st;
            if (st != NOERROR) values_.clear();  // a column that fails leaves the values out
        } else {
            // Without column formulas the values come straight from the items. The first item of
            // the name with room for its type word is taken, and the break ignores later ones of
            // the same name. The two bytes skipped are that type word; the rest is the value.
            for (const std::string& name : design_.columns) {
                for (const ItemRef& i : refs_) {
                    if (!sameItemName(i.name, name) || i.length < 2) continue;
                    formula::Value v;
                    if (formula::valueFromItem(readWord(i.value), i.value + 2, i.length - 2, &v) == NOERROR)
                        values_.emplace_back(name, std::move(v));
                    break;
                }
            }
        }
        *belongs = true;
        row->note = id;
        row->parent = 0;
        row->key.clear();
        UNIVERSALNOTEID parentUnid;
        bool response = false;
        if (design_.hierarchy && findParent(&parentUnid)) {
            NOTEID parent = 0;
            // A parent that is missing or deleted leaves the ID at 0. Such a note, like one that
            // names itself as parent, is stored as a main document with parent 0.
            if ((st = noteByUnid(parentUnid, &parent))) return st;
            if (parent != 0 && parent != id) {
                row->parent = parent;
                response = true;
            }
        }
        // 0xFF is the highest byte value, so no key beginning with another byte sorts after a
        // response. The category keys are skipped for responses: with 2 categories and 5 keys, a
        // response gets components 2 to 4 and a main document 0 to 4.
        if (response) row->key.push_back(static_cast<char>(0xFF));
        for (size_t k = response ? design_.categories : 0; k < design_.keys.size(); ++k)
            appendKeyComponent(design_.keys[k], valueOf(design_.keys[k].name), &row->key);
        // The note ID ends the key, highest byte first, so equal sort values fall into ascending
        // ID order and two notes never share a key. ID 0x1234 adds the bytes 00 00 12 34. Without
        // it, INSERT OR REPLACE would let one document overwrite another with the same values.
        // loadRows relies on these four bytes as the least length of a key.
        for (int i = 3; i >= 0; --i) row->key.push_back(static_cast<char>((id >> (8 * i)) & 0xFF));
        summary_.clear();
        // The values are encoded into a member, which keeps the bytes in place until build has
        // made the summary. A value that cannot be encoded is left out, and the others are still
        // added.
        encoded_.resize(values_.size());
        for (size_t i = 0; i < values_.size(); ++i) {
            if (formula::encodeValue(values_[i].second, &encoded_[i]) != NOERROR) encoded_[i].clear();
            if (!encoded_[i].empty()) summary_.add(values_[i].first, encoded_[i].data(), encoded_[i].size());
        }
        summary_.build(&row->summary);
        return NOERROR;
    }

private:
    // Gives null when the note has no value of that name; the key component is then made from
    // null, so the note still gets its place in the view.
    const formula::Value* valueOf(const std::string& name) const {
        for (const auto& v : values_)
            if (sameItemName(v.first, name)) return &v.second;
        return nullptr;
    }
    // Reads the item as a type word, a count word and then the IDs, and copies the first ID. The
    // length is tested before either word is read. A $REF of another type, too short or with count
    // 0 ends the search, and the note counts as having no parent.
    bool findParent(UNIVERSALNOTEID* parent) const {
        for (const ItemRef& i : refs_) {
            if (!sameItemName(i.name, "$REF")) continue;
            if (i.length < 4 + sizeof *parent || readWord(i.value) != TYPE_NOTE_REFS || readWord(i.value + 2) == 0)
                return false;
            std::memcpy(parent, i.value + 4, sizeof *parent);
            return true;
        }
        return false;
    }
    // Finding no live note is not an error: the result is NOERROR and *id keeps the value the
    // caller set, which is why make starts it at 0.
    STATUS noteByUnid(const UNIVERSALNOTEID& unid, NOTEID* id) {
        Stmt q(file_, "SELECT id FROM notes WHERE unid = ?1 AND deleted = 0");
        if (STATUS st = q.status()) return st;
        q.bind(1, &unid, sizeof unid);
        int rc = q.step();
        if (rc == SQLITE_ROW) *id = static_cast<NOTEID>(q.integer(0));
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
    }

    DbFile& file_;
    const Design& design_;
    std::vector<ItemRef> refs_;
    formula::ItemsContext context_;
    std::vector<std::pair<std::string, formula::Value>> values_;
    std::vector<std::vector<uint8_t>> encoded_;
    Summary summary_;
};

// The row is replaced when its (ix, key) is already there. That catches only an unchanged key; a
// changed note usually has a new key, so its old row must go through deleteRows first.
STATUS insertRow(DbFile& file, int64_t ix, const Row& row) {
    Stmt q(file, "INSERT OR REPLACE INTO view_rows(ix, key, note, parent, summary) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bindStatic(2, row.key.data(), row.key.size()).bind(3, static_cast<int64_t>(row.note));
    q.bind(4, static_cast<int64_t>(row.parent)).bindStatic(5, row.summary.data(), row.summary.size());
    return q.run();
}

STATUS deleteRows(DbFile& file, int64_t ix, NOTEID note) {
    Stmt q(file, "DELETE FROM view_rows WHERE ix = ?1 AND note = ?2");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix).bind(2, static_cast<int64_t>(note));
    return q.run();
}

// Documents in key order; the keys copied into one block.
std::shared_ptr<DocSet> makeDocSet(std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    auto set = std::make_shared<DocSet>();
    size_t bytes = 0;
    for (const Row& r : rows) bytes += r.key.size();
    set->keys.reserve(bytes);
    set->docs.reserve(rows.size());
    for (const Row& r : rows) {
        Doc d;
        d.note = r.note;
        d.parent = r.parent;
        // Offsets rather than pointers, so they hold even if the block moves. Keys of 6 and 9
        // bytes get offset 0 with length 6 and offset 6 with length 9.
        d.keyOffset = static_cast<uint32_t>(set->keys.size());
        d.keyLength = static_cast<uint32_t>(r.key.size());
        set->keys += r.key;
        set->docs.push_back(d);
    }
    return set;
}

// The old set without the changed notes, merged with their new rows (sorted).
std::shared_ptr<DocSet> mergeDocSet(const DocSet& old, const std::vector<NOTEID>& changed, std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    auto set = std::make_shared<DocSet>();
    set->docs.reserve(old.docs.size() + rows.size());
    // The 32 bytes per new row are only an estimate to save reallocations; longer keys make the
    // block grow.
    set->keys.reserve(old.keys.size() + rows.size() * 32);
    size_t r = 0;
    auto put = [&](NOTEID note, NOTEID parent, std::string_view key) {
        Doc d;
        d.note = note;
        d.parent = parent;
        d.keyOffset = static_cast<uint32_t>(set->keys.size());
        d.keyLength = static_cast<uint32_t>(key.size());
        set->keys.append(key.data(), key.size());
        set->docs.push_back(d);
    };
    for (const Doc& d : old.docs) {
        if (std::binary_search(changed.begin(), changed.end(), d.note)) continue;
        std::string_view key = old.key(d);
        while (r < rows.size() && std::string_view(rows[r].key) < key) {
            put(rows[r].note, rows[r].parent, rows[r].key);
            ++r;
        }
        put(d.note, d.parent, key);
    }
    // New rows that sort after the last old document, or all of them when the old set is empty.
    for (; r < rows.size(); ++r) put(rows[r].note, rows[r].parent, rows[r].key);
    return set;
}

// An index that does not exist gives NOERROR with *found false and *stored untouched. Only the
// integer fields are filled; the documents are read separately by loadRows.
STATUS readStoredIndex(DbFile& file, const UNIVERSALNOTEID& unid, IndexState* stored, bool* found) {
    Stmt q(file, "SELECT id, design, stamp, gen, members FROM view_index WHERE unid = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, &unid, sizeof unid);
    int rc = q.step();
    *found = rc == SQLITE_ROW;
    if (*found) {
        stored->id = q.integer(0);
        stored->design = q.integer(1);
        stored->stamp = q.integer(2);
        stored->gen = q.integer(3);
        stored->members = q.integer(4);
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Leaves the summaries in the table, where readSummary and scanSummaries fetch them when wanted,
// so that memory holds only keys and IDs.
STATUS loadRows(DbFile& file, int64_t ix, std::vector<Row>* rows) {
    Stmt q(file, "SELECT key, note, parent FROM view_rows WHERE ix = ?1 ORDER BY key");
    if (STATUS st = q.status()) return st;
    q.bind(1, ix);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        Row r;
        size_t size = 0;
        const uint8_t* key = q.blob(0, &size);
        // A shorter key cannot hold the note ID that make puts at its end, so the load stops
        // instead of using the row.
        if (!key || size < 4) return ERR_CORRUPT;
        r.key.assign(reinterpret_cast<const char*>(key), size);
        r.note = static_cast<NOTEID>(q.integer(1));
        r.parent = static_cast<NOTEID>(q.integer(2));
        rows->push_back(std::move(r));
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// A statement of its own, finalized when it goes: the visitors below read the database too,
// through the statements the file keeps.
struct OwnStatement {
    sqlite3_stmt* st = nullptr;
    // Finalizing null does nothing, so a failed prepare needs no special case. The struct must not
    // be copied, or the statement would be finalized twice.
    ~OwnStatement() { sqlite3_finalize(st); }
};

// Calls f(id, unid, modified, deleted, items, size) for each document row of a query of
// (id, unid, modified, deleted, items, class); deletion stubs included.
template <class F>
STATUS visitRows(sqlite3_stmt* st, F& f) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if ((sqlite3_column_int64(st, 5) & NOTE_CLASS_DOCUMENT) == 0) continue;
        NOTEID id = static_cast<NOTEID>(sqlite3_column_int64(st, 0));
        UNIVERSALNOTEID unid{};
        // A stored ID of any other length is not copied, and the note is visited with an ID of all
        // zeros.
        if (sqlite3_column_bytes(st, 1) == static_cast<int>(sizeof unid))
            std::memcpy(&unid, sqlite3_column_blob(st, 1), sizeof unid);
        bool deleted = sqlite3_column_int64(st, 3) != 0;
        const auto* items = static_cast<const uint8_t*>(sqlite3_column_blob(st, 4));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(st, 4));
        if (STATUS s = f(id, unid, sqlite3_column_int64(st, 2), deleted, items, size)) return s;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// Visits the notes to take in: every live document (build) or those changed at or after since.
template <class F>
STATUS visitNotes(DbFile& file, int64_t since, bool all, F f) {
    OwnStatement q;
    const char* text = all ? "SELECT id, unid, modified, deleted, items, class FROM notes"
                             " WHERE (class & 1) != 0 AND deleted = 0"
                           : "SELECT id, unid, modified, deleted, items, class FROM notes WHERE modified >= ?1";
    int rc = sqlite3_prepare_v2(file.sql, text, -1, &q.st, nullptr);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    if (!all && (rc = sqlite3_bind_int64(q.st, 1, since)) != SQLITE_OK) return sqlStatus(rc);
    return visitRows(q.st, f);
}

// Visits the notes of the given IDs (those that are no longer there are passed over).
template <class F>
STATUS visitNoteIds(DbFile& file, const std::vector<NOTEID>& ids, F f) {
    OwnStatement q;
    int rc = sqlite3_prepare_v2(file.sql, "SELECT id, unid, modified, deleted, items, class FROM notes WHERE id = ?1",
                                -1, &q.st, nullptr);
    if (rc != SQLITE_OK) return sqlStatus(rc);
    for (NOTEID id : ids) {
        // The statement is prepared once and run for each ID. It must be reset before the new ID
        // is bound, because SQLite refuses to bind on a statement that is still in progress.
        sqlite3_reset(q.st);
        if ((rc = sqlite3_bind_int64(q.st, 1, id)) != SQLITE_OK) return sqlStatus(rc);
        if (STATUS st = visitRows(q.st, f)) return st;
    }
    return NOERROR;
}

// Evaluates the visited notes for a view: each one's old rows go (unless the index is new), and
// the row of a note that belongs is stored and kept (without its summary) for the doc set.
class RowTaker {
public:
    RowTaker(DbFile& viewFile, DbFile& entryFile, const Design& design, int64_t ix, bool fresh)
        : viewFile_(viewFile), entryFile_(entryFile), design_(design), ix_(ix), fresh_(fresh), maker_(entryFile, design) {}
    // members: a folder's contents (ascending) when known, else the folder is asked per note.
    void knownMembers(const std::vector<NOTEID>* members) { members_ = members; }
    // The note is noted as changed before anything can turn it away. Deleted notes, those that
    // left the folder and those no longer selected must all be in changed, or mergeDocSet would
    // keep their old entries.
    STATUS operator()(NOTEID id, const UNIVERSALNOTEID& unid, int64_t modified, bool deleted, const uint8_t* items,
                      size_t size) {
        changed.push_back(id);
        if (!fresh_)
            if (STATUS s = deleteRows(entryFile_, ix_, id)) return s;
        if (deleted) return NOERROR;
        // For a view that is not a folder this stays true, and make decides by the selection
        // formula. For a folder it is settled here, so make can be told true below.
        bool member = !design_.folder;
        if (design_.folder && members_) {
            member = std::binary_search(members_->begin(), members_->end(), id);
        } else if (design_.folder) {
            if (STATUS s = folderHolds(viewFile_, design_.id, id, &member)) return s;
        }
        if (!member) return NOERROR;
        bool belongs = false;
        if (STATUS s = maker_.make(id, items, size, unid, modified, true, &belongs, &row_)) return s;
        if (!belongs) return NOERROR;
        if (STATUS s = insertRow(entryFile_, ix_, row_)) return s;
        rows.emplace_back();
        // Copied field by field to leave the summary out, which by now is in the table. row_
        // itself stays, so its buffers serve the next note.
        rows.back().note = row_.note;
        rows.back().parent = row_.parent;
        rows.back().key = row_.key;
        return NOERROR;
    }
    std::vector<Row> rows;
    std::vector<NOTEID> changed;  // every note visited

private:
    DbFile& viewFile_;
    DbFile& entryFile_;
    const Design& design_;
    int64_t ix_;
    bool fresh_;
    RowMaker maker_;
    const std::vector<NOTEID>* members_ = nullptr;
    Row row_;
};

// Runs in one transaction on the entry file, so the view_index row and all its document rows are
// committed together. A view already known keeps its id and gets the next gen, which tells other
// connections that their documents in memory are out of date. On an error *state may be half
// filled, and openIndex then resets it.
STATUS buildIndex(DbFile& viewFile, DbFile& entryFile, const Design& design, IndexState* state) {
    // A folder's contents are read first, so that a change made meanwhile moves the generation on.
    std::vector<NOTEID> members;
    int64_t generation = 0;
    STATUS st;
    if (design.folder && (st = folderMembers(viewFile, design.id, &members, &generation))) return st;
    Transaction tx(entryFile);
    if ((st = tx.status())) return st;
    int64_t stamp;
    // Taken before any note is read. The next update starts from this stamp, so it must not be
    // later than the state of the notes visited below.
    if ((st = nextStamp(entryFile, &stamp))) return st;
    bool found = false;
    IndexState stored;
    if ((st = readStoredIndex(entryFile, design.unid, &stored, &found))) return st;
    if (found) {
        // All old rows go at once, so the RowTaker can be told that the index is fresh and skips a
        // DELETE per note.
        Stmt del(entryFile, "DELETE FROM view_rows WHERE ix = ?1");
        if ((st = del.status())) return st;
        del.bind(1, stored.id);
        if ((st = del.run())) return st;
        Stmt up(entryFile,
                "UPDATE view_index SET design = ?2, stamp = ?3, gen = gen + 1, members = ?4 WHERE id = ?1");
        if ((st = up.status())) return st;
        up.bind(1, stored.id).bind(2, design.modified).bind(3, stamp).bind(4, generation);
        if ((st = up.run())) return st;
        state->id = stored.id;
        state->gen = stored.gen + 1;
    } else {
        Stmt ins(entryFile, "INSERT INTO view_index(unid, design, stamp, gen, members) VALUES(?1, ?2, ?3, 1, ?4)");
        if ((st = ins.status())) return st;
        ins.bind(1, &design.unid, sizeof design.unid).bind(2, design.modified).bind(3, stamp).bind(4, generation);
        if ((st = ins.run())) return st;
        // Must directly follow the insert. id is the INTEGER PRIMARY KEY and therefore the rowid,
        // under which all document rows are then stored.
        state->id = sqlite3_last_insert_rowid(entryFile.sql);
        state->gen = 1;
    }
    RowTaker taker(viewFile, entryFile, design, state->id, true);
    if (design.folder) {
        // Only the folder's documents are read: the cost follows the folder, not the database.
        taker.knownMembers(&members);
        st = visitNoteIds(entryFile, members, std::ref(taker));
    } else {
        st = visitNotes(entryFile, 0, true, std::ref(taker));
    }
    if (st) return st;
    if ((st = tx.commit())) return st;
    state->design = design.modified;
    state->stamp = stamp;
    state->members = generation;
    state->docs = makeDocSet(taker.rows);
    return NOERROR;
}

// Takes in the notes changed since the index's stamp (every note when a folder's contents
// changed as well, the documents that left it and those put into it); the cost follows the
// changes and the folder, not the database.
STATUS updateIndex(DbFile& viewFile, DbFile& entryFile, const Design& design, bool contents, IndexState* state) {
    std::vector<NOTEID> members, moved;
    int64_t generation = state->members;
    STATUS st;
    if (contents) {
        if ((st = folderMembers(viewFile, design.id, &members, &generation))) return st;
        std::vector<NOTEID> held;
        held.reserve(state->docs->docs.size());
        for (const Doc& d : state->docs->docs) held.push_back(d.note);
        std::sort(held.begin(), held.end());
        // Both lists must be ascending. With 1, 2, 3 in the index and 2, 3, 5 in the folder, moved
        // becomes 1, 5. A member that had no row, for instance a damaged note, also lands in moved
        // and is simply evaluated again.
        std::set_symmetric_difference(held.begin(), held.end(), members.begin(), members.end(),
                                      std::back_inserter(moved));
    }
    Transaction tx(entryFile);
    if ((st = tx.status())) return st;
    int64_t stamp;
    if ((st = nextStamp(entryFile, &stamp))) return st;
    RowTaker taker(viewFile, entryFile, design, state->id, false);
    if (contents) taker.knownMembers(&members);
    // The query includes notes stamped exactly state->stamp, so a note may be taken in a second
    // time. That does no harm, because its old rows are deleted before the new one is stored.
    if ((st = visitNotes(entryFile, state->stamp, false, std::ref(taker)))) return st;
    // Documents that left or joined the folder without a change of their own.
    std::vector<NOTEID> seen = taker.changed;
    std::sort(seen.begin(), seen.end());
    std::vector<NOTEID> rest, joined;
    // Notes already handled as changed are taken out, or their rows would be collected twice. If
    // moved is 1, 5 and note 5 was changed as well, only 1 remains; it is not in the folder, so
    // its rows are deleted without reading the note.
    std::set_difference(moved.begin(), moved.end(), seen.begin(), seen.end(), std::back_inserter(rest));
    for (NOTEID id : rest) {
        if (std::binary_search(members.begin(), members.end(), id)) {
            joined.push_back(id);
            continue;
        }
        taker.changed.push_back(id);
        if ((st = deleteRows(entryFile, state->id, id))) return st;
    }
    if ((st = visitNoteIds(entryFile, joined, std::ref(taker)))) return st;
    // Only other notes changed: the stamp moves on, the documents stay.
    const bool same = taker.changed.empty();
    // gen goes up only when documents may differ. Raising it for a mere stamp would make other
    // connections load all rows again for nothing.
    Stmt up(entryFile, same ? "UPDATE view_index SET stamp = ?2, members = ?3 WHERE id = ?1"
                            : "UPDATE view_index SET stamp = ?2, members = ?3, gen = gen + 1 WHERE id = ?1");
    if ((st = up.status())) return st;
    up.bind(1, state->id).bind(2, stamp).bind(3, generation);
    if ((st = up.run())) return st;
    if ((st = tx.commit())) return st;
    state->stamp = stamp;
    state->members = generation;
    if (same) return NOERROR;
    // mergeDocSet searches this list by halving, so it must be sorted; the visits append in
    // whatever order the queries give.
    std::sort(taker.changed.begin(), taker.changed.end());
    taker.changed.erase(std::unique(taker.changed.begin(), taker.changed.end()), taker.changed.end());
    state->docs = mergeDocSet(*state->docs, taker.changed, taker.rows);
    state->gen += 1;
    return NOERROR;
}

// Whether any document changed at or after the stamp (a cheap look at the modified index).
STATUS changedSince(DbFile& file, int64_t stamp, bool* changed) {
    Stmt q(file, "SELECT 1 FROM notes WHERE modified >= ?1 LIMIT 1");
    if (STATUS st = q.status()) return st;
    q.bind(1, stamp);
    int rc = q.step();
    *changed = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace

// The index goes through up to three stages: build it when it is missing, asked for anew or made
// for another design; else load the stored rows when memory does not match them; then take in
// changes if update is set. Without update the documents are returned as last indexed, even if
// notes have changed since. The design is read from viewFile, while the index and the documents
// belong to entryFile.
STATUS openIndex(const std::shared_ptr<DbFile>& viewFile, NOTEID viewId, const std::shared_ptr<DbFile>& entryFile,
                 bool update, bool rebuild, bool noCreate, OpenResult* out) {
    auto design = std::make_shared<Design>();
    STATUS st = loadDesign(*viewFile, viewId, design.get());
    if (st) return st;
    if ((st = ensureTables(*entryFile))) return st;
    FileViews& views = viewsOf(*entryFile);
    // Adds an empty entry for a view not seen before; its null docs lead to a load below if the
    // index is already stored. The reference stays valid because a map does not move its elements.
    IndexState& state = views.indexes[unidKey(design->unid)];
    IndexState stored;
    bool found = false;
    if ((st = readStoredIndex(*entryFile, design->unid, &stored, &found))) return st;
    bool build = rebuild || !found || stored.design != design->modified;
    if (build) {
        // Applies to a requested rebuild and a changed design too, not only to an index that was
        // never built.
        if (noCreate) return ERR_COLLECTION_NOT_BUILT;
        state = IndexState();
        if ((st = buildIndex(*viewFile, *entryFile, *design, &state))) {
            // Drops what the failed build left behind, so the next open starts from the stored row
            // again.
            state = IndexState();
            return st;
        }
        // The stamp is not compared: where only the stored stamp has moved on, the documents are
        // the same, and the older stamp in memory merely makes the next update look further back.
        state.snapshot.reset();
    } else if (!state.docs || state.id != stored.id || state.gen != stored.gen || state.design != stored.design) {
        // Not kept in memory, or changed by another connection: read the stored rows.
        std::vector<Row> rows;
        if ((st = loadRows(*entryFile, stored.id, &rows))) return st;
        // Replaces the whole entry, so the design and snapshot kept so far go too; they are set
        // again at the end.
        state = stored;
        state.docs = makeDocSet(rows);
        state.snapshot.reset();
    }
    if (update && !build) {
        bool changed = false, contents = false;
        if ((st = changedSince(*entryFile, state.stamp, &changed))) return st;
        if (design->folder) {
            int64_t generation = 0;
            if ((st = folderGeneration(*viewFile, design->id, &generation))) return st;
            contents = generation != state.members;
        }
        if (changed || contents) {
            // The update works on a copy, so a failure leaves the kept state as it was. The copy
            // is cheap, since the documents and the snapshot are shared pointers.
            IndexState next = state;
            if ((st = updateIndex(*viewFile, *entryFile, *design, contents, &next))) return st;
            // updateIndex keeps the same docs object when no document changed. Comparing the
            // pointers is therefore enough, and the snapshot is then kept instead of being built
            // again.
            if (next.docs != state.docs) next.snapshot.reset();
            state = std::move(next);
        }
    }
    if (!state.designData || state.designData->modified != design->modified) state.designData = design;
    // Built from the design and the documents and kept until the documents are replaced, so
    // repeated opens of an unchanged view return the same snapshot.
    if (!state.snapshot) state.snapshot = buildSnapshot(*state.designData, state.docs);
    out->snapshot = state.snapshot;
    out->design = state.designData;
    out->indexId = state.id;
    return NOERROR;
}

// The entry in memory is erased first, before the database is touched, so a later open cannot take
// its documents from there. A view without a stored index gives NOERROR.
STATUS dropIndex(DbFile& entryFile, const UNIVERSALNOTEID& viewUnid) {
    if (entryFile.views) entryFile.views->indexes.erase(unidKey(viewUnid));
    if (STATUS st = ensureTables(entryFile)) return st;
    IndexState stored;
    bool found = false;
    if (STATUS st = readStoredIndex(entryFile, viewUnid, &stored, &found); st || !found) return st;
    Stmt rows(entryFile, "DELETE FROM view_rows WHERE ix = ?1");
    if (STATUS st = rows.status()) return st;
    rows.bind(1, stored.id);
    if (STATUS st = rows.run()) return st;
    Stmt index(entryFile, "DELETE FROM view_index WHERE id = ?1");
    if (STATUS st = index.status()) return st;
    index.bind(1, stored.id);
    return index.run();
}

// Succeeds with an empty summary when the row is gone, as can happen when a caller still holds an
// older snapshot. Only a database error is returned as a failure.
STATUS readSummary(DbFile& entryFile, int64_t indexId, NOTEID note, std::vector<uint8_t>* summary) {
    Stmt q(entryFile, "SELECT summary FROM view_rows WHERE ix = ?1 AND note = ?2");
    if (STATUS st = q.status()) return st;
    q.bind(1, indexId).bind(2, static_cast<int64_t>(note));
    int rc = q.step();
    if (rc == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* bytes = q.blob(0, &size);
        // The first word of a summary is its total size. Comparing it with the blob's length keeps
        // a cut-off or damaged summary from reaching code that trusts that word.
        if (bytes && size >= 4 && readWord(bytes) == size) {
            summary->assign(bytes, bytes + size);
            return NOERROR;
        }
    } else if (rc != SQLITE_DONE) {
        return sqlStatus(rc);
    }
    // Four bytes are the shortest summary accepted above, and the leading 4 is its own size.
    summary->assign({4, 0, 0, 0});  // no longer in the index (or damaged): no values
    return NOERROR;
}

// Starts at fromKey itself or, if it is not there, at the next greater key; an empty fromKey
// starts at the first row. next returns false to stop, which still counts as success. Its key and
// summary point into the current row, so it must copy what it wants to keep. A null summary is
// passed with size 0.
STATUS scanSummaries(DbFile& entryFile, int64_t indexId, std::string_view fromKey,
                     const std::function<bool(std::string_view, const uint8_t*, size_t)>& next) {
    Stmt q(entryFile, "SELECT key, summary FROM view_rows WHERE ix = ?1 AND key >= ?2 ORDER BY key");
    if (STATUS st = q.status()) return st;
    q.bind(1, indexId).bindStatic(2, fromKey.data(), fromKey.size());
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t keySize = 0, size = 0;
        const uint8_t* key = q.blob(0, &keySize);
        const uint8_t* bytes = q.blob(1, &size);
        if (!next(std::string_view(reinterpret_cast<const char*>(key), key ? keySize : 0), bytes, bytes ? size : 0))
            return NOERROR;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// A category has no row of its own, so its value is taken from the stored summary of its first
// document. category and snapshot must belong together, as firstDoc is a position in that
// snapshot's documents. If the value is missing or cannot be read, the result is a summary without
// values and the status is NOERROR.
STATUS categorySummary(DbFile& entryFile, int64_t indexId, const Design& design, const Snapshot& snapshot,
                       const Category& category, std::vector<uint8_t>* summary) {
    const SortKey& key = design.keys[category.keyIndex];
    std::vector<uint8_t> docSummary;
    NOTEID note = snapshot.docs->docs[category.firstDoc].note;
    if (STATUS st = readSummary(entryFile, indexId, note, &docSummary)) return st;
    const void* value = nullptr;
    WORD length = 0, type = 0;
    Summary s;
    std::vector<uint8_t> encoded;
    if (EngItemGetSummaryValue(docSummary.data(), key.name.c_str(), &value, &length, &type)) {
        formula::Value v;
        // The size test comes first because the choice below reads element 0. The text list "Red",
        // "Blue" gives "Red". Numbers and times may hold only ranges; then the start of the first
        // range is used, so 3 to 7 gives 3.
        if (formula::valueFromItem(type, value, length, &v) == NOERROR && v.size() > 0) {
            // A category shows one value: the first of a list.
            formula::Value first = v.type == formula::ValueType::Text     ? formula::Value::text(v.texts[0])
                                   : v.type == formula::ValueType::Number ? formula::Value::number(
                                                                                v.numbers.empty() ? v.numberRanges[0].first
                                                                                                  : v.numbers[0])
                                   : formula::Value::time(v.times.empty() ? v.timeRanges[0].Lower : v.times[0]);
            if (formula::encodeValue(first, &encoded) == NOERROR)
                s.add(key.name, encoded.data(), encoded.size());
        }
    }
    s.build(summary);
    return NOERROR;
}

}  // namespace view
}  // namespace eng
