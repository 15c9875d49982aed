// Database objects read and written block by block, as they are or sealed under a note key,
// so that a file of any size passes through a bounded amount of memory. Attachments
// (attach.cpp) and the copies of their objects (note copies, encryption) use them.
#pragma once

#include "objrows.h"
#include "security.h"

#include <functional>

namespace eng {

// Clear bytes per block; a sealed block adds its tag.
constexpr DWORD kObjectBlock = 65536;

// The seal an object's bytes take: none, or a note's seal (its ID and note key).
struct ObjectSeal {
    bool sealed = false;
    uint8_t sealId[kSealIdSize] = {};
    crypto::Secret noteKey;
};

// The seal of the note's attachments: the note's "$Seal" (withDecrypted: else the seal a
// decrypted note keeps). None when the note is not encrypted.
STATUS noteObjectSeal(const Note& note, bool withDecrypted, ObjectSeal* seal);

// Makes a new object of clearSize bytes, given in order by write, in one transaction of the
// database (the caller's, when one is under way): nothing stays unless finish succeeds.
class ObjectWriter {
public:
    ObjectWriter(DbFile& file, const ObjectSeal& seal) : file_(file), seal_(seal) {}
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;
    STATUS begin(DWORD clearSize, WORD objectClass, WORD privileges);
    // Any number of bytes; the writer seals whole blocks.
    STATUS write(const uint8_t* bytes, size_t size);
    // Bytes of a file, straight into the object's blocks: an object that is not sealed only,
    // before any other write and up to its end.
    STATUS copyFrom(fs::File& source, uint64_t from, DWORD size);
    STATUS finish(DWORD* objectId);

private:
    STATUS putBlock(const uint8_t* bytes, size_t size);
    DbFile& file_;
    const ObjectSeal& seal_;
    std::unique_ptr<Transaction> tx_;
    DWORD id_ = 0;
    std::unique_ptr<StoredWriter> rows_;
    crypto::Secret key_;  // the object's own key (sealed objects)
    uint8_t salt_[16] = {};
    DWORD clearSize_ = 0;
    uint64_t written_ = 0;  // clear bytes taken
    uint64_t at_ = 0;       // stored bytes written
    uint64_t index_ = 0;    // next block
    std::vector<uint8_t> pending_, sealed_;
};

// Reads an object holding clearSize clear bytes block by block. A stored object whose size
// fits neither the clear nor the sealed form is ERR_CORRUPT; a missing one
// ERR_OBJECT_NOT_FOUND. keyOf gives the seal of a sealed object.
class ObjectReader {
public:
    ObjectReader() = default;
    ~ObjectReader();
    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;
    STATUS open(DbFile& file, DWORD objectId, DWORD clearSize, const std::function<STATUS(ObjectSeal*)>& keyOf);
    // The next block's clear bytes (*size 0 at the end); out holds kObjectBlock bytes.
    STATUS next(uint8_t* out, size_t* size);
    bool sealed() const { return sealed_; }
    // The clear bytes of an object that is not sealed, copied into out as StoredReader::copyTo
    // does.
    int copyTo(fs::File& out, STATUS* status);

private:
    std::unique_ptr<StoredReader> rows_;
    bool sealed_ = false;
    crypto::Secret key_;
    uint8_t sealId_[kSealIdSize] = {};
    DWORD clearSize_ = 0;
    uint64_t read_ = 0;
    uint64_t at_ = 0;
    uint64_t index_ = 0;
    std::vector<uint8_t> buffer_;
};

// Copies an object (clearSize clear bytes) into a database as a new object under the given
// seal, block by block; the source is read with readSeal's key when sealed.
STATUS copyObjectBlocks(DbFile& from, DWORD id, DWORD clearSize, const std::function<STATUS(ObjectSeal*)>& readSeal,
                        DbFile& to, const ObjectSeal& seal, DWORD* newId);

// The object ID and file size of an attachment value (type word, file object record, name);
// false for any other value.
bool fileObjectOf(const uint8_t* value, DWORD length, DWORD* id, DWORD* size);

// What a copy does with a value naming an object that is gone: keeps the value as it is (it names
// nothing in its own database, and a store of it fails), or fails (ERR_OBJECT_NOT_FOUND): in
// another database the same ID may name another note's object.
enum class GoneObjects { Keep, Refuse };

// Gives each attachment item of the note (clear values) a copy of its object, made in `to`
// as it is stored (sealed bytes stay sealed), so that every note owns its objects; so too the
// objects of the sealed file values its list names (Note::sealedList). A failure
// frees the copies made and leaves the note as it was. `copies` (may be null) receives each
// object copied with its copy.
STATUS copyNoteObjects(Note& note, DbFile& from, DbFile& to, std::vector<std::pair<DWORD, DWORD>>* copies,
                       GoneObjects gone);

// The stored size of a sealed object of clearSize clear bytes.
uint64_t sealedSize(DWORD clearSize);
// The seal ID in a sealed object's header (read in the clear); *sealed false for an object that
// is not sealed.
STATUS objectSealId(DbFile& file, DWORD id, bool* sealed, uint8_t sealId[kSealIdSize]);

// Copies an object into a database (the same or another) under a new ID, block by block as
// stored (sealed bytes stay sealed).
STATUS copyObject(DbFile& from, DWORD id, DbFile& to, DWORD* newId);

}  // namespace eng
