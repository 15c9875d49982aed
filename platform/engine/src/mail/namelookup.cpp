// Name lookup in the address book. The result block: DWORD name count; per name a DWORD size
// of what follows it and a WORD match count; per match a DWORD size of what follows it and a
// WORD item count; per item a WORD present flag and a DWORD length followed by the item's
// value (type word and text list). The walkers check every pointer against the block.
#include "npendrel_lookup.h"

#include "encoding.h"
#include "engine.h"
#include "sql.h"
#include "storage.h"

#include <cstring>
#include <string>
#include <vector>

namespace eng {
namespace {

// Finds group documents in the local address book by name and packs the items asked for into one
// memory block that the other functions step through. NAMELookup loads the candidate documents,
// tests each against every name and appends sized records, filling in each size once its content
// is written. A caller then goes from name to match to item, handing each function the pointer the
// one before returned. Those pointers are raw addresses inside the result block, so they serve
// only while that block exists and stays where it is.
constexpr const char* kAddressBook = "names.qsf";

// The strings lie one behind the other, each with its own terminator, and only count says where
// they end. An empty string therefore takes a place: count 3 over "A", "", "B" gives three
// entries.
std::vector<std::string> splitNames(const char* names, WORD count)
{
    std::vector<std::string> out;
    const char* p = names;
    for (WORD i = 0; i < count && p; ++i) {
        out.emplace_back(p);
        p += out.back().size() + 1;
    }
    return out;
}

// Overwrites four bytes already written, so at + 4 must lie within out; it fills in the sizes
// first put down as 0.
void setDword(std::vector<uint8_t>& out, size_t at, DWORD value) { writeDword(out.data() + at, value); }

// A value that is too short, is no text or holds an empty list gives an empty string, which
// matches neither "Group" nor any name that isn't empty.
std::string firstText(const ItemRef& ref)
{
    std::vector<TextEntry> texts;
    if (ref.length < 2 || !valueTexts(ref.value, ref.length, &texts) || texts.empty())
        return std::string();
    return std::string(texts.front().text, texts.front().length);
}

bool sameName(const std::string& a, const std::string& b) { return sameItemName(a, b); }

// The group documents' items, as blobs, read once per lookup.
STATUS readGroupDocuments(const std::string& path, std::vector<std::vector<uint8_t>>* documents)
{
    std::shared_ptr<DbFile> file;
    STATUS st = openDatabaseFile(path, &file);
    // A missing address book file is reported as a missing directory; other open errors pass
    // through unchanged.
    if (st == ERR_NOEXIST)
        return ERR_NAME_NO_DIRECTORY;
    if (st)
        return st;
    Stmt q(*file, "SELECT items FROM notes WHERE deleted = 0 AND (class & 1) != 0");
    if ((st = q.status()))
        return st;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        size_t size = 0;
        const uint8_t* items = q.blob(0, &size);
        // The blob belongs to the statement and is gone after the next step, so its bytes are
        // copied here.
        documents->emplace_back(items, items + size);
    }
    // The loop ends on anything but a row; only SQLITE_DONE means that the whole table was read.
    return rc == SQLITE_DONE ? NOERROR : sqlStatus(rc);
}

// The bytes from p to the end of the result block that holds it; 0 when p is not in one.
size_t bytesLeft(const void* p)
{
    size_t available = 0;
    return p && findMemContaining(p, &available) ? available : 0;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS NAMELookup(const char* server, WORD, WORD namespaceCount, const char* namespaces, WORD nameCount,
                  const char* names, WORD itemCount, const char* items, MEMHANDLE* result) try {
    ENG_ENTRY("NAMELookup");
    // A null list is accepted only together with a count of 0.
    if (!result || (nameCount && !names) || (itemCount && !items) || (namespaceCount && !namespaces))
        return ERR_BAD_PARAM;
    *result = NULLHANDLE;
    if (server && *server)
        return ERR_NAME_NO_DIRECTORY;  // only the local directory is looked up
    const std::string path = eng::state().dataDir + "/" + eng::kAddressBook;
    std::vector<std::vector<uint8_t>> documents;
    if (STATUS st = eng::readGroupDocuments(path, &documents))
        return st;
    // Only the first namespace string is compared. With another one the call still succeeds, and
    // each name gets an entry with 0 matches.
    const bool groups = namespaceCount >= 1 && eng::sameName(namespaces, "Groups");
    const std::vector<std::string> wanted = eng::splitNames(names, nameCount);
    const std::vector<std::string> itemNames = eng::splitNames(items, itemCount);

    std::vector<uint8_t> out;
    eng::putDword(out, nameCount);
    std::vector<eng::ItemRef> refs;
    for (const std::string& name : wanted) {
        const size_t entryAt = out.size();
        // Placeholders for size and match count, filled in after the matches. A name without a
        // match keeps just these 6 bytes, with a size of 2.
        eng::putDword(out, 0);
        eng::putWord(out, 0);
        WORD matches = 0;
        for (const auto& document : documents) {
            // A document whose items cannot be parsed is passed over, so it does not fail the
            // lookup for the others.
            if (!groups || eng::parseItems(document.data(), document.size(), &refs) != NOERROR)
                continue;
            const eng::ItemRef* form = nullptr;
            const eng::ItemRef* listName = nullptr;
            for (const eng::ItemRef& r : refs) {
                if (!form && eng::sameItemName(r.name, "Form")) form = &r;
                if (!listName && eng::sameItemName(r.name, "ListName")) listName = &r;
            }
            if (!form || !listName || !eng::sameName(eng::firstText(*form), "Group") ||
                !eng::sameName(eng::firstText(*listName), name))
                continue;
            ++matches;
            const size_t matchAt = out.size();
            eng::putDword(out, 0);
            // The count is that of the items asked for, not of those found, so an item's index in
            // the request is also its index in each match.
            eng::putWord(out, static_cast<WORD>(itemNames.size()));
            for (const std::string& itemName : itemNames) {
                const eng::ItemRef* found = nullptr;
                for (const eng::ItemRef& r : refs)
                    if (!found && eng::sameItemName(r.name, itemName)) found = &r;
                std::vector<eng::TextEntry> texts;
                const bool usable = found && eng::valueTexts(found->value, found->length, &texts);
                // A missing or non-text item still gets its 6 bytes, flag 0 and length 0; without
                // them the items after it would shift to wrong indexes.
                eng::putWord(out, usable ? 1 : 0);
                std::vector<uint8_t> value;
                if (usable) {
                    // The value is always written as a text list: type, count, all lengths, then
                    // all characters. "Al" and "Bo" take 2 + 2 + 4 + 4 = 12 bytes.
                    eng::putWord(value, TYPE_TEXT_LIST);
                    eng::putWord(value, static_cast<WORD>(texts.size()));
                    for (const eng::TextEntry& t : texts) eng::putWord(value, t.length);
                    for (const eng::TextEntry& t : texts) value.insert(value.end(), t.text, t.text + t.length);
                }
                eng::putDword(out, static_cast<DWORD>(value.size()));
                out.insert(out.end(), value.begin(), value.end());
            }
            // The size leaves out its own 4 bytes: a match with one absent item takes 4 + 2 + 6 =
            // 12 bytes and stores 8.
            eng::setDword(out, matchAt, static_cast<DWORD>(out.size() - matchAt - 4));
        }
        eng::setDword(out, entryAt, static_cast<DWORD>(out.size() - entryAt - 4));
        out[entryAt + 4] = static_cast<uint8_t>(matches & 0xFF);
        out[entryAt + 5] = static_cast<uint8_t>(matches >> 8);
    }
    return eng::newMem(0, out.data(), static_cast<DWORD>(out.size()), result);
} ENG_CATCH

void* EngNameLookupNextName(void* result, void* previous, WORD* matches) try {
    ENG_ENTRY_NOFAIL("EngNameLookupNextName");
    auto* base = static_cast<uint8_t*>(result);
    if (eng::bytesLeft(base) < 4)
        return nullptr;
    uint8_t* entry = base + 4;
    if (previous) {
        auto* prev = static_cast<uint8_t*>(previous);
        if (eng::bytesLeft(prev) < 6)
            return nullptr;
        // The stored size does not count its own field, hence the 4: an entry at offset 4 with
        // size 2 is followed by one at offset 10.
        entry = prev + 4 + eng::readDword(prev);
    }
    // The test for 6 bytes must come first, since the size is read from them. It also ends the
    // walk behind the last entry.
    if (eng::bytesLeft(entry) < 6 || eng::bytesLeft(entry) < 4 + eng::readDword(entry))
        return nullptr;
    if (matches)
        *matches = static_cast<WORD>(entry[4] | (entry[5] << 8));
    return entry;
} ENG_CATCH_RETURN(nullptr)

void* EngNameLookupNextMatch(void*, void* entry, void* previous) try {
    ENG_ENTRY_NOFAIL("EngNameLookupNextMatch");
    auto* e = static_cast<uint8_t*>(entry);
    if (eng::bytesLeft(e) < 6)
        return nullptr;
    // The end of this name's entry bounds the walk; the block's end alone would let it run on into
    // the next name's matches.
    uint8_t* end = e + 4 + eng::readDword(e);
    uint8_t* match = e + 6;
    if (previous) {
        auto* prev = static_cast<uint8_t*>(previous);
        if (eng::bytesLeft(prev) < 6)
            return nullptr;
        match = prev + 4 + eng::readDword(prev);
    }
    if (match >= end || eng::bytesLeft(match) < 6 || match + 4 + eng::readDword(match) > end)
        return nullptr;
    return match;
} ENG_CATCH_RETURN(nullptr)

void* EngNameLookupFindItem(void* match, WORD index, WORD* type, WORD* size) try {
    ENG_ENTRY_NOFAIL("EngNameLookupFindItem");
    auto* m = static_cast<uint8_t*>(match);
    if (eng::bytesLeft(m) < 6)
        return nullptr;
    const uint8_t* end = m + 4 + eng::readDword(m);
    const WORD count = static_cast<WORD>(m[4] | (m[5] << 8));
    if (index >= count)
        return nullptr;
    uint8_t* p = m + 6;
    // Items vary in length, so the one asked for is reached by stepping over those before it. The
    // loop ends at the index or at the first item that would pass the match's end.
    for (WORD i = 0;; ++i) {
        if (p + 6 > end)
            return nullptr;
        const WORD present = static_cast<WORD>(p[0] | (p[1] << 8));
        const DWORD length = eng::readDword(p + 2);
        if (p + 6 + length > end)
            return nullptr;
        if (i == index) {
            if (!present || length < 2)
                return nullptr;
            if (type) *type = static_cast<WORD>(p[6] | (p[7] << 8));
            // The returned pointer is at the type word, but the size leaves that word out: a
            // stored length of 12 is reported as 10.
            if (size) *size = static_cast<WORD>(length - 2 > 0xFFFF ? 0xFFFF : length - 2);
            return p + 6;
        }
        p += 6 + length;
    }
} ENG_CATCH_RETURN(nullptr)

STATUS EngNameLookupGetText(void* match, WORD index, WORD valueIndex, char* buffer, WORD size) try {
    ENG_ENTRY("EngNameLookupGetText");
    if (!buffer || size == 0)
        return ERR_BAD_PARAM;
    buffer[0] = '\0';
    WORD type = 0;
    auto* value = static_cast<uint8_t*>(EngNameLookupFindItem(match, index, &type, nullptr));
    // An absent item and a value index past the list give the same status, so a caller can count
    // valueIndex up until it appears.
    if (!value)
        return ERR_NAME_NO_MORE_VALUES;
    std::vector<eng::TextEntry> texts;
    if (type != TYPE_TEXT_LIST || !eng::readTextList(value + 2, eng::bytesLeft(value + 2), &texts))
        return ERR_CORRUPT;
    if (valueIndex >= texts.size())
        return ERR_NAME_NO_MORE_VALUES;
    const eng::TextEntry& t = texts[valueIndex];
    // A longer text is cut without an error: "Sales" with a size of 4 gives "Sal" and the
    // terminator.
    const size_t length = t.length < size ? t.length : size - 1u;
    std::memcpy(buffer, t.text, length);
    buffer[length] = '\0';
    return NOERROR;
} ENG_CATCH
}
