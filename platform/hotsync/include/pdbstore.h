// An open handheld database whose changes cost in proportion to their size. The database is
// held in memory; each change is appended to a journal beside its file ("<file>-journal") and
// flushed before it counts. The journal stays between opens, and the file is rewritten whole (a
// new file renamed over it, the journal folded in) only when the journal has grown large against
// it (past the file's size and a mebibyte while open, past an eighth of it and 64 KiB at close and
// at a writable open; each floor at most a quarter of the handheld's storage), or when asked to
// (Fold). A journal begins with the size and a hash of the file it follows, so one left beside a
// file rewritten since is ignored; an entry counts only when it is whole (its length and check
// agree). A kill at any moment thus leaves the database as it was after one of its changes: the
// file and its journal's entries.
// pdb::Read reads a database with its journal; pdb::Write drops the journal it replaces; Fold
// leaves a database a whole file in the public format, for tools that read the file alone.
#pragma once

#include "pdbfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
namespace fs {
class File;
}
}  // namespace eng

namespace wy {
namespace pdb {

// The journal of a database file.
std::string JournalPath(const std::string& path);
// Folds a database's journal into its file (nothing when it has none) and drops the journal.
Result Fold(const std::string& path);

// Where a record's bytes lie in its file, for a database read in part.
struct Extent {
    std::uint32_t uniqueId = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};
// How many of a file's first bytes hold its layout (header, record list, blocks): all of them
// but the records' bytes for a plain layout, else the whole size. `have` bytes are at hand
// (the header and the first record entry are enough to tell).
std::size_t LayoutPrefix(const std::uint8_t* bytes, std::size_t have, std::uint64_t size);
// Parse for a file of `size` bytes of which the first `have` are at hand (all, or at least
// LayoutPrefix): the records whose bytes lie past them are left empty and listed in *unread.
// Serialise without the records' bytes: the header, the record list for records of the given
// sizes, and the blocks; the records' bytes follow in list order.
Result SerialiseLayout(const Database& db, const std::vector<std::uint32_t>& sizes, std::vector<std::uint8_t>* bytes);
Result ParseLayout(const std::uint8_t* bytes, std::size_t have, std::uint64_t size, Database* db,
                   std::vector<Extent>* unread);

// The processor time (user and system, of the threads that did it) this process spent writing
// database files whole: each time a journal was folded into its file. A benchmark tells by it
// what a HotSync costs beside the simulated handheld's own writing.
double RewriteSeconds();

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads the file's layout (its header, record list and blocks) and the changes of its
    // journal; the records' bytes are read when first asked for (RecordData). A writable store
    // goes on with a journal left behind (its cut tail dropped), or folds it into the file when
    // it has grown large against it. TooLarge when the database with its journal is larger than
    // the handheld's storage.
    Result Open(const std::string& path, bool writable);
    // Writes the file of a new, empty database and opens it for writing (BadHeader when a
    // database of that name exists).
    Result Create(const std::string& path, const Database& db);

    // The database; the bytes of records not read yet are empty (RecordData, LoadAll).
    const Database& db() const { return db_; }
    // The bytes of the record at an index, read from the file when first asked for (Io when the
    // file no longer holds them).
    Result RecordData(std::size_t index, const std::vector<std::uint8_t>** data);
    // Reads the bytes of every record not read yet, so that db() holds them all.
    Result LoadAll();

    // The changes. Each is checked (TooLarge for what the format cannot hold), written to the
    // journal and flushed, and only then made in memory: a change that cannot be written (Io)
    // changes nothing. Each moves the modification number and date on.
    // Replaces the record of its unique ID in place, else adds it at the end; an ID of 0 gets
    // a new one after the seed (*id receives the record's ID).
    Result PutRecord(const Record& record, std::uint32_t* id);
    Result RemoveRecord(std::uint32_t uniqueId);
    Result SetAppInfo(const std::vector<std::uint8_t>& block);
    // Clears every record's dirty bit and sets the backup date.
    Result ClearDirty();
    Result PurgeDeleted();
    Result PurgeAll();

    // Leaves the file and its journal as they are (every change is on disk already), unless the
    // journal has grown large against the file: then it is folded in.
    Result Close();
    // Writes the database whole over its file and drops the journal, when it has one.
    Result Fold();

    // What was mended while reading the file ("" when nothing).
    const std::string& Notice() const { return notice_; }

private:
    enum Kind : std::uint8_t { kPut = 1, kRemove, kAppInfo, kClearDirty, kPurgeDeleted, kPurgeAll };

    Result readJournal(const std::vector<std::uint8_t>& file);
    bool cutJournal(std::uint64_t end, std::uint64_t size);
    bool apply(const std::uint8_t* entry, std::size_t size);
    Result change(Kind kind, const std::vector<std::uint8_t>& body, std::uint64_t newSize);
    Result append(const std::vector<std::uint8_t>& entry);
    Result compact();  // rewrite(), timed
    Result rewrite();
    std::uint64_t recordCost(const Record& r) const;
    std::uint64_t fileSizeWith(std::int64_t delta) const { return static_cast<std::uint64_t>(static_cast<std::int64_t>(size_) + delta); }

    std::string path_;
    Database db_;
    // Sorted vectors: a database opened holds thousands of records, and these are made whole
    // at each open.
    std::vector<std::uint32_t> ids_;  // the records' unique IDs, ascending
    std::vector<Extent> unread_;      // records whose bytes are still in the file, by unique ID
    bool hasId(std::uint32_t id) const;
    void addId(std::uint32_t id);
    void dropId(std::uint32_t id);
    const Extent* findUnread(std::uint32_t id) const;
    std::vector<Record>::iterator recordOf(std::uint32_t id);  // end() when there is none
    bool inIdOrder_ = true;           // the records stand in the order of their unique IDs
    void dropUnread(std::uint32_t id);
    std::unique_ptr<eng::fs::File> file_;  // the file read, open while records are unread
    std::uint64_t size_ = 0;          // the size of the database's file image
    std::uint64_t baseSize_ = 0;      // the file the journal follows
    std::uint64_t baseHash_ = 0;
    bool baseHashKnown_ = false;      // baseHash_ taken (it is, before a journal is begun)
    std::vector<std::uint8_t> baseImage_;  // the file's layout bytes, until they are hashed
    std::uint64_t journalEnd_ = 0;    // 0: no journal of this file yet
    bool writable_ = false;
    bool rewrite_ = false;            // the file needs writing at close (mended while read)
    bool broken_ = false;             // a failed append could not be taken back
    std::string notice_;
};

}  // namespace pdb
}  // namespace wy
