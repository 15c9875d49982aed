// Internal interface of views and folders: the design of a view read from its note, the view
// index kept in the entry database (one row per document: its sort key and its summary), and
// the in-memory snapshot of a collection (the entries in collection order as a tree).
#pragma once

#include "formula.h"
#include "storage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
namespace view {

// A sort key of the view: one collate descriptor of "$Collation" (or a sorted column).
struct SortKey {
    std::string name;  // internal name of the column (summary item)
    bool descending = false;
    bool caseInsensitive = true;
    bool accentInsensitive = true;
    bool categorized = false;
};

struct Design {
    NOTEID id = 0;
    UNIVERSALNOTEID unid{};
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

// One document of a view index, as the snapshot keeps it.
struct Doc {
    NOTEID note = 0;
    NOTEID parent = 0;   // the parent document for a response shown under it, else 0
    uint32_t keyOffset = 0;
    uint32_t keyLength = 0;
};

// The documents of a view, sorted by key (main documents first, then the responses), with
// their keys in one block. Immutable once made; shared by snapshots.
struct DocSet {
    std::vector<Doc> docs;
    std::string keys;
    std::string_view key(const Doc& d) const { return std::string_view(keys).substr(d.keyOffset, d.keyLength); }
};

constexpr uint8_t kEntryCategory = 0x01;
constexpr uint8_t kEntryResponse = 0x02;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Entry {
    NOTEID id = 0;           // note ID, or NOTEID_CATEGORY | category number
    uint32_t doc = 0;        // index in the doc set, or in the categories
    uint32_t parent = kNone; // entry index of the parent, kNone at the top
    uint32_t descendants = 0;
    uint32_t kidsStart = 0;  // children: kids[kidsStart .. kidsStart + kidsCount)
    uint32_t kidsCount = 0;
    uint32_t sibling = 0;    // 1-based ordinal among its siblings
    uint8_t level = 0;
    uint8_t flags = 0;
    uint16_t indent = 0;     // response depth
};

struct Category {
    uint32_t firstDoc = 0;   // a document in it (its key starts with the category's prefix)
    uint32_t prefixLength = 0;
    uint8_t keyIndex = 0;    // which categorised key
};

// The entries of a collection in collection order (preorder of the tree).
struct Snapshot {
    std::shared_ptr<const DocSet> docs;
    std::vector<Entry> entries;
    std::vector<uint32_t> kids;  // children of every entry; the top level first
    uint32_t topCount = 0;       // top-level entries: kids[0 .. topCount)
    std::vector<Category> categories;
    size_t memoryBytes() const;
};

// Builds the snapshot of a doc set for a design.
std::shared_ptr<const Snapshot> buildSnapshot(const Design& design, std::shared_ptr<const DocSet> docs);

// Key encoding: every component starts with a tag byte; a descending component has all its bytes
// inverted. Text compares by the character keys of the column's options (as EngTextCompare).
void appendKeyComponent(const SortKey& key, const formula::Value* value, std::string* out);
// The length of the component at the start of bytes (0 when it does not hold together).
size_t componentLength(const SortKey& key, std::string_view bytes);
// The bytes a text key compares with (escaped, without tag or terminator; not inverted).
std::string textKeyBytes(const SortKey& key, std::string_view text);
// The component's text bytes (escaped, not inverted, without tag and terminator) when it is a
// text component, else false.
bool componentText(const SortKey& key, std::string_view component, std::string* text);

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

// The summary of an entry's document as the index holds it now; an empty summary when the
// document is no longer there.
STATUS readSummary(DbFile& entryFile, int64_t indexId, NOTEID note, std::vector<uint8_t>* summary);

// Reads the summaries of consecutive documents in key order, starting at a key: calls
// next(key, summary bytes, size) for each row until it answers false.
STATUS scanSummaries(DbFile& entryFile, int64_t indexId, std::string_view fromKey,
                     const std::function<bool(std::string_view, const uint8_t*, size_t)>& next);

// The view index of a view is no longer wanted (the view was deleted): its stored rows and
// what the file keeps of it in memory go.
STATUS dropIndex(DbFile& entryFile, const UNIVERSALNOTEID& viewUnid);

// Folder contents (folder.cpp), in the folder's database. The tables are made on first use.
STATUS ensureFolderTables(DbFile& file);
// The documents put into a folder (ascending) and the generation of its contents, which every
// change moves on (0 for a folder never changed).
STATUS folderMembers(DbFile& file, NOTEID folder, std::vector<NOTEID>* members, int64_t* generation);
STATUS folderGeneration(DbFile& file, NOTEID folder, int64_t* generation);
STATUS folderHolds(DbFile& file, NOTEID folder, NOTEID note, bool* holds);

// The category summary of a category entry (one item: the category's value).
STATUS categorySummary(DbFile& entryFile, int64_t indexId, const Design& design, const Snapshot& snapshot,
                       const Category& category, std::vector<uint8_t>* summary);

}  // namespace view
}  // namespace eng
