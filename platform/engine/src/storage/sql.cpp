// The statement wrapper over SQLite, write transactions, the file's data version and the
// statuses SQLite's results stand for.
#include "sql.h"
#include "objfile.h"
#include "objrows.h"

#include <algorithm>
#include <new>

namespace eng {
namespace {

// Free pages given back to the file system once this many have piled up (1 MiB of 4 KiB
// pages): fewer stay for the next notes to reuse.
constexpr int64_t kReclaimPages = 256;

}  // namespace

STATUS sqlStatus(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return NOERROR;
    case SQLITE_NOMEM:
        return ERR_MEMORY;
    case SQLITE_CORRUPT:
        return ERR_CORRUPT;
    case SQLITE_NOTADB:
        return ERR_NOT_A_DATABASE;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERR_DB_IN_USE;
    case SQLITE_CONSTRAINT:
        return ERR_BAD_PARAM;
    case SQLITE_TOOBIG:
        return ERR_TOO_BIG;
    case SQLITE_FULL:
        return ERR_DISK_FULL;
    case SQLITE_READONLY:
        return ERR_READ_ONLY;
    // Faults of the engine's SQL or of its use of SQLite: not the file's, not the caller's.
    case SQLITE_ERROR:
    case SQLITE_INTERNAL:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
    case SQLITE_FORMAT:
    case SQLITE_AUTH:
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return ERR_INTERNAL;
    default:
        return ERR_IO;
    }
}

// ---- The file ------------------------------------------------------------------------------

DbFile::DbFile() = default;

DbFile::~DbFile() {
    // A failure to fold the log back is told by close() where a caller asks; here it only
    // waits in the log.
    try {
        close();
    } catch (...) {
    }
}

ObjectFile& DbFile::objects() {
    if (!objects_) objects_ = std::make_unique<ObjectFile>(path + "-objects");
    return *objects_;
}

STATUS DbFile::close() {
    letNoteReadGo();
    if (objects_) objects_->close();
    for (auto& s : statements_) sqlite3_finalize(s.second);
    statements_.clear();
    mainFile_ = nullptr;
    if (!sql) return NOERROR;
    if (holdsRead_) {
        // Its read transaction ends with it; the file's own connection folds the log.
        if (sqlite3_close(sql) != SQLITE_OK) sqlite3_close_v2(sql);
        sql = nullptr;
        return NOERROR;
    }
    // The last connection of the process folds the log back as far as other processes' readers
    // let it (they fold the rest later); a failure leaves the changes in the log, where the next
    // open finds them.
    const int rc = sqlite3_wal_checkpoint_v2(sql, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Every statement is finalized: the connection closes at once.
    if (sqlite3_close(sql) != SQLITE_OK) sqlite3_close_v2(sql);
    sql = nullptr;
    // Kept as the file and its log now stand on the disk.
    keepClosedFile(path, KeptFileState{std::move(views), std::move(liveDocuments)});
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return NOERROR;
    recordDatabaseFailure(ERR_DB_LOG_KEPT, path);
    return ERR_DB_LOG_KEPT;
}

void DbFile::addHolder(ReadHolder* holder) {
    if (holders_.size() >= kHeldReads) {
        ReadHolder* oldest = holders_.front();
        oldest->letGo();
        removeHolder(oldest);
    }
    holders_.push_back(holder);
}

void DbFile::removeHolder(ReadHolder* holder) {
    holders_.erase(std::remove(holders_.begin(), holders_.end(), holder), holders_.end());
}

// ---- Note reads held across a caller's reads -----------------------------------------------

namespace {

std::vector<DbFile*>& filesHoldingNoteReads() {
    static auto* files = new std::vector<DbFile*>();  // under the engine lock; never destroyed
    return *files;
}

void heldNoteReadsAtEntry(HeldReads call) {
    std::vector<DbFile*>& files = filesHoldingNoteReads();
    // Each file that lets go leaves the list.
    for (size_t i = files.size(); i-- > 0;) {
        if (call == HeldReads::LetGo)
            files[i]->letNoteReadGo();
        else if (call == HeldReads::KeepCurrent)
            files[i]->keepNoteReadIfCurrent();
    }
}

}  // namespace

void DbFile::holdNoteRead(const WalHeader& state) {
    if (heldNote_ || holdsRead_ || !sql) return;
    int rc = SQLITE_OK;
    sqlite3_stmt* keeper = statement("SELECT 1 FROM notes LIMIT 1", &rc);
    if (!keeper) return;
    // Stepped inside the transaction of the query that read `state`, it keeps that transaction.
    if (sqlite3_step(keeper) != SQLITE_ROW) {
        sqlite3_reset(keeper);
        return;
    }
    heldNote_ = keeper;
    heldState_ = state;
    filesHoldingNoteReads().push_back(this);
    setHeldReadsAtEntry(heldNoteReadsAtEntry);
}

bool DbFile::heldNoteRead(WalHeader* state) const {
    if (!heldNote_) return false;
    *state = heldState_;
    return true;
}

void DbFile::keepNoteReadIfCurrent() noexcept {
    if (!heldNote_) return;
    WalHeader now;
    if (!walHeader(&now) || now != heldState_) letNoteReadGo();
}

void DbFile::letNoteReadGo() noexcept {
    if (!heldNote_) return;
    sqlite3_reset(heldNote_);
    heldNote_ = nullptr;
    std::vector<DbFile*>& files = filesHoldingNoteReads();
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
    if (files.empty()) setHeldReadsAtEntry(nullptr);
}

void DbFile::letHoldersGo() noexcept {
    letNoteReadGo();
    // Each holder removes itself as it lets go.
    while (!holders_.empty()) {
        ReadHolder* holder = holders_.back();
        holder->letGo();
        removeHolder(holder);
    }
}

bool DbFile::spaceToReclaim() {
    int64_t free = 0;
    return Stmt(*this, "PRAGMA freelist_count").integerRow(0, &free) == NOERROR && free >= kReclaimPages;
}

void DbFile::reclaimSpace() {
    // Not while a read of this connection is under way (a search saving from its callback): the
    // pages would move under it. A later commit looks again.
    for (sqlite3_stmt* st = sqlite3_next_stmt(sql, nullptr); st; st = sqlite3_next_stmt(sql, st))
        if (sqlite3_stmt_busy(st)) return;
    // A transaction of its own, after the change that freed the pages has been committed: a
    // failure (a full disk, memory) leaves them free for reuse and the change stands.
    try {
        Stmt q(*this, "PRAGMA incremental_vacuum");
        while (q.step() == SQLITE_ROW) {
        }
    } catch (...) {
    }
}

sqlite3_stmt* DbFile::statement(const char* sqlText, int* rc) {
    // The entry is made first, so that a statement once prepared always has its place (and is
    // finalized with the file).
    auto it = statements_.try_emplace(sqlText, nullptr).first;
    if (it->second) return it->second;
    *rc = sqlite3_prepare_v3(sql, sqlText, -1, SQLITE_PREPARE_PERSISTENT, &it->second, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(it->second);
        statements_.erase(it);
        return nullptr;
    }
    return it->second;
}

STATUS DbFile::exec(const char* sqlText) { return sqlStatus(sqlite3_exec(sql, sqlText, nullptr, nullptr, nullptr)); }

void DbFile::mapForScans() {
    if (mapped_) return;
    // SQLite's usual ceiling; a larger file is mapped up to it and read beyond as ever.
    mapped_ = exec("PRAGMA mmap_size=2147418112") == NOERROR;
}

bool DbFile::dataVersion(uint32_t* version) {
    unsigned int v = 0;
    // (A null name is the main database, without looking the name up.)
    if (sqlite3_file_control(sql, nullptr, SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK) return false;
    *version = v;
    return true;
}

bool DbFile::currentDataVersion(uint32_t* version) {
    Stmt q(*this, "PRAGMA data_version");
    return q.step() == SQLITE_ROW && dataVersion(version);
}

bool DbFile::walHeader(WalHeader* header) {
    if (!sql) return false;
    if (!mainFile_) mainFile_ = shimFileOf(sql);
    return mainFile_ && walIndexHeader(mainFile_, header);
}

void DbFile::markStamp(int64_t stamp) {
    uint32_t version;
    stampMarked_ = dataVersion(&version);
    markedStamp_ = stamp;
    markedVersion_ = version;
    markedChanges_ = sqlite3_total_changes64(sql);
}

bool DbFile::markedStamp(int64_t* stamp) {
    // A write transaction (always begun IMMEDIATE) has looked at the file as it is: its data
    // version then tells a commit of any connection since the mark, the change count a change
    // of this connection, committed or not.
    if (!stampMarked_ || sqlite3_get_autocommit(sql) != 0) return false;
    uint32_t version;
    if (sqlite3_total_changes64(sql) != markedChanges_ || !dataVersion(&version) || version != markedVersion_)
        return false;
    *stamp = markedStamp_;
    return true;
}

STATUS DbFile::settle() {
    if (!unsettled_) return NOERROR;
    if (STATUS st = Stmt(*this, "ROLLBACK").run()) return st;
    unsettled_ = false;
    return NOERROR;
}

// ---- Statements ----------------------------------------------------------------------------

Stmt::Stmt(DbFile& file, const char* sqlText) : file_(file) {
    st_ = file.statement(sqlText, &rc_);
    checkInjected(sqlText);
}

Stmt::Stmt(DbFile& file, const char* sqlText, Own) : file_(file), owned_(true) {
    rc_ = sqlite3_prepare_v2(file.sql, sqlText, -1, &st_, nullptr);
    if (rc_ != SQLITE_OK) {
        sqlite3_finalize(st_);
        st_ = nullptr;
    }
    checkInjected(sqlText);
}

void Stmt::checkInjected(const char* sqlText) { injected_ = injectedSqlFailure(sqlText, &injectAtBind_); }

Stmt::~Stmt() {
    if (!st_) return;
    if (owned_) {
        sqlite3_finalize(st_);
        return;
    }
    // sqlite3_reset gives the result of the last step again, which was handled when it came.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

void Stmt::bound(int result) {
    if (injectAtBind_ && injected_ != SQLITE_OK) {
        result = injected_;  // a failure a test asked for
        injected_ = SQLITE_OK;
    }
    if (rc_ == SQLITE_OK && result != SQLITE_OK) rc_ = result;  // the first failure counts
}

Stmt& Stmt::bind(int index, int64_t value) {
    if (st_) bound(sqlite3_bind_int64(st_, index, value));
    return *this;
}

Stmt& Stmt::bind(int index, const void* bytes, size_t size) {
    if (!st_) return *this;
    if (!bytes)
        bound(sqlite3_bind_null(st_, index));
    else
        bound(sqlite3_bind_blob64(st_, index, size ? bytes : "", size, SQLITE_TRANSIENT));
    return *this;
}

Stmt& Stmt::bindStatic(int index, const void* bytes, size_t size) {
    if (st_) bound(sqlite3_bind_blob64(st_, index, size ? bytes : "", size, SQLITE_STATIC));
    return *this;
}

Stmt& Stmt::bindText(int index, const std::string& text) {
    if (st_) bound(sqlite3_bind_text64(st_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Stmt& Stmt::bindNull(int index) {
    if (st_) bound(sqlite3_bind_null(st_, index));
    return *this;
}

int Stmt::step() {
    if (!st_) return rc_ == SQLITE_OK ? SQLITE_MISUSE : rc_;
    if (rc_ != SQLITE_OK) return rc_;  // a bind failed: the statement does not run
    if (!injectAtBind_ && injected_ != SQLITE_OK) {
        const int result = injected_;  // a failure a test asked for
        injected_ = SQLITE_OK;
        return result;
    }
    return sqlite3_step(st_);
}

// A failure that is the file's (read-only, damaged, not a database, held by another writer)
// names the database; the VFS has named it already for a failed read or write and a full disk.
STATUS Stmt::failure(int rc) const {
    const STATUS st = sqlStatus(rc);
    if (st == ERR_READ_ONLY || st == ERR_CORRUPT || st == ERR_NOT_A_DATABASE || st == ERR_DB_IN_USE)
        recordDatabaseFailure(st, file_.path);
    return st;
}

STATUS Stmt::run() {
    const int rc = step();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return NOERROR;
    return failure(rc);
}

STATUS Stmt::row(STATUS none) {
    const int rc = step();
    if (rc == SQLITE_ROW) return NOERROR;
    return rc == SQLITE_DONE ? none : failure(rc);
}

STATUS Stmt::integerRow(int64_t none, int64_t* value) {
    const int rc = step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(rc);
    *value = rc == SQLITE_ROW && !isNull(0) ? integer(0) : none;
    return NOERROR;
}

STATUS tableExists(DbFile& file, const char* name, bool* exists) {
    Stmt q(file, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    q.bindText(1, name);
    int64_t count = 0;
    const STATUS st = q.integerRow(0, &count);
    *exists = count != 0;
    return st;
}

STATUS columnExists(DbFile& file, const char* table, const char* column, bool* exists) {
    Stmt q(file, "SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2");
    q.bindText(1, table).bindText(2, column);
    int64_t count = 0;
    const STATUS st = q.integerRow(0, &count);
    *exists = count != 0;
    return st;
}

const uint8_t* Stmt::blob(int column, size_t* size) const {
    const void* p = sqlite3_column_blob(st_, column);
    if (!p && sqlite3_errcode(file_.sql) == SQLITE_NOMEM) throw std::bad_alloc();
    *size = p ? static_cast<size_t>(sqlite3_column_bytes(st_, column)) : 0;
    return static_cast<const uint8_t*>(p);
}

std::string Stmt::text(int column) const {
    const unsigned char* p = sqlite3_column_text(st_, column);
    if (!p && sqlite3_errcode(file_.sql) == SQLITE_NOMEM) throw std::bad_alloc();
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_, column)));
}

// ---- Transactions ----------------------------------------------------------------------------

namespace {

// Begins a transaction with the statement that ends it (ROLLBACK, END) made ready first, so that
// ending it has nothing left to allocate. The transaction statements are prepared once per
// file, like the others: a note's save does not parse them again.
STATUS beginWithEnd(DbFile& file, const char* beginSql, const char* endSql, sqlite3_stmt** end) {
    int rc = SQLITE_OK;
    if (!(*end = file.statement(endSql, &rc))) return sqlStatus(rc);
    return Stmt(file, beginSql).run();
}

}  // namespace

Transaction::Transaction(DbFile& file) : file_(file) {
    file.letNoteReadGo();
    if ((status_ = file.settle())) return;
    if (file.logWaiting_) {
        // A write met a full disk: whatever room there is goes first to folding the log back
        // into the file, so that the log starts over and the writes that follow reuse its
        // space instead of growing it. A fold that cannot finish is tried again next time.
        int logged = 0, folded = 0;
        const int rc = sqlite3_wal_checkpoint_v2(file.sql, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &folded);
        if (rc == SQLITE_OK && folded == logged) file.logWaiting_ = false;
    }
    status_ = beginWithEnd(file, "BEGIN IMMEDIATE", "ROLLBACK", &rollback_);
    open_ = status_ == NOERROR;
}

Transaction::~Transaction() {
    if (!open_) return;
    // SQLite has ended the transaction itself after some failures (a full disk, an I/O error,
    // memory): there is nothing to roll back then.
    if (file_.objects_) file_.objects_->afterRollback();
    if ((sqlite3_errcode(file_.sql) & 0xFF) == SQLITE_FULL) file_.logWaiting_ = true;
    if (sqlite3_get_autocommit(file_.sql) != 0) return;
    bool atBind = false;
    const bool failed = injectedSqlFailure("ROLLBACK", &atBind) != SQLITE_OK || sqlite3_step(rollback_) != SQLITE_DONE;
    sqlite3_reset(rollback_);
    // A rollback that failed leaves the transaction open: DbFile::settle ends it before the
    // connection is used again (and reports the failure when it fails again).
    file_.unsettled_ = failed && sqlite3_get_autocommit(file_.sql) == 0;
}

STATUS Transaction::commit() {
    if (!open_) return status_ ? status_ : ERR_INTERNAL;
    // Looked at inside the transaction, where the count costs no further locking.
    const bool reclaim = !addsOnly_ && file_.spaceToReclaim();
    // Object bytes are on the disk before any row that names them is.
    if (file_.objects_)
        if (STATUS st = file_.objects_->beforeCommit()) return st;
    // Freed bytes are given back up to the committed end of the side file's bytes at most (past
    // it, another writer may be appending); without it, only the freed bytes themselves go.
    int64_t objectsEnd = 0;
    if (file_.objects_ && file_.objects_->hasReleased() && eng::objectsEnd(file_, &objectsEnd)) objectsEnd = 0;
    const STATUS st = Stmt(file_, "COMMIT").run();
    if (st == ERR_DISK_FULL) file_.logWaiting_ = true;
    if (st) return st;  // still open: the destructor rolls back
    open_ = false;
    if (file_.objects_) file_.objects_->afterCommit(uint64_t(objectsEnd));
    if (reclaim) file_.reclaimSpace();
    return NOERROR;
}

ReadTransaction::ReadTransaction(DbFile& file) : file_(file) {
    file.letNoteReadGo();
    if ((status_ = file.settle())) return;
    status_ = beginWithEnd(file, "BEGIN", "END", &end_);
    open_ = status_ == NOERROR;
}

ReadTransaction::~ReadTransaction() { end(); }

STATUS ReadTransaction::end() {
    if (!open_) return NOERROR;
    open_ = false;
    // SQLite may have ended it already (after a failure of a statement). "END", not "COMMIT": a
    // read commits nothing, and tests that stop a program at its commits count only writes.
    if (sqlite3_get_autocommit(file_.sql) != 0) return NOERROR;
    const int rc = sqlite3_step(end_);
    sqlite3_reset(end_);
    if (rc == SQLITE_DONE) return NOERROR;
    // Nothing was written, so nothing is lost: DbFile::settle ends it before the connection is
    // used again.
    file_.unsettled_ = sqlite3_get_autocommit(file_.sql) == 0;
    return sqlStatus(rc);
}

}  // namespace eng
