// Database objects read and written block by block. A sealed object is a header ("PNSO",
// WORD version 1, WORD 0, DWORD block size, 16-byte salt, the 16-byte seal ID) and then each
// block of clear bytes sealed with AES-256-GCM and followed by its tag. The object's key is
// HKDF-SHA256 of the note key with the salt; block i has the nonce {i as 8 bytes, 4 zero
// bytes} and the associated data seal ID, i and the clear size, so that blocks cannot be
// moved, dropped or cut off.
#include "objnames.h"
#include "objstream.h"

#include <cstring>

namespace eng {
namespace {

// Passes object bytes between callers and stored rows, sealing or opening one block at a time. A
// writer goes through begin, write or copyFrom, then finish: begin fixes the stored size and
// writes the header, write gathers whole blocks, finish seals the short rest and commits. A
// reader's open tells clear from sealed by the stored size, and next hands out the blocks in
// order. Both sides build nonce and associated data from a running block index with the same
// helpers, so they must change together. The copy functions join a reader to a writer.
constexpr uint8_t kMagic[4] = {'P', 'N', 'S', 'O'};
// 44 bytes with the 16-byte seal ID: magic at 0, version at 4, a zero word at 6, block size at 8,
// salt at 12, seal ID at 28. The code below uses these offsets as plain numbers.
constexpr size_t kHeaderSize = 4 + 2 + 2 + 4 + 16 + kSealIdSize;
constexpr char kKeyInfo[] = "PNOBJ1";

void putLe(uint8_t* p, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A plain counter can be the nonce because begin draws a new salt, and so derives a new key, for
// each sealed object.
void blockNonce(uint64_t index, uint8_t nonce[crypto::kNonceSize]) {
    std::memset(nonce, 0, crypto::kNonceSize);
    putLe(nonce, index, 8);
}

void blockAad(const uint8_t sealId[kSealIdSize], uint64_t index, DWORD clearSize, uint8_t aad[kSealIdSize + 12]) {
    std::memcpy(aad, sealId, kSealIdSize);
    putLe(aad + kSealIdSize, index, 8);
    putLe(aad + kSealIdSize + 8, clearSize, 4);
}

// Derives into a local key and moves it out at the end, so *key keeps its old value on failure.
// The info string goes in without its terminating zero.
bool objectKey(const crypto::Secret& noteKey, const uint8_t* salt, crypto::Secret* key) {
    crypto::Secret k(crypto::kKeySize);
    if (!crypto::hkdf(noteKey.data(), noteKey.size(), salt, 16, reinterpret_cast<const uint8_t*>(kKeyInfo),
                      sizeof kKeyInfo - 1, k.data()))
        return false;
    *key = std::move(k);
    return true;
}

}  // namespace

STATUS noteObjectSeal(const Note& note, bool withDecrypted, ObjectSeal* seal) {
    seal->sealed = false;
    return sec::noteSeal(note, withDecrypted, &seal->sealed, seal->sealId, &seal->noteKey);
}

// ---- Writing ------------------------------------------------------------------------------------

ObjectWriter::~ObjectWriter() { crypto::wipe(pending_.data(), pending_.size()); }

// Must come before write, copyFrom and finish, which refuse to run while rows_ is null. The row is
// made with its full stored size, so the clear size has to be known here and cannot change later.
STATUS ObjectWriter::begin(DWORD clearSize, WORD objectClass, WORD privileges) {
    clearSize_ = clearSize;
    const uint64_t stored = seal_.sealed ? sealedSize(clearSize) : clearSize;
    // Computed in 64 bits, so a clear size near the DWORD limit does not wrap past this test. A
    // sealed object reaches the limit a little earlier, by its header and tags.
    if (stored > 0x7FFFFFFFu) return ERR_TOO_BIG;
    // Inside a caller's write transaction, the object is part of it.
    if (sqlite3_get_autocommit(file_.sql)) {
        // tx_ stays null inside the caller's transaction, and finish then leaves the commit to the
        // caller.
        tx_ = std::make_unique<Transaction>(file_);
        if (STATUS st = tx_->status()) return st;
    }
    if (STATUS st = newObjectRow(file_, static_cast<DWORD>(stored), objectClass, privileges, &id_)) return st;
    rows_ = std::make_unique<StoredWriter>(file_, id_);
    if (seal_.sealed) {
        uint8_t header[kHeaderSize] = {};
        std::memcpy(header, kMagic, 4);
        putLe(header + 4, 1, 2);
        putLe(header + 8, kObjectBlock, 4);
        if (!crypto::randomBytes(salt_, sizeof salt_) || !objectKey(seal_.noteKey, salt_, &key_))
            return ERR_SEC_CRYPTO;
        std::memcpy(header + 12, salt_, sizeof salt_);
        std::memcpy(header + 28, seal_.sealId, kSealIdSize);
        if (STATUS st = rows_->write(header, kHeaderSize)) return st;
        at_ = kHeaderSize;
        // write fills pending_ to kObjectBlock at most, so with this capacity an insert does not
        // reallocate and leave clear bytes in a freed buffer.
        pending_.reserve(kObjectBlock);
        sealed_.resize(kObjectBlock + crypto::kTagSize);
    }
    return NOERROR;
}

STATUS ObjectWriter::putBlock(const uint8_t* bytes, size_t size) {
    const uint8_t* out = bytes;
    size_t outSize = size;
    if (seal_.sealed) {
        uint8_t nonce[crypto::kNonceSize];
        uint8_t aad[kSealIdSize + 12];
        blockNonce(index_, nonce);
        blockAad(seal_.sealId, index_, clearSize_, aad);
        // The tag goes directly behind the sealed bytes, also for a short last block: 34464 clear
        // bytes have their tag at offset 34464, where next looks for it.
        if (!crypto::aeadSeal(key_.data(), nonce, aad, sizeof aad, bytes, size, sealed_.data(), sealed_.data() + size))
            return ERR_SEC_CRYPTO;
        out = sealed_.data();
        outSize = size + crypto::kTagSize;
    }
    if (STATUS st = rows_->write(out, outSize)) return st;
    at_ += outSize;
    // The index feeds the next nonce. Without this step two blocks would be sealed with the same
    // key and nonce, and the reader, which counts on, could not open the second.
    ++index_;
    return NOERROR;
}

STATUS ObjectWriter::write(const uint8_t* bytes, size_t size) {
    if (!rows_) return ERR_BAD_PARAM;
    if (written_ + size > clearSize_) return ERR_BAD_PARAM;
    written_ += size;
    if (!seal_.sealed) {
        if (STATUS st = rows_->write(bytes, size)) return st;
        at_ += size;
        return NOERROR;
    }
    // Given 100000 bytes at once, the first round seals a block of 65536 and the second leaves
    // 34464 in pending_ for later writes or finish.
    while (size) {
        size_t take = std::min<size_t>(size, kObjectBlock - pending_.size());
        pending_.insert(pending_.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (pending_.size() == kObjectBlock) {
            if (STATUS st = putBlock(pending_.data(), pending_.size())) return st;
            pending_.clear();
        }
    }
    return NOERROR;
}

// The bytes bypass putBlock, hence no sealed objects. The size must be the whole clear size, so
// that finish finds written_ complete.
STATUS ObjectWriter::copyFrom(fs::File& source, uint64_t from, DWORD size) {
    if (!rows_ || seal_.sealed || written_ != 0 || size != clearSize_) return ERR_BAD_PARAM;
    if (STATUS st = rows_->copyFrom(source, from, size)) return st;
    written_ = at_ = size;
    return NOERROR;
}

STATUS ObjectWriter::finish(DWORD* objectId) {
    if (!rows_ || written_ != clearSize_) return ERR_BAD_PARAM;
    // A clear size that is a multiple of kObjectBlock leaves nothing pending here, and a sealed
    // object of 0 bytes is its header alone.
    if (seal_.sealed && !pending_.empty()) {
        if (STATUS st = putBlock(pending_.data(), pending_.size())) return st;
        pending_.clear();
    }
    if (STATUS st = rows_->finish()) return st;
    rows_.reset();
    if (tx_)
        if (STATUS st = tx_->commit()) return st;
    *objectId = id_;
    return NOERROR;
}

// ---- Reading ------------------------------------------------------------------------------------

ObjectReader::~ObjectReader() = default;

// The stored size decides the form. For 100000 clear bytes, a stored size of 100000 means clear,
// 44 + 100000 + two tags means sealed, and anything else is corrupt. The header makes the sealed
// form longer, so no size fits both.
STATUS ObjectReader::open(DbFile& file, DWORD objectId, DWORD clearSize,
                          const std::function<STATUS(ObjectSeal*)>& keyOf) {
    clearSize_ = clearSize;
    ObjectInfo info;
    if (STATUS st = objectInfo(file, objectId, &info)) return st;
    rows_ = std::make_unique<StoredReader>(file, objectId, info.size);
    const uint64_t stored = info.size;
    // keyOf is not called on this path, which copyObject relies on.
    if (stored == clearSize) return NOERROR;
    if (stored != sealedSize(clearSize)) return ERR_CORRUPT;
    uint8_t header[kHeaderSize];
    if (STATUS st = rows_->read(0, header, kHeaderSize)) return st;
    if (std::memcmp(header, kMagic, 4) != 0 || readWord(header + 4) != 1 || readDword(header + 8) != kObjectBlock)
        return ERR_CORRUPT;
    ObjectSeal seal;
    if (STATUS st = keyOf(&seal)) return st;
    if (!seal.sealed) return ERR_SEC_NO_KEY;
    // Comparing the IDs first reports a key of another seal as ERR_SEC_NO_KEY; without it the
    // first block would fail in next as tampered.
    if (std::memcmp(seal.sealId, header + 28, kSealIdSize) != 0) return ERR_SEC_NO_KEY;
    if (!objectKey(seal.noteKey, header + 12, &key_)) return ERR_SEC_CRYPTO;
    std::memcpy(sealId_, seal.sealId, kSealIdSize);
    sealed_ = true;
    at_ = kHeaderSize;
    buffer_.resize(kObjectBlock + crypto::kTagSize);
    return NOERROR;
}

int ObjectReader::copyTo(fs::File& out, STATUS* status) {
    *status = !rows_ || sealed_ ? ERR_BAD_PARAM : NOERROR;
    return *status ? 0 : rows_->copyTo(out, status);
}

STATUS ObjectReader::next(uint8_t* out, size_t* size) {
    *size = 0;
    if (!rows_) return ERR_BAD_PARAM;
    // The last block's length follows from the clear size alone: after 65536 of 100000 bytes, n is
    // 34464. At the end n is 0, which callers take as the stop.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kObjectBlock, clearSize_ - read_));
    if (n == 0) return NOERROR;
    if (!sealed_) {
        if (STATUS st = rows_->read(at_, out, n)) return st;
    } else {
        if (STATUS st = rows_->read(at_, buffer_.data(), n + crypto::kTagSize)) return st;
        uint8_t nonce[crypto::kNonceSize];
        uint8_t aad[kSealIdSize + 12];
        blockNonce(index_, nonce);
        blockAad(sealId_, index_, clearSize_, aad);
        if (!crypto::aeadOpen(key_.data(), nonce, aad, sizeof aad, buffer_.data(), n, buffer_.data() + n, out))
            return ERR_SEC_TAMPERED;
        // Only at_ counts the tag; read_ counts clear bytes. A failure returns before any of the
        // counters move.
        at_ += crypto::kTagSize;
    }
    at_ += n;
    read_ += n;
    ++index_;
    *size = n;
    return NOERROR;
}

// Class and privileges come from the source object. The reader hands out blocks of the size the
// writer seals, so a sealed target gets whole blocks without bytes waiting between rounds.
STATUS copyObjectBlocks(DbFile& from, DWORD id, DWORD clearSize, const std::function<STATUS(ObjectSeal*)>& readSeal,
                        DbFile& to, const ObjectSeal& seal, DWORD* newId) {
    ObjectInfo info;
    if (STATUS st = objectInfo(from, id, &info)) return st;
    const WORD objectClass = info.objectClass, privileges = info.privileges;
    ObjectReader reader;
    if (STATUS st = reader.open(from, id, clearSize, readSeal)) return st;
    ObjectWriter writer(to, seal);
    if (STATUS st = writer.begin(clearSize, objectClass, privileges)) return st;
    std::vector<uint8_t> block(kObjectBlock);
    for (;;) {
        size_t n = 0;
        if (STATUS st = reader.next(block.data(), &n)) return st;
        if (n == 0) break;
        if (STATUS st = writer.write(block.data(), n)) return st;
    }
    crypto::wipe(block.data(), block.size());
    return writer.finish(newId);
}

bool fileObjectOf(const uint8_t* value, DWORD length, DWORD* id, DWORD* size) {
    constexpr DWORD kRecord = 36;  // ODSLength(_FILEOBJECT)
    // The value is the type word, a 36-byte record and the name. This test must come first, as
    // length - 2 - kRecord below would wrap for a value under 38 bytes.
    if (!value || length < 2 + kRecord || readWord(value) != TYPE_OBJECT) return false;
    if ((readWord(value + 2) & OBJECT_TYPE_MASK) != OBJECT_FILE) return false;
    if (readWord(value + 8) > length - 2 - kRecord) return false;
    *id = readDword(value + 4);
    *size = readDword(value + 18);
    return true;
}

STATUS copyNoteObjects(Note& note, DbFile& from, DbFile& to, std::vector<std::pair<DWORD, DWORD>>* made,
                       GoneObjects gone) {
    struct Copied {
        Item* item;
        DWORD source;
        DWORD id;
    };
    // Works in three steps: copy the objects, build new values naming the copies, then swap the
    // values in. The note is not touched before the last step, so a failure up to there needs only
    // the copies and new values undone.
    std::vector<Copied> copies;
    STATUS st = NOERROR;
    for (Item& item : note.items) {
        DWORD id, size;
        if (!fileObjectOf(itemValue(item), item.length, &id, &size)) continue;
        DWORD copy = 0;
        st = copyObject(from, id, to, &copy);
        // A value naming an object that is gone has nothing to copy (IDs are never reused).
        if (st == ERR_OBJECT_NOT_FOUND && gone == GoneObjects::Keep) {
            st = NOERROR;
            continue;
        }
        if (st) break;
        copies.push_back({&item, id, copy});
    }
    // The objects of sealed file values, which the note's list names: copied the same way, the
    // list made to name the copies (a gone one stays gone: its entry names none, never the
    // object another note has under that ID).
    std::vector<std::pair<DWORD, DWORD>> sealed = note.sealedList;
    std::vector<DWORD> sealedCopies;
    for (size_t i = 0; i < sealed.size() && !st; ++i) {
        DWORD& object = sealed[i].second;
        if (!object) continue;
        DWORD copy = 0;
        st = copyObject(from, object, to, &copy);
        if (st == ERR_OBJECT_NOT_FOUND) {
            st = NOERROR;
            object = 0;
            continue;
        }
        if (st) break;
        // These pairs are added at once, while those of the clear items wait until nothing can
        // fail; the cleanup at the end depends on this.
        if (made) made->emplace_back(object, copy);
        object = copy;
        sealedCopies.push_back(copy);
    }
    if (!st) {
        // Every copy is made: the values now name them (in new value blocks).
        std::vector<MEMHANDLE> values;
        for (const Copied& c : copies) {
            std::vector<uint8_t> bytes(itemValue(*c.item), itemValue(*c.item) + c.item->length);
            // The object ID lies at offset 4 of the value, where fileObjectOf reads it.
            std::memcpy(&bytes[4], &c.id, sizeof c.id);
            MEMHANDLE h = NULLHANDLE;
            if ((st = newItemValue(bytes.data(), c.item->length, &h))) break;
            values.push_back(h);
        }
        if (!st) {
            for (size_t i = 0; i < copies.size(); ++i) {
                replaceValue(*copies[i].item, values[i], copies[i].item->length);
                if (made) made->emplace_back(copies[i].source, copies[i].id);
            }
            note.sealedList = std::move(sealed);
            return NOERROR;
        }
        for (MEMHANDLE h : values) removeHandle(h);
    }
    // Each sealed copy added one pair, so cutting that many off restores the caller's list: 3
    // pairs before, 2 sealed copies, then a failure gives 5 - 2 = 3.
    if (made) made->resize(made->size() - sealedCopies.size());
    for (const Copied& c : copies) freeObject(to, c.id);
    for (DWORD id : sealedCopies) freeObject(to, id);
    return st;
}

// Blocks are rounded up: 0 bytes need none, 65536 one, 65537 two. The cast keeps the sum from
// wrapping near the DWORD limit.
uint64_t sealedSize(DWORD clearSize) {
    uint64_t blocks = (uint64_t(clearSize) + kObjectBlock - 1) / kObjectBlock;
    return kHeaderSize + clearSize + blocks * crypto::kTagSize;
}

STATUS objectSealId(DbFile& file, DWORD id, bool* sealed, uint8_t sealId[kSealIdSize]) {
    *sealed = false;
    ObjectInfo info;
    if (STATUS st = objectInfo(file, id, &info)) return st;
    // Too short for a header, so not sealed; the read below may then ask for all of kHeaderSize.
    if (info.size < kHeaderSize) return NOERROR;
    uint8_t header[kHeaderSize];
    STATUS st = StoredReader(file, id, info.size).read(0, header, kHeaderSize);
    if (st == ERR_CORRUPT) return NOERROR;  // bytes that do not read name no seal
    if (st) return st;
    if (std::memcmp(header, kMagic, 4) != 0) return NOERROR;
    std::memcpy(sealId, header + 28, kSealIdSize);
    *sealed = true;
    return NOERROR;
}

STATUS copyObject(DbFile& from, DWORD id, DbFile& to, DWORD* newId) {
    ObjectInfo info;
    if (STATUS st = objectInfo(from, id, &info)) return st;
    // Copied block by block as stored (sealed bytes stay sealed): the stored size counts as
    // the clear size, so the reader asks for no key.
    auto asStored = [](ObjectSeal* seal) {
        seal->sealed = false;
        return NOERROR;
    };
    // The temporary ObjectSeal lives until the call returns, and the writer inside holds a
    // reference to it.
    return copyObjectBlocks(from, id, info.size, asStored, to, ObjectSeal(), newId);
}

}  // namespace eng
