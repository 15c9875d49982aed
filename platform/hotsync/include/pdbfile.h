// Handheld database files: the standard format (a 78-byte header, a list of record entries with
// attributes, categories and unique IDs, an optional application-info block, the records), read
// and written whole. Numbers in the file are big-endian. Writing goes to a new file that is then
// renamed over the old one, so a write stopped at any point leaves the old file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wy {
namespace pdb {

constexpr std::size_t kHeaderSize = 78;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kRecordEntrySize = 8;
constexpr std::uint32_t kMaxRecords = 65535;
constexpr std::uint32_t kMaxRecordSize = 65505;
constexpr std::uint32_t kMaxUniqueId = 0xFFFFFF;

// Header attribute bits.
constexpr std::uint16_t kAttrResourceDb = 0x0001;
constexpr std::uint16_t kAttrBackup = 0x0008;

// Record attribute byte: the high four bits are flags, the low four the category.
constexpr std::uint8_t kRecDeleted = 0x80;
constexpr std::uint8_t kRecDirty = 0x40;
constexpr std::uint8_t kRecBusy = 0x20;
constexpr std::uint8_t kRecSecret = 0x10;
constexpr std::uint8_t kRecArchived = 0x08;  // with kRecDeleted: keep an archive copy

// A record's attribute byte holds the kRec* flags in its high four bits and the category in the
// low four; on a deleted record the low four bits hold only the archive mark (kRecArchived), so
// a deleted record has category 0.
struct Record {
    std::uint8_t flags = 0;        // kRec* bits; kRecArchived only with kRecDeleted
    std::uint8_t category = 0;     // 0-15
    std::uint32_t uniqueId = 0;    // 24 bits
    std::vector<std::uint8_t> data;
};

struct Database {
    std::string name;              // at most 31 bytes
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;      // seconds since 1904-01-01
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t type = 0;        // four characters, first in the high byte
    std::uint32_t creator = 0;
    std::uint32_t uniqueIdSeed = 0;
    std::vector<std::uint8_t> appInfo;
    std::vector<std::uint8_t> sortInfo;
    std::vector<Record> records;
};

enum class Error {
    None,
    Io,          // the file could not be read or written (errno in `detail`)
    NotFound,
    Truncated,   // shorter than its header, list or offsets say
    BadHeader,   // a resource database, a name without terminator, a list that does not fit
    BadOffsets,  // record or block offsets out of order or past the end
    DuplicateId,
    TooLarge,    // more records or a larger record than the format holds
};

struct Result {
    Error error = Error::None;
    int detail = 0;       // errno for Io
    std::string message;  // what was wrong, for people
    std::string notice;   // on success: what was mended while reading, for people ("" when nothing)
    explicit operator bool() const { return error == Error::None; }
};
Result Fail(Error error, const std::string& message, int detail = 0);

// Parses a whole file image; on a fault answers the fault and leaves *db unchanged.
Result Parse(const std::vector<std::uint8_t>& bytes, Database* db);
// The file image of a database (refuses what the format cannot hold).
Result Serialise(const Database& db, std::vector<std::uint8_t>* bytes);
// The handheld's storage: the largest database file the stand-in keeps. 64 MiB, unless the
// environment variable WY_HANDHELD_STORAGE gives another number of bytes (with a suffix K, M or
// G), from 64 KiB to 2 GiB; it is read at each use, so a test or a benchmark may set it.
constexpr std::uint64_t kMaxFileSize = 64ull * 1024 * 1024;
std::uint64_t StorageLimit();
// The bytes of a file (NotFound when there is none, TooLarge when longer than `limit`; 0: the
// storage limit).
Result ReadImage(const std::string& path, std::vector<std::uint8_t>* bytes, std::uint64_t limit = 0);
// Reads a database (with the changes of the journal a HotSync killed part-way left beside
// its file, pdbstore.h).
Result Read(const std::string& path, Database* db);
// Writes through a new file renamed over `path` (the file system seam of the engine does it),
// then drops a journal left beside it. Between the record list and the first block the file
// keeps zero bytes for more record entries (ListRoom), which readers pass over: they find
// every block and record by its offset.
Result Write(const std::string& path, const Database& db);

// The size of a database's file image.
std::uint64_t ImageSize(const Database& db);
// Now, in seconds since 1904-01-01 (the handheld's dates).
std::uint32_t NowSince1904();

// A unique ID that no record of the database holds, taken after its seed (which moves on).
std::uint32_t NewUniqueId(Database* db);

// Four characters as a type or creator ("mail" -> 0x6D61696C) and back.
std::uint32_t FourCC(const char* text);
std::string FourCCText(std::uint32_t value);

// The standard category block at the start of an application-info block: renamed bits (16,
// big-endian), 16 names of 16 bytes, 16 IDs, the last unique ID, a pad byte (276 bytes).
constexpr std::size_t kCategoryBlockSize = 276;
struct Categories {
    std::uint16_t renamed = 0;
    std::string names[16];
    std::uint8_t ids[16] = {};
    std::uint8_t lastUniqueId = 0;
};
// Reads the category block from the start of an application-info block (false when shorter).
bool ReadCategories(const std::vector<std::uint8_t>& appInfo, Categories* categories);
// Writes it over the first 276 bytes, keeping what follows (grows the block when shorter).
void WriteCategories(const Categories& categories, std::vector<std::uint8_t>* appInfo);

}  // namespace pdb
}  // namespace wy
