// Formula values and their item layouts, names, the @function table and the contexts.
#include "formula.h"

#include <cstdio>
#include <cstring>

namespace eng {
namespace formula {

// ---- Values ---------------------------------------------------------------------------------

Value Value::text(std::string s) {
    Value v;
    v.type = ValueType::Text;
    v.texts.push_back(std::move(s));
    return v;
}

Value Value::number(double d) {
    Value v;
    v.type = ValueType::Number;
    v.numbers.push_back(d);
    return v;
}

Value Value::time(const TIMEDATE& t) {
    Value v;
    v.type = ValueType::Time;
    v.times.push_back(t);
    return v;
}

// An empty list keeps its type: operator== tells an empty text list from an empty number list, and
// encodeValue picks the layout by it.
Value Value::emptyOf(ValueType type) {
    Value v;
    v.type = type;
    return v;
}

// A range counts as one element here, though it holds two values; after flatten() it counts as
// two.
size_t Value::size() const {
    switch (type) {
    case ValueType::Text: return texts.size();
    case ValueType::Number: return numbers.size() + numberRanges.size();
    case ValueType::Time: return times.size() + timeRanges.size();
    }
    return 0;
}

// Each range becomes two singles, lower end first, placed after the existing singles: 1 with the
// range 3 to 5 becomes 1, 3, 5. The ranges are cleared, so a second call changes nothing.
void Value::flatten() {
    for (const auto& r : numberRanges) {
        numbers.push_back(r.first);
        numbers.push_back(r.second);
    }
    numberRanges.clear();
    for (const auto& r : timeRanges) {
        times.push_back(r.Lower);
        times.push_back(r.Upper);
    }
    timeRanges.clear();
}

namespace {

// Compares the stored words bit for bit and does not ask whether the two values mean the same
// moment.
bool sameTime(const TIMEDATE& a, const TIMEDATE& b) {
    return a.Innards[0] == b.Innards[0] && a.Innards[1] == b.Innards[1];
}

}  // namespace

// Equality of contents, not the formula language's comparison: order counts, singles and ranges
// are compared separately, and values of different types are never equal.
bool operator==(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case ValueType::Text: return a.texts == b.texts;
    case ValueType::Number: return a.numbers == b.numbers && a.numberRanges == b.numberRanges;
    case ValueType::Time:
        // The sizes must agree before the loops below, which index b by a's sizes.
        if (a.times.size() != b.times.size() || a.timeRanges.size() != b.timeRanges.size()) return false;
        for (size_t i = 0; i < a.times.size(); ++i)
            if (!sameTime(a.times[i], b.times[i])) return false;
        for (size_t i = 0; i < a.timeRanges.size(); ++i)
            if (!sameTime(a.timeRanges[i].Lower, b.timeRanges[i].Lower) ||
                !sameTime(a.timeRanges[i].Upper, b.timeRanges[i].Upper))
                return false;
        return true;
    }
    return false;
}

// ---- Item layouts ---------------------------------------------------------------------------

namespace {

// {WORD list count, WORD range count, singles, ranges}: checks that the bytes hold exactly that.
bool rangeCounts(const uint8_t* p, size_t length, size_t single, size_t* list, size_t* ranges) {
    // The two counts take four bytes, which must be there before they are read.
    if (length < 4) return false;
    *list = readWord(p);
    *ranges = readWord(p + 2);
    // The length must fit exactly, with neither missing nor spare bytes: two singles and one range
    // of 8-byte values need 4 + 16 + 16 = 36. As the counts are WORDs, the sum cannot overflow
    // size_t.
    return length == 4 + *list * single + *ranges * 2 * single;
}

}  // namespace

// Decodes into a local value that is moved to *out at the very end, so a failure leaves *out as it
// was. Bytes that do not fit their type give ERR_CORRUPT, while a type that formulas do not read
// gives ERR_FORMULA_TYPE.
STATUS valueFromItem(WORD type, const void* bytes, size_t length, Value* out) {
    if (!out || (!bytes && length)) return ERR_BAD_PARAM;
    const auto* p = static_cast<const uint8_t*>(bytes);
    Value v;
    size_t list = 0, ranges = 0;
    switch (type) {
    case 0x0500:
        v.type = ValueType::Text;
        // A text item of length zero is still one element, the empty text, whereas a number or
        // time item of length zero gives an empty list.
        v.texts.emplace_back(reinterpret_cast<const char*>(p), length);
        break;
    case 0x0501: {
        v.type = ValueType::Text;
        std::vector<TextEntry> entries;
        size_t used = 0;
        // The list must use up the item exactly; bytes left over count as damage.
        if (!readTextList(p, length, &entries, &used) || used != length) return ERR_CORRUPT;
        v.texts.reserve(entries.size());
        for (const TextEntry& e : entries) v.texts.emplace_back(e.text, e.length);
        break;
    }
    case 0x0300:
        v.type = ValueType::Number;
        if (length != 0 && length != 8) return ERR_CORRUPT;
        if (length) {
            double d;
            // Copied with memcpy because the item's bytes need not be aligned for a double.
            std::memcpy(&d, p, 8);
            v.numbers.push_back(d);
        }
        break;
    case 0x0301:
        v.type = ValueType::Number;
        if (!rangeCounts(p, length, 8, &list, &ranges)) return ERR_CORRUPT;
        v.numbers.resize(list);
        if (list) std::memcpy(v.numbers.data(), p + 4, list * 8);
        // Ranges follow the singles at 16 bytes each: with two singles, the second range has its
        // low end at 4 + 16 + 16 = 36 and its high end at 44.
        for (size_t i = 0; i < ranges; ++i) {
            double lo, hi;
            std::memcpy(&lo, p + 4 + list * 8 + i * 16, 8);
            std::memcpy(&hi, p + 4 + list * 8 + i * 16 + 8, 8);
            v.numberRanges.emplace_back(lo, hi);
        }
        break;
    case 0x0400:
        v.type = ValueType::Time;
        if (length != 0 && length != 8) return ERR_CORRUPT;
        if (length) {
            TIMEDATE t;
            std::memcpy(&t, p, 8);
            v.times.push_back(t);
        }
        break;
    case 0x0401:
        v.type = ValueType::Time;
        if (!rangeCounts(p, length, 8, &list, &ranges)) return ERR_CORRUPT;
        v.times.resize(list);
        if (list) std::memcpy(v.times.data(), p + 4, list * 8);
        v.timeRanges.resize(ranges);
        // The ranges are copied as one block, which relies on the range type being Lower then
        // Upper with no padding. The number ranges are pairs and are copied end by end instead.
        if (ranges) std::memcpy(v.timeRanges.data(), p + 4 + list * 8, ranges * 16);
        break;
    case 0x0004: {
        // A note-reference list reads as the text of each universal ID: 32 upper-case hex
        // digits, each TIMEDATE's upper word first.
        v.type = ValueType::Text;
        if (length < 2) return ERR_CORRUPT;
        const size_t count = static_cast<size_t>(p[0]) | static_cast<size_t>(p[1]) << 8;
        // Only a shortfall is refused here; unlike the lists above, bytes after the last ID are
        // ignored.
        if (length < 2 + count * sizeof(UNIVERSALNOTEID)) return ERR_CORRUPT;
        for (size_t i = 0; i < count; ++i) {
            UNIVERSALNOTEID id;
            std::memcpy(&id, p + 2 + i * sizeof id, sizeof id);
            // Four words of eight digits and the terminating zero need 33 bytes.
            char text[40];
            std::snprintf(text, sizeof text, "%08X%08X%08X%08X", static_cast<unsigned>(id.File.Innards[1]),
                          static_cast<unsigned>(id.File.Innards[0]), static_cast<unsigned>(id.Note.Innards[1]),
                          static_cast<unsigned>(id.Note.Innards[0]));
            v.texts.emplace_back(text);
        }
        break;
    }
    default:
        return ERR_FORMULA_TYPE;
    }
    *out = std::move(v);
    return NOERROR;
}

// Writes the type word and then the layout valueFromItem reads. Each limit is tested before the
// first byte is put, so on ERR_FORMULA_LIMIT *out is left empty.
STATUS encodeValue(const Value& value, std::vector<uint8_t>* out) {
    out->clear();
    size_t n = value.size();
    switch (value.type) {
    case ValueType::Text:
        if (n == 1) {
            if (value.texts[0].size() + 2 > kMaxResultBytes) return ERR_FORMULA_LIMIT;
            putWord(*out, 0x0500);
            putBytes(*out, value.texts[0].data(), value.texts[0].size());
        } else {
            // The 4 covers the type word and the entry count, and each text adds a 2-byte length:
            // "ab" and "c" make 4 + 4 + 3 = 11 bytes. No texts at all also come here, as a list of
            // zero entries.
            size_t total = 4 + 2 * n;
            for (const auto& t : value.texts) total += t.size();
            if (n > kMaxElements || total > kMaxResultBytes) return ERR_FORMULA_LIMIT;
            // The entries only point at the value's own strings, so those must stay unchanged
            // until putTextList has copied them.
            std::vector<TextEntry> entries;
            entries.reserve(n);
            for (const auto& t : value.texts) entries.push_back({t.data(), static_cast<WORD>(t.size())});
            putWord(*out, TYPE_TEXT_LIST);
            putTextList(*out, entries);
        }
        break;
    case ValueType::Number:
    case ValueType::Time: {
        bool number = value.type == ValueType::Number;
        size_t singles = number ? value.numbers.size() : value.times.size();
        size_t ranges = number ? value.numberRanges.size() : value.timeRanges.size();
        // Tests singles and ranges apart instead of n, because a lone range also has size 1 but
        // fits only the list layout.
        if (singles == 1 && ranges == 0) {
            putWord(*out, number ? 0x0300 : 0x0400);
            if (number)
                putBytes(*out, &value.numbers[0], 8);
            else
                putBytes(*out, &value.times[0], 8);
            break;
        }
        // The 6 is the type word and the two counts; three numbers and one range take 6 + 24 + 16
        // = 46 bytes. Both counts must also fit the WORDs they are written to.
        if (singles > 0xFFFF || ranges > 0xFFFF || 6 + 8 * singles + 16 * ranges > kMaxResultBytes)
            return ERR_FORMULA_LIMIT;
        putWord(*out, number ? 0x0301 : 0x0401);
        putWord(*out, static_cast<WORD>(singles));
        putWord(*out, static_cast<WORD>(ranges));
        if (number) {
            putBytes(*out, value.numbers.data(), 8 * singles);
            for (const auto& r : value.numberRanges) {
                putBytes(*out, &r.first, 8);
                putBytes(*out, &r.second, 8);
            }
        } else {
            putBytes(*out, value.times.data(), 8 * singles);
            putBytes(*out, value.timeRanges.data(), 16 * ranges);
        }
        break;
    }
    }
    return NOERROR;
}

// ---- Names ----------------------------------------------------------------------------------

bool isNameStart(unsigned char c) {
    // Bytes from 0x80 up are accepted, so characters of several bytes pass one byte at a time,
    // with no check of their encoding. Callers must cast from char first: where char is signed,
    // such bytes would be negative.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 0x80;
}

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The two keywords are refused as whole names only; a longer name that starts with one of them
// passes.
bool isPlainName(std::string_view name) {
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!isNameChar(static_cast<unsigned char>(c))) return false;
    return !sameItemName(name, "SELECT") && !sameItemName(name, "FIELD");
}

// ---- Operators and @functions ---------------------------------------------------------------

bool isUnaryOp(Op op) { return op == Op::Neg || op == Op::Plus || op == Op::Not; }

namespace {

// Indexed by function id - 1; ids are stored in compiled code and never change.
constexpr FnInfo kFunctions[] = {
    {Fn::All, "@All", 0, 0},
    {Fn::True, "@True", 0, 0},
    {Fn::False, "@False", 0, 0},
    {Fn::If, "@If", 3, kMaxArgs},
    {Fn::IsAvailable, "@IsAvailable", 1, 1},
    {Fn::Contains, "@Contains", 2, 2},
    {Fn::Begins, "@Begins", 2, 2},
    {Fn::Ends, "@Ends", 2, 2},
    {Fn::UpperCase, "@UpperCase", 1, 1},
    {Fn::LowerCase, "@LowerCase", 1, 1},
    {Fn::Trim, "@Trim", 1, 1},
    {Fn::Text, "@Text", 1, 1},
    {Fn::TextToNumber, "@TextToNumber", 1, 1},
    {Fn::Left, "@Left", 2, 2},
    {Fn::Right, "@Right", 2, 2},
    {Fn::Length, "@Length", 1, 1},
    {Fn::Elements, "@Elements", 1, 1},
    {Fn::Member, "@Member", 2, 2},
    {Fn::IsMember, "@IsMember", 2, 2},
    {Fn::Created, "@Created", 0, 0},
    {Fn::Modified, "@Modified", 0, 0},
    {Fn::Now, "@Now", 0, 0},
    {Fn::Today, "@Today", 0, 0},
    {Fn::Date, "@Date", 1, 6},
    {Fn::Adjust, "@Adjust", 7, 7},
    {Fn::DocumentUniqueID, "@DocumentUniqueID", 0, 0},
    {Fn::IsResponseDoc, "@IsResponseDoc", 0, 0},
    {Fn::UserName, "@UserName", 0, 0},
    {Fn::DeleteDocument, "@DeleteDocument", 0, 0},
    {Fn::Prompt, "@Prompt", 1, kMaxArgs},
};

// Runs at compile time: an entry added out of sequence stops the build, where functionInfo would
// otherwise return the wrong function for an id.
constexpr bool idsInOrder() {
    for (size_t i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i)
        if (static_cast<size_t>(kFunctions[i].fn) != i + 1) return false;
    return true;
}
static_assert(idsInOrder(), "the function table is indexed by id");

}  // namespace

// The result points into the static table, so it stays valid and nobody frees it; an unknown name
// gives null.
const FnInfo* findFunction(std::string_view name) {
    for (const FnInfo& f : kFunctions)
        if (sameItemName(name, f.name)) return &f;
    return nullptr;
}

// The id may be any byte, so 0 and ids past the table give null. Id 4 reads kFunctions[3], which
// is @If.
const FnInfo* functionInfo(uint8_t id) {
    if (id == 0 || id > sizeof kFunctions / sizeof kFunctions[0]) return nullptr;
    return &kFunctions[id - 1];
}

// The table holds only a lowest and a highest count; functions that refuse some counts in between
// are handled after it.
bool validArgCount(Fn fn, size_t count) {
    const FnInfo* f = functionInfo(static_cast<uint8_t>(fn));
    if (!f || count < f->minArgs || count > f->maxArgs) return false;
    // Pairs and one last argument make an odd count: 3 and 5 pass, 4 does not.
    if (fn == Fn::If) return count % 2 == 1;
    // The table allows 1 to 6, so 2, 4 and 5 are turned away here.
    if (fn == Fn::Date) return count == 1 || count == 3 || count == 6;
    return true;
}

bool knownBuiltin(uint32_t number) {
    return number == kBuiltinSelectAll || number == kBuiltinDefaultColumn;
}

bool Program::selects() const {
    for (const Statement& s : statements)
        if (s.kind == StatementKind::Select) return true;
    return false;
}

// Looks at the whole tree, including branches that may never run, so true means the function could
// be called. The search relies on this to decide which columns to fetch for a formula. The order
// of the walk does not matter for a yes or no.
bool Program::calls(Fn fn) const {
    std::vector<const Node*> pending;  // a list, not recursion: programs may nest deep
    for (const Statement& s : statements)
        if (s.expr) pending.push_back(s.expr.get());
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (n->kind == NodeKind::Call && n->fn == fn) return true;
        for (const auto& kid : n->kids)
            if (kid) pending.push_back(kid.get());
    }
    return false;
}

// ---- Contexts -------------------------------------------------------------------------------

std::string FormulaContext::userName() {
    // A test user that has been set wins over the UserName setting; with neither, the name is
    // empty and no error is raised.
    if (testUserSet()) return testUser();
    std::string name;
    if (envGet("UserName", &name)) return name;
    return std::string();
}

// Names are folded here and in setItem alike, so both must keep using the same folding or stored
// items would no longer be found. *value is untouched when the item is missing.
STATUS NoNoteContext::getItem(const std::string& name, Value* value) {
    auto it = items_.find(foldItemName(name));
    if (it == items_.end()) return ERR_ITEM_NOT_FOUND;
    *value = it->second;
    return NOERROR;
}

STATUS NoNoteContext::setItem(const std::string& name, const Value& value) {
    // Setting an item that already exists replaces its whole value.
    items_[foldItemName(name)] = value;
    return NOERROR;
}

}  // namespace formula
}  // namespace eng
