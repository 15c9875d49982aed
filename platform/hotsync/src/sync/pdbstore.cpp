// An open handheld database with its journal: the file's layout and a journal left behind read
// (the records' bytes when first asked for), changes appended to the journal and flushed, and
// the journal folded into the file at close (pdbfold.cpp), and while open once it has outgrown
// the file.
//
// Journal: "WYPJ", the size (8 bytes) of the file it follows and the hash (8) of that file's
// layout bytes (LayoutPrefix: every change moves the modification number there on), then
// entries: a length (4), that many bytes, a check (4, the low half of their hash). An entry is
// its kind (1), the modification number, modification date, backup date and unique-ID seed
// after the change (4 each), then its body: a record put (attributes 1, category 1, unique ID
// 4, bytes), a record removed (unique ID 4), an application-info block (its bytes), or nothing.
// A fold is an entry whose body is the file's new size (8), its device and inode numbers (8
// each), the count of bytes copied after the entry (8) and the pieces of the new file, each an
// offset (8), a length (4) and where its bytes are (1: 0, after it in the entry; 1, next among
// the copied bytes); then the copied bytes; then a closing entry (nothing). Numbers big-endian.
#include "pdbjournal.h"
#include "bigendian.h"
#include "files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wy {
namespace pdb {

using namespace internal;

namespace {

// While a database is open (a HotSync's own changes, many when it fills an empty handheld) its
// journal is folded in once it holds more than the file and more than a mebibyte (at most a
// quarter of the handheld's storage, so that on a small handheld the journal never nears its
// own bound): the fold then costs no more than the changes did.
bool journalOutgrown(std::uint64_t journal, std::uint64_t file) {
    return journal > std::max(file, std::min<std::uint64_t>(1u << 20, StorageLimit() / 4));
}

// Whether a file that is no longer the one a fold named by device and inode (a folder copied or
// restored since) is still its file: its layout is the one the journal follows (no piece written
// yet) or the fold's own new layout, which its first piece writes whole before any record. A
// file another tool wrote holds a layout of its own, and the fold is not laid over it.
bool holdsFoldLayout(const std::vector<std::uint8_t>& layout, std::uint64_t fileSize,
                     const std::vector<std::uint8_t>& journal, const FoldBody& fold) {
    if (journal.size() >= kJournalHeaderSize && get64(journal.data() + 4) == fileSize &&
        layoutHash(layout.data(), layout.size(), fileSize) == get64(journal.data() + 12))
        return true;
    if (fold.pieces.empty())
        return false;
    const Piece& first = fold.pieces.front();
    return first.offset == 0 && first.bytes && first.size > 0 && first.size <= layout.size() &&
           std::equal(first.bytes, first.bytes + first.size, layout.begin());
}

// What a record about to be stored adds to the file.
std::uint64_t newCost(const Record& r) { return kRecordEntrySize + r.data.size(); }

// Reads the first bytes of a file that hold its layout (all of it when its layout is not plain)
// and tells which file it is.
Result readLayout(const std::string& path, eng::fs::File* file, std::vector<std::uint8_t>* bytes, std::uint64_t* size,
                  struct stat* identity) {
    int error = file->open(path, O_RDONLY | O_CLOEXEC);
    if (error == ENOENT)
        return Fail(Error::NotFound, "no such file: " + path, error);
    if (error)
        return ioFailure("cannot open", path, error);
    struct stat& sb = *identity;
    if ((error = file->stat(&sb)) != 0)
        return ioFailure("cannot read", path, error);
    if (static_cast<std::uint64_t>(sb.st_size) > StorageLimit())
        return Fail(Error::TooLarge, path + " is larger than the handheld's storage");
    *size = static_cast<std::uint64_t>(sb.st_size);
    constexpr std::size_t kFirstRead = 4096;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(*size, kFirstRead));
    bytes->resize(want);
    std::size_t got = 0;
    if (want && (error = file->readAt(bytes->data(), want, 0, &got)) != 0)
        return ioFailure("cannot read", path, error);
    bytes->resize(got);
    if (got < want)
        *size = got;  // shorter than it was a moment ago
    const std::size_t prefix = LayoutPrefix(bytes->data(), bytes->size(), *size);
    if (prefix > bytes->size()) {
        const std::size_t had = bytes->size();
        bytes->resize(prefix);
        if ((error = file->readAt(bytes->data() + had, prefix - had, had, &got)) != 0)
            return ioFailure("cannot read", path, error);
        bytes->resize(had + got);
        if (had + got < prefix)
            *size = had + got;
    }
    return Result();
}

}  // namespace

Store::Store() = default;
Store::~Store() = default;

bool Store::hasId(std::uint32_t id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }

void Store::addId(std::uint32_t id) {
    auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at == ids_.end() || *at != id)
        ids_.insert(at, id);
}

void Store::dropId(std::uint32_t id) {
    auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at != ids_.end() && *at == id)
        ids_.erase(at);
}

std::vector<Record>::iterator Store::recordOf(std::uint32_t id) {
    auto& records = db_.records;
    if (inIdOrder_) {
        const auto before = [](const Record& r, std::uint32_t want) { return r.uniqueId < want; };
        auto at = std::lower_bound(records.begin(), records.end(), id, before);
        return at != records.end() && at->uniqueId == id ? at : records.end();
    }
    return std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.uniqueId == id; });
}

const Extent* Store::findUnread(std::uint32_t id) const { return findExtent(unread_, id); }
void Store::dropUnread(std::uint32_t id) { dropExtent(&unread_, id); }

std::vector<const Extent*> Store::alignedTo(const std::vector<Extent>& extents) const {
    const auto& records = db_.records;
    std::vector<const Extent*> out(records.size(), nullptr);
    if (extents.empty())
        return out;
    if (!inIdOrder_) {
        for (std::size_t i = 0; i < records.size(); ++i)
            out[i] = findExtent(extents, records[i].uniqueId);
        return out;
    }
    // Both in the order of the IDs: one walk.
    std::size_t k = 0;
    for (std::size_t i = 0; i < records.size() && k < extents.size(); ++i) {
        while (k < extents.size() && extents[k].uniqueId < records[i].uniqueId)
            ++k;
        if (k < extents.size() && extents[k].uniqueId == records[i].uniqueId)
            out[i] = &extents[k];
    }
    return out;
}
void Store::dropPlaced(std::uint32_t id) { dropExtent(&placed_, id); }

std::uint64_t Store::recordCost(const Record& r) const {
    if (const Extent* e = unread_.empty() ? nullptr : findUnread(r.uniqueId))
        return kRecordEntrySize + e->size;
    return kRecordEntrySize + r.data.size();
}

Result Store::RecordData(std::size_t index, const std::vector<std::uint8_t>** data) {
    Record& r = db_.records.at(index);
    if (const Extent* e = unread_.empty() ? nullptr : findUnread(r.uniqueId)) {
        std::vector<std::uint8_t> bytes(e->size);
        std::size_t got = 0;
        const int error = bytes.empty() ? 0 : file_->readAt(bytes.data(), bytes.size(), e->offset, &got);
        if (error)
            return ioFailure("cannot read", path_, error);
        if (got != bytes.size())
            return Fail(Error::Truncated, path_ + " no longer holds its records");
        r.data = std::move(bytes);
        dropUnread(r.uniqueId);
        if (unread_.empty())
            file_.reset();
    }
    *data = &r.data;
    return Result();
}

Result Store::LoadAll() {
    if (unread_.empty())
        return Result();
    // One read of the span the records take, rather than one per record.
    std::uint64_t from = UINT64_MAX, to = 0;
    for (const Extent& e : unread_) {
        from = std::min(from, e.offset);
        to = std::max(to, e.offset + e.size);
    }
    std::vector<std::uint8_t> span(static_cast<std::size_t>(to - from));
    std::size_t got = 0;
    if (const int error = file_->readAt(span.data(), span.size(), from, &got))
        return ioFailure("cannot read", path_, error);
    if (got != span.size())
        return Fail(Error::Truncated, path_ + " no longer holds its records");
    for (Record& r : db_.records) {
        const Extent* e = findUnread(r.uniqueId);
        if (!e)
            continue;
        const std::uint8_t* at = span.data() + (e->offset - from);
        r.data.assign(at, at + e->size);
    }
    unread_.clear();
    file_.reset();
    return Result();
}

std::string JournalPath(const std::string& path) { return path + "-journal"; }

void Store::indexRecords() {
    ids_.clear();
    ids_.reserve(db_.records.size());
    // Records in ascending order of their IDs, each once, as a file mostly holds them, need
    // neither the sort nor the pass that drops repeats.
    bool ascending = true;
    for (const Record& rec : db_.records) {
        ascending = ascending && (ids_.empty() || rec.uniqueId > ids_.back());
        ids_.push_back(rec.uniqueId);
    }
    inIdOrder_ = ascending || std::is_sorted(ids_.begin(), ids_.end());
    if (ascending)
        return;
    if (!inIdOrder_)
        std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
}

// What a journal holds: its whole entries of changes (where each begins and how long it is),
// and a fold that ends it when the fold counts (its copied bytes and closing entry follow it
// whole). A fold ends the entries; one that does not count is a tail a kill cut short.
struct Store::Scan {
    bool present = false;     // there is a journal
    bool magic = false;
    std::vector<std::pair<std::size_t, std::uint32_t>> entries;
    std::size_t foldAt = 0;   // the fold entry (0: none that counts)
    std::uint32_t foldLength = 0;
};

Result Store::scanJournal(std::vector<std::uint8_t>* journal, Scan* scan) const {
    Result r = ReadImage(JournalPath(path_), journal, maxJournalSize());
    if (r.error == Error::NotFound)
        return Result();
    if (!r)
        return r;
    scan->present = true;
    const std::vector<std::uint8_t>& j = *journal;
    scan->magic = j.size() >= kJournalHeaderSize && std::equal(kMagic, kMagic + 4, j.begin());
    auto wholeAt = [&](std::size_t at, std::uint32_t* length) {
        if (j.size() - at < 8)
            return false;
        *length = get32(j.data() + at);
        if (*length > j.size() - at - 8)
            return false;  // the tail of a write that a kill cut short
        const std::uint8_t* entry = j.data() + at + 4;
        return *length >= kEntryHeadSize && get32(entry + *length) == checkOf(entry, *length);
    };
    std::uint32_t length = 0;
    for (std::size_t at = kJournalHeaderSize; scan->magic && at <= j.size() && wholeAt(at, &length);) {
        const std::uint8_t* entry = j.data() + at + 4;
        if (entry[0] == kFold) {
            FoldBody fold;
            std::uint32_t closing = 0;
            const std::size_t copiedAt = at + 8 + length;
            if (readFoldBody(entry + kEntryHeadSize, length - kEntryHeadSize, &fold) && fold.copied <= j.size() - copiedAt &&
                wholeAt(copiedAt + fold.copied, &closing) && j[copiedAt + fold.copied + 4] == kFoldDone) {
                scan->foldAt = at + 4;
                scan->foldLength = length;
            }
            break;
        }
        scan->entries.emplace_back(at + 4, length);
        at += 8 + length;
    }
    return Result();
}

Result Store::Open(const std::string& path, bool writable) {
    path_ = path;
    writable_ = writable;
    journalEnd_ = 0;
    rewrite_ = broken_ = foldLeft_ = false;
    notice_.clear();
    unread_.clear();
    placed_.clear();
    baseImage_.clear();
    if (writable)
        // New files that a process killed while writing this database anew left beside it: until
        // the rename that the kill forestalled, the file (with its journal) held everything.
        eng::fs::removeLeftovers(path);
    file_.reset(new eng::fs::File);
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileSize = 0;
    struct stat identity {};
    Result r = readLayout(path, file_.get(), &bytes, &fileSize, &identity);
    std::vector<std::uint8_t> journal;
    Scan scan;
    if (r)
        r = scanJournal(&journal, &scan);
    if (!r) {
        file_.reset();
        return r;
    }
    fileDevice_ = static_cast<std::uint64_t>(identity.st_dev);
    fileInode_ = static_cast<std::uint64_t>(identity.st_ino);
    // A fold a kill broke off comes first: the file may hold any part of it, and its layout alone
    // may not even read. One that names another file (the file replaced since) is not its own.
    if (scan.foldAt) {
        FoldBody fold;
        readFoldBody(journal.data() + scan.foldAt + kEntryHeadSize, scan.foldLength - kEntryHeadSize, &fold);
        if ((fold.device == fileDevice_ && fold.inode == fileInode_) || holdsFoldLayout(bytes, fileSize, journal, fold)) {
            r = takeFold(journal, scan.foldAt, scan.foldLength);
            if (r && writable)
                return Open(path, writable);  // the file holds the fold: read it alone
            return r;
        }
        scan.entries.clear();
    }
    std::vector<Extent> unread;
    // Where each record lies matters to a fold in place, which only a writable store makes.
    r = ParseLayout(bytes.data(), bytes.size(), fileSize, &db_, &unread, writable ? &placed_ : nullptr);
    if (!r) {
        file_.reset();
        r.message = path + ": " + r.message;
        return r;
    }
    size_ = ImageSize(db_);
    for (const Extent& e : unread)
        size_ += e.size;
    unread_ = std::move(unread);
    sortByUniqueId(&unread_);
    sortByUniqueId(&placed_);
    if (unread_.empty())
        file_.reset();
    if (!r.notice.empty()) {
        notice_ = db_.name + ": " + r.notice;
        rewrite_ = writable;  // the file gets the right count at close
    }
    indexRecords();
    // The layout's hash is taken only when a journal is there to check or begun.
    baseSize_ = fileSize;
    baseHashKnown_ = false;
    if (scan.present)
        r = takeJournal(bytes, journal, scan);
    if (r && size_ > StorageLimit())
        r = Fail(Error::TooLarge, path + " with its journal is larger than the handheld's storage");
    r.notice = notice_;
    // A writable store keeps the layout bytes until its first change hashes them.
    if (writable_ && !baseHashKnown_)
        baseImage_ = std::move(bytes);
    return r;
}

// The changes of a journal left behind, applied when it follows the file; a writable store goes
// on with it, cut after its last whole entry (or folds it in when it cannot be cut), and its
// close folds it into the file. A journal of another file, or without entries, holds nothing of
// this one and goes.
Result Store::takeJournal(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& journal, const Scan& scan) {
    bool follows = scan.magic && get64(journal.data() + 4) == baseSize_;
    if (follows) {
        baseHash_ = layoutHash(file.data(), file.size(), baseSize_);
        baseHashKnown_ = true;
        follows = get64(journal.data() + 12) == baseHash_;
    }
    std::size_t applied = 0, end = kJournalHeaderSize;
    for (std::size_t i = 0; follows && i < scan.entries.size(); ++i) {
        if (!apply(journal.data() + scan.entries[i].first, scan.entries[i].second))
            break;
        ++applied;
        end = scan.entries[i].first + scan.entries[i].second + 4;
    }
    if (!writable_)
        return Result();
    if (!applied) {
        dropJournal();
        return Result();
    }
    if (cutJournal(end, journal.size()))
        return Result();
    return fold(true);
}

// Takes the journal on from its last whole entry (`end` of its `size` bytes): the tail of a write
// that a kill cut short goes first, so that the next entry follows a whole one.
bool Store::cutJournal(std::uint64_t end, std::uint64_t size) {
    if (end < size) {
        eng::fs::File file;
        if (file.open(JournalPath(path_), O_WRONLY | O_CLOEXEC) || file.truncate(end) || file.dataSync() || file.close())
            return false;
    }
    journalEnd_ = end;
    return true;
}

void Store::dropJournal() {
    removeJournal(path_);
    journalEnd_ = 0;
}

Result Store::Create(const std::string& path, const Database& db) {
    std::vector<std::uint8_t> bytes;
    Result there = ReadImage(path, &bytes);
    if (there.error != Error::NotFound)
        return there ? Fail(Error::BadHeader, path + " exists already") : there;
    Result r = Write(path, db);
    return r ? Open(path, true) : r;
}

// Checks an entry whole before it changes anything, so that one that cannot apply (a damaged
// journal) leaves the database as it was.
bool Store::apply(const std::uint8_t* p, std::size_t size) {
    if (size < kEntryHeadSize)
        return false;
    const std::uint8_t kind = p[0];
    const std::uint8_t* body = p + kEntryHeadSize;
    const std::size_t bodySize = size - kEntryHeadSize;
    switch (kind) {
    case kPut: {
        if (bodySize < 6)
            return false;
        Record record;
        record.flags = body[0] & ((body[0] & kRecDeleted) ? (0xF0 | kRecArchived) : 0xF0);
        record.category = (body[0] & kRecDeleted) ? 0 : body[1];
        record.uniqueId = get32(body + 2);
        if (body[1] > 15 || record.uniqueId == 0 || record.uniqueId > kMaxUniqueId || bodySize - 6 > kMaxRecordSize)
            return false;
        record.data.assign(body + 6, body + bodySize);
        if (hasId(record.uniqueId)) {
            auto it = recordOf(record.uniqueId);
            // Bytes the file holds already (a record moved or marked) stay placed there.
            const bool sameBytes = !findUnread(record.uniqueId) && it->data == record.data;
            size_ = size_ - recordCost(*it) + newCost(record);
            dropUnread(record.uniqueId);
            if (!sameBytes)
                dropPlaced(record.uniqueId);
            *it = std::move(record);
        } else {
            if (db_.records.size() >= kMaxRecords)
                return false;
            size_ += newCost(record);
            addId(record.uniqueId);
            inIdOrder_ = inIdOrder_ && (db_.records.empty() || db_.records.back().uniqueId < record.uniqueId);
            db_.records.push_back(std::move(record));
        }
        break;
    }
    case kRemove: {
        if (bodySize != 4 || !hasId(get32(body)))
            return false;
        auto it = recordOf(get32(body));
        size_ -= recordCost(*it);
        dropUnread(it->uniqueId);
        dropPlaced(it->uniqueId);
        dropId(it->uniqueId);
        db_.records.erase(it);
        break;
    }
    case kAppInfo:
        size_ = size_ - db_.appInfo.size() + bodySize;
        db_.appInfo.assign(body, body + bodySize);
        break;
    case kClearDirty:
        for (Record& r : db_.records)
            r.flags &= static_cast<std::uint8_t>(~kRecDirty);
        break;
    case kPurgeDeleted:
        db_.records.erase(std::remove_if(db_.records.begin(), db_.records.end(),
                                         [&](const Record& r) {
                                             if (!(r.flags & kRecDeleted))
                                                 return false;
                                             size_ -= recordCost(r);
                                             dropUnread(r.uniqueId);
                                             dropPlaced(r.uniqueId);
                                             dropId(r.uniqueId);
                                             return true;
                                         }),
                          db_.records.end());
        break;
    case kPurgeAll:
        for (const Record& r : db_.records)
            size_ -= recordCost(r);
        db_.records.clear();
        ids_.clear();
        unread_.clear();
        placed_.clear();
        inIdOrder_ = true;
        break;
    default:
        return false;  // a fold entry is no change of the database
    }
    db_.modificationNumber = get32(p + 1);
    db_.modificationDate = get32(p + 5);
    db_.lastBackupDate = get32(p + 9);
    db_.uniqueIdSeed = get32(p + 13);
    return true;
}

Result Store::append(const std::vector<std::uint8_t>& entry) {
    if (broken_ || foldLeft_)
        return Fail(Error::Io, path_ + ": its journal takes no further change until the database is opened again");
    const std::string journalPath = JournalPath(path_);
    std::vector<std::uint8_t> bytes;
    const bool fresh = journalEnd_ == 0;
    if (fresh && !baseHashKnown_) {
        if (baseImage_.size() < kHeaderSize || LayoutPrefix(baseImage_.data(), baseImage_.size(), baseSize_) > baseImage_.size())
            return Fail(Error::Io, path_ + ": the file's bytes are not at hand to begin a journal");
        baseHash_ = layoutHash(baseImage_.data(), baseImage_.size(), baseSize_);
        baseHashKnown_ = true;
        std::vector<std::uint8_t>().swap(baseImage_);
    }
    if (fresh) {
        bytes.assign(kMagic, kMagic + 4);
        put64(&bytes, baseSize_);
        put64(&bytes, baseHash_);
    }
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    if (journalEnd_ + bytes.size() > maxJournalSize())
        return Fail(Error::TooLarge, journalPath + " cannot grow further");
    eng::fs::File file;
    int error = file.open(journalPath, fresh ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_WRONLY | O_CLOEXEC, 0600);
    if (error)
        return ioFailure("cannot open", journalPath, error);
    if (fresh)
        error = file.setMode(0600);
    if (!error && !(error = file.writeAt(bytes.data(), bytes.size(), journalEnd_)) && !(error = file.dataSync()))
        error = file.close();
    if (error) {
        // Taken back, so that the change that failed never comes back when the journal is read.
        const int undone = fresh ? eng::fs::remove(journalPath) : file.truncate(journalEnd_) ? -1 : file.dataSync();
        if (undone != 0 && !(fresh && undone == ENOENT))
            broken_ = true;
        return ioFailure("cannot write", journalPath, error);
    }
    if (fresh)
        eng::fs::syncFolder(journalPath);
    journalEnd_ += bytes.size();
    return Result();
}

// An entry: its length, its kind and the header numbers after the change, its body, its check.
std::vector<std::uint8_t> Store::entryOf(Kind kind, const std::vector<std::uint8_t>& body) const {
    const std::uint32_t now = NowSince1904();
    std::vector<std::uint8_t> entry;
    entry.reserve(kEntryHeadSize + body.size() + 8);
    put32(&entry, 0);  // the length, below
    entry.push_back(kind);
    const bool moves = kind != kFold;
    put32(&entry, db_.modificationNumber + (moves ? 1 : 0));
    put32(&entry, moves ? now : db_.modificationDate);
    put32(&entry, kind == kClearDirty ? now : db_.lastBackupDate);
    put32(&entry, db_.uniqueIdSeed);
    entry.insert(entry.end(), body.begin(), body.end());
    const std::uint32_t length = static_cast<std::uint32_t>(entry.size() - 4);
    for (int i = 0; i < 4; ++i)
        entry[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    put32(&entry, checkOf(entry.data() + 4, length));
    return entry;
}

Result Store::change(Kind kind, const std::vector<std::uint8_t>& body, std::uint64_t newSize) {
    if (!writable_)
        return Fail(Error::Io, path_ + " is open for reading only");
    if (newSize > StorageLimit())
        return Fail(Error::TooLarge, "the database would be larger than the handheld's storage");
    const std::vector<std::uint8_t> entry = entryOf(kind, body);
    Result r = append(entry);
    if (!r)
        return r;
    apply(entry.data() + 4, entry.size() - 8);
    // Once the journal outgrows the file it is folded in, so that folding costs no more than
    // the changes did; a fold that fails leaves the change safe in the journal.
    if (journalOutgrown(journalEnd_, baseSize_))
        fold(true);
    return Result();
}

Result Store::PutRecord(const Record& record, std::uint32_t* id) {
    const bool known = record.uniqueId && hasId(record.uniqueId);
    if (record.data.size() > kMaxRecordSize)
        return Fail(Error::TooLarge, "a record is larger than the format holds");
    if (!known && db_.records.size() >= kMaxRecords)
        return Fail(Error::TooLarge, "the database holds as many records as it can");
    if (record.uniqueId > kMaxUniqueId || record.category > 15)
        return Fail(Error::BadHeader, "a unique ID above 24 bits or a category above 15");
    std::uint32_t uniqueId = record.uniqueId;
    const std::uint32_t seed = db_.uniqueIdSeed;
    if (!uniqueId) {
        // The next free ID after the seed, which moves on to it.
        uniqueId = seed;
        do
            uniqueId = (uniqueId % kMaxUniqueId) + 1;
        while (hasId(uniqueId));
        db_.uniqueIdSeed = uniqueId;
    }
    std::vector<std::uint8_t> body = {static_cast<std::uint8_t>((record.flags & kRecDeleted) ? record.flags : (record.flags & 0xF0)),
                                      record.category};
    put32(&body, uniqueId);
    body.insert(body.end(), record.data.begin(), record.data.end());
    std::uint64_t newSize = size_ + newCost(record);
    if (known)
        newSize -= recordCost(*recordOf(uniqueId));
    Result r = change(kPut, body, newSize);
    if (!r)
        db_.uniqueIdSeed = seed;
    else if (id)
        *id = uniqueId;
    return r;
}

Result Store::RemoveRecord(std::uint32_t uniqueId) {
    if (!uniqueId || !hasId(uniqueId))
        return Fail(Error::NotFound, "no record " + std::to_string(uniqueId));
    std::vector<std::uint8_t> body;
    put32(&body, uniqueId);
    return change(kRemove, body, size_);
}

Result Store::SetAppInfo(const std::vector<std::uint8_t>& block) {
    if (block == db_.appInfo)
        return Result();  // nothing changes: no entry, and nothing to fold at close
    return change(kAppInfo, block, size_ - db_.appInfo.size() + block.size());
}

// A database without a dirty (or deleted) record is left as it is, so that a HotSync that
// changed nothing writes nothing at close.
Result Store::ClearDirty() {
    if (std::none_of(db_.records.begin(), db_.records.end(), [](const Record& r) { return r.flags & kRecDirty; }))
        return Result();
    return change(kClearDirty, {}, size_);
}
Result Store::PurgeDeleted() {
    if (std::none_of(db_.records.begin(), db_.records.end(), [](const Record& r) { return r.flags & kRecDeleted; }))
        return Result();
    return change(kPurgeDeleted, {}, size_);
}
Result Store::PurgeAll() { return change(kPurgeAll, {}, size_); }

Result Store::Fold() {
    if (!writable_ || !(journalEnd_ || rewrite_ || broken_))
        return Result();  // nothing changed
    return fold(true);
}

Result Store::Close() {
    Result r;
    if (writable_ && (journalEnd_ || rewrite_ || broken_))
        r = fold(false);
    // Closed: nothing more is read or written until the store is opened again.
    writable_ = false;
    unread_.clear();
    placed_.clear();
    file_.reset();
    return r;
}

Result Fold(const std::string& path) {
    Store store;
    Result r = store.Open(path, true);
    const std::string notice = r.notice;
    if (r)
        r = store.Fold();
    if (r)
        r.notice = notice;
    return r;
}

}  // namespace pdb
}  // namespace wy
