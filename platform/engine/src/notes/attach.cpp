// File attachments: a disk file streamed into a new database object named by a "$FILE" item
// (EngNoteAttachFile), streamed back into a new file renamed into place (EngNoteExtractFile),
// and removed with its object (EngNoteDeleteAttachment). The bytes pass block by block, so any
// size of file takes a bounded amount of memory; an encrypted note's objects are sealed.
#include "attachfiles.h"
#include "files.h"
#include "objnames.h"

#include <fcntl.h>

#include <cstring>

namespace eng {

// Keeps an attachment as two parts that must agree: a database object with the bytes, and an item
// value (type word, 36-byte record, name) that points to it by object id. Attaching finishes the
// object first and appends the item last, so a failed append has only the object to free.
// Extracting and deleting start from the item, and this parse refuses a value whose name length
// runs past its end before the object id is used. Extraction fills a temporary file that takes the
// target's name only once it is flushed and closed.
bool parseFileValue(const uint8_t* value, DWORD length, FILEOBJECT* record, std::string* name) {
    if (!value || length < 2u + kFileObjectSize || readWord(value) != TYPE_OBJECT) return false;
    std::memcpy(record, value + 2, kFileObjectSize);
    if ((record->ObjectType & OBJECT_TYPE_MASK) != OBJECT_FILE) return false;
    if (record->FileNameLength > length - 2u - kFileObjectSize) return false;
    if (name) name->assign(reinterpret_cast<const char*>(value + 2 + kFileObjectSize), record->FileNameLength);
    return true;
}

STATUS fileFailure(int error, const std::string& path) {
    STATUS st = fs::statusOf(error);
    recordFailure(st, path);
    return st;
}

STATUS openSourceFile(const char* path, fs::File* in, struct stat* sb, DWORD* size) {
    int error = in->open(path, O_RDONLY);
    // The status comes from the open file, not from a second look at the path, so the type and
    // size checked below are those of the file that gets read.
    if (!error) error = in->stat(sb);
    if (error) return fileFailure(error, path);
    if (S_ISDIR(sb->st_mode)) return ERR_DIRECTORY;
    if (!S_ISREG(sb->st_mode)) return ERR_BAD_PARAM;
    // 2147483647 bytes still pass and 2147483648 do not. The unsigned cast also turns a negative
    // size into a huge one, which is refused here.
    if (uint64_t(sb->st_size) > 0x7FFFFFFFu) return ERR_TOO_BIG;
    *size = static_cast<DWORD>(sb->st_size);
    return NOERROR;
}

// fill reports through two channels: its return value is an errno of the output file, its STATUS
// argument any other failure. Either one removes the temporary file and leaves an existing target
// as it was.
STATUS writeExtractedWith(const std::string& target, const std::function<int(fs::File&, STATUS*)>& fill) {
    // What a killed extraction to this name left beside it goes first.
    fs::removeLeftovers(target);
    const std::string temp = fs::tempName(target);
    int error = 0;
    STATUS st = NOERROR;
    {
        fs::File out;
        // O_EXCL and O_NOFOLLOW make this open fail on an existing file or link rather than write
        // into it. Nothing was created then, so this return has nothing to remove.
        if ((error = out.open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666))) return fileFailure(error, target);
        error = fill(out, &st);
        // Sync comes before the rename, so that the target's name does not come to stand for data
        // not yet on disk; close is checked too, since a write error may show only there. The
        // scope ends before the rename or the removal.
        if (!st && !error && !(error = out.sync())) error = out.close();
    }
    if (!st && !error) error = fs::rename(temp, target);
    if (st || error) {
        fs::remove(temp);
        // A status from fill wins over an errno, and the errno is recorded with the target, the
        // name the caller knows, not the temporary one.
        return st ? st : fileFailure(error, target);
    }
    fs::syncFolder(target);
    return NOERROR;
}

// Adapts a source of blocks to the fill callback: a failure of next goes to the status, a failure
// of the output file to the returned errno. One block buffer serves the whole file.
STATUS writeExtracted(const std::string& target, const std::function<STATUS(uint8_t*, size_t*)>& next, bool secret) {
    return writeExtractedWith(target, [&](fs::File& out, STATUS* st) {
        std::vector<uint8_t> block(kObjectBlock);
        fs::WriteBehind behind(out);
        uint64_t written = 0;
        int error = 0;
        for (;;) {
            size_t n = 0;
            // The status is stored before the count is looked at, so a failing next ends the loop
            // whatever it left in n, and nothing of that block is written.
            if ((*st = next(block.data(), &n)) || n == 0) break;
            if ((error = out.writeAll(block.data(), n))) break;
            written += n;
            if ((error = behind.grown(written))) break;
        }
        // Each break of the loop leads here, so a buffer that held decrypted bytes is wiped after
        // a failed read or write as well as at the end.
        if (secret) crypto::wipe(block.data(), block.size());
        return error;
    });
}

// The counterpart of EngNoteAttachFile for bytes already in memory. It does not enter the object
// in the note's unstoredObjects; the caller gets the id through objectId.
STATUS attachBytes(Note& note, DbFile& file, const ObjectSeal& seal, const std::string& name, const uint8_t* bytes,
                   DWORD size, WORD hostType, WORD fileFlags, DWORD* objectId) {
    // Type word, record and name must together fit a summary value, which leaves the name the
    // limit less 38 bytes. This bound also keeps the size_t subtraction in parseFileValue's layout
    // from being exceeded.
    if (name.empty() || name.size() > ITEM_MAX_SUMMARY_VALUE - 2u - kFileObjectSize) return ERR_BAD_PARAM;
    ObjectWriter writer(file, seal);
    STATUS st = writer.begin(size, note.noteClass, note.privileges);
    if (!st) st = writer.write(bytes, size);
    if (!st) st = writer.finish(objectId);
    if (st) return st;
    FILEOBJECT record{};
    record.ObjectType = OBJECT_FILE;
    record.ObjectId = *objectId;
    record.FileNameLength = static_cast<WORD>(name.size());
    record.HostType = hostType;
    record.Flags = fileFlags;
    record.FileSize = size;
    record.FileCreated = record.FileModified = timedateFromHundredths(nowHundredths());
    std::vector<uint8_t> value(2 + kFileObjectSize + name.size());
    // The vector starts zeroed, so setting the low byte completes the type word as long as
    // TYPE_OBJECT fits in one byte. A name of 5 characters gives a value of 2 + 36 + 5 = 43 bytes.
    value[0] = static_cast<uint8_t>(TYPE_OBJECT);
    std::memcpy(&value[2], &record, kFileObjectSize);
    std::memcpy(&value[2 + kFileObjectSize], name.data(), name.size());
    st = appendItem(note, "$FILE", kFileItemFlags, value.data(), static_cast<DWORD>(value.size()));
    // The object is already finished but no item names it, so it is freed here.
    if (st) freeObject(file, *objectId);
    return st;
}

// record is overwritten by each "$FILE" value that parses, so it describes the attachment only
// when the result is not null. The result points into note.items and may dangle once items are
// added or removed.
Item* attachmentNamed(Note& note, const std::string& name, FILEOBJECT* record) {
    std::string stored;
    for (Item& item : note.items)
        if (sameItemName(item.name, "$FILE") && parseFileValue(itemValue(item), item.length, record, &stored) &&
            stored == name)
            return &item;
    return nullptr;
}

namespace {

// The part of a name after its last separator.
std::string fileNamePart(const std::string& name) {
    // Separators of several systems count, whichever one made the name: "C:\docs\a.txt" gives
    // "a.txt". A name that ends in a separator gives an empty string, which the callers refuse.
    size_t cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A stored attachment name as the name of a file inside a folder: its file-name part, which
// must be a name (not empty, ".", "..", nor holding control characters).
bool safeFileName(const std::string& stored, std::string* name) {
    *name = fileNamePart(stored);
    return !name->empty() && *name != "." && *name != ".." && !holdsControlCharacter(*name);
}

TIMEDATE fileTime(const struct timespec& ts) {
    // The seconds are widened before the multiplication; 10000000 ns make one hundredth, so
    // 250000000 ns add 25.
    return timedateFromHundredths(int64_t(ts.tv_sec) * 100 + ts.tv_nsec / 10000000);
}

// The note and live item of the note's item block.
STATUS noteItem(NOTEHANDLE note, BLOCKID block, Note** n, Item** item) {
    // The block must belong to the note passed: a live note with another note's block is
    // ERR_BAD_PARAM, an unknown note ERR_BAD_HANDLE.
    if (block.pool != note) return findNote(note) ? ERR_BAD_PARAM : ERR_BAD_HANDLE;
    return itemOf(block, n, item);
}

}  // namespace
}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

STATUS EngNoteAttachFile(NOTEHANDLE note, const char* itemName, WORD nameLength, const char* path,
                         const char* attachName, WORD encoding) try {
    ENG_ENTRY("EngNoteAttachFile");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    STATUS st = eng::checkName(itemName, nameLength);
    if (st) return st;
    if (!path || !*path) return ERR_BAD_PARAM;
    // An empty attachName counts as none, and the name then comes from the path. A given name is
    // stored as it stands, separators included; extraction into a folder cuts it down.
    std::string name = attachName && *attachName ? std::string(attachName) : eng::fileNamePart(path);
    if (name.empty()) return ERR_BAD_PARAM;
    if (name.size() > ITEM_MAX_SUMMARY_VALUE - 2u - eng::kFileObjectSize) return ERR_TOO_BIG;
    eng::Database* db = eng::findDatabase(n->db, &st);
    if (!db) return st;
    eng::ObjectSeal seal;
    if ((st = eng::noteObjectSeal(*n, false, &seal))) return st;

    eng::fs::File in;
    struct stat sb;
    DWORD size = 0;
    if ((st = eng::openSourceFile(path, &in, &sb, &size))) return st;

    eng::ObjectWriter writer(*db->file, seal);
    if ((st = writer.begin(size, n->noteClass, n->privileges))) return st;
    // Clear bytes go from the file into the object without passing through this process.
    if (!seal.sealed && (st = writer.copyFrom(in, 0, size))) return st;
    std::vector<uint8_t> block(seal.sealed ? eng::kObjectBlock : 0);
    // For an unsealed object copyFrom has moved everything, so at starts at size and the loop does
    // not run; its block buffer is empty.
    uint64_t at = seal.sealed ? 0 : size;
    while (at < size) {
        size_t got = 0;
        size_t want = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
        if (int error = in.readAt(block.data(), want, at, &got)) return eng::fileFailure(error, path);
        // The object was begun with size bytes and the record will state the same number, so a
        // short read cannot be accepted as the end.
        if (got != want) return eng::fileFailure(EIO, path);  // the file shrank while read
        if ((st = writer.write(block.data(), got))) return st;
        at += got;
    }
    DWORD objectId = 0;
    if ((st = writer.finish(&objectId))) return st;

    FILEOBJECT record{};
    record.ObjectType = OBJECT_FILE;
    record.ObjectId = objectId;
    record.FileNameLength = static_cast<WORD>(name.size());
    // encoding carries two things: the host type under ATTACH_HOST_MASK and the flag that the
    // attachment sits in rich text.
    record.HostType = static_cast<WORD>(encoding & ATTACH_HOST_MASK);
    record.Flags = (encoding & ATTACH_IN_RICH_TEXT) ? FILEFLAG_INDOC : 0;
    record.FileSize = size;
    record.FileCreated = eng::fileTime(sb.st_ctim);
    record.FileModified = eng::fileTime(sb.st_mtim);
    std::vector<uint8_t> value(2 + eng::kFileObjectSize + name.size());
    value[0] = static_cast<uint8_t>(TYPE_OBJECT);
    std::memcpy(&value[2], &record, eng::kFileObjectSize);
    std::memcpy(&value[2 + eng::kFileObjectSize], name.data(), name.size());
    // The item takes the caller's name, which need not be "$FILE"; attachmentNamed finds only
    // those that are.
    st = eng::appendItem(*n, std::string(itemName, nameLength), eng::kFileItemFlags, value.data(),
                         static_cast<DWORD>(value.size()));
    if (st) {
        eng::freeObject(*db->file, objectId);
        return st;
    }
    // The note's until it is stored: closed without that, it frees the object.
    n->unstoredObjects.push_back(objectId);
    return NOERROR;
} ENG_CATCH

STATUS EngNoteExtractFile(NOTEHANDLE note, BLOCKID item, const char* path, const DECRYPTION_KEY* key) try {
    ENG_ENTRY("EngNoteExtractFile");
    Note* n;
    Item* it;
    STATUS st = eng::noteItem(note, item, &n, &it);
    if (st) return st;
    if (!path || !*path) return ERR_BAD_PARAM;
    FILEOBJECT record;
    std::string name;
    if (!eng::parseFileValue(eng::itemValue(*it), it->length, &record, &name)) return ERR_BAD_PARAM;
    eng::Database* db = eng::findDatabase(n->db, &st);
    if (!db) return st;
    // The seal of the note, or of the decrypted note the caller's key names.
    Note* keyNote = n;
    // Without a key, or with one whose Note is NULLHANDLE, the seal comes from the note that holds
    // the item.
    if (key && key->Note != NULLHANDLE && !(keyNote = eng::findNote(key->Note))) return ERR_BAD_HANDLE;
    auto sealOf = [keyNote](eng::ObjectSeal* seal) { return eng::noteObjectSeal(*keyNote, true, seal); };
    eng::ObjectReader reader;
    // The order matters: the object is opened only after noteMayRead has succeeded for it.
    if ((st = eng::noteMayRead(*db->file, *n, record.ObjectId)) ||
        (st = reader.open(*db->file, record.ObjectId, record.FileSize, sealOf)))
        return st;
    std::string target = path;
    struct stat sb;
    // An existing folder gets the file under its stored name: path "out" or "out/" with
    // "C:\docs\a.txt" gives "out/a.txt". Any other path, one that does not exist included, is the
    // file itself.
    if (eng::fs::stat(target, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        std::string fileName;
        // The stored name comes from the database, so only its last part is used; "..", for one,
        // would lead out of the folder and is refused before anything is written.
        if (!eng::safeFileName(name, &fileName)) return ERR_BAD_PATH;
        target += (target.back() == '/' ? "" : "/") + fileName;
    }
    if (!reader.sealed())
        return eng::writeExtractedWith(target, [&reader](eng::fs::File& out, STATUS* status) {
            return reader.copyTo(out, status);
        });
    return eng::writeExtracted(
        target, [&reader](uint8_t* block, size_t* n) { return reader.next(block, n); }, reader.sealed());
} ENG_CATCH

STATUS EngNoteDeleteAttachment(NOTEHANDLE note, BLOCKID item) try {
    ENG_ENTRY("EngNoteDeleteAttachment");
    Note* n;
    Item* it;
    STATUS st = eng::noteItem(note, item, &n, &it);
    if (st) return st;
    FILEOBJECT record;
    if (!eng::parseFileValue(eng::itemValue(*it), it->length, &record, nullptr)) return ERR_BAD_PARAM;
    eng::Database* db = eng::findDatabase(n->db, &st);
    if (!db) return st;
    // The object is not freed here but listed with its file in droppedObjects. Listing it before
    // the item goes means that an exception from push_back leaves the item in place.
    n->droppedObjects.push_back({db->file, record.ObjectId});
    // removeItem wants an index, taken from the pointer's distance to the first item; it must not
    // be used afterwards.
    eng::removeItem(*n, static_cast<size_t>(it - n->items.data()));
    return NOERROR;
} ENG_CATCH

}  // extern "C"
