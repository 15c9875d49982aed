// Compound text: a context collects rich-text records (paragraph references and marks, text
// runs, documents rendered field by field) and writes them as the segments of a rich-text item,
// each at most 40960 bytes with whole records.
#include "cdrecords.h"
#include "storage.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace eng {
namespace {

// Builds rich text in memory under a handle and touches the note only when the context is closed.
// Create enters a context in g_contexts, the Add calls append records to its string, and Close or
// Discard takes it out again; g_lock guards the table and the contexts in it. All records go
// through a few helpers that keep each one whole and of even length, which lets Close walk the
// string with recordLength and cut it between records. A context holds the note's handle, not a
// pointer, so the note is looked up again when the items are appended.
constexpr size_t kSegmentSize = 40960;
// Written low byte first, so the second byte of a run is 0xFF, which tells recordLength that a
// 16-bit length follows.
constexpr WORD kRunSignature = 0xFF85;
// For a one-byte signature the next byte is the whole record's length: 2 for a mark, 4 for a
// reference with its style word.
constexpr BYTE kMarkSignature = 0x81;
constexpr BYTE kReferenceSignature = 0x83;

struct Compound {
    NOTEHANDLE note = 0;
    std::string itemName;
    // Whole records only, each padded to an even length, without the type word that starts a
    // stored value.
    std::string records;
    DWORD nextStyle = 1;
    // True once a paragraph has been started or records copied in; the next paragraph then needs a
    // mark before its reference.
    bool paragraphOpen = false;
};

// Guards g_contexts, g_nextContext and the contexts themselves, and is held for as long as a
// pointer from contextOf is in use.
std::mutex g_lock;
std::map<DHANDLE, Compound> g_contexts;
DHANDLE g_nextContext = 1;

// Low byte first whatever the host's byte order: 0xFF85 becomes the bytes 85 FF.
void putWord(std::string& out, WORD v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

// The low word goes first: 0x0A000001 becomes 01 00 00 0A.
void putDword(std::string& out, DWORD v) {
    putWord(out, static_cast<WORD>(v & 0xFFFF));
    putWord(out, static_cast<WORD>(v >> 16));
}

// Empty text adds no run at all. With at most 40960 - 2 - 8 = 40950 bytes a run, 50000 bytes
// become runs of 40950 and 9050.
void addRun(Compound& c, DWORD fontID, const char* text, size_t length) {
    // A run fits in a segment with the segment's type word (and so in its 16-bit length);
    // longer text takes several runs.
    constexpr size_t kRunText = kSegmentSize - 2 - 8;
    while (length > 0) {
        const size_t part = std::min<size_t>(length, kRunText);
        putWord(c.records, kRunSignature);
        // The length counts the 8 header bytes and the text but not the pad byte, so a reader does
        // not take the pad for text. Five characters give length 13 and 14 stored bytes, the
        // rounding recordLength makes.
        putWord(c.records, static_cast<WORD>(8 + part));
        putDword(c.records, fontID);
        c.records.append(text, part);
        if (part % 2) c.records += '\0';
        text += part;
        length -= part;
    }
}

// The mark that ends the open paragraph must come before the new reference. The first call writes
// only 83 04 and the style word; a second one writes 81 02 ahead of them.
void startParagraph(Compound& c, DWORD styleID) {
    if (c.paragraphOpen) {
        c.records += static_cast<char>(kMarkSignature);
        c.records += static_cast<char>(2);
    }
    c.records += static_cast<char>(kReferenceSignature);
    c.records += static_cast<char>(4);
    // The record has room for the low 16 bits of the style id only.
    putWord(c.records, static_cast<WORD>(styleID));
    c.paragraphOpen = true;
}

// The whole records of a rich-text value (after its type word); a record whose header lies
// ends the copy.
void addRecords(Compound& c, const uint8_t* value, size_t length) {
    for (size_t at = 2; at < length;) {
        const size_t size = recordLength(value, length, at);
        if (size == 0) break;
        c.records.append(reinterpret_cast<const char*>(value + at), size);
        at += size;
    }
    // The copied records may stop in the middle of a paragraph, so one counts as open and the next
    // startParagraph writes a mark first.
    c.paragraphOpen = true;
}

// The value of a plain item as text.
std::string textOf(const uint8_t* value, size_t length) {
    const WORD type = readWord(value);
    const uint8_t* p = value + 2;
    const size_t size = length - 2;
    if (type == TYPE_TEXT) return std::string(reinterpret_cast<const char*>(p), size);
    if (type == TYPE_TEXT_LIST && size >= 2) {
        const WORD count = readWord(p);
        // A list is a count, that many 16-bit lengths, then the texts end to end. For "a" and "bc"
        // the texts start at 2 + 2 * 2 = 6 and the result is "a, bc".
        if (size < 2 + 2 * size_t(count)) return std::string();
        std::string out;
        size_t at = 2 + 2 * size_t(count);
        for (WORD i = 0; i < count; ++i) {
            const WORD n = readWord(p + 2 + 2 * i);
            // A text that would run past the value ends the list; those before it are kept.
            if (at + n > size) break;
            if (i) out += ", ";
            out.append(reinterpret_cast<const char*>(p + at), n);
            at += n;
        }
        return out;
    }
    if (type == TYPE_NUMBER && size == 8) {
        double number = 0;
        std::memcpy(&number, p, sizeof number);
        char buffer[32];
        // "%g" keeps six significant digits, so 1234567 reads "1.23457e+06".
        std::snprintf(buffer, sizeof buffer, "%g", number);
        return buffer;
    }
    // Any other type gives empty text, and renderItem then shows the name and colon alone.
    return std::string();
}

// One item of the document: a rich-text item's records, else a paragraph "Name: value".
void renderItem(Compound& c, const Item& item) {
    const uint8_t* value = itemValue(item);
    if (!value || item.length < 2) return;
    // Rich text keeps its own runs and fonts and gets no "Name: " in front; the paragraph started
    // here separates it from the item before.
    if (readWord(value) == TYPE_COMPOSITE) {
        startParagraph(c, 1);
        addRecords(c, value, item.length);
        return;
    }
    startParagraph(c, 1);
    const std::string text = item.name + ": " + textOf(value, item.length);
    addRun(c, 0x0A000001, text.data(), text.size());
}

// The field names of a form's "$Fields" text list (none without it).
std::vector<std::string> formFields(Note* form) {
    std::vector<std::string> names;
    for (const Item& item : form->items) {
        if (!sameItemName(item.name, "$Fields")) continue;
        const uint8_t* value = itemValue(item);
        if (!value || item.length < 4 || readWord(value) != TYPE_TEXT_LIST) return names;
        const WORD count = readWord(value + 2);
        // Offsets here count from the type word, so two names start at 4 + 2 * 2 = 8. Only the
        // first "$Fields" item is read, and a damaged one gives no names or those before the
        // damage.
        size_t at = 4 + 2 * size_t(count);
        if (at > item.length) return names;
        for (WORD i = 0; i < count; ++i) {
            const WORD n = readWord(value + 4 + 2 * i);
            if (at + n > item.length) break;
            names.emplace_back(reinterpret_cast<const char*>(value + at), n);
            at += n;
        }
        return names;
    }
    return names;
}

// Call it with g_lock held. Map nodes do not move when others are added, so the pointer stays good
// until this context is erased.
Compound* contextOf(DHANDLE handle) {
    const auto it = g_contexts.find(handle);
    return it == g_contexts.end() ? nullptr : &it->second;
}

}  // namespace
}  // namespace eng

extern "C" {

STATUS EngCompoundCreate(NOTEHANDLE note, const char* itemName, DHANDLE* context) try {
    ENG_ENTRY("EngCompoundCreate");
    if (!itemName || !*itemName || !context) return ERR_BAD_PARAM;
    // Checked early so that a bad handle fails here, not after the text has been collected.
    if (!eng::findNote(note)) return ERR_BAD_HANDLE;
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    const DHANDLE handle = eng::g_nextContext++;
    eng::Compound& c = eng::g_contexts[handle];
    c.note = note;
    c.itemName = itemName;
    *context = handle;
    return NOERROR;
} ENG_CATCH

void EngCompoundInitStyle(COMPOUNDSTYLE* style) try {
    ENG_ENTRY_NOFAIL("EngCompoundInitStyle");
    if (!style) return;
    std::memset(style, 0, sizeof *style);
    style->LeftMargin = 1440;
    style->FirstLineLeftMargin = 1440;
    style->RightMargin = 1440;
} ENG_CATCH_VOID

STATUS EngCompoundDefineStyle(DHANDLE context, const char* name, const COMPOUNDSTYLE* style, DWORD* styleID) try {
    ENG_ENTRY("EngCompoundDefineStyle");
    if (!name || !style || !styleID) return ERR_BAD_PARAM;
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    eng::Compound* c = eng::contextOf(context);
    if (!c) return ERR_BAD_HANDLE;
    *styleID = c->nextStyle++;
    return NOERROR;
} ENG_CATCH

STATUS EngCompoundAddParagraph(DHANDLE context, DWORD styleID, DWORD fontID, const char* text, DWORD length,
                               DWORD) try {
    ENG_ENTRY("EngCompoundAddParagraph");
    if (length && !text) return ERR_BAD_PARAM;
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    eng::Compound* c = eng::contextOf(context);
    if (!c) return ERR_BAD_HANDLE;
    // A new paragraph begins on each call, even with one open; with length 0 it stays empty, a
    // reference without a run.
    eng::startParagraph(*c, styleID);
    eng::addRun(*c, fontID, text, length);
    return NOERROR;
} ENG_CATCH

STATUS EngCompoundAddText(DHANDLE context, DWORD styleID, DWORD fontID, const char* text, DWORD length,
                          const char* lineDelim, DWORD, void*) try {
    ENG_ENTRY("EngCompoundAddText");
    if (length && !text) return ERR_BAD_PARAM;
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    eng::Compound* c = eng::contextOf(context);
    if (!c) return ERR_BAD_HANDLE;
    // Text continues an open paragraph, so styleID takes effect only when none is open or after a
    // delimiter.
    if (!c->paragraphOpen) eng::startParagraph(*c, styleID);
    const std::string all(text ? text : "", length);
    const std::string delimiter = lineDelim ? lineDelim : "";
    size_t from = 0;
    // The bound includes all.size() for text that ends in a delimiter: "one;two;" with ";" gives
    // runs "one" and "two" and leaves a third, empty paragraph open.
    while (from <= all.size()) {
        // An empty delimiter would be found at from each time without moving it, so it counts as
        // none and the text is added in one go.
        const size_t at = delimiter.empty() ? std::string::npos : all.find(delimiter, from);
        const size_t end = at == std::string::npos ? all.size() : at;
        eng::addRun(*c, fontID, all.data() + from, end - from);
        if (at == std::string::npos) break;
        eng::startParagraph(*c, styleID);
        from = at + delimiter.size();
    }
    return NOERROR;
} ENG_CATCH

STATUS EngCompoundAddRenderedNote(DHANDLE context, NOTEHANDLE document, NOTEHANDLE form, DWORD) try {
    ENG_ENTRY("EngCompoundAddRenderedNote");
    eng::Note* doc = eng::findNote(document);
    if (!doc) return ERR_BAD_HANDLE;
    eng::Note* formNote = nullptr;
    if (form) {
        formNote = eng::findNote(form);
        if (!formNote) return ERR_BAD_HANDLE;
    }
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    eng::Compound* c = eng::contextOf(context);
    if (!c) return ERR_BAD_HANDLE;
    const std::vector<std::string> fields = formNote ? eng::formFields(formNote) : std::vector<std::string>();
    if (!fields.empty()) {
        // The form decides the order, and a document item it does not list is left out. Each item
        // bearing a listed name is rendered, so a field held in several items comes out in full.
        for (const std::string& field : fields)
            for (const eng::Item& item : doc->items)
                if (eng::sameItemName(item.name, field)) eng::renderItem(*c, item);
    } else {
        // Without field names from a form, the document's own order holds, and unnamed items and
        // those starting with "$" are skipped.
        for (const eng::Item& item : doc->items)
            if (!item.name.empty() && item.name[0] != '$') eng::renderItem(*c, item);
    }
    return NOERROR;
} ENG_CATCH

STATUS EngCompoundClose(DHANDLE context, void*, void*, void*, void*) try {
    ENG_ENTRY("EngCompoundClose");
    eng::Compound c;
    {
        const std::lock_guard<std::mutex> lock(eng::g_lock);
        eng::Compound* found = eng::contextOf(context);
        if (!found) return ERR_BAD_HANDLE;
        // The context leaves the table before anything can fail, so the handle is spent even when
        // Close returns an error, and the items are appended without the lock.
        c = std::move(*found);
        eng::g_contexts.erase(context);
    }
    // Whole records into segments of at most 40960 bytes, type word included.
    std::vector<std::string> segments(1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.records.data());
    for (size_t at = 0; at < c.records.size();) {
        const size_t size = eng::recordLength(bytes, c.records.size(), at);
        // Runs from addRun take at most 40958 bytes and fit; a record copied from an item can be
        // longer. The check fails before any segment is appended.
        if (size == 0 || size + 2 > eng::kSegmentSize) return ERR_CORRUPT;
        // With 30000 bytes in the segment, a record of 10958 still fits (40960 with the type
        // word), while one of 10960 starts a new segment.
        if (segments.back().size() + size + 2 > eng::kSegmentSize) segments.emplace_back();
        segments.back().append(c.records, at, size);
        at += size;
    }
    // A failure takes back the segments appended so far: no part of the item stays.
    std::vector<BLOCKID> appended;
    // segments starts with one empty string, so closing an empty context still appends one item
    // without records.
    for (const std::string& segment : segments) {
        BLOCKID item = {0, 0};
        const STATUS status =
            EngItemAppendEx(c.note, 0, c.itemName.data(), static_cast<WORD>(c.itemName.size()), TYPE_COMPOSITE,
                            segment.data(), static_cast<DWORD>(segment.size()), &item, nullptr);
        if (status != NOERROR) {
            for (const BLOCKID& done : appended) EngItemDeleteByBlock(c.note, done);
            return status;
        }
        appended.push_back(item);
    }
    return NOERROR;
} ENG_CATCH

void EngCompoundDiscard(DHANDLE context) try {
    ENG_ENTRY_NOFAIL("EngCompoundDiscard");
    const std::lock_guard<std::mutex> lock(eng::g_lock);
    // An unknown handle erases nothing. The collected records are dropped and the note stays as it
    // was.
    eng::g_contexts.erase(context);
} ENG_CATCH_VOID

}  // extern "C"
