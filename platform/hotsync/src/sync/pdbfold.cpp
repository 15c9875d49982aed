// Folding a handheld database's journal into its file: in place when few of the file's bytes
// change, else by writing the file anew; and taking in a fold a kill broke off.
//
// A fold in place keeps the records whose bytes lie unchanged where the new layout puts them:
// the records follow each other from one offset, chosen so that most of their bytes stay, and
// the room between the record list and the first block takes up the difference. The new
// layout (header, record list, that room zeroed, blocks) and the records that do not stay go
// into the journal as a fold (the bytes of records not read yet copied there from the file),
// flushed before and after its closing entry, then over the file, which is cut to its size and
// flushed; the journal goes last. A kill before the closing entry is whole leaves the file
// untouched and the changes in the journal; after it, the fold is laid over the file again
// (each piece holds its own bytes, so writing it twice does no harm).
#include "pdbjournal.h"
#include "bigendian.h"
#include "files.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

namespace wy {
namespace pdb {

using namespace internal;

namespace {

// A fold is made in place when what it writes (the layout and the records that move) is at
// most an eighth of the database, or 64 KiB: what moves is written twice (to the journal and
// over the file) and the journal's blocks are taken and given back, so that beyond about a
// quarter a fold in place costs as much as writing the file anew once.
constexpr std::uint64_t kInPlaceFloor = 64u << 10;
// The room after the record list that a fold in place may leave: records removed or shrunk
// before those that stay leave it larger (it is reset when the file is written anew).
constexpr std::uint64_t kMostRoom = 64u << 10;
bool worthInPlace(std::uint64_t written, std::uint64_t size) { return written <= std::max(size / 8, kInPlaceFloor); }

std::atomic<std::uint64_t> rewriteNanoseconds{0};

std::uint64_t threadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

}  // namespace

double RewriteSeconds() { return static_cast<double>(rewriteNanoseconds.load()) / 1e9; }

std::uint64_t ListRoom(std::size_t records, std::uint64_t size) {
    const std::uint64_t wanted = 2 + kRecordEntrySize * std::max<std::uint64_t>(16, records / 8);
    const std::uint64_t limit = StorageLimit();
    const std::uint64_t free = size < limit ? limit - size : 0;
    return std::min(wanted, 2 + free);
}

// A fold a kill interrupted (its entry at `at` of the journal's bytes): a writable store writes
// it over the file, drops the journal and reads the file afresh (Open); a reader lays its
// pieces over the file's bytes in memory.
Result Store::takeFold(const std::vector<std::uint8_t>& journal, std::size_t at, std::uint32_t length) {
    const std::uint64_t copiedAt = at + length + 4;
    if (writable_) {
        Result r = writeFold(journal.data() + at, length, copiedAt);
        if (!r)
            return r;
        dropJournal();
        return Result();
    }
    FoldBody fold;
    readFoldBody(journal.data() + at + kEntryHeadSize, length - kEntryHeadSize, &fold);
    std::vector<std::uint8_t> image;
    Result r = ReadImage(path_, &image);
    if (!r)
        return r;
    image.resize(static_cast<std::size_t>(std::max<std::uint64_t>(image.size(), fold.size)));
    for (const Piece& piece : fold.pieces) {
        const std::uint8_t* bytes = piece.bytes ? piece.bytes : journal.data() + copiedAt + piece.copied;
        if (piece.size)
            std::memcpy(image.data() + piece.offset, bytes, piece.size);
    }
    image.resize(static_cast<std::size_t>(fold.size));
    Database db;
    r = Parse(image, &db);
    if (!r) {
        r.message = path_ + ": " + r.message;
        return r;
    }
    db_ = std::move(db);
    unread_.clear();
    placed_.clear();
    file_.reset();
    size_ = ImageSize(db_);
    indexRecords();
    return Result();
}

// Writes a fold over the file (the pieces its entry holds, and those it copied to the journal
// at `copiedAt`, copied from there), cuts the file to its new size and flushes it.
Result Store::writeFold(const std::uint8_t* entry, std::size_t size, std::uint64_t copiedAt) {
    FoldBody fold;
    if (!readFoldBody(entry + kEntryHeadSize, size - kEntryHeadSize, &fold))
        return Fail(Error::Io, path_ + ": a damaged fold entry");
    eng::fs::File out, journal;
    int error = out.open(path_, O_WRONLY | O_CLOEXEC);
    // A file another tool left readable by others is the owner's alone once a HotSync writes it:
    // it holds the user's mail in the clear.
    if (!error)
        error = out.setMode(0600);
    if (!error && fold.copied)
        error = journal.open(JournalPath(path_), O_RDONLY | O_CLOEXEC);
    for (std::size_t i = 0; !error && i < fold.pieces.size(); ++i) {
        const Piece& piece = fold.pieces[i];
        error = piece.bytes ? out.writeAt(piece.bytes, piece.size, piece.offset)
                            : out.copyFrom(journal, copiedAt + piece.copied, piece.size, piece.offset);
    }
    if (!error && !(error = out.truncate(fold.size)) && !(error = out.dataSync()))
        error = out.close();
    return error ? ioFailure("cannot write", path_, error) : Result();
}

// Where a fold in place puts the records: from `start`, in list order; `stays` marks those
// whose bytes lie there already.
struct Store::Plan {
    std::uint64_t start = 0;
    std::vector<std::uint32_t> sizes;
    std::vector<bool> stays;
};

// The start that leaves the most record bytes where they lie, the room between the record list
// and the first block at least the two pad bytes and at most kMostRoom or twice what a whole
// write leaves (it is written as zeros each time). False when no record would stay, or when
// what moves makes writing the file anew cheaper.
bool Store::planInPlace(Plan* plan) {
    const auto& records = db_.records;
    const std::size_t count = records.size();
    const std::vector<const Extent*> placed = alignedTo(placed_);
    plan->sizes.resize(count);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A record placed in the file has the size it has there (read or not).
        plan->sizes[i] = placed[i] ? placed[i]->size : static_cast<std::uint32_t>(records[i].data.size());
        total += plan->sizes[i];
    }
    const std::uint64_t least = kHeaderSize + count * kRecordEntrySize + 2 + db_.appInfo.size() + db_.sortInfo.size();
    const std::uint64_t most = least + std::max(kMostRoom, 2 * ListRoom(count, 0));
    // Each record that lies unchanged in the file votes, by its bytes, for the start that keeps
    // it where it is. Neighbours mostly vote alike: their votes are summed as they come.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> votes;
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Extent* e = placed[i];
        if (e && e->size && e->offset >= before + least && e->offset - before <= most) {
            if (!votes.empty() && votes.back().first == e->offset - before)
                votes.back().second += e->size;
            else
                votes.emplace_back(e->offset - before, e->size);
        }
        before += plan->sizes[i];
    }
    if (votes.empty())
        return false;
    std::sort(votes.begin(), votes.end());
    std::uint64_t best = 0, bestBytes = 0;
    for (std::size_t i = 0; i < votes.size();) {
        std::uint64_t bytes = 0;
        std::size_t j = i;
        for (; j < votes.size() && votes[j].first == votes[i].first; ++j)
            bytes += votes[j].second;
        if (bytes > bestBytes) {
            best = votes[i].first;
            bestBytes = bytes;
        }
        i = j;
    }
    if (best + total > StorageLimit() || !worthInPlace(best + total - bestBytes, size_))
        return false;
    plan->start = best;
    plan->stays.assign(count, false);
    before = best;
    for (std::size_t i = 0; i < count; ++i) {
        plan->stays[i] = plan->sizes[i] == 0 || (placed[i] && placed[i]->offset == before);
        before += plan->sizes[i];
    }
    return true;
}

// Writes the fold of a plan to the journal (its entry with the layout and the records that
// move and are at hand, the bytes of those that move and were not read copied from the file
// after it, a closing entry; flushed before and after the closing entry), then over the file,
// and drops the journal. *begun tells whether the fold was closed in the journal (the file may
// then hold part of it).
Result Store::foldInPlace(const Plan& plan, bool keep, bool* begun) {
    *begun = false;
    if (!journalEnd_)
        return Fail(Error::Io, path_ + ": no journal to fold");
    const auto& records = db_.records;
    std::vector<std::uint8_t> layout;
    const std::uint64_t fixed = kHeaderSize + records.size() * kRecordEntrySize + db_.appInfo.size() + db_.sortInfo.size();
    Result r = SerialiseLayout(db_, plan.sizes, &layout, plan.start - fixed);
    if (!r)
        return r;
    std::uint64_t end = plan.start;
    for (std::uint32_t size : plan.sizes)
        end += size;
    // The records that move, in runs of neighbours that come from the same place (memory, or
    // the file): each run one piece. The file's runs are copied after the entry, in spans of
    // records that lie side by side in the file too.
    std::vector<std::uint8_t> pieces;
    putPiece(&pieces, 0, layout.size(), layout.data());
    std::vector<Extent> spans;  // the file's bytes to copy (uniqueId unused)
    const std::vector<const Extent*> unread = alignedTo(unread_);
    std::uint64_t copied = 0;
    std::uint64_t at = plan.start;
    for (std::size_t i = 0; i < records.size();) {
        if (plan.stays[i]) {
            at += plan.sizes[i++];
            continue;
        }
        const bool fromFile = unread[i] != nullptr;
        const std::size_t head = pieces.size();
        putPiece(&pieces, at, 0, fromFile ? nullptr : records[i].data.data());
        std::uint64_t runSize = 0;
        for (; i < records.size() && !plan.stays[i] && (unread[i] != nullptr) == fromFile; ++i) {
            if (fromFile) {
                const Extent* e = unread[i];
                if (!spans.empty() && spans.back().offset + spans.back().size == e->offset &&
                    spans.back().size <= UINT32_MAX - e->size)
                    spans.back().size += e->size;
                else
                    spans.push_back(Extent{e->offset, 0, e->size});
            } else {
                pieces.insert(pieces.end(), records[i].data.begin(), records[i].data.end());
            }
            runSize += plan.sizes[i];
        }
        for (int k = 0; k < 4; ++k)
            pieces[head + 8 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(runSize >> (24 - 8 * k));
        if (fromFile)
            copied += runSize;
        at += runSize;
    }
    std::vector<std::uint8_t> body;
    body.reserve(kFoldHeadSize + pieces.size());
    put64(&body, end);
    put64(&body, fileDevice_);
    put64(&body, fileInode_);
    put64(&body, copied);
    body.insert(body.end(), pieces.begin(), pieces.end());
    const std::vector<std::uint8_t> entry = entryOf(kFold, body), closing = entryOf(kFoldDone, {});
    if (journalEnd_ + entry.size() + copied + closing.size() > maxJournalSize())
        return Fail(Error::TooLarge, JournalPath(path_) + " cannot grow further");
    {
        eng::fs::File journal;
        int error = journal.open(JournalPath(path_), O_WRONLY | O_CLOEXEC);
        if (error)
            return ioFailure("cannot open", JournalPath(path_), error);
        std::uint64_t to = journalEnd_;
        error = journal.writeAt(entry.data(), entry.size(), to);
        to += entry.size();
        for (std::size_t k = 0; !error && k < spans.size(); ++k) {
            error = journal.copyFrom(*file_, spans[k].offset, spans[k].size, to);
            to += spans[k].size;
        }
        // The copied bytes are on the disk before the entry that makes them count.
        if (!error && copied)
            error = journal.dataSync();
        if (!error && !(error = journal.writeAt(closing.data(), closing.size(), to)) && !(error = journal.dataSync()))
            error = journal.close();
        if (error) {
            // Taken back, so that the journal ends with its last change again.
            if (journal.truncate(journalEnd_) || journal.dataSync())
                broken_ = true;
            return ioFailure("cannot write", JournalPath(path_), error);
        }
    }
    *begun = true;
    if (!(r = writeFold(entry.data() + 4, entry.size() - 8, journalEnd_ + entry.size())))
        return r;
    dropJournal();
    if (!keep)
        return Result();
    // The file now holds the database alone: every record lies at its new place, and those not
    // read yet are read from there.
    std::vector<Extent> placed, stillUnread;
    placed.reserve(records.size());
    at = plan.start;
    for (std::size_t i = 0; i < records.size(); ++i) {
        placed.push_back(Extent{at, records[i].uniqueId, plan.sizes[i]});
        if (unread[i])
            stillUnread.push_back(placed.back());
        at += plan.sizes[i];
    }
    sortByUniqueId(&placed);
    sortByUniqueId(&stillUnread);
    placed_ = std::move(placed);
    unread_ = std::move(stillUnread);
    baseSize_ = end;
    baseHash_ = layoutHash(layout.data(), layout.size(), end);
    baseHashKnown_ = true;
    return Result();
}

Result Store::fold(bool keep) {
    if (foldLeft_)
        return Fail(Error::Io, path_ + ": a fold could not be written into the file; the next open finishes it");
    const std::uint64_t started = threadNanoseconds();
    Result r;
    Plan plan;
    bool begun = false;
    if (!rewrite_ && !broken_ && journalEnd_ && planInPlace(&plan))
        r = foldInPlace(plan, keep, &begun);
    if (begun && !r) {
        // The fold is closed in the journal but the file holds only part of it (and the records
        // it moved may be gone from their old places): the next open lays it over the file, and
        // neither a change nor a file written anew may follow it.
        foldLeft_ = true;
    } else if (!begun) {
        r = rewrite(keep);
    }
    rewriteNanoseconds += threadNanoseconds() - started;
    return r;
}

Result Store::rewrite(bool keep) {
    // The new file first: until it is in place, the old one with its journal holds every change.
    // The records not read yet go from the old file to the new one without passing through
    // memory, in runs of records that lie side by side in both.
    const auto& records = db_.records;
    const std::vector<const Extent*> unread = alignedTo(unread_);
    std::vector<std::uint32_t> sizes(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        sizes[i] = unread[i] ? unread[i]->size : static_cast<std::uint32_t>(std::min<std::size_t>(records[i].data.size(), kMaxRecordSize + 1));
    std::vector<std::uint8_t> layout;
    const std::uint64_t pad = ListRoom(records.size(), size_);
    Result r = SerialiseLayout(db_, sizes, &layout, pad);
    if (!r)
        return r;
    const std::string temp = eng::fs::tempName(path_);
    std::uint64_t at = layout.size();
    int error = 0;
    {
        eng::fs::File out;
        error = out.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (error)
            return ioFailure("cannot write", temp, error);
        if (!(error = out.setMode(0600)))
            error = out.writeAt(layout.data(), layout.size(), 0);
        std::uint64_t runFrom = 0, runSize = 0, runTo = 0;
        auto flushRun = [&]() {
            if (!error && runSize)
                error = out.copyFrom(*file_, runFrom, static_cast<std::size_t>(runSize), runTo);
            runSize = 0;
        };
        for (std::size_t i = 0; i < records.size() && !error; ++i) {
            const Extent* e = unread[i];
            if (!e) {
                flushRun();
                if (!error && !records[i].data.empty())
                    error = out.writeAt(records[i].data.data(), records[i].data.size(), at);
                at += records[i].data.size();
                continue;
            }
            if (runSize && runFrom + runSize != e->offset)
                flushRun();
            if (!runSize) {
                runFrom = e->offset;
                runTo = at;
            }
            runSize += e->size;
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
    dropJournal();
    rewrite_ = false;
    broken_ = false;
    if (!keep)
        return Result();
    // The records not read yet are read from the new file from now on (or, should it not open,
    // from the old one, which the open handle keeps), and every record lies at its new place.
    std::unique_ptr<eng::fs::File> fresh(new eng::fs::File);
    struct stat identity {};
    const bool opened = fresh->open(path_, O_RDONLY | O_CLOEXEC) == 0 && fresh->stat(&identity) == 0;
    fileDevice_ = opened ? static_cast<std::uint64_t>(identity.st_dev) : 0;  // 0: no fold in place
    fileInode_ = opened ? static_cast<std::uint64_t>(identity.st_ino) : 0;
    std::vector<Extent> placed, moved;
    if (opened) {
        placed.reserve(records.size());
        std::uint64_t offset = layout.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            placed.push_back(Extent{offset, records[i].uniqueId, sizes[i]});
            if (unread[i])
                moved.push_back(placed.back());
            offset += sizes[i];
        }
        sortByUniqueId(&placed);
        sortByUniqueId(&moved);
    }
    placed_ = std::move(placed);
    if (unread_.empty()) {
        file_.reset();
    } else if (opened) {
        unread_ = std::move(moved);
        file_ = std::move(fresh);
    }
    baseSize_ = at;
    baseHash_ = layoutHash(layout.data(), layout.size(), at);
    baseHashKnown_ = true;
    std::vector<std::uint8_t>().swap(baseImage_);
    size_ = at - (pad - 2);
    return Result();
}

}  // namespace pdb
}  // namespace wy
