// An open handheld database with its journal: the file's layout and its whole journal entries
// read (the records' bytes when first asked for), changes appended and flushed, and the journal
// folded into the file (the file rewritten whole) only once it has grown large against the file.
//
// Journal: "WYPJ", the size (8 bytes) of the file it follows and the hash (8) of that file's
// layout bytes (LayoutPrefix: every change moves the modification number there on), then
// entries: a
// length (4), that many bytes, a check (4, the low half of their hash). An entry is its kind
// (1), the modification number, modification date, backup date and unique-ID seed after the
// change (4 each), then its body: a record put (attributes 1, category 1, unique ID 4, bytes),
// a record removed (unique ID 4), an application-info block (its bytes), or nothing. Numbers
// big-endian.
#include "pdbstore.h"
#include "bigendian.h"
#include "files.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace wy {
namespace pdb {

namespace {

const std::uint8_t kMagic[4] = {'W', 'Y', 'P', 'J'};
constexpr std::size_t kJournalHeaderSize = 20;
constexpr std::size_t kEntryHeadSize = 17;             // kind and the four header numbers
// A journal holds at most four times the storage (a compaction that fails lets it grow).
std::uint64_t maxJournalSize() { return 4 * StorageLimit(); }

// When a journal is folded into its file. Folding copies the whole file, so it waits until the
// journal holds a share of the file's size: then its cost, spread over the changes that grew the
// journal, is at most `share` bytes copied per byte changed. While a database is open (a
// HotSync's own changes) the share is the whole file; at close and at a writable open it is an
// eighth, so that what every later open reads besides the file's layout, the journal left
// between HotSyncs, stays small against the file. Below a floor the journal is kept whatever the
// file: folding a few changes would cost more (two flushes, a rename, the folder flushed twice)
// than reading them. The floor is at most a quarter of the handheld's storage, so that on a small
// handheld the journal never nears its own bound.
struct FoldRule {
    std::uint64_t share;
    std::uint64_t floor;
};
constexpr FoldRule kWhileOpen{1, 1u << 20}, kBetweenOpens{8, 64u << 10};
bool journalOutgrown(std::uint64_t journal, std::uint64_t file, FoldRule rule) {
    return journal > std::max(file / rule.share, std::min<std::uint64_t>(rule.floor, StorageLimit() / 4));
}

Result ioFailure(const std::string& what, const std::string& path, int error) {
    return Fail(Error::Io, what + " " + path + ": " + std::strerror(error), error);
}

// A fast 64-bit hash of bytes (not for security: it tells a journal's file from another).
std::uint64_t hashOf(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 0xCBF29CE484222325ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

std::uint32_t checkOf(const std::uint8_t* p, std::size_t n) { return static_cast<std::uint32_t>(hashOf(p, n)); }

// What a record about to be stored adds to the file.
std::uint64_t newCost(const Record& r) { return kRecordEntrySize + r.data.size(); }

// The hash a journal names its file by: that of the file's layout bytes.
std::uint64_t layoutHash(const std::uint8_t* bytes, std::size_t have, std::uint64_t size) {
    return hashOf(bytes, std::min<std::size_t>(have, LayoutPrefix(bytes, have, size)));
}

// Reads the first bytes of a file that hold its layout (all of it when its layout is not plain).
Result readLayout(const std::string& path, eng::fs::File* file, std::vector<std::uint8_t>* bytes, std::uint64_t* size) {
    int error = file->open(path, O_RDONLY | O_CLOEXEC);
    if (error == ENOENT)
        return Fail(Error::NotFound, "no such file: " + path, error);
    if (error)
        return ioFailure("cannot open", path, error);
    struct stat sb;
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

std::atomic<std::uint64_t> rewriteNanoseconds{0};

std::uint64_t threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

}  // namespace

double RewriteSeconds() { return static_cast<double>(rewriteNanoseconds.load()) / 1e9; }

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

namespace {
bool byUniqueId(const Extent& e, std::uint32_t id) { return e.uniqueId < id; }

// Records mostly stand in the order of their IDs: extents are sorted only when they do not.
void sortByUniqueId(std::vector<Extent>* extents) {
    const auto before = [](const Extent& a, const Extent& b) { return a.uniqueId < b.uniqueId; };
    if (!std::is_sorted(extents->begin(), extents->end(), before))
        std::sort(extents->begin(), extents->end(), before);
}
}  // namespace

std::vector<Record>::iterator Store::recordOf(std::uint32_t id) {
    auto& records = db_.records;
    if (inIdOrder_) {
        const auto before = [](const Record& r, std::uint32_t want) { return r.uniqueId < want; };
        auto at = std::lower_bound(records.begin(), records.end(), id, before);
        return at != records.end() && at->uniqueId == id ? at : records.end();
    }
    return std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.uniqueId == id; });
}

const Extent* Store::findUnread(std::uint32_t id) const {
    auto at = std::lower_bound(unread_.begin(), unread_.end(), id, byUniqueId);
    return at != unread_.end() && at->uniqueId == id ? &*at : nullptr;
}

void Store::dropUnread(std::uint32_t id) {
    auto at = std::lower_bound(unread_.begin(), unread_.end(), id, byUniqueId);
    if (at != unread_.end() && at->uniqueId == id)
        unread_.erase(at);
}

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

Result Store::Open(const std::string& path, bool writable) {
    path_ = path;
    writable_ = writable;
    journalEnd_ = 0;
    rewrite_ = broken_ = false;
    notice_.clear();
    unread_.clear();
    file_.reset(new eng::fs::File);
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileSize = 0;
    Result r = readLayout(path, file_.get(), &bytes, &fileSize);
    if (!r) {
        file_.reset();
        return r;
    }
    std::vector<Extent> unread;
    r = ParseLayout(bytes.data(), bytes.size(), fileSize, &db_, &unread);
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
    if (unread_.empty())
        file_.reset();
    if (!r.notice.empty()) {
        notice_ = db_.name + ": " + r.notice;
        rewrite_ = writable;  // the file gets the right count at close
    }
    ids_.clear();
    ids_.reserve(db_.records.size());
    for (const Record& rec : db_.records)
        ids_.push_back(rec.uniqueId);
    inIdOrder_ = std::is_sorted(ids_.begin(), ids_.end());
    if (!inIdOrder_)
        std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    // The layout's hash is taken only when a journal is there to check or begun.
    baseSize_ = fileSize;
    baseHashKnown_ = false;
    r = readJournal(bytes);
    if (r && size_ > StorageLimit())
        r = Fail(Error::TooLarge, path + " with its journal is larger than the handheld's storage");
    r.notice = notice_;
    // A writable store keeps the layout bytes until its first change hashes them.
    if (writable_ && !baseHashKnown_)
        baseImage_ = std::move(bytes);
    return r;
}

Result Store::readJournal(const std::vector<std::uint8_t>& file) {
    const std::string journalPath = JournalPath(path_);
    std::vector<std::uint8_t> journal;
    Result r = ReadImage(journalPath, &journal, maxJournalSize());
    if (r.error == Error::NotFound)
        return Result();
    if (!r)
        return r;
    bool follows = journal.size() >= kJournalHeaderSize && std::equal(kMagic, kMagic + 4, journal.begin()) &&
                   get64(journal.data() + 4) == baseSize_;
    if (follows) {
        baseHash_ = layoutHash(file.data(), file.size(), baseSize_);
        baseHashKnown_ = true;
        follows = get64(journal.data() + 12) == baseHash_;
    }
    std::size_t entries = 0;
    std::size_t at = kJournalHeaderSize;
    if (follows) {
        while (journal.size() - at >= 8) {
            const std::uint32_t length = get32(journal.data() + at);
            if (length > journal.size() - at - 8)
                break;  // the tail of a write that a kill cut short
            const std::uint8_t* entry = journal.data() + at + 4;
            if (get32(entry + length) != checkOf(entry, length) || !apply(entry, length))
                break;
            at += 8 + length;
            ++entries;
        }
    }
    if (!writable_)
        return Result();
    // A writable store goes on with the journal left behind, cut after its last whole entry, or
    // folds it into the file when it has grown large against it (or cannot be cut). A journal of
    // another file, or without entries, holds nothing of this one and goes.
    if (!entries) {
        if (eng::fs::remove(journalPath) == 0)
            eng::fs::syncFolder(journalPath);
        return Result();
    }
    if (!journalOutgrown(at, baseSize_, kBetweenOpens) && cutJournal(at, journal.size()))
        return Result();
    return compact();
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
            size_ = size_ - recordCost(*it) + newCost(record);
            dropUnread(record.uniqueId);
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
        inIdOrder_ = true;
        break;
    default:
        return false;
    }
    db_.modificationNumber = get32(p + 1);
    db_.modificationDate = get32(p + 5);
    db_.lastBackupDate = get32(p + 9);
    db_.uniqueIdSeed = get32(p + 13);
    return true;
}

Result Store::append(const std::vector<std::uint8_t>& entry) {
    if (broken_)
        return Fail(Error::Io, path_ + ": a failed change could not be taken back from its journal");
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
    int error = file.open(journalPath, fresh ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_WRONLY | O_CLOEXEC, 0644);
    if (error)
        return ioFailure("cannot open", journalPath, error);
    if (!(error = file.writeAt(bytes.data(), bytes.size(), journalEnd_)) && !(error = file.dataSync()))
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

Result Store::change(Kind kind, const std::vector<std::uint8_t>& body, std::uint64_t newSize) {
    if (!writable_)
        return Fail(Error::Io, path_ + " is open for reading only");
    if (newSize > StorageLimit())
        return Fail(Error::TooLarge, "the database would be larger than the handheld's storage");
    const std::uint32_t now = NowSince1904();
    std::vector<std::uint8_t> entry;
    entry.reserve(kEntryHeadSize + body.size() + 8);
    put32(&entry, 0);  // the length, below
    entry.push_back(kind);
    put32(&entry, db_.modificationNumber + 1);
    put32(&entry, now);
    put32(&entry, kind == kClearDirty ? now : db_.lastBackupDate);
    put32(&entry, db_.uniqueIdSeed);
    entry.insert(entry.end(), body.begin(), body.end());
    const std::uint32_t length = static_cast<std::uint32_t>(entry.size() - 4);
    for (int i = 0; i < 4; ++i)
        entry[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    put32(&entry, checkOf(entry.data() + 4, length));
    Result r = append(entry);
    if (!r)
        return r;
    apply(entry.data() + 4, length);
    // The file is rewritten once the journal outgrows it, so that rewriting costs no more than
    // the changes did; a rewrite that fails leaves the change safe in the journal.
    if (journalOutgrown(journalEnd_, baseSize_, kWhileOpen))
        compact();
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
        return Result();  // nothing changes: no entry, and no rewrite at close
    return change(kAppInfo, block, size_ - db_.appInfo.size() + block.size());
}

// A database without a dirty (or deleted) record is left as it is, so that a HotSync that
// changed nothing does not rewrite the whole file at close.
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

Result Store::compact() {
    const std::uint64_t started = threadNanoseconds();
    Result r = rewrite();
    rewriteNanoseconds += threadNanoseconds() - started;
    return r;
}

Result Store::rewrite() {
    // The new file first: until it is in place, the old one with its journal holds every change.
    // The records not read yet go from the old file to the new one without passing through
    // memory, in runs of records that lie side by side in both.
    std::vector<std::uint32_t> sizes;
    sizes.reserve(db_.records.size());
    for (const Record& rec : db_.records)
        sizes.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(recordCost(rec) - kRecordEntrySize, kMaxRecordSize + 1)));
    std::vector<std::uint8_t> layout;
    Result r = SerialiseLayout(db_, sizes, &layout);
    if (!r)
        return r;
    const std::string temp = eng::fs::tempName(path_);
    std::vector<Extent> moved;  // the unread records' places in the new file
    std::uint64_t at = layout.size();
    int error = 0;
    {
        eng::fs::File out;
        error = out.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (error)
            return ioFailure("cannot write", temp, error);
        if (!(error = out.setMode(0644)))
            error = out.writeAt(layout.data(), layout.size(), 0);
        std::uint64_t runFrom = 0, runSize = 0, runTo = 0;
        // The records mostly come in the order of unread_: the extent after the last one found
        // is tried before a search.
        std::size_t next = 0;
        auto unreadOf = [&](std::uint32_t id) -> const Extent* {
            if (next < unread_.size() && unread_[next].uniqueId == id)
                return &unread_[next++];
            const Extent* e = unread_.empty() ? nullptr : findUnread(id);
            if (e)
                next = static_cast<std::size_t>(e - unread_.data()) + 1;
            return e;
        };
        auto flushRun = [&]() {
            if (!error && runSize)
                error = out.copyFrom(*file_, runFrom, static_cast<std::size_t>(runSize), runTo);
            runSize = 0;
        };
        for (std::size_t i = 0; i < db_.records.size() && !error; ++i) {
            const Record& rec = db_.records[i];
            const Extent* e = unreadOf(rec.uniqueId);
            if (!e) {
                flushRun();
                if (!error && !rec.data.empty())
                    error = out.writeAt(rec.data.data(), rec.data.size(), at);
                at += rec.data.size();
                continue;
            }
            if (runSize && runFrom + runSize != e->offset)
                flushRun();
            if (!runSize) {
                runFrom = e->offset;
                runTo = at;
            }
            runSize += e->size;
            moved.push_back(Extent{rec.uniqueId, at, e->size});
            at += e->size;
        }
        flushRun();
        if (!error && !(error = out.sync()))
            error = out.close();
    }
    if (!error)
        error = eng::fs::rename(temp, path_);
    if (error) {
        eng::fs::remove(temp);
        return ioFailure("cannot write", path_, error);
    }
    eng::fs::syncFolder(path_);
    const std::string journalPath = JournalPath(path_);
    if (eng::fs::remove(journalPath) == 0)
        eng::fs::syncFolder(journalPath);
    // The records not read yet are read from the new file from now on (or, should it not open,
    // from the old one, which the open handle keeps).
    if (moved.empty()) {
        unread_.clear();
        file_.reset();
    } else {
        std::unique_ptr<eng::fs::File> fresh(new eng::fs::File);
        if (fresh->open(path_, O_RDONLY | O_CLOEXEC) == 0) {
            sortByUniqueId(&moved);
            unread_ = std::move(moved);
            file_ = std::move(fresh);
        }
    }
    baseSize_ = at;
    baseHash_ = layoutHash(layout.data(), layout.size(), at);
    baseHashKnown_ = true;
    std::vector<std::uint8_t>().swap(baseImage_);
    size_ = at;
    journalEnd_ = 0;
    rewrite_ = false;
    broken_ = false;
    return Result();
}

Result Store::Close() {
    if (!writable_ || !(rewrite_ || broken_ || journalOutgrown(journalEnd_, baseSize_, kBetweenOpens)))
        return Result();  // the file and its journal hold every change, both flushed
    return compact();
}

Result Store::Fold() {
    if (!writable_ || (journalEnd_ == 0 && !rewrite_ && !broken_))
        return Result();
    return compact();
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

