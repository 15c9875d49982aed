// Internal interface of views and folders: the design of a view read from its note, and the view
// index kept in the entry database (one row per document: its sort key and its summary) with the
// snapshot of its entries that collections read (snapshot.h).
#pragma once

#include "formula.h"
#include "notes.h"
#include "snapshot.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
namespace view {

struct Design {
    NOTEID id = 0;
    UNIVERSALNOTEID unid{};
    WORD noteClass = 0;
    int64_t modified = 0;  // stamp of the design note
    bool folder = false;
    bool hierarchy = true;  // responses under their parents
    std::vector<std::string> columns;  // internal names, column order
    std::vector<SortKey> keys;
    size_t categories = 0;  // leading categorised keys
    bool hasCode = false;   // "$Formula" present
    formula::Code code;
    formula::Program program;
    std::string title;
};

// Reads and checks a view or folder design note of a database: ERR_NOTE_NOT_FOUND when there is
// no live note, ERR_VIEW_DESIGN when it is no view or its design records do not hold together.
STATUS loadDesign(DbFile& file, NOTEID id, Design* design);

// Key encoding: every component starts with a tag byte; a descending component has all its bytes
// inverted. Text compares by the character keys of the column's options (as EngTextCompare).
void appendKeyComponent(const SortKey& key, const formula::Value* value, std::string* out);
// The length of the component at the start of bytes (0 when it does not hold together).
size_t componentLength(const SortKey& key, std::string_view bytes);
// The bytes a text key compares with (escaped, without tag or terminator; not inverted).
std::string textKeyBytes(const SortKey& key, std::string_view text);
// Compares a component of a stored key with a wanted value in the view's order (negative: the
// component sorts before it). wanted is ascending component bytes, or with textPrefix the bytes
// of a text's start (textKeyBytes), which matches every text it begins.
int compareComponent(const SortKey& key, std::string_view component, std::string_view wanted, bool textPrefix);

// ---- Rows of the view index (viewrows.cpp) -------------------------------------------------

// One document as the index keeps it.
struct Row {
    NOTEID note = 0;
    NOTEID parent = 0;  // the parent document of a response, else 0
    std::string key;
    std::vector<uint8_t> summary;
};

// Evaluates notes for a view: whether each belongs (the selection formula; a folder decides by
// its contents, which the caller passes), its sort key and its summary of column values.
class RowMaker {
public:
    RowMaker(DbFile& entryFile, const Design& design);
    ~RowMaker();
    STATUS make(NOTEID id, const uint8_t* items, size_t size, const UNIVERSALNOTEID& unid, int64_t modified,
                bool folderMember, bool* belongs, Row* row);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The rows a new index holds back before it stores them (viewheld.cpp): packed in the order
// they came, and sorted by key at the end.
class HeldRows {
public:
    struct Held {
        const char* bytes;  // the key, then the summary
        uint32_t keySize;
        uint32_t summarySize;
        NOTEID note;
        NOTEID parent;
        std::string_view key() const { return std::string_view(bytes, keySize); }
        std::string_view summary() const { return std::string_view(bytes + keySize, summarySize); }
    };
    void add(const Row& row);
    void clear();
    size_t size() const { return count_; }
    size_t bytes() const { return bytes_; }  // the memory the rows take
    // The row that came i-th.
    const Held& operator[](size_t i) const {
        return reinterpret_cast<const Held*>(tables_[i / kPerTable]->data)[i & (kPerTable - 1)];
    }
    // Sorts the rows by key (of rows with equal keys, the first come first); then byKey(k) is
    // the k-th in that order.
    void sortByKey();
    const Held& byKey(size_t k) const;
    // The same for a walk in key order: the rows taken next are far from each other in memory,
    // so they are asked for early.
    const Held& walkByKey(size_t k) const;

private:
    // Memory mapped whole for the rows; a huge one on 2 MB boundaries, advised as huge pages.
    struct Block {
        Block(size_t bytes, bool huge);
        ~Block();
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        size_t size;
        char* data = nullptr;
    };
    static constexpr size_t kPerTable = size_t(1) << 16;  // rows a table of places holds
    char* place(size_t size);                             // room for a row's bytes
    void prefetchByKey(size_t k) const;                   // a row's place
    void prefetchBytesByKey(size_t k) const;              // a row's bytes

    std::vector<std::unique_ptr<Block>> blocks_;  // the rows' bytes
    std::vector<std::unique_ptr<Block>> tables_;  // their places
    std::unique_ptr<Block> order_;                // by key, once sorted
    size_t used_ = 0;                             // of the last block
    size_t bytes_ = 0;
    size_t count_ = 0;
};

// A table of an index's rows (view_rows, view_notes, view_pages), by its statements: whether it
// holds rows of other indexes than ?1, emptying it whole, and deleting the rows of ?1. Made once
// per table (a static), so that the texts keep their places for the statement cache.
struct IndexRowsTable {
    explicit IndexRowsTable(const char* table);
    std::string others;
    std::string all;
    std::string some;
};
// The rows of an index go from a table: when they are all it holds, the table is emptied whole,
// which frees its pages without taking the rows out one by one.
STATUS deleteRowsOfIndex(DbFile& file, int64_t ix, const IndexRowsTable& table);

// A row into both tables; or into view_rows (by key) or view_notes (by note ID) only, for a
// build that writes each table in its own order.
STATUS insertRow(DbFile& file, int64_t ix, const Row& row);
STATUS insertKeyRow(DbFile& file, int64_t ix, NOTEID note, NOTEID parent, std::string_view key, std::string_view summary);
STATUS insertNoteRow(DbFile& file, int64_t ix, NOTEID note, NOTEID parent, std::string_view key);
STATUS deleteRows(DbFile& file, int64_t ix, NOTEID note);
// The key and parent of a document's row; *found false when the index has none.
STATUS readRow(DbFile& file, int64_t ix, NOTEID note, DocRow* row, bool* found);
// The responses of a document, in key order.
STATUS readResponses(DbFile& file, int64_t ix, NOTEID parent, std::vector<DocRow>* rows);
// What view_index holds of an index: its row, the design stamp it was built for, the stamp from
// which changed notes are still to be taken in, the generation of its rows and, for a folder,
// the generation of its contents taken in.
struct StoredIndex {
    int64_t id = 0;
    int64_t design = 0;
    int64_t stamp = 0;
    int64_t gen = 0;
    int64_t members = 0;
    // The generation of the rows for which every page's count of documents was kept: the counts
    // are trusted only while it is the rows' own (a writer that did not keep them leaves it).
    int64_t counted = 0;
};
// A page that did not match its count (viewrows.cpp): the index's counts are not trusted in this
// process until the next change of its rows counts every page again.
void distrustPageCounts(DbFile& entryFile, int64_t ix);
bool pageCountsTrusted(const DbFile& entryFile, int64_t ix);
// The stored row of a view's index; *found false when it has none.
STATUS readStoredIndex(DbFile& file, const UNIVERSALNOTEID& unid, StoredIndex* stored, bool* found);
// The snapshot of the stored rows of an index, read as it is walked (Snapshot::stream): the
// responses now (ERR_CORRUPT when a key does not hold together), the main documents as they
// are asked for (the same failure then thrown as a StatusError by the call that reads them).
// The whole walk reads one state of the file: a read held on a connection of its own from the
// start to the walk's end (where the file writes through a log). *stored is read again in that
// state (*there false when the index is gone from it): the snapshot is of that row.
// With taken (may be null), which holds the entries a snapshot had taken in, changed as the rows
// since: when the rows read are of its generation and the view has neither categories nor
// responses, the snapshot is those entries, then the main documents after them.
struct TakenEntries {
    std::shared_ptr<Snapshot> snapshot;  // Snapshot::takenSoFar
    std::string last;                    // the key of its last entry
    int64_t gen = 0;                     // the generation of the rows it matches up to last
};
STATUS loadSnapshot(DbFile& file, const std::shared_ptr<const Design>& design, StoredIndex* stored, bool* there,
                    std::shared_ptr<Snapshot>* out, TakenEntries* taken = nullptr);
// The snapshot of rows made for a new index (sorted here).
std::shared_ptr<Snapshot> snapshotOfRows(const Design& design, std::vector<DocRow>* rows);
// The snapshot of held rows, sorted by key.
std::shared_ptr<Snapshot> snapshotOfHeld(const Design& design, const HeldRows& held);
// Whether a stored key is one the design makes for the note: its components, then the note ID.
bool keyHoldsTogether(const Design& design, std::string_view key, NOTEID note, bool response);

// ---- Pages of the view index (viewpages.cpp) ------------------------------------------------
// The index that reads the pages' first keys and counts alone, without their bodies.
#define VIEW_PAGES_COUNTS_INDEX "CREATE INDEX IF NOT EXISTS view_pages_counts ON view_pages(ix, first, n);"

// The main documents' keys and summaries in key order, packed many to a row of view_pages, kept
// in step with view_rows in the same transactions.

struct PageEntry {
    std::string_view key;
    std::string_view summary;
};
// The entry of a page body at *at, which moves past it; false when the bytes do not hold one.
inline bool nextPageEntry(const uint8_t* bytes, size_t size, size_t* at, PageEntry* entry) {
    // Lengths are 4 bytes, little-endian: one load on such a machine.
    auto length = [bytes](size_t p) {
        uint32_t n;
        std::memcpy(&n, bytes + p, sizeof n);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        n = __builtin_bswap32(n);
#endif
        return static_cast<size_t>(n);
    };
    size_t p = *at;
    if (size - p < 4) return false;
    const size_t keyLength = length(p);
    p += 4;
    if (size - p < keyLength) return false;
    entry->key = std::string_view(reinterpret_cast<const char*>(bytes + p), keyLength);
    p += keyLength;
    if (size - p < 4) return false;
    const size_t summaryLength = length(p);
    p += 4;
    if (size - p < summaryLength) return false;
    entry->summary = std::string_view(reinterpret_cast<const char*>(bytes + p), summaryLength);
    *at = p + summaryLength;
    return true;
}
bool parsePage(const uint8_t* bytes, size_t size, std::vector<PageEntry>* entries);
// The pages of an index made anew from its rows, or dropped.
STATUS buildPages(DbFile& file, int64_t ix);
// Writes the pages of an index from its main documents' keys and summaries given in key order
// (the index has no pages yet).
class PageWriter {
public:
    PageWriter(DbFile& file, int64_t ix) : file_(file), ix_(ix) {}
    STATUS add(std::string_view key, std::string_view summary);
    STATUS finish();  // the last page

private:
    DbFile& file_;
    int64_t ix_;
    std::string first_;
    std::string body_;
    int64_t count_ = 0;  // the entries of body_
};
STATUS dropPages(DbFile& file, int64_t ix);
// Every page's count of documents made again from its body (a page that does not parse: the
// pages made anew), for an index whose counts were not kept.
STATUS countPages(DbFile& file, int64_t ix);
// The page counts hold for the index's rows as they stand: view_index says so.
STATUS markPagesCounted(DbFile& file, int64_t ix);
// Whether an index has main documents but no pages (a file written before pages were kept).
STATUS pagesNeeded(DbFile& file, int64_t ix, bool* needed);
// A main document's key and summary put in (in place of one with the same key) or taken out.
STATUS pagePut(DbFile& file, int64_t ix, std::string_view key, const std::vector<uint8_t>& summary);
STATUS pageErase(DbFile& file, int64_t ix, std::string_view key);

// The view index of a view in its entry database, brought up to date (or built) on request and
// kept in memory per open database file.
struct IndexState;

struct OpenResult {
    std::shared_ptr<const Snapshot> snapshot;
    std::shared_ptr<const Design> design;
    int64_t indexId = 0;  // row of view_index
};

// Opens the view index of viewId (a note of viewFile) over the documents of entryFile:
// with update, the notes changed since the last update are taken in first; rebuild starts it
// anew; noCreate refuses (ERR_COLLECTION_NOT_BUILT) when it would have to be built.
STATUS openIndex(const std::shared_ptr<DbFile>& viewFile, NOTEID viewId, const std::shared_ptr<DbFile>& entryFile,
                 bool update, bool rebuild, bool noCreate, OpenResult* out);

// A collection let go of its snapshot: one still being read that only the file's views hold now
// is dropped from them, so that the read of the file it holds ends (the next open reads the
// index again).
void snapshotLetGo(DbFile& entryFile, std::shared_ptr<const Snapshot> snapshot);

// Reads the summaries of documents from the index: main documents one after the other in key
// order (one pass over the index per reader), any document by its note ID. A document the index
// no longer holds (it changed since the snapshot) has an empty summary. The bytes stay valid
// until the next call.
class SummaryReader {
public:
    SummaryReader(DbFile& entryFile, int64_t indexId) : file_(entryFile), index_(indexId) {}
    ~SummaryReader();
    SummaryReader(const SummaryReader&) = delete;
    SummaryReader& operator=(const SummaryReader&) = delete;
    // keys asked for must ascend.
    STATUS byKey(std::string_view key, const uint8_t** bytes, size_t* size);
    STATUS byNote(NOTEID note, const uint8_t** bytes, size_t* size);

private:
    // byKey over the pages; *fallBack when they cannot serve (none, or damaged).
    STATUS pageByKey(std::string_view key, const uint8_t** bytes, size_t* size, bool* fallBack);
    STATUS startPages(std::string_view key, bool* fallBack);
    STATUS nextPage();
    // byKey over the rows of view_rows, one by one.
    STATUS rowByKey(std::string_view key, const uint8_t** bytes, size_t* size);

    DbFile& file_;
    int64_t index_;
    sqlite3_stmt* scan_ = nullptr;
    bool done_ = false;  // the scan passed the last row
    bool row_ = false;   // the scan stands on a row
    std::vector<uint8_t> kept_;
    // The page scan: the page it stands on (valid until the next step) and the offset read to.
    sqlite3_stmt* pages_ = nullptr;
    bool pagesStarted_ = false;
    bool pagesDone_ = false;
    bool useRows_ = false;  // the pages cannot serve: the rows do
    const uint8_t* page_ = nullptr;
    size_t pageSize_ = 0;
    size_t pageAt_ = 0;
};

// The view indexes the file keeps in memory (its deleted views' dropped: storage/sql.h).
size_t heldIndexes(const DbFile& entryFile);
// The bytes of rows a build stores in one batch (0: the usual); for tests.
void setBuildBatchBytes(size_t bytes);

// Folder contents (folder.cpp), in the folder's database; their tables: notes.h.
// The documents put into a folder (ascending) and the generation of its contents, which every
// change moves on (0 for a folder never changed).
STATUS folderMembers(DbFile& file, NOTEID folder, std::vector<NOTEID>* members, int64_t* generation);
STATUS folderGeneration(DbFile& file, NOTEID folder, int64_t* generation);
STATUS folderHolds(DbFile& file, NOTEID folder, NOTEID note, bool* holds);
// The folders that hold a note (ascending).
STATUS foldersHolding(DbFile& file, NOTEID note, std::vector<NOTEID>* folders);

// The first document under a category entry: the first entry below it that is no category, or
// kNone when it has none.
uint32_t firstDocumentUnder(const Snapshot& snapshot, uint32_t category);
// The summary of a category entry: one item, the category's value (the first of a list), taken
// from the first document under it; from `docSummary` when the caller has read that document's
// summary already, else read by its note ID.
STATUS categorySummary(SummaryReader& reader, const Design& design, const Snapshot& snapshot, uint32_t category,
                       std::vector<uint8_t>* summary, const uint8_t* docSummary = nullptr, size_t docSize = 0);

}  // namespace view
}  // namespace eng
