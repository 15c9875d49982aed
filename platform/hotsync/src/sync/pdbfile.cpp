// Handheld database files: parsing and writing the standard format, and its category block.
#include "pdbfile.h"
#include "bigendian.h"
#include "files.h"
#include "pdbstore.h"
#include "pdbjournal.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

namespace wy {
namespace pdb {

namespace {

// Fails when two records share a unique ID. The IDs are sorted for the check; a file's records
// mostly come in order already, and a sorted list is only checked.
Result CheckUniqueIds(std::vector<std::uint32_t>* ids) {
    if (!std::is_sorted(ids->begin(), ids->end()))
        std::sort(ids->begin(), ids->end());
    // Sorting puts equal IDs side by side, so one pass finds a pair, and the ID reported is the
    // smallest one that repeats. An empty list passes, which ParseLayout relies on when it saw the
    // IDs strictly ascend and collected none.
    const auto twice = std::adjacent_find(ids->begin(), ids->end());
    if (twice != ids->end())
        return Fail(Error::DuplicateId, "two records share the unique ID " + std::to_string(*twice));
    return Result();
}

}  // namespace

// The file operations pass the errno value as `detail`; the format checks leave it out.
Result Fail(Error error, const std::string& message, int detail) {
    Result r;
    r.error = error;
    r.detail = detail;
    r.message = message;
    return r;
}

// With the whole file at hand no record can be left for later, which is why ParseLayout gets no
// list for unread ones here.
Result Parse(const std::vector<std::uint8_t>& bytes, Database* db) {
    return ParseLayout(bytes.data(), bytes.size(), bytes.size(), db, nullptr);
}

// Tells how many leading bytes ParseLayout needs to read everything but the records: the first
// record's offset, since the records come last. With 10 records the list ends at 78 + 80 = 158;
// two pad bytes and a 276-byte app info block put the first record at 436, so 436 bytes do. An
// answer of `size` means the file has to be read whole.
std::size_t LayoutPrefix(const std::uint8_t* bytes, std::size_t have, std::uint64_t size) {
    if (have < kHeaderSize + kRecordEntrySize || size < have)
        return static_cast<std::size_t>(size);
    const std::uint16_t count = get16(bytes + 76);
    const std::uint32_t appInfo = get32(bytes + 52);
    const std::uint32_t sortInfo = get32(bytes + 56);
    const std::uint64_t first = get32(bytes + kHeaderSize);
    const std::uint64_t listEnd = kHeaderSize + static_cast<std::uint64_t>(count) * kRecordEntrySize;
    // Only a plain layout is read in part: records after the list and the blocks, inside the file.
    if (count == 0 || first < listEnd || first > size || appInfo > first || sortInfo > first)
        return static_cast<std::size_t>(size);
    // Entries the header failed to count lie before the first chunk, which is never past this
    // offset, so the prefix covers them as well.
    return static_cast<std::size_t>(first);
}

// Reads the header, the record list and the blocks, and each record whose bytes lie within the
// first `have` of the file's `size` bytes. A record beyond them keeps empty data and is listed in
// `unread` with its place, ID and size. The result is built in `out`, so *db and *extents change
// only on success; `unread` is cleared and filled on the way and means nothing after a failure.
Result ParseLayout(const std::uint8_t* bytes, std::size_t have, std::uint64_t size, Database* db,
                   std::vector<Extent>* unread, std::vector<Extent>* extents) {
    if (size < kHeaderSize || have < kHeaderSize)
        return Fail(Error::Truncated, "shorter than the 78-byte header");
    // A partial read needs both a caller that takes the unread list and a prefix that reaches the
    // first record. The code below checks offsets against `size`, not `have`, so this test is what
    // keeps its reads of the list inside the buffer.
    if (have < size && (!unread || LayoutPrefix(bytes, have, size) > have))
        return Fail(Error::Truncated, "the file's first bytes do not hold its layout");
    const std::uint8_t* h = bytes;
    // The name is taken as a C string below, so its zero has to lie within the 32-byte field.
    if (!std::memchr(h, 0, kNameSize))
        return Fail(Error::BadHeader, "the name has no terminating zero");
    Database out;
    out.name.assign(reinterpret_cast<const char*>(h));
    out.attributes = get16(h + 32);
    out.version = get16(h + 34);
    out.creationDate = get32(h + 36);
    out.modificationDate = get32(h + 40);
    out.lastBackupDate = get32(h + 44);
    out.modificationNumber = get32(h + 48);
    std::uint32_t appInfoOffset = get32(h + 52);
    std::uint32_t sortInfoOffset = get32(h + 56);
    out.type = get32(h + 60);
    out.creator = get32(h + 64);
    out.uniqueIdSeed = get32(h + 68);
    std::uint32_t nextList = get32(h + 72);
    const std::uint16_t headerCount = get16(h + 76);
    if (out.attributes & kAttrResourceDb)
        return Fail(Error::BadHeader, "a resource database, not a record database");
    if (nextList != 0)
        return Fail(Error::BadHeader, "chained record lists are not supported");
    // Has to come before the search for further entries, which reads the last counted entry
    // straight away.
    if (kHeaderSize + static_cast<std::uint64_t>(headerCount) * kRecordEntrySize > size)
        return Fail(Error::Truncated, "the record list runs past the end of the file");
    // A header whose record count is too small (a writer that failed to count) leaves further
    // entries between the list and the first chunk, each inside the file, after the longer list
    // and after the record before it. They are read too, so that no record is lost.
    std::uint32_t count = headerCount;
    {
        // The list can reach no further than the first thing stored after it: the app info, else
        // the sort info, else the first record, else the end of the file.
        const std::uint64_t firstChunk = appInfoOffset    ? appInfoOffset
                                         : sortInfoOffset ? sortInfoOffset
                                         : count          ? get32(h + kHeaderSize)
                                                          : size;
        std::uint64_t last = count ? get32(h + kHeaderSize + (count - 1) * kRecordEntrySize) : 0;
        // Example: the header counts 2, so the list ends at 78 + 16 = 94, and the app info starts
        // at 110. The entries at 94 and 102 both fit and are tested; one at 110 would not, so the
        // count reaches 4 at most.
        while (count < kMaxRecords) {
            const std::uint64_t at = kHeaderSize + static_cast<std::uint64_t>(count) * kRecordEntrySize;
            if (at + kRecordEntrySize > firstChunk || at + kRecordEntrySize > size)
                break;
            const std::uint32_t offset = get32(h + at);
            // The zeros SerialiseLayout leaves after the list read as offset 0, which is below any
            // possible chunk start, so the spare room there is never taken for records.
            if (offset < at + kRecordEntrySize || offset < last || offset > size)
                break;
            last = offset;
            ++count;
        }
    }
    std::string notice;
    if (count != headerCount)
        notice = "the header counts " + std::to_string(headerCount) + " records but the record list holds " +
                 std::to_string(count) + "; all " + std::to_string(count) + " were read";
    const std::uint64_t listEnd = kHeaderSize + static_cast<std::uint64_t>(count) * kRecordEntrySize;
    if (listEnd > size)
        return Fail(Error::Truncated, "the record list runs past the end of the file");

    // The chunks in file order (app info, sort info, each record), then the end of the file; each
    // chunk's start read from the header or the record list as it is needed. Every chunk starts at
    // or after the list and at or after the chunk before it; each ends where the next begins.
    const std::uint8_t* entry = h + kHeaderSize;
    // An offset of 0 in the header means the block is absent, so only present blocks become
    // chunks.
    std::uint64_t blocks[2] = {};
    std::size_t blockCount = 0;
    if (appInfoOffset)
        blocks[blockCount++] = appInfoOffset;
    if (sortInfoOffset)
        blocks[blockCount++] = sortInfoOffset;
    const std::size_t chunks = blockCount + count;
    // Index `chunks` answers with the file's size, so the last chunk gets its end like the others.
    // With an app info block, no sort info and 2 records, 0 is the block, 1 and 2 are the records
    // and 3 is the end of the file.
    auto startOf = [&](std::size_t k) -> std::uint64_t {
        if (k < blockCount)
            return blocks[k];
        if (k < chunks)
            return get32(entry + (k - blockCount) * kRecordEntrySize);
        return size;
    };
    std::uint64_t previous = listEnd;
    for (std::size_t k = 0; k < chunks; ++k) {
        const std::uint64_t start = startOf(k);
        // Equal starts pass and give an empty chunk. Once this loop is through, no chunk's end
        // lies before its start, and the length subtractions below depend on that.
        if (start < previous)
            return Fail(Error::BadOffsets, "a chunk starts before the one it follows or inside the header");
        if (start > size)
            return Fail(Error::Truncated, "a chunk starts past the end of the file");
        previous = start;
    }
    size_t next = 0;
    // A chunk past the bytes at hand (a record of a file read in part) is left to read later.
    bool inHand = true;
    // Each call takes the next chunk in file order, so the app info has to be asked for before the
    // sort info.
    auto chunk = [&](std::vector<std::uint8_t>* to) {
        const std::uint64_t from = startOf(next), end = startOf(next + 1);
        inHand = end <= have;
        if (inHand)
            to->assign(bytes + from, bytes + end);
        ++next;
    };
    if (appInfoOffset)
        chunk(&out.appInfo);
    if (sortInfoOffset)
        chunk(&out.sortInfo);
    if (unread) {
        unread->clear();
        unread->reserve(have < size ? count : 0);
    }
    std::vector<Extent> places;
    places.reserve(extents ? count : 0);
    // The unique IDs, kept for the check that none comes twice only while they do not ascend.
    std::vector<std::uint32_t> ids;
    bool ascending = true;
    std::uint32_t lastId = 0;
    // An entry is a 4-byte offset, an attribute byte and a 3-byte ID with the high byte first: 01
    // 02 03 gives 0x010203.
    auto idAt = [&](std::uint32_t i) {
        const std::uint8_t* e = entry + i * kRecordEntrySize;
        return (static_cast<std::uint32_t>(e[5]) << 16) | (static_cast<std::uint32_t>(e[6]) << 8) | e[7];
    };
    // Unique ID 0 asks the handheld for an ID (a write with it adds a record): a record another
    // tool stored with it gets one here, as a write would give it, so that it can be found,
    // rewritten and deleted by its ID. The IDs follow from the file alone, so that every read of
    // the same file gives the same ones.
    std::uint32_t unnumbered = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        unnumbered += idAt(i) == 0 ? 1 : 0;
    std::set<std::uint32_t> taken;
    // All IDs in the file are gathered before the first new one is given, so that a new ID cannot
    // clash with a record further down the list. A file without ID 0 skips this.
    for (std::uint32_t i = 0; unnumbered && i < count; ++i)
        if (const std::uint32_t id = idAt(i))
            taken.insert(id);
    // Counts on from the seed, wraps from kMaxUniqueId to 1 and so never yields 0. With seed 5 and
    // IDs 6 and 7 taken it gives 8, and the seed becomes 8 so that the next search starts there.
    auto giveId = [&] {
        std::uint32_t candidate = out.uniqueIdSeed;
        do
            candidate = (candidate % kMaxUniqueId) + 1;
        while (taken.count(candidate));
        taken.insert(candidate);
        out.uniqueIdSeed = candidate;
        return candidate;
    };
    std::uint32_t firstGiven = 0;
    // Without this check giveId could search forever: it stops only at a free ID, and this makes
    // sure there is one for each unnumbered record.
    if (unnumbered && taken.size() + unnumbered > kMaxUniqueId)
        return Fail(Error::DuplicateId, "more records than unique IDs");
    out.records.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = entry + i * kRecordEntrySize;
        Record& r = out.records[i];
        std::uint8_t attributes = e[4];
        r.uniqueId = idAt(i);
        if (r.uniqueId == 0) {
            r.uniqueId = giveId();
            if (!firstGiven)
                firstGiven = r.uniqueId;
        }
        // The low four bits are the category of a live record, but on a deleted one they hold the
        // archived mark instead, so its category is set to 0. A live record's 0x12 splits into
        // flags 0x10 and category 2.
        if (attributes & kRecDeleted) {
            r.flags = attributes & (0xF0 | kRecArchived);
            r.category = 0;
        } else {
            r.flags = attributes & 0xF0;
            r.category = attributes & 0x0F;
        }
        // The record's bytes run from its offset to the next record's (the end of the file
        // after the last).
        const std::uint64_t at = get32(e);
        const std::uint64_t end = i + 1 < count ? get32(e + kRecordEntrySize) : size;
        const std::uint64_t length = end - at;
        inHand = end <= have;
        if (inHand)
            r.data.assign(bytes + at, bytes + end);
        // `unread` cannot be null here: without it, `have` covers the file and every record is in
        // hand. The size is capped one above the limit so that it fits 32 bits; the check that
        // follows turns such a record down.
        if (!inHand)
            unread->push_back(Extent{at, r.uniqueId, static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kMaxRecordSize + 1))});
        // No handheld writes such a record: the offsets are damaged (the file is not full).
        if (length > kMaxRecordSize)
            return Fail(Error::BadOffsets, "a record is larger than a handheld holds (65505 bytes)");
        if (extents)
            places.push_back(Extent{at, r.uniqueId, static_cast<std::uint32_t>(length)});
        // Strictly ascending IDs cannot repeat, so nothing is collected while they ascend. For 3,
        // 5, 4 the third record ends that: 3 and 5 are copied from the records already read, 4 is
        // added, and CheckUniqueIds looks at all three.
        if (ascending && (i == 0 || r.uniqueId > lastId)) {
            lastId = r.uniqueId;
        } else {
            if (ascending) {
                ascending = false;
                ids.reserve(count);
                for (std::uint32_t k = 0; k < i; ++k)
                    ids.push_back(out.records[k].uniqueId);
            }
            ids.push_back(r.uniqueId);
        }
    }
    if (Result r = CheckUniqueIds(&ids); !r)
        return r;
    if (unnumbered) {
        if (!notice.empty())
            notice += "; ";
        notice += unnumbered == 1 ? "a record had unique ID 0 and was given the unique ID " + std::to_string(firstGiven)
                                  : std::to_string(unnumbered) + " records had unique ID 0 and were given new ones, the first " +
                                        std::to_string(firstGiven);
    }
    *db = std::move(out);
    if (extents)
        *extents = std::move(places);
    // Repairs made while reading do not fail the parse; they come back as the notice of a
    // successful result.
    Result r;
    r.notice = notice;
    return r;
}

namespace {

// The file image with `pad` bytes after the record list.
Result serialiseWithPad(const Database& db, std::uint64_t pad, std::vector<std::uint8_t>* bytes) {
    std::vector<std::uint32_t> sizes;
    sizes.reserve(db.records.size());
    // A size is capped one above the limit rather than cut to 32 bits, so an oversized record is
    // still refused by SerialiseLayout and cannot wrap to a small number.
    for (const Record& r : db.records)
        sizes.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(r.data.size(), kMaxRecordSize + 1)));
    std::vector<std::uint8_t> out;
    Result r = SerialiseLayout(db, sizes, &out, pad);
    if (!r)
        return r;
    // The layout ends exactly at the first record's offset, so the records' bytes must follow in
    // list order with nothing between them.
    for (const Record& rec : db.records)
        out.insert(out.end(), rec.data.begin(), rec.data.end());
    *bytes = std::move(out);
    return Result();
}

}  // namespace

// Two pad bytes are the least SerialiseLayout leaves. Write asks for more, room that a later fold
// in place can use when the list grows.
Result Serialise(const Database& db, std::vector<std::uint8_t>* bytes) { return serialiseWithPad(db, 2, bytes); }

// Makes everything that precedes the records: header, list, pad and blocks. Offsets come from
// `sizes` and not from the records' data, so a caller can lay out records whose bytes it has not
// read.
Result SerialiseLayout(const Database& db, const std::vector<std::uint32_t>& sizes, std::vector<std::uint8_t>* bytes,
                       std::uint64_t pad) {
    // A zero inside the name would end it early when the file is read back.
    if (db.name.size() >= kNameSize || db.name.find('\0') != std::string::npos)
        return Fail(Error::BadHeader, "a name holds at most 31 bytes");
    if (db.records.size() > kMaxRecords || sizes.size() != db.records.size())
        return Fail(Error::TooLarge, "more records than the format holds");
    std::vector<std::uint32_t> ids;
    ids.reserve(db.records.size());
    pad = std::max<std::uint64_t>(pad, 2);
    std::uint64_t total = kHeaderSize + db.records.size() * kRecordEntrySize + pad + db.appInfo.size() + db.sortInfo.size();
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        const Record& r = db.records[i];
        if (sizes[i] > kMaxRecordSize)
            return Fail(Error::TooLarge, "a record is larger than the format holds");
        // The entry has three bytes for the ID and four bits for the category; larger values would
        // be cut silently and could turn into another record's.
        if (r.uniqueId > kMaxUniqueId || r.category > 15)
            return Fail(Error::BadHeader, "a unique ID above 24 bits or a category above 15");
        ids.push_back(r.uniqueId);
        total += sizes[i];
    }
    if (Result r = CheckUniqueIds(&ids); !r)
        return r;
    // The sum is kept in 64 bits so that it is compared before anything is narrowed to the 32-bit
    // offsets below.
    if (total > StorageLimit())
        return Fail(Error::TooLarge, "the database is larger than the handheld's storage");
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<size_t>(kHeaderSize + db.records.size() * kRecordEntrySize + pad) + db.appInfo.size() +
                db.sortInfo.size());
    char name[kNameSize] = {};
    std::memcpy(name, db.name.data(), db.name.size());
    out.insert(out.end(), name, name + kNameSize);
    // The resource bit is cleared because the list written here is a record list, and ParseLayout
    // refuses a file with that bit.
    put16(&out, db.attributes & static_cast<std::uint16_t>(~kAttrResourceDb));
    put16(&out, db.version);
    put32(&out, db.creationDate);
    put32(&out, db.modificationDate);
    put32(&out, db.lastBackupDate);
    put32(&out, db.modificationNumber);
    // Runs along the file as each part is placed. With 2 records and pad 2 the blocks start at 78
    // + 16 + 2 = 96; a 276-byte app info and no sort info put the first record at 372. An empty
    // block gets offset 0 and takes no space.
    std::uint32_t offset = static_cast<std::uint32_t>(kHeaderSize + db.records.size() * kRecordEntrySize + pad);
    put32(&out, db.appInfo.empty() ? 0 : offset);
    offset += static_cast<std::uint32_t>(db.appInfo.size());
    put32(&out, db.sortInfo.empty() ? 0 : offset);
    offset += static_cast<std::uint32_t>(db.sortInfo.size());
    put32(&out, db.type);
    put32(&out, db.creator);
    put32(&out, db.uniqueIdSeed);
    put32(&out, 0);
    put16(&out, static_cast<std::uint16_t>(db.records.size()));
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        const Record& r = db.records[i];
        put32(&out, offset);
        // Mirrors ParseLayout: a deleted record's category is not written, since those bits would
        // be read as the archived mark.
        std::uint8_t attributes = (r.flags & kRecDeleted) ? (r.flags & (0xF0 | kRecArchived))
                                                          : static_cast<std::uint8_t>((r.flags & 0xF0) | (r.category & 0x0F));
        out.push_back(attributes);
        out.push_back(static_cast<std::uint8_t>(r.uniqueId >> 16));
        out.push_back(static_cast<std::uint8_t>(r.uniqueId >> 8));
        out.push_back(static_cast<std::uint8_t>(r.uniqueId));
        // Must advance by the given size, as the data of a record not read yet is empty.
        offset += sizes[i];
    }
    out.insert(out.end(), static_cast<std::size_t>(pad), 0);
    out.insert(out.end(), db.appInfo.begin(), db.appInfo.end());
    out.insert(out.end(), db.sortInfo.begin(), db.sortInfo.end());
    *bytes = std::move(out);
    return Result();
}

// Takes a number with an optional K, M or G from the environment, read afresh on each call. "16M"
// gives 16777216 and "10" is raised to 65536. "3G" is above the 2 GiB maximum and, like "16m" or
// plain text, gives the default instead of being lowered.
std::uint64_t StorageLimit() {
    constexpr std::uint64_t kLeast = 64ull * 1024, kMost = 2ull * 1024 * 1024 * 1024;
    const char* text = std::getenv("WY_HANDHELD_STORAGE");
    if (!text || !*text)
        return kMaxFileSize;
    char* end = nullptr;
    // strtoull reports overflow through errno and does not reset it, so an old value would spoil a
    // good number.
    errno = 0;
    std::uint64_t value = std::strtoull(text, &end, 10);
    const std::string suffix = end ? end : "";
    const std::uint64_t unit = suffix == "K" ? 1024 : suffix == "M" ? 1024 * 1024 : suffix == "G" ? 1024ull * 1024 * 1024
                               : suffix.empty() ? 1 : 0;
    // Dividing the maximum keeps the multiplication below from overflowing, and the test for unit
    // 0 has to stand before that division.
    if (errno || end == text || unit == 0 || value > kMost / unit)
        return kMaxFileSize;  // not a size: the default
    value *= unit;
    return std::min(std::max(value, kLeast), kMost);
}

// A `limit` of 0 stands for StorageLimit().
Result ReadImage(const std::string& path, std::vector<std::uint8_t>* bytes, std::uint64_t limit) {
    if (limit == 0)
        limit = StorageLimit();
    eng::fs::File file;
    int error = file.open(path, O_RDONLY | O_CLOEXEC);
    // Kept apart from other failures so that callers can tell a missing file from an unreadable
    // one.
    if (error == ENOENT)
        return Fail(Error::NotFound, "no such file: " + path, error);
    if (error)
        return Fail(Error::Io, "cannot open " + path + ": " + std::strerror(error), error);
    struct stat sb;
    if ((error = file.stat(&sb)) != 0)
        return Fail(Error::Io, "cannot read " + path + ": " + std::strerror(error), error);
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(sb.st_size) > limit)
        return Fail(Error::TooLarge, path + " is larger than the handheld's storage");
    bytes->assign(static_cast<size_t>(sb.st_size), 0);
    size_t got = 0;
    if (!bytes->empty() && (error = file.readAt(bytes->data(), bytes->size(), 0, &got)) != 0)
        return Fail(Error::Io, "cannot read " + path + ": " + std::strerror(error), error);
    // The file may have become shorter since its size was taken; only the bytes really read are
    // kept.
    bytes->resize(got);
    return Result();
}

Result Read(const std::string& path, Database* db) {
    Store store;
    Result r = store.Open(path, false);
    if (!r)
        return r;
    // LoadAll's result replaces `r`, so the notice from opening is saved and put back at the end.
    const std::string notice = r.notice;
    r = store.LoadAll();
    if (!r)
        return r;
    *db = store.db();
    r.notice = notice;
    return r;
}

Result Write(const std::string& path, const Database& db) {
    std::vector<std::uint8_t> bytes;
    // For 100 records ListRoom wants 2 + 8 * 16 = 130 bytes after the list, less when the storage
    // limit leaves no space for it.
    Result r = serialiseWithPad(db, ListRoom(db.records.size(), ImageSize(db)), &bytes);
    if (!r)
        return r;
    // The journal may go only once this has succeeded: after a failure it still holds changes that
    // belong to the old file.
    int error = eng::fs::writeWhole(path, bytes.data(), bytes.size(), 0600, eng::fs::Place::Replace);
    if (error)
        return Fail(Error::Io, "cannot write " + path + ": " + std::strerror(error), error);
    // A journal left beside the old file no longer follows the new one: reading ignores it
    // (it names the file it follows), and it goes now.
    internal::removeJournal(path);
    return Result();
}

// The size Serialise produces, with two pad bytes. The larger room Write may leave after the list
// is not counted.
std::uint64_t ImageSize(const Database& db) {
    std::uint64_t total = kHeaderSize + db.records.size() * kRecordEntrySize + 2 + db.appInfo.size() + db.sortInfo.size();
    for (const Record& r : db.records)
        total += r.data.size();
    return total;
}

std::uint32_t NowSince1904() {
    // The seconds from 1904 to 1970: 66 years with 17 leap days are 24107 days of 86400 seconds.
    constexpr std::uint32_t kSecondsTo1970 = 2082844800u;
    return static_cast<std::uint32_t>(std::time(nullptr)) + kSecondsTo1970;
}

// Searches on from the seed and moves it, so a second call gives a different ID even if no record
// was added in between. With seed 9 and ID 10 in use it returns 11. The set of used IDs is built
// on each call, so the cost grows with the number of records.
std::uint32_t NewUniqueId(Database* db) {
    std::set<std::uint32_t> used;
    for (const Record& r : db->records)
        used.insert(r.uniqueId);
    std::uint32_t candidate = db->uniqueIdSeed;
    for (std::uint32_t tries = 0; tries <= kMaxUniqueId; ++tries) {
        candidate = (candidate % kMaxUniqueId) + 1;
        if (!used.count(candidate))
            break;
    }
    db->uniqueIdSeed = candidate;
    return candidate;
}

// Short text is filled up with spaces and anything after four characters is ignored: "ab" gives
// 0x61622020, and a null pointer gives four spaces.
std::uint32_t FourCC(const char* text) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(text && std::strlen(text) > static_cast<size_t>(i) ? text[i] : ' ');
    return value;
}

// Bytes outside printable ASCII become '?', so the text is for display and cannot always be turned
// back into the value.
std::string FourCCText(std::uint32_t value) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((value >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// The block holds the renamed bits in 2 bytes, 16 names of 16 bytes from 2, 16 IDs from 258 and
// the last ID at 274. A shorter block returns false and leaves *categories as it was.
bool ReadCategories(const std::vector<std::uint8_t>& appInfo, Categories* categories) {
    if (appInfo.size() < kCategoryBlockSize)
        return false;
    Categories out;
    out.renamed = get16(appInfo.data());
    for (int i = 0; i < 16; ++i) {
        const char* name = reinterpret_cast<const char*>(appInfo.data() + 2 + i * 16);
        // A name that fills its slot has no terminating zero, so the length is bounded by 16.
        out.names[i].assign(name, strnlen(name, 16));
        out.ids[i] = appInfo[258 + i];
    }
    out.lastUniqueId = appInfo[274];
    *categories = out;
    return true;
}

void WriteCategories(const Categories& categories, std::vector<std::uint8_t>* appInfo) {
    // Only a short block is enlarged; whatever an application keeps after the categories stays in
    // place.
    if (appInfo->size() < kCategoryBlockSize)
        appInfo->resize(kCategoryBlockSize, 0);
    std::uint8_t* p = appInfo->data();
    p[0] = static_cast<std::uint8_t>(categories.renamed >> 8);
    p[1] = static_cast<std::uint8_t>(categories.renamed);
    for (int i = 0; i < 16; ++i) {
        std::uint8_t* slot = p + 2 + i * 16;
        // Clearing the slot first removes the rest of a longer old name, and copying at most 15
        // bytes leaves a terminating zero.
        std::memset(slot, 0, 16);
        std::memcpy(slot, categories.names[i].data(), std::min<size_t>(categories.names[i].size(), 15));
        p[258 + i] = categories.ids[i];
    }
    p[274] = categories.lastUniqueId;
    p[275] = 0;
}

}  // namespace pdb
}  // namespace wy
