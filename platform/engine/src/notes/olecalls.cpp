// OLE objects: a disk file stored as the paged storage of a new object with its "$OLEOBJINFO"
// item (EngObjectOleCreate), the storage's bytes written back to a file (EngObjectOleExtract),
// and the storage and item removed (EngObjectOleDelete). One page passes through memory at a
// time; an encrypted note's pages are sealed like its other attachments.
#include "attachfiles.h"
#include "files.h"
#include "objnames.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

namespace eng {
namespace {

constexpr DWORD kTableRecord = 32;
constexpr DWORD kInfoRecord = 48;
constexpr DWORD kMaxTableObject = 16u << 20;
constexpr WORD kInfoItemFlags = ITEM_SUMMARY | 0x0001;  // summary, signed

#pragma pack(push, 1)
struct PageTable {
    DWORD version, pageCount, pageSize, reserved, fileSize, spare[3];
};
struct OleInfo {
    WORD signature, length, nameLength, userTypeLength, fieldLength, indexLength;
    BYTE classId[16];
    WORD storageFormat, clipboardFormat;
    DWORD flags;
    WORD formatVersion, htmlLength, reserved1, reserved2;
    DWORD reserved3;
};
#pragma pack(pop)
static_assert(sizeof(PageTable) == kTableRecord && sizeof(OleInfo) == kInfoRecord, "stored layouts");

DWORD configuredPageSize() {
    std::string value;
    if (!envGet("QSF_LOCKBYTES_PAGESIZE", &value)) return OLE_DEFAULT_PAGE_SIZE;
    long long size = std::strtoll(value.c_str(), nullptr, 10);
    return size > 0 && size <= OLE_MAX_PAGE_SIZE ? static_cast<DWORD>(size) : OLE_DEFAULT_PAGE_SIZE;
}

// The storage name of an "$OLEOBJINFO" value; false for a value that is not one.
bool infoStorageName(const Item& item, std::string* name) {
    const uint8_t* value = itemValue(item);
    if (!value || item.length < 2 + kInfoRecord || readWord(value) != TYPE_COMPOSITE) return false;
    OleInfo info;
    std::memcpy(&info, value + 2, kInfoRecord);
    if (info.signature != OLE_INFO_SIGNATURE) return false;
    const DWORD strings = DWORD(info.nameLength) + info.userTypeLength + info.fieldLength + info.indexLength;
    if (strings > item.length - 2 - kInfoRecord) return false;
    name->assign(reinterpret_cast<const char*>(value + 2 + kInfoRecord), info.nameLength);
    return true;
}

bool isInfoItem(const Item& item) { return sameItemName(item.name, "$OLEOBJINFO"); }

// Whether an attachment or an OLE object of the note bears the name.
bool nameTaken(Note& note, const std::string& name) {
    FILEOBJECT record;
    if (attachmentNamed(note, name, &record)) return true;
    std::string stored;
    for (const Item& item : note.items)
        if (isInfoItem(item) && infoStorageName(item, &stored) && stored == name) return true;
    return false;
}

// A name of the prefix and five digits that nothing in the note bears.
std::string freshName(Note& note, const char* prefix) {
    for (;;) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(randomBits() % 32768));
        std::string name = std::string(prefix) + digits;
        if (!nameTaken(note, name)) return name;
    }
}

// A page of a stored page table: its object and stored size.
struct PageRef {
    DWORD objectId;
    DWORD storedSize;
};

// The storage of a name: its page table's item, size and pages, each checked against what
// the table says.
struct StoredStorage {
    Item* table = nullptr;
    DWORD fileSize = 0;
    DWORD pageSize = 0;
    std::vector<std::string> pageNames;
    std::vector<PageRef> pages;  // filled when the pages are resolved
};

STATUS readWhole(DbFile& file, const FILEOBJECT& record, const std::function<STATUS(ObjectSeal*)>& sealOf,
                 std::vector<uint8_t>* bytes) {
    if (record.FileSize > kMaxTableObject) return ERR_CORRUPT;
    ObjectReader reader;
    STATUS st = reader.open(file, record.ObjectId, record.FileSize, sealOf);
    if (st) return st;
    bytes->clear();
    std::vector<uint8_t> block(kObjectBlock);
    for (;;) {
        size_t n = 0;
        if ((st = reader.next(block.data(), &n))) return st;
        if (!n) break;
        bytes->insert(bytes->end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(n));
    }
    return bytes->size() == record.FileSize ? NOERROR : ERR_CORRUPT;
}

// Reads the page table of the storage; resolve: also every page, which must be there and
// hold the bytes the table gives it.
STATUS loadStorage(Note& note, DbFile& file, const std::string& name, const std::function<STATUS(ObjectSeal*)>& sealOf,
                   bool resolve, StoredStorage* out) {
    FILEOBJECT record;
    if (!(out->table = attachmentNamed(note, name, &record))) return ERR_ITEM_NOT_FOUND;
    std::vector<uint8_t> bytes;
    STATUS st = noteMayRead(file, note, record.ObjectId);
    if (!st) st = readWhole(file, record, sealOf, &bytes);
    if (st) return st;
    PageTable table;
    if (bytes.size() < kTableRecord) return ERR_CORRUPT;
    std::memcpy(&table, bytes.data(), kTableRecord);
    if (table.version != 1 || table.pageSize == 0 || table.pageSize > OLE_MAX_PAGE_SIZE ||
        table.pageCount > (bytes.size() - kTableRecord) / OLE_PAGE_NAME_SLOT)
        return ERR_CORRUPT;
    const uint64_t capacity = uint64_t(table.pageCount) * table.pageSize;
    const uint64_t size = table.fileSize ? table.fileSize : capacity;
    if (size > capacity || size > 0x7FFFFFFFu) return ERR_CORRUPT;
    out->fileSize = static_cast<DWORD>(size);
    out->pageSize = table.pageSize;
    for (DWORD i = 0; i < table.pageCount; ++i) {
        const char* slot = reinterpret_cast<const char*>(bytes.data() + kTableRecord + i * OLE_PAGE_NAME_SLOT);
        out->pageNames.emplace_back(slot, strnlen(slot, OLE_PAGE_NAME_SLOT));
    }
    if (!resolve) return NOERROR;
    uint64_t left = out->fileSize;
    for (const std::string& pageName : out->pageNames) {
        FILEOBJECT page;
        const DWORD need = static_cast<DWORD>(std::min<uint64_t>(left, out->pageSize));
        if (!need) break;
        if (pageName.empty() || !attachmentNamed(note, pageName, &page) || page.FileSize < need) return ERR_CORRUPT;
        if ((st = noteMayRead(file, note, page.ObjectId))) return st;
        out->pages.push_back({page.ObjectId, page.FileSize});
        left -= need;
    }
    return NOERROR;
}

// The storage name asked for, or that of the note's first OLE object.
STATUS storageNameOf(Note& note, const char* asked, std::string* name) {
    if (asked && *asked) {
        *name = asked;
        return NOERROR;
    }
    for (const Item& item : note.items)
        if (isInfoItem(item) && infoStorageName(item, name)) return NOERROR;
    return ERR_ITEM_NOT_FOUND;
}

// Removes an item of the note, its object (when it names one) freed when the note is stored.
void dropItem(Note& note, Database& db, Item* item) {
    FILEOBJECT record;
    if (parseFileValue(itemValue(*item), item->length, &record, nullptr))
        note.droppedObjects.push_back({db.file, record.ObjectId});
    removeItem(note, static_cast<size_t>(item - note.items.data()));
}

// The seal of the note, or of the decrypted note the caller's key names.
STATUS sealSource(Note* note, const DECRYPTION_KEY* key, std::function<STATUS(ObjectSeal*)>* sealOf) {
    Note* keyNote = note;
    if (key && key->Note != NULLHANDLE && !(keyNote = findNote(key->Note))) return ERR_BAD_HANDLE;
    *sealOf = [keyNote](ObjectSeal* seal) { return noteObjectSeal(*keyNote, true, seal); };
    return NOERROR;
}

// What writing out and removing a storage start from: the note's database, the seal its pages
// are read with, and the storage's name.
struct StorageCall {
    Database* db = nullptr;
    std::function<STATUS(ObjectSeal*)> sealOf;
    std::string name;
};

STATUS beginStorageCall(Note* note, const char* storageName, const DECRYPTION_KEY* key, StorageCall* call) {
    STATUS st;
    if (!(call->db = findDatabase(note->db, &st))) return st;
    if ((st = sealSource(note, key, &call->sealOf))) return st;
    return storageNameOf(*note, storageName, &call->name);
}

}  // namespace
}  // namespace eng

using eng::Item;
using eng::Note;

extern "C" {

STATUS EngObjectOleCreate(NOTEHANDLE note, const char* path, const char* storageName, WORD storageFormat,
                          const char* userType, const char* fieldName, const BYTE* classId, WORD clipboardFormat,
                          DWORD flags, WORD formatVersion, DWORD reserved) try {
    ENG_ENTRY("EngObjectOleCreate");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!path || !*path || !classId || reserved) return ERR_BAD_PARAM;
    const std::string user = userType ? userType : "", field = fieldName ? fieldName : "";
    std::string name = storageName && *storageName ? std::string(storageName) : eng::freshName(*n, "OLE");
    if (name.size() > 0xFFFF || user.size() > 0xFFFF || field.size() > 0xFFFF) return ERR_TOO_BIG;
    if (eng::nameTaken(*n, name)) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* db = eng::findDatabase(n->db, &st);
    if (!db) return st;
    eng::ObjectSeal seal;
    if ((st = eng::noteObjectSeal(*n, false, &seal))) return st;

    eng::fs::File in;
    struct stat sb;
    DWORD size = 0;
    if ((st = eng::openSourceFile(path, &in, &sb, &size))) return st;
    const DWORD pageSize = eng::configuredPageSize();
    const DWORD pageCount = static_cast<DWORD>((uint64_t(size) + pageSize - 1) / pageSize);

    // Everything appended goes again, and every object written is freed, unless all is stored.
    eng::AppendedItems appended(*n);
    std::vector<DWORD> objects;
    auto fail = [&](STATUS status) {
        for (DWORD id : objects) eng::freeObject(*db->file, id);
        return status;
    };
    std::vector<uint8_t> table(eng::kTableRecord + size_t(pageCount) * OLE_PAGE_NAME_SLOT);
    std::vector<uint8_t> page(pageSize);
    for (DWORD i = 0; i < pageCount; ++i) {
        const uint64_t at = uint64_t(i) * pageSize;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(pageSize, size - at));
        size_t got = 0;
        std::fill(page.begin(), page.end(), 0);
        if (int error = in.readAt(page.data(), want, at, &got)) return fail(eng::fileFailure(error, path));
        if (got != want) return fail(eng::fileFailure(EIO, path));  // the file shrank while read
        const std::string pageName = eng::freshName(*n, "EXT");
        DWORD id = 0;
        if ((st = eng::attachBytes(*n, *db->file, seal, pageName, page.data(), pageSize, OLE_PAGE_HOST_TYPE,
                                   FILEFLAG_INDOC, &id)))
            return fail(st);
        objects.push_back(id);
        std::memcpy(&table[eng::kTableRecord + size_t(i) * OLE_PAGE_NAME_SLOT], pageName.data(), pageName.size());
    }
    if (seal.sealed) eng::crypto::wipe(page.data(), page.size());
    const eng::PageTable record{1, pageCount, pageSize, 0, size, {0, 0, 0}};
    std::memcpy(table.data(), &record, eng::kTableRecord);
    DWORD tableId = 0;
    if ((st = eng::attachBytes(*n, *db->file, seal, name, table.data(), static_cast<DWORD>(table.size()),
                               OLE_PAGE_HOST_TYPE, FILEFLAG_INDOC, &tableId)))
        return fail(st);
    objects.push_back(tableId);

    eng::OleInfo info{};
    info.signature = OLE_INFO_SIGNATURE;
    info.length = eng::kInfoRecord;
    info.nameLength = static_cast<WORD>(name.size());
    info.userTypeLength = static_cast<WORD>(user.size());
    info.fieldLength = static_cast<WORD>(field.size());
    std::memcpy(info.classId, classId, 16);
    info.storageFormat = storageFormat;
    info.clipboardFormat = clipboardFormat;
    info.flags = flags;
    info.formatVersion = formatVersion;
    std::vector<uint8_t> value(2 + eng::kInfoRecord);
    value[0] = TYPE_COMPOSITE;
    std::memcpy(&value[2], &info, eng::kInfoRecord);
    for (const std::string* text : {static_cast<const std::string*>(&name), &user, &field}) value.insert(value.end(), text->begin(), text->end());
    if ((st = eng::appendItem(*n, "$OLEOBJINFO", eng::kInfoItemFlags, value.data(), static_cast<DWORD>(value.size()))))
        return fail(st);
    // The note's until it is stored: closed without that, it frees them.
    n->unstoredObjects.insert(n->unstoredObjects.end(), objects.begin(), objects.end());
    appended.keep();
    return NOERROR;
} ENG_CATCH

STATUS EngObjectOleExtract(NOTEHANDLE note, const char* storageName, const char* path, const DECRYPTION_KEY* key,
                           WORD mode, DWORD reserved) try {
    ENG_ENTRY("EngObjectOleExtract");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (!path || !*path || mode != 1 || reserved) return ERR_BAD_PARAM;
    eng::StorageCall call;
    STATUS st = eng::beginStorageCall(n, storageName, key, &call);
    if (st) return st;
    eng::Database* db = call.db;
    const auto& sealOf = call.sealOf;
    eng::StoredStorage storage;
    if ((st = eng::loadStorage(*n, *db->file, call.name, sealOf, true, &storage))) return st;

    // The pages in turn, each cut to the bytes of the file it still holds.
    size_t index = 0;
    uint64_t left = storage.fileSize, leftInPage = 0;
    std::unique_ptr<eng::ObjectReader> reader;
    auto next = [&](uint8_t* block, size_t* got) -> STATUS {
        *got = 0;
        while (left) {
            if (!leftInPage) {
                if (index == storage.pages.size()) return ERR_CORRUPT;
                const eng::PageRef& page = storage.pages[index++];
                reader = std::make_unique<eng::ObjectReader>();
                if (STATUS s = reader->open(*db->file, page.objectId, page.storedSize, sealOf)) return s;
                leftInPage = std::min<uint64_t>(left, storage.pageSize);
            }
            size_t n = 0;
            if (STATUS s = reader->next(block, &n)) return s;
            if (!n) return ERR_CORRUPT;  // a page shorter than it says
            n = static_cast<size_t>(std::min<uint64_t>(n, leftInPage));
            leftInPage -= n;
            left -= n;
            // The rest of the page's block past the file's bytes is not wanted.
            if (!leftInPage) reader.reset();
            *got = n;
            return NOERROR;
        }
        return NOERROR;
    };
    return eng::writeExtracted(path, next, true);
} ENG_CATCH

STATUS EngObjectOleDelete(NOTEHANDLE note, const char* storageName, WORD mode, const DECRYPTION_KEY* key,
                          DWORD reserved) try {
    ENG_ENTRY("EngObjectOleDelete");
    Note* n = eng::findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    if (reserved) return ERR_BAD_PARAM;
    eng::StorageCall call;
    STATUS st = eng::beginStorageCall(n, storageName, key, &call);
    if (st) return st;
    eng::Database* db = call.db;
    const std::string& name = call.name;
    eng::StoredStorage storage;
    st = eng::loadStorage(*n, *db->file, name, call.sealOf, false, &storage);
    if (st && st != ERR_ITEM_NOT_FOUND && st != ERR_CORRUPT) return st;
    bool removed = false;
    // A table that cannot be read names no pages; the table itself still goes.
    for (const std::string& pageName : storage.pageNames) {
        FILEOBJECT record;
        if (Item* page = pageName.empty() ? nullptr : eng::attachmentNamed(*n, pageName, &record)) {
            eng::dropItem(*n, *db, page);
            removed = true;
        }
    }
    FILEOBJECT record;
    if (Item* table = eng::attachmentNamed(*n, name, &record)) {
        eng::dropItem(*n, *db, table);
        removed = true;
    }
    if (mode == 1) {
        for (size_t i = n->items.size(); i-- > 0;) {
            std::string stored;
            if (eng::isInfoItem(n->items[i]) && eng::infoStorageName(n->items[i], &stored) && stored == name) {
                eng::removeItem(*n, i);
                removed = true;
            }
        }
    }
    return removed ? NOERROR : ERR_ITEM_NOT_FOUND;
} ENG_CATCH

}  // extern "C"
