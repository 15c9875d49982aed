// An open handheld database whose changes cost in proportion to their size, and whose file
// holds the whole database in the public format again once it is closed. The database is held
// in memory; while it is open for writing, each change is appended to a journal beside its file
// ("<file>-journal") and flushed before it counts. At close the journal is folded into the file
// and removed: in place when few of the file's bytes change (the new bytes are first written to
// the journal as one entry and flushed, then over the file), else by writing the file anew (a
// new file renamed over it). A journal begins with the size and a hash of the file it follows,
// so one left beside a file written since is ignored; an entry counts only when it is whole
// (its length and check agree). A kill at any moment thus leaves the database as it was after
// one of its changes: a journal that a kill left behind is taken on by the next open (its fold
// entry laid over the file, or its changes applied to the file).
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
// Folds a journal left beside a database's file (by a HotSync killed part-way) into the file
// and drops it (nothing when there is none).
Result Fold(const std::string& path);
// The bytes after the record list that a file written whole gets: the two pad bytes and room
// for more record entries (an eighth of the records' count, at least 16), as far as the
// handheld's storage leaves room beside a database of `size` bytes.
std::uint64_t ListRoom(std::size_t records, std::uint64_t size);

// Where a record's bytes lie in its file, for a database read in part.
struct Extent {
    // The offset first: 16 bytes an extent, with a store keeping one or two for each record.
    std::uint64_t offset = 0;
    std::uint32_t uniqueId = 0;
    std::uint32_t size = 0;
};
// How many of a file's first bytes hold its layout (header, record list, blocks): all of them
// but the records' bytes for a plain layout, else the whole size. `have` bytes are at hand
// (the header and the first record entry are enough to tell).
std::size_t LayoutPrefix(const std::uint8_t* bytes, std::size_t have, std::uint64_t size);
// Parse for a file of `size` bytes of which the first `have` are at hand (all, or at least
// LayoutPrefix): the records whose bytes lie past them are left empty and listed in *unread;
// *extents (when given) receives where every record's bytes lie.
Result ParseLayout(const std::uint8_t* bytes, std::size_t have, std::uint64_t size, Database* db,
                   std::vector<Extent>* unread, std::vector<Extent>* extents = nullptr);
// Serialise without the records' bytes: the header, the record list for records of the given
// sizes, `pad` zero bytes (at least the standard two), and the blocks; the records' bytes
// follow in list order.
Result SerialiseLayout(const Database& db, const std::vector<std::uint32_t>& sizes, std::vector<std::uint8_t>* bytes,
                       std::uint64_t pad = 2);

// The processor time (user and system, of the threads that did it) this process spent folding
// journals into their files (in place or by writing the file anew). A benchmark tells by it
// what a HotSync costs beside the simulated handheld's own writing.
double RewriteSeconds();

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Reads the file's layout (its header, record list and blocks) and a journal left beside
    // it; the records' bytes are read when first asked for (RecordData). A journal that ends in
    // a fold entry is laid over the file (a writable store writes it there and drops the
    // journal); one of changes is applied, and a writable store goes on with it (its cut tail
    // dropped). TooLarge when the database with its journal is larger than the handheld's
    // storage.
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

    // Folds the journal into the file and drops it (nothing when nothing changed): the file
    // alone then holds the database. Every change is on disk already, so a fold that fails
    // loses nothing: the journal stays, and the next open takes it on. Fold leaves the store
    // open; Close closes it (db() keeps the records read, Open starts it again).
    Result Fold();
    Result Close();

    // What was mended while reading the file ("" when nothing).
    const std::string& Notice() const { return notice_; }

private:
    enum Kind : std::uint8_t { kPut = 1, kRemove, kAppInfo, kClearDirty, kPurgeDeleted, kPurgeAll, kFold, kFoldDone };
    struct Plan;
    struct Scan;

    Result scanJournal(std::vector<std::uint8_t>* journal, Scan* scan) const;
    Result takeJournal(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& journal, const Scan& scan);
    bool cutJournal(std::uint64_t end, std::uint64_t size);
    bool apply(const std::uint8_t* entry, std::size_t size);
    Result change(Kind kind, const std::vector<std::uint8_t>& body, std::uint64_t newSize);
    std::vector<std::uint8_t> entryOf(Kind kind, const std::vector<std::uint8_t>& body) const;
    Result append(const std::vector<std::uint8_t>& entry);
    void dropJournal();
    // In place, else rewrite(); timed. `keep`: the store goes on (its record places are
    // brought up to date), else it is being closed.
    Result fold(bool keep);
    bool planInPlace(Plan* plan);
    Result foldInPlace(const Plan& plan, bool keep, bool* begun);
    Result writeFold(const std::uint8_t* entry, std::size_t size, std::uint64_t copiedAt);
    Result takeFold(const std::vector<std::uint8_t>& journal, std::size_t at, std::uint32_t length);
    Result rewrite(bool keep);
    std::uint64_t recordCost(const Record& r) const;
    void indexRecords();

    std::string path_;
    Database db_;
    // Sorted vectors: a database opened holds thousands of records, and these are made whole
    // at each open.
    std::vector<std::uint32_t> ids_;  // the records' unique IDs, ascending
    std::vector<Extent> unread_;      // records whose bytes are still in the file, by unique ID
    // Records whose bytes lie unchanged in the file, by unique ID (the unread ones among them):
    // a fold in place leaves them there.
    std::vector<Extent> placed_;
    bool hasId(std::uint32_t id) const;
    void addId(std::uint32_t id);
    void dropId(std::uint32_t id);
    const Extent* findUnread(std::uint32_t id) const;
    // For each record (by index), its extent among these (sorted by unique ID), or null.
    std::vector<const Extent*> alignedTo(const std::vector<Extent>& extents) const;
    std::vector<Record>::iterator recordOf(std::uint32_t id);  // end() when there is none
    bool inIdOrder_ = true;           // the records stand in the order of their unique IDs
    void dropUnread(std::uint32_t id);
    void dropPlaced(std::uint32_t id);
    std::unique_ptr<eng::fs::File> file_;  // the file read, open while records are unread
    std::uint64_t fileDevice_ = 0;    // which file that is: a fold entry names it
    std::uint64_t fileInode_ = 0;
    std::uint64_t size_ = 0;          // the size of the database's file image
    std::uint64_t baseSize_ = 0;      // the file the journal follows
    std::uint64_t baseHash_ = 0;
    bool baseHashKnown_ = false;      // baseHash_ taken (it is, before a journal is begun)
    std::vector<std::uint8_t> baseImage_;  // the file's layout bytes, until they are hashed
    std::uint64_t journalEnd_ = 0;    // 0: no journal of this file yet
    bool writable_ = false;
    bool rewrite_ = false;            // the file needs writing at close (mended while read)
    bool broken_ = false;             // the journal cannot take further entries
    bool foldLeft_ = false;           // a fold closed in the journal did not all reach the file
    std::string notice_;
};

}  // namespace pdb
}  // namespace wy
