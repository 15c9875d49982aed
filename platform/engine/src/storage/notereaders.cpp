// Who a document's items say may read it (its readers and authors items), and the file's table
// of restricted documents: one row per live document whose readers items name someone, written
// with the note by every store, stub and replication, so that the roads that list documents
// learn which are restricted without reading every document's items. The decision who may read
// is access control's (security/docreaders.cpp).
#include "storage.h"

#include "npendrel_item.h"

namespace eng {
namespace {

// The table's names: per name a WORD length, then its bytes (a name comes from one text entry,
// which is at most 0xFFFF bytes).
std::string encodeNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        const size_t length = std::min<size_t>(n.size(), 0xFFFF);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out.append(n, 0, length);
    }
    return out;
}

// False when the bytes do not hold names whole (the row then lets no one in).
bool decodeNames(const uint8_t* bytes, size_t size, std::vector<std::string>* names) {
    names->clear();
    size_t at = 0;
    while (at < size) {
        if (size - at < 2) return false;
        const size_t length = readWord(bytes + at);
        at += 2;
        if (size - at < length) return false;
        names->emplace_back(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
    }
    return true;
}

void readersOfRow(const Stmt& q, int column, DocumentReaders* readers) {
    size_t size = 0;
    const uint8_t* bytes = q.blob(column, &size);
    readers->restricted = true;
    if (!decodeNames(bytes, bytes ? size : 0, &readers->names)) readers->names.clear();
}

}  // namespace

void readersOfItems(const std::vector<ItemRef>& items, DocumentReaders* readers) {
    *readers = DocumentReaders{};
    std::vector<std::string> authors;
    bool unreadable = false;
    std::vector<TextEntry> texts;
    for (const ItemRef& item : items) {
        const bool reader = (item.flags & ITEM_READERS) || sameItemName(item.name, "$Readers");
        const bool author = (item.flags & ITEM_AUTHORS) != 0;
        if (!reader && !author) continue;
        if (!valueTexts(item.value, item.length, &texts)) {
            unreadable = unreadable || reader;
            continue;
        }
        for (const TextEntry& t : texts) {
            if (!t.length) continue;
            if (reader) readers->restricted = true;
            (reader ? readers->names : authors).emplace_back(t.text, t.length);
        }
    }
    if (unreadable) {
        readers->restricted = true;
        readers->names.clear();
        return;
    }
    if (readers->restricted)
        readers->names.insert(readers->names.end(), authors.begin(), authors.end());
    else
        readers->names.clear();
}

void readersOfNote(const Note& note, DocumentReaders* readers) { readersOfItems(itemRefsOf(note), readers); }

void readersOfStoredItems(const uint8_t* items, size_t size, DocumentReaders* readers) {
    *readers = DocumentReaders{};
    if (!items || size == 0) return;
    std::vector<ItemRef> refs;
    if (parseItems(items, size, &refs) != NOERROR) {
        readers->restricted = true;
        return;
    }
    readersOfItems(refs, readers);
}

STATUS indexReaders(DbFile& file, NOTEID id, WORD noteClass, bool deleted, const uint8_t* items, size_t size,
                    bool fresh) {
    if (!fresh) {
        Stmt q(file, "DELETE FROM note_readers WHERE id = ?1");
        q.bind(1, id);
        if (STATUS st = q.run()) return st;
    }
    if (deleted || !(noteClass & NOTE_CLASS_DOCUMENT)) return NOERROR;
    DocumentReaders readers;
    readersOfStoredItems(items, size, &readers);
    if (!readers.restricted) return NOERROR;
    const std::string names = encodeNames(readers.names);
    Stmt q(file, "INSERT INTO note_readers(id, names) VALUES(?1, ?2)");
    q.bind(1, id).bind(2, names.data(), names.size());
    return q.run();
}

STATUS storedReaders(DbFile& file, NOTEID id, DocumentReaders* readers) {
    *readers = DocumentReaders{};
    Stmt q(file, "SELECT names FROM note_readers WHERE id = ?1");
    q.bind(1, id);
    const STATUS st = q.row(ERR_NOTE_NOT_FOUND);
    if (st == ERR_NOTE_NOT_FOUND) return NOERROR;
    if (st) return st;
    readersOfRow(q, 0, readers);
    return NOERROR;
}

STATUS forEachRestricted(DbFile& file, const std::function<STATUS(NOTEID, const DocumentReaders&)>& visit) {
    // A statement of its own: the visitor may run the file's other statements meanwhile.
    Stmt q(file, "SELECT id, names FROM note_readers ORDER BY id", Stmt::own);
    if (STATUS st = q.status()) return st;
    DocumentReaders readers;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        readersOfRow(q, 1, &readers);
        if (STATUS st = visit(static_cast<NOTEID>(q.integer(0)), readers)) return st;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

STATUS addReadersTable(DbFile& file) {
    if (STATUS st = file.exec("CREATE TABLE IF NOT EXISTS note_readers(id INTEGER PRIMARY KEY, names BLOB NOT NULL);"
                              "DELETE FROM note_readers;"))
        return st;
    Stmt q(file, "SELECT id, class, items FROM notes WHERE deleted = 0 AND (class & 1) != 0", Stmt::own);
    if (STATUS st = q.status()) return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = q.blob(2, &size);
        if (STATUS st = indexReaders(file, static_cast<NOTEID>(q.integer(0)), static_cast<WORD>(q.integer(1)), false,
                                     items, size, true))
            return st;
    }
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

}  // namespace eng
