// A depositor's record and its one question: a document stored by one who may create documents
// but not read them names that user in "$Depositor" (written by the store, whatever the note
// brought), and EngDbFindOwnDeposit answers whether a document with a given key is there only
// among the documents the user may read or deposited, so that a depositor learns of its own
// deposits and of nothing else (docs/engine.md, "Access control").
#include "depositors.h"

#include "acl.h"
#include "names.h"

#include <string_view>

namespace eng {

const char kDepositorItem[] = "$Depositor";

namespace {

// Whether the user may create documents in the database without reading them.
STATUS depositsBlind(Database& db, bool* blind) {
    *blind = false;
    Rights rights;
    if (STATUS st = rightsIn(db, &rights)) return st;
    *blind = rights.enforced && allowed(rights, Action::Read, NOTE_CLASS_DOCUMENT) != NOERROR &&
             allowed(rights, Action::Create, NOTE_CLASS_DOCUMENT) == NOERROR;
    return NOERROR;
}

// The first text of an item value, or false when it is no text.
bool firstText(const ItemRef& item, std::string_view* text) {
    std::vector<TextEntry> texts;
    if (!valueTexts(item.value, item.length, &texts) || texts.empty()) return false;
    *text = std::string_view(texts.front().text, texts.front().length);
    return true;
}

// Whether a document's summary holds the key as the first text of its item, and, unless the
// user may read every document, names the user as its depositor (userKey).
bool holdsOwnKey(const uint8_t* summary, size_t size, std::string_view item, std::string_view key,
                 const std::string* userKey) {
    std::vector<ItemRef> refs;
    if (parseItems(summary, size, &refs) != NOERROR) return false;  // a damaged document holds nothing
    const ItemRef* keyed = nullptr;
    const ItemRef* depositor = nullptr;
    for (const ItemRef& r : refs) {
        if (!keyed && sameItemName(r.name, item)) keyed = &r;
        if (!depositor && sameItemName(r.name, kDepositorItem)) depositor = &r;
    }
    std::string_view text;
    if (!keyed || !firstText(*keyed, &text) || text != key) return false;
    if (!userKey) return true;
    return depositor && firstText(*depositor, &text) && aclNameKey(std::string(text)) == *userKey;
}

}  // namespace

STATUS recordDepositor(Database& db, Note& note) {
    if (!(note.noteClass & NOTE_CLASS_DOCUMENT)) return NOERROR;
    bool blind = false;
    if (STATUS st = depositsBlind(db, &blind)) return st;
    const std::string user = currentUserName();
    if (!blind || user.empty()) return NOERROR;
    for (size_t i = note.items.size(); i-- > 0;)
        if (sameItemName(note.items[i].name, kDepositorItem)) removeItem(note, i);
    const std::string value = textItemValue(user);
    if (value.size() > 0xFFFF) return ERR_TOO_BIG;
    return appendItem(note, kDepositorItem, ITEM_SUMMARY, value.data(), static_cast<DWORD>(value.size()));
}

}  // namespace eng

extern "C" {

STATUS EngDbFindOwnDeposit(DBHANDLE db, const char* itemName, const char* key, BOOL* found) try {
    ENG_ENTRY("EngDbFindOwnDeposit");
    if (found) *found = FALSE;
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    if (!d) return st;
    if (!itemName || !*itemName || !key || !*key || !found) return ERR_BAD_PARAM;
    eng::Rights rights;
    if ((st = eng::rightsIn(*d, &rights))) return st;
    // One who may read the documents may find any of them but those their readers keep from the
    // user; anyone else only those deposited.
    const bool reads = eng::allowed(rights, eng::Action::Read, NOTE_CLASS_DOCUMENT) == NOERROR;
    const std::string user = eng::currentUserName();
    if (!reads && user.empty()) return NOERROR;
    const std::string userKey = reads ? std::string() : eng::aclNameKey(user);
    std::vector<NOTEID> hidden;
    if (reads && (st = eng::hiddenDocuments(d->path, rights, *d->file, &hidden))) return st;
    // The summary alone: the key and the depositor are summary items, and a document whose
    // items cannot be read back has no summary and holds no key.
    eng::Stmt q(*d->file,
                "SELECT summary, id FROM notes WHERE deleted = 0 AND (class & 32767) = 1 AND summary IS NOT NULL");
    if ((st = q.status())) return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        if (eng::isHidden(hidden, static_cast<NOTEID>(q.integer(1)))) continue;
        size_t size = 0;
        const uint8_t* summary = q.blob(0, &size);
        if (eng::holdsOwnKey(summary, size, itemName, key, reads ? nullptr : &userKey)) {
            *found = TRUE;
            break;
        }
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? NOERROR : eng::sqlStatus(rc);
} ENG_CATCH

}  // extern "C"
