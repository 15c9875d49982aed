// Who saved a document: the store writes "$UpdatedBy" itself, from the version it replaces and the
// current user, so that no caller names another author (docs/engine.md, "Notes and items").
#include "acl.h"
#include "names.h"
#include "notes.h"

#include <algorithm>

namespace eng {
namespace {

constexpr const char kAuthorsItem[] = "$UpdatedBy";
constexpr size_t kMaxAuthors = 50;  // the creator first, then the latest

std::vector<std::string> textsOf(const uint8_t* value, DWORD length) {
    std::vector<std::string> out;
    std::vector<TextEntry> texts;
    if (value && valueTexts(value, length, &texts))
        for (const TextEntry& t : texts) out.emplace_back(t.text, t.length);
    return out;
}

// The authors the stored version of a note lists.
STATUS storedAuthors(DbFile& file, NOTEID id, std::vector<std::string>* authors) {
    Stmt q(file, "SELECT items FROM notes WHERE id = ?1");
    if (STATUS st = q.status()) return st;
    q.bind(1, id);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    size_t size = 0;
    const uint8_t* items = q.blob(0, &size);
    ItemRef ref;
    authors->clear();
    if (items && findStoredItem(items, size, kAuthorsItem, &ref)) *authors = textsOf(ref.value, ref.length);
    return NOERROR;
}

// The current user as the list names it: the canonical form when the name has one.
std::string author() {
    const std::string user = currentUserName();
    std::string canonical;
    return !user.empty() && canonicalName(user, &canonical) == NOERROR && !canonical.empty() ? canonical : user;
}

}  // namespace

AuthorChange::~AuthorChange() {
    if (!appended_ && taken_.empty()) return;
    // Found by its slot and order keys: the store may have added items of its own since.
    if (appended_) {
        for (size_t i = note_.items.size(); i-- > 0;) {
            if (note_.items[i].slot != slot_) continue;
            const bool last = i + 1 == note_.items.size();
            note_.slotOrder[slot_] = 0;
            removeItem(note_, i);
            if (last) {
                note_.nextSlot = nextSlot_;
                note_.nextOrder = nextOrder_;
            }
            break;
        }
    }
    for (Item& item : taken_) {
        const auto at = std::lower_bound(note_.items.begin(), note_.items.end(), item.order,
                                         [](const Item& i, uint64_t order) { return i.order < order; });
        note_.items.insert(at, item);
    }
    itemListChanged();
}

void AuthorChange::keep() {
    for (Item& taken : taken_) releaseValue(taken);
    taken_.clear();
    appended_ = false;
}

STATUS recordAuthor(Database& db, const NoteRow* stored, AuthorChange* change) {
    Note& note = change->note_;
    if (!(note.noteClass & NOTE_CLASS_DOCUMENT)) return NOERROR;
    // The list of the version replaced: the note's own, when it still holds it as it was read
    // (the store refuses a note whose stored version changed since), else the stored one's.
    size_t count = 0;
    const Item* first = nullptr;
    for (const Item& item : note.items)
        if (sameItemName(item.name, kAuthorsItem) && count++ == 0) first = &item;
    std::vector<std::string> authors;
    const bool asRead = first && stored && !stored->deleted && stored->id == note.id && !first->changed &&
                        itemHash(*first) == savedHash(note, *first);
    if (asRead)
        authors = textsOf(itemValue(*first), first->length);
    else if (stored && !stored->deleted)
        if (STATUS st = storedAuthors(*db.file, stored->id, &authors)) return st;
    const std::string user = author();
    if (!user.empty() && (authors.empty() || aclNameKey(authors.back()) != aclNameKey(user))) {
        authors.push_back(user);
        if (authors.size() > kMaxAuthors) authors.erase(authors.begin() + 1, authors.end() - (kMaxAuthors - 1));
    }
    if (count == 1 && textsOf(itemValue(*first), first->length) == authors) return NOERROR;
    std::string value;
    if (authors.size() == 1) {
        value = textItemValue(authors.front());
    } else if (!authors.empty()) {
        std::vector<TextEntry> entries;
        for (const std::string& a : authors) entries.push_back({a.data(), static_cast<WORD>(a.size())});
        putWord(value, TYPE_TEXT_LIST);
        putTextList(value, entries);
    }
    if (value.size() > 0xFFFF) return ERR_TOO_BIG;
    // The items the note brought go (their values held until the store keeps the change), then
    // the list is appended.
    for (size_t i = note.items.size(); i-- > 0;) {
        if (!sameItemName(note.items[i].name, kAuthorsItem)) continue;
        change->taken_.push_back(note.items[i]);
        note.items.erase(note.items.begin() + static_cast<std::ptrdiff_t>(i));
    }
    itemListChanged();
    if (authors.empty()) return NOERROR;
    change->nextSlot_ = note.nextSlot;
    change->nextOrder_ = note.nextOrder;
    Item* added = nullptr;
    if (STATUS st = appendItem(note, kAuthorsItem, ITEM_SUMMARY, value.data(), static_cast<DWORD>(value.size()), &added))
        return st;
    change->appended_ = true;
    change->slot_ = added->slot;
    return NOERROR;
}

}  // namespace eng
