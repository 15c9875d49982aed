// The engine's use of SQLite: an open database file with its prepared statements, the one
// statement wrapper every module reads and writes through, write transactions, and the statuses
// SQLite's results stand for. Every result is checked here or handed on.
#pragma once

#include "engine.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// The engine status an SQLite result stands for (docs/engine.md, "SQLite results").
STATUS sqlStatus(int rc);

// One row of the notes table, without its items.
struct NoteRow {
    NOTEID id = 0;
    UNIVERSALNOTEID unid{};
    DWORD seq = 0;
    int64_t seqTime = 0;
    WORD noteClass = 0;
    int64_t modified = 0;
    int64_t added = 0;
    bool deleted = false;
    WORD privileges = 0;
    WORD flags = 0;
};

// The header of a log's shared index (SQLite's WAL index, 48 bytes): its change counter, last
// frame, page count, salts and checksums change with every commit to the file.
struct WalHeader {
    unsigned char bytes[48];
    bool operator==(const WalHeader& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
    bool operator!=(const WalHeader& other) const { return !(*this == other); }
};

// The engine's file of a connection's main database (vfs.cpp), or null when it is not opened
// through the engine's VFS.
sqlite3_file* shimFileOf(sqlite3* db);
// The header of the file's log index as it stands (vfs.cpp): every commit to the database, by
// any connection, changes it. False when the file has no log index mapped (no log) or the
// header was being written.
bool walIndexHeader(sqlite3_file* file, WalHeader* header);

// The last note row read by its ID, with its items when they are small, kept so that opening
// the note right after (the usual sequence: information first, then the open) reads nothing
// again as long as nothing was committed to the file since.
struct RecentRow {
    bool valid = false;
    uint32_t version = 0;  // the file's data version the row was read in, when walKnown is not set
    // The log index header of the state the row was read in, when known: while the header
    // still reads the same, nothing was committed since, and the open needs no transaction to
    // tell it.
    bool walKnown = false;
    WalHeader wal{};
    NoteRow row;
    std::vector<uint8_t> items;
};

// The page cache of a connection: room for the inner pages of the B-trees of a database of a
// million documents, so that lookups in it read from memory what they pass through.
constexpr const char* kCacheSize = "PRAGMA cache_size=-8192";

class ObjectFile;  // the side file of object bytes (objfile.h)
class DbFile;

namespace view {
struct FileViews;  // view indexes kept in memory for the file (view/viewindex.cpp)
// Readies a closing file's views to be kept: the memory they take, 0 when none is worth keeping.
size_t prepareToKeep(FileViews& views);
// A deleted view note's index (notes/note.cpp): its stored rows go inside the deleting
// transaction, the index kept in memory once that transaction is committed, so that a deletion
// that fails leaves both.
STATUS dropStoredIndex(DbFile& file, const UNIVERSALNOTEID& viewUnid);
void forgetIndex(DbFile& file, const UNIVERSALNOTEID& viewUnid);
}
// The file's live documents as the unread tables last read them (notes/unread.cpp).
struct LiveDocuments;
size_t keptBytes(const LiveDocuments& documents);

// What a file's connection worked out in memory, kept when it closes for its next open in the
// process, and taken back by that open (empty when nothing was kept, or the file changed on the
// disk since) (keptfiles.cpp).
struct KeptFileState {
    std::shared_ptr<view::FileViews> views;
    std::shared_ptr<LiveDocuments> liveDocuments;
};
void keepClosedFile(const std::string& path, KeptFileState state) noexcept;
KeptFileState takeKeptFile(const std::string& path) noexcept;

// What holds a read of a database file open in one state of it, on a connection of its own (a
// walk of a view index): a fold of the file's log that must reach the log's end would wait for
// it, so it is asked to let go first (it reads what it still needs from that state at once).
class ReadHolder {
public:
    virtual void letGo() noexcept = 0;

protected:
    ~ReadHolder() = default;
};

// One open SQLite file, shared by every handle of the process that opened it.
class DbFile {
public:
    DbFile();
    ~DbFile();
    DbFile(const DbFile&) = delete;
    DbFile& operator=(const DbFile&) = delete;

    sqlite3* sql = nullptr;
    std::string path;  // absolute path of the file
    RecentRow recent;
    uint64_t aclGeneration = 1;  // changes whenever this process changes the file's ACL
    std::shared_ptr<view::FileViews> views;
    std::shared_ptr<LiveDocuments> liveDocuments;
    void* noteSearch = nullptr;  // the note search whose query is stepping (search.cpp)
    // While set, the change stamp of every note this connection stores is added to it, so that
    // an agent's run tells its own changes from another writer's (note.cpp, agents).
    std::vector<int64_t>* storedStamps = nullptr;

    // A prepared statement kept for the life of the file (sqlText must be a literal); null with
    // *rc set when it cannot be prepared.
    sqlite3_stmt* statement(const char* sqlText, int* rc);
    // Runs SQL text that may hold several statements (schemas, upgrades).
    STATUS exec(const char* sqlText);
    // Maps the file into memory for the connection's reads from now on, once a long scan
    // (the summaries of a view, in order; a formula search) is about to read page after page:
    // mapped, a page is read without a system call, and while a test arms file failures every
    // page is read through the VFS again (vfs.cpp), so that each read meets them. Mapping and unmapping again per scan would cost more than it
    // saves, so the mapping stays while the file is open. A refusal leaves the reads as they
    // were.
    void mapForScans();
    // The file's data version, which every commit to the file changes, made by this connection
    // or by any other (SQLITE_FCNTL_DATA_VERSION). Read while a statement of the connection is
    // under way, it is the version of what that statement reads. False when it cannot be read.
    bool dataVersion(uint32_t* version);
    // The data version now: a read transaction is begun (and ended) so that SQLite looks at
    // the file again.
    bool currentDataVersion(uint32_t* version);
    // The header of the file's log index as it stands, read without a transaction. False when
    // there is none to read.
    bool walHeader(WalHeader* header);
    // No transaction of the connection is under way, not even a read by a statement: the next
    // read sees the latest commit.
    // (Asked of every schema of the connection rather than of "main" by name, which would be
    // looked up on each call: the temporary schema only ever holds a table during an upgrade.)
    bool idle() const { return sqlite3_txn_state(sql, nullptr) == SQLITE_TXN_NONE; }
    // Ends a write transaction that a failed rollback left open on the connection, so that the
    // next call neither reads uncommitted changes nor keeps other writers out. NOERROR when
    // there is none.
    STATUS settle();
    // Closes the connection, folding the log back into the file first: ERR_DB_LOG_KEPT, naming
    // the file, when that failed (the log keeps the changes). Closing again does nothing. A
    // connection that holds a read (openHeldRead) only closes.
    STATUS close();
    // Whether this is a connection that holds one read transaction (openHeldRead).
    bool holdsRead() const { return holdsRead_; }
    // The holders of reads of this file on connections of their own, and asking them all to let
    // go (before a fold of the log that must reach its end). A file has at most kHeldReads at
    // once (each holds open files of its own): the one added longest ago lets go for a new one.
    static constexpr size_t kHeldReads = 8;
    void addHolder(ReadHolder* holder);
    void removeHolder(ReadHolder* holder);
    void letHoldersGo() noexcept;
    // A note read held across a caller's reads: the read transaction of a query that read the
    // state `state` (the log index header) is kept open on the connection after it, by a
    // statement left stepped, so that the next read of a note by ID meets no transaction to
    // begin and end (their locks, system calls and statement resets). It is kept only while
    // nothing is committed to the file after it: the calls of the road from a note's ID to its
    // items keep it (that road's reads check the header first), every other exported function
    // lets it go at its entry (see HeldReads), and so do a transaction of the connection, a
    // fold of the log that must reach its end and the close. holdNoteRead does nothing where
    // the file writes through no log (a held read would keep writers out there).
    void holdNoteRead(const WalHeader& state);
    // Whether a note read is held (its state in *state).
    bool heldNoteRead(WalHeader* state) const;
    // Lets a held note read go unless the log index header still reads its state.
    void keepNoteReadIfCurrent() noexcept;
    void letNoteReadGo() noexcept;
    // No transaction of the connection is under way but the held note read's.
    bool idleButHeldRead() const {
        const int state = sqlite3_txn_state(sql, nullptr);
        return state == SQLITE_TXN_NONE || (heldNote_ && state == SQLITE_TXN_READ);
    }
    // Whether enough free pages have piled up to give them back (asked inside a transaction),
    // and giving them back to the file system (after the commit; a failure leaves them free
    // for reuse).
    bool spaceToReclaim();
    void reclaimSpace();
    // Whether a write met a full disk since the log was last folded back whole: the next
    // transaction then folds it first (see Transaction).
    bool logWaiting() const { return logWaiting_; }
    // The side file holding the bytes of the database's objects ("<path>-objects").
    ObjectFile& objects();
    // The highest change stamp of the notes table right after this connection stored a note
    // with it, so that the next update's stamp needs no query. markedStamp gives it back only
    // inside a write transaction and while nothing was committed to the file (by any
    // connection) or changed by this connection since.
    void markStamp(int64_t stamp);
    bool markedStamp(int64_t* stamp);

private:
    friend class Transaction;
    friend class ReadTransaction;
    friend STATUS openHeldRead(const DbFile& file, std::unique_ptr<DbFile>* out);
    bool holdsRead_ = false;
    std::vector<ReadHolder*> holders_;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
    sqlite3_file* mainFile_ = nullptr;  // the connection's file of the database, once asked for
    bool unsettled_ = false;  // a rollback failed: the connection is still in its transaction
    bool logWaiting_ = false;  // see logWaiting()
    bool mapped_ = false;      // see mapForScans()
    sqlite3_stmt* heldNote_ = nullptr;  // see holdNoteRead(): stepped, not reset
    WalHeader heldState_{};
    std::unique_ptr<ObjectFile> objects_;
    bool stampMarked_ = false;
    int64_t markedStamp_ = 0;
    uint32_t markedVersion_ = 0;      // the file's data version after the commit
    sqlite3_int64 markedChanges_ = 0;  // the connection's count of changed rows then
};

// A connection of its own to an open database file that reads one state of the file throughout:
// a read transaction is begun on it at once and held until it closes. It writes nothing. Null
// (with NOERROR) when the file does not write through a log, where a held read would keep
// writers out (db.cpp).
STATUS openHeldRead(const DbFile& file, std::unique_ptr<DbFile>* out);

// A statement in use, reset when it goes: one of the file's prepared statements, or (Stmt::own)
// one of its own, finalized when it goes, for a query that stays under way while callbacks use
// the file. A bind that fails is kept: step() then gives its result without stepping, so a
// statement never runs with a value missing.
class Stmt {
public:
    enum Own { own };
    Stmt(DbFile& file, const char* sqlText);
    Stmt(DbFile& file, const char* sqlText, Own);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    // The failure to prepare the statement (NOERROR when it is ready).
    STATUS status() const { return st_ ? NOERROR : sqlStatus(rc_); }
    Stmt& bind(int index, int64_t value);
    Stmt& bind(int index, const void* bytes, size_t size);  // blob; null bytes binds NULL
    // A blob that stays as it is until the statement goes (not copied).
    Stmt& bindStatic(int index, const void* bytes, size_t size);
    Stmt& bindText(int index, const std::string& text);
    Stmt& bindNull(int index);
    // SQLITE_ROW, SQLITE_DONE or the failure (of the preparation, a bind or the step).
    int step();
    STATUS run();  // steps once, expecting no row
    // Steps to the query's first row: NOERROR on it, `none` when there is no row, the failure
    // otherwise.
    STATUS row(STATUS none);
    // Steps to the first row and gives its first column: `none` when there is no row or the
    // column is NULL; the failure otherwise.
    STATUS integerRow(int64_t none, int64_t* value);
    int64_t integer(int column) const { return sqlite3_column_int64(st_, column); }
    bool isNull(int column) const { return sqlite3_column_type(st_, column) == SQLITE_NULL; }
    // A blob or text column (throws std::bad_alloc when SQLite runs out of memory reading it).
    const uint8_t* blob(int column, size_t* size) const;
    std::string text(int column) const;

private:
    void checkInjected(const char* sqlText);
    void bound(int result);  // keeps the first failure of a bind
    STATUS failure(int rc) const;  // the status of a failed step, naming the database when it is the file's

    DbFile& file_;
    int rc_ = SQLITE_OK;        // the first failure: of the preparation or of a bind
    bool owned_ = false;        // finalized when it goes
    int injected_ = SQLITE_OK;  // a failure a test asked for (EngTestFailSql)
    bool injectAtBind_ = false;
    sqlite3_stmt* st_ = nullptr;
};

// Whether the file holds a table of that name (tables made on first use: views, objects).
STATUS tableExists(DbFile& file, const char* name, bool* exists);
// Whether a table of the file has a column of that name (false when the table is missing).
STATUS columnExists(DbFile& file, const char* table, const char* column, bool* exists);

// A write transaction (BEGIN IMMEDIATE); rolled back unless committed. A rollback that fails
// leaves the transaction to DbFile::settle.
class Transaction {
public:
    explicit Transaction(DbFile& file);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    STATUS status() const { return status_; }
    // Tells the commit that the transaction only added rows: adding frees no pages (at most a
    // rare few, which the next added page reuses), so the commit does not look for free pages
    // to give back. A later commit that deletes or changes rows looks again.
    void addsOnly() { addsOnly_ = true; }
    STATUS commit();

private:
    DbFile& file_;
    STATUS status_ = NOERROR;
    bool open_ = false;
    bool addsOnly_ = false;
    sqlite3_stmt* rollback_ = nullptr;  // prepared before the transaction begins
};

// A read transaction (BEGIN, deferred): every statement of the connection reads one state of the
// file until it ends, and it takes no lock that keeps a writer out, nor waits for one: the log
// lets readers go on beside a writer. Ended when it goes; end() tells a failure.
class ReadTransaction {
public:
    explicit ReadTransaction(DbFile& file);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    STATUS status() const { return status_; }
    STATUS end();

private:
    DbFile& file_;
    STATUS status_ = NOERROR;
    bool open_ = false;
    sqlite3_stmt* end_ = nullptr;  // prepared before the transaction begins
};

}  // namespace eng
