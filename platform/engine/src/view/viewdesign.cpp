// The design of a view or folder read from its note: "$Flags", "$TITLE", "$ViewFormat" (columns
// and table flags), "$Collation" (sort keys) and "$Formula" (selection and column formulas).
// Every count and length of the stored records is checked against the value that holds it.
#include "viewindex.h"

#include <cstring>

namespace eng {
namespace view {
namespace {

constexpr size_t kTableFormat = 10;
constexpr size_t kColumnFormat = 32;
constexpr WORD kColumnSignature = 0x4356;
constexpr WORD kTableNoHierarchy = 0x0002;
constexpr WORD kColumnSorted = 0x0001;
constexpr WORD kColumnCategorized = 0x0002;
constexpr WORD kColumnDescending = 0x0004;
constexpr WORD kColumnCaseInsensitive = 0x4000;
constexpr WORD kColumnAccentInsensitive = 0x8000;
constexpr size_t kCollationHeader = 6;
constexpr size_t kCollateDescriptor = 7;
constexpr uint8_t kCollationSignature = 0x44;
constexpr uint8_t kDescriptorSignature = 0x66;
constexpr uint8_t kKeyCategorized = 7;

// What loadDesign needs of a column record: the name goes into the design, the flags serve to make
// sort keys when the note has no "$Collation".
struct Column {
    std::string name;
    WORD flags = 0;
};

// Expects the value without its type word: a 10-byte table header, count records of 32 bytes, then
// the strings of the columns packed in the same order. Columns read before a bad record stay in
// *columns, so a caller must drop the result on an error.
STATUS readViewFormat(const uint8_t* v, size_t length, bool* hierarchy, std::vector<Column>* columns) {
    if (length < kTableFormat || v[0] != 1) return ERR_VIEW_DESIGN;
    size_t count = readWord(v + 2);
    *hierarchy = (readWord(v + 6) & kTableNoHierarchy) == 0;
    // Keeps data at or below length, so that length - data in the loop cannot wrap. With length 80
    // at most (80 - 10) / 32 = 2 columns pass, and their strings start at 74.
    if (count > (length - kTableFormat) / kColumnFormat) return ERR_VIEW_DESIGN;
    size_t data = kTableFormat + count * kColumnFormat;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = v + kTableFormat + i * kColumnFormat;
        if (readWord(c) != kColumnSignature) return ERR_VIEW_DESIGN;
        // Four strings follow for each column and the first is the name. The other three are not
        // kept, but their lengths must be counted, or the next column's name would be read from
        // the wrong place.
        size_t lengths[4] = {readWord(c + 4), readWord(c + 6), readWord(c + 8), readWord(c + 10)};
        size_t total = lengths[0] + lengths[1] + lengths[2] + lengths[3];
        if (total > length - data) return ERR_VIEW_DESIGN;
        Column col;
        col.flags = readWord(c + 2);
        col.name.assign(reinterpret_cast<const char*>(v + data), lengths[0]);
        data += total;
        columns->push_back(std::move(col));
    }
    return NOERROR;
}

// Reads a 6-byte header, count descriptors of 7 bytes, then an area of names the descriptors point
// into by offset. Bytes after the stored total are ignored.
STATUS readCollation(const uint8_t* v, size_t length, std::vector<SortKey>* keys) {
    if (length < kCollationHeader || v[5] != kCollationSignature) return ERR_VIEW_DESIGN;
    size_t total = readWord(v);
    size_t count = readWord(v + 2);
    // total is tested against the header before the subtraction, which would wrap for a smaller
    // one. With total 30 and count 3, (30 - 6) / 7 = 3 passes and leaves 3 bytes for names, from
    // 27 on.
    if (total > length || total < kCollationHeader || count > (total - kCollationHeader) / kCollateDescriptor)
        return ERR_VIEW_DESIGN;
    size_t names = kCollationHeader + count * kCollateDescriptor;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = v + kCollationHeader + i * kCollateDescriptor;
        if (d[1] != kDescriptorSignature) return ERR_VIEW_DESIGN;
        size_t offset = readWord(d + 3), n = readWord(d + 5);
        // The offset is tested first so that the second subtraction cannot wrap. With total 30 and
        // names at 20, offset 4 allows a name of at most 6 bytes. A key without a name is refused.
        if (offset > total - names || n > total - names - offset || n == 0) return ERR_VIEW_DESIGN;
        SortKey k;
        k.descending = (d[0] & 0x01) != 0;
        k.caseInsensitive = (d[0] & 0x02) != 0;
        k.accentInsensitive = (d[0] & 0x04) != 0;
        k.categorized = d[2] == kKeyCategorized;
        k.name.assign(reinterpret_cast<const char*>(v + names + offset), n);
        keys->push_back(std::move(k));
    }
    return NOERROR;
}

// Of items with the same name the first counts. The pointer is into the vector and holds only
// while that is unchanged.
const ItemRef* firstItem(const std::vector<ItemRef>& items, std::string_view name) {
    for (const ItemRef& i : items)
        if (sameItemName(i.name, name)) return &i;
    return nullptr;
}

}  // namespace

// Expects a new Design: columns and keys are appended and categories counts on from its present
// value. After an error it may be partly filled.
STATUS loadDesign(DbFile& file, NOTEID id, Design* design) {
    // A copy, since the items are parsed after the statement is gone, and SQLite's column memory
    // does not outlast it.
    std::vector<uint8_t> blob;
    {
        Stmt q(file, "SELECT class, modified, deleted, unid, items FROM notes WHERE id = ?1");
        if (STATUS st = q.status()) return st;
        q.bind(1, static_cast<int64_t>(id));
        int rc = q.step();
        if (rc == SQLITE_DONE) return ERR_NOTE_NOT_FOUND;
        if (rc != SQLITE_ROW) return sqlStatus(rc);
        if (q.integer(2) != 0) return ERR_NOTE_NOT_FOUND;
        if ((q.integer(0) & NOTE_CLASS_VIEW) == 0) return ERR_VIEW_DESIGN;
        design->noteClass = static_cast<WORD>(q.integer(0));
        // openIndex compares this with the stamp stored in the index; a difference means a
        // rebuild.
        design->modified = q.integer(1);
        size_t size = 0;
        const uint8_t* unid = q.blob(3, &size);
        if (!unid || size != sizeof design->unid) return ERR_CORRUPT;
        std::memcpy(&design->unid, unid, size);
        const uint8_t* items = q.blob(4, &size);
        blob.assign(items, items + size);
    }
    design->id = id;
    std::vector<ItemRef> items;
    if (STATUS st = parseItems(blob.data(), blob.size(), &items)) return st;
    design->folder = holdsFolderFlag(items);
    // A title that is absent or not readable as text is no error, unlike a malformed format,
    // collation or formula below.
    if (const ItemRef* t = firstItem(items, "$TITLE"); t && t->length >= 2) {
        formula::Value v;
        if (formula::valueFromItem(readWord(t->value), t->value + 2, t->length - 2, &v) == NOERROR &&
            v.type == formula::ValueType::Text && !v.texts.empty())
            design->title = v.texts[0];
    }
    std::vector<Column> columns;
    if (const ItemRef* f = firstItem(items, "$ViewFormat")) {
        if (f->length < 2 || readWord(f->value) != TYPE_VIEW_FORMAT) return ERR_VIEW_DESIGN;
        if (STATUS st = readViewFormat(f->value + 2, f->length - 2, &design->hierarchy, &columns)) return st;
    }
    for (const Column& c : columns) design->columns.push_back(c.name);
    // When present, this item alone decides the keys, even if it holds none; the column flags are
    // then not consulted.
    if (const ItemRef* c = firstItem(items, "$Collation")) {
        if (c->length < 2 || readWord(c->value) != TYPE_COLLATION) return ERR_VIEW_DESIGN;
        if (STATUS st = readCollation(c->value + 2, c->length - 2, &design->keys)) return st;
    } else {
        for (const Column& c : columns) {
            if ((c.flags & (kColumnSorted | kColumnCategorized)) == 0 || c.name.empty()) continue;
            SortKey k;
            k.name = c.name;
            k.descending = (c.flags & kColumnDescending) != 0;
            k.caseInsensitive = (c.flags & kColumnCaseInsensitive) != 0;
            k.accentInsensitive = (c.flags & kColumnAccentInsensitive) != 0;
            k.categorized = (c.flags & kColumnCategorized) != 0;
            design->keys.push_back(std::move(k));
        }
    }
    // Counts just the leading categorized keys: categorized, categorized, plain, categorized gives
    // 2. The count stops at COLLECTION_MAX_LEVEL - 1.
    while (design->categories < design->keys.size() && design->keys[design->categories].categorized &&
           design->categories < COLLECTION_MAX_LEVEL - 1)
        ++design->categories;
    if (const ItemRef* f = firstItem(items, "$Formula")) {
        if (f->length < 2 || readWord(f->value) != TYPE_FORMULA) return ERR_VIEW_DESIGN;
        STATUS st = formula::parseCode(f->value + 2, f->length - 2, &design->code, &design->program);
        // Bad formula code is reported as a bad design; other failures pass through unchanged.
        if (st) return st == ERR_FORMULA_BAD_CODE ? ERR_VIEW_DESIGN : st;
        design->hasCode = true;
    }
    return NOERROR;
}

}  // namespace view
}  // namespace eng
