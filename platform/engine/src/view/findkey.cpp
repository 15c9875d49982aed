// Find by key: key i is compared with the i-th sort key of the view. Keys on categorised columns
// choose categories level by level; the first key past them compares with the documents under
// the chosen category (or at the top). Matches are consecutive siblings, found by binary search.
#include "collection.h"

#include <cstring>

namespace eng {
namespace view {
namespace {

struct FindKey {
    WORD type = 0;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

STATUS parseKeys(const void* table, std::vector<FindKey>* keys) {
    if (!table) return ERR_BAD_PARAM;
    const auto* p = static_cast<const uint8_t*>(table);
    const size_t total = readWord(p);
    if (total < 4) return ERR_BAD_PARAM;  // not even its count: read nothing past the length
    const size_t count = readWord(p + 2);
    if (count == 0 || count > (total - 4) / 4) return ERR_BAD_PARAM;
    size_t at = 4 + 4 * count;
    for (size_t i = 0; i < count; ++i) {
        size_t v = readWord(p + 6 + 4 * i);
        size_t n = readWord(p + 4 + 4 * i);
        if (v < 2 || n > total - at || v > total - at - n) return ERR_BAD_PARAM;
        FindKey k;
        k.type = readWord(p + at + n);
        k.bytes = p + at + n + 2;
        k.length = v - 2;
        keys->push_back(k);
        at += n + v;
    }
    return NOERROR;
}

// The key as a component of the sort key (text without its terminator when partial).
STATUS keyComponent(const SortKey& sk, const FindKey& k, bool partial, std::string* out, bool* textPrefix) {
    formula::Value v;
    if (STATUS st = formula::valueFromItem(k.type, k.bytes, k.length, &v)) return st == ERR_FORMULA_TYPE ? ERR_BAD_PARAM : st;
    *textPrefix = partial && v.type == formula::ValueType::Text;
    if (*textPrefix) {
        *out = textKeyBytes(sk, v.texts.empty() ? std::string() : v.texts[0]);
        return NOERROR;
    }
    SortKey ascending = sk;
    ascending.descending = false;
    appendKeyComponent(ascending, &v, out);
    return NOERROR;
}

// A find key made ready to compare with stored components.
struct Wanted {
    const SortKey* sort = nullptr;
    std::string bytes;
    bool textPrefix = false;
};

// Compares an entry's key, from offset on, with the wanted keys [first, last) in view order
// (negative: the entry sorts before them).
int compareFrom(std::string_view key, size_t offset, const Wanted* first, const Wanted* last) {
    for (const Wanted* w = first; w != last; ++w) {
        std::string_view rest = key.substr(std::min(offset, key.size()));
        const size_t n = componentLength(*w->sort, rest);
        if (n == 0) return -1;  // no such component: it sorts first
        if (int r = compareComponent(*w->sort, rest.substr(0, n), w->bytes, w->textPrefix)) return r;
        offset += n;
    }
    return 0;
}

// The bytes below which the keys lie that compareFrom(key, prefix.size(), first, last) puts
// before the wanted keys, for keys that begin with prefix: the prefix and the wanted components
// as the keys hold them (a descending one inverted). Whole components end in a byte that no
// component holds inside, so comparing them as bytes gives what comparing them one by one does.
// False for the start of a text (a partial key), which bytes alone do not compare.
bool bytesBelow(std::string_view prefix, const Wanted* first, const Wanted* last, std::string* out) {
    out->assign(prefix.data(), prefix.size());
    for (const Wanted* w = first; w != last; ++w) {
        if (w->textPrefix) return false;
        const size_t at = out->size();
        out->append(w->bytes);
        if (w->sort->descending)
            for (size_t i = at; i < out->size(); ++i) (*out)[i] = static_cast<char>(~(*out)[i]);
    }
    return true;
}

}  // namespace

// Key i compares with the i-th sort key. The keys on category levels but the last choose one
// category each; the last keys (those of one category level, or those from the documents' level
// on) select a run of siblings. Everything is found by binary search over the entries in key
// order, and the position is made from the categories chosen on the way.
STATUS findByKey(Collection& c, const void* keyTable, WORD flags, COLLECTIONPOSITION* position, DWORD* matchCount) {
    std::vector<FindKey> keys;
    if (STATUS st = parseKeys(keyTable, &keys)) return st;
    const Design& design = *c.index.design;
    const Snapshot& s = *c.index.snapshot;
    if (c.ftResult) return ERR_NOT_FOUND;
    if (keys.size() > design.keys.size()) return ERR_TOO_MANY_KEYS;
    const bool partial = (flags & FIND_PARTIAL) != 0;
    const WORD mode = flags & FIND_COMPARE_MASK;
    std::vector<Wanted> wanted(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        wanted[k].sort = &design.keys[k];
        if (STATUS st = keyComponent(design.keys[k], keys[k], partial, &wanted[k].bytes, &wanted[k].textPrefix)) return st;
    }
    const Wanted* const w = wanted.data();
    const size_t level = std::min(keys.size() - 1, static_cast<size_t>(s.categoryLevels()));
    COLLECTIONPOSITION pos{};
    pos.MaxLevel = COLLECTION_MAX_LEVEL;
    // The end of the siblings is found as far as needed: a snapshot still being read takes in
    // only what the search passes over (all of it for a count to the end).
    uint32_t from = 0, to = kNone;
    size_t offset = 0;
    // The searches compare bytes where they can (see bytesBelow): under the category chosen last,
    // every key begins with its key.
    std::string chosen, bytes;
    std::string_view bytesView;
    auto below = [&](const Wanted* first, const Wanted* last) -> const std::string_view* {
        if (!bytesBelow(chosen, first, last, &bytes)) return nullptr;
        bytesView = bytes;
        return &bytesView;
    };
    for (size_t k = 0; k < level; ++k) {
        const uint32_t i = s.partition(from, to, [&](std::string_view key) { return compareFrom(key, offset, w + k, w + k + 1) < 0; },
                                       below(w + k, w + k + 1));
        if (i >= to || !s.has(i) || !isCategoryEntry(s.at(i)) || s.at(i).level != k || compareFrom(s.key(i), offset, w + k, w + k + 1) != 0)
            return ERR_NOT_FOUND;
        pos.SiblingNumbers[k] = s.countAtLevel(from, i + 1, static_cast<uint8_t>(k));
        chosen = s.key(i);
        offset = chosen.size();
        from = i + 1;
        to = s.subtreeEnd(i);
    }
    const Wanted* const group = w + level;
    const Wanted* const end = w + wanted.size();
    const uint32_t lo = s.partition(from, to, [&](std::string_view key) { return compareFrom(key, offset, group, end) < 0; },
                                    below(group, end));
    // The matches follow the first: usually few, so they are counted out from it.
    const uint32_t hi = s.gallop(lo, to, [&](std::string_view key) { return compareFrom(key, offset, group, end) <= 0; });
    const uint8_t answerLevel = static_cast<uint8_t>(level);
    uint32_t first = lo, last = hi;  // the run of matches, among the siblings [from, to)
    switch (mode) {
    case FIND_LESS_THAN: first = from, last = lo; break;
    case FIND_GREATER_THAN: first = hi, last = std::min(to, s.size()); break;
    case FIND_LESS_OR_EQUAL: first = from, last = hi; break;
    default: break;
    }
    const uint32_t count = s.countAtLevel(first, last, answerLevel);
    if (count == 0) return ERR_NOT_FOUND;
    // The first match (it leads the run), or with the other comparisons the last.
    uint32_t index = mode == FIND_EQUAL ? first : s.prevAtMost(last, answerLevel);
    pos.Level = answerLevel;
    pos.SiblingNumbers[answerLevel] = s.countAtLevel(from, index + 1, answerLevel);
    if (isCategoryEntry(s.at(index))) {
        if (flags & FIND_NONCATEGORY_ONLY) return ERR_NOT_FOUND;
        if (mode == FIND_EQUAL) {
            // A category key answers with the first entry inside the first matching category.
            if (!s.has(index + 1) || s.at(index + 1).level <= answerLevel) return ERR_NOT_FOUND;
            ++index;
            pos.Level = static_cast<WORD>(answerLevel + 1);
            pos.SiblingNumbers[answerLevel + 1] = 1;
        }
    }
    *position = pos;
    if (matchCount) *matchCount = count;
    return NOERROR;
}

}  // namespace view
}  // namespace eng

extern "C" STATUS EngCollectionFindByKey(HCOLLECTION collection, const void* keyTable, WORD findFlags,
                                         COLLECTIONPOSITION* position, DWORD* matchCount) try {
    ENG_ENTRY("EngCollectionFindByKey");
    if (matchCount) *matchCount = 0;
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    if (!position) return ERR_BAD_PARAM;
    STATUS st = eng::view::findByKey(*c, keyTable, findFlags, position, matchCount);
    if (st == ERR_NOT_FOUND && (findFlags & FIND_UPDATE_IF_NOT_FOUND)) {
        if ((st = eng::view::updateCollection(*c))) return st;
        st = eng::view::findByKey(*c, keyTable, findFlags, position, matchCount);
    }
    return st;
} ENG_CATCH
