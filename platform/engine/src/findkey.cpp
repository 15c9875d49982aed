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
    size_t total = readWord(p), count = readWord(p + 2);
    if (total < 4 || count == 0 || count > (total - 4) / 4) return ERR_BAD_PARAM;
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

// Compares the component at the start of an entry's key remainder with the find key, in view
// order: negative when the entry sorts before the key.
int compare(const SortKey& sk, std::string_view component, const std::string& key, bool textPrefix) {
    std::string comp(component);
    if (sk.descending)
        for (char& c : comp) c = static_cast<char>(~c);
    int r;
    if (textPrefix) {
        std::string text;
        if (!componentText(sk, component, &text)) {
            r = static_cast<uint8_t>(comp[0]) < 0x30 ? -1 : 1;
        } else {
            r = std::memcmp(text.data(), key.data(), std::min(text.size(), key.size()));
            if (r == 0 && text.size() < key.size()) r = -1;
        }
    } else {
        r = comp.compare(key);
    }
    r = r < 0 ? -1 : (r > 0 ? 1 : 0);
    return sk.descending ? -r : r;
}

}  // namespace

STATUS findByKey(Collection& c, const void* keyTable, WORD flags, COLLECTIONPOSITION* position, DWORD* matchCount) {
    std::vector<FindKey> keys;
    if (STATUS st = parseKeys(keyTable, &keys)) return st;
    const Design& design = *c.index.design;
    const Snapshot& s = *c.index.snapshot;
    if (c.ftResult) return ERR_NOT_FOUND;
    if (keys.size() > design.keys.size()) return ERR_TOO_MANY_KEYS;
    const bool partial = (flags & FIND_PARTIAL) != 0;
    const WORD compare_ = flags & FIND_COMPARE_MASK;
    uint32_t start = 0, count = s.topCount;  // the sibling list searched
    uint32_t parent = kNone;
    size_t offset = 0;                       // where the next component starts in a key
    for (size_t k = 0; k < keys.size(); ++k) {
        const SortKey& sk = design.keys[k];
        std::string key;
        bool textPrefix = false;
        if (STATUS st = keyComponent(sk, keys[k], partial, &key, &textPrefix)) return st;
        // The component of sibling i under this key.
        auto componentOf = [&](uint32_t i) -> std::string_view {
            const Entry& e = s.entries[s.kids[start + i]];
            std::string_view full = isCategoryEntry(e) ? s.docs->key(s.docs->docs[s.categories[e.doc].firstDoc])
                                                       : s.docs->key(s.docs->docs[e.doc]);
            std::string_view rest = full.substr(std::min(offset, full.size()));
            return rest.substr(0, componentLength(sk, rest));
        };
        // Siblings sort by this component: lower and upper bounds of the equal run.
        uint32_t lo = 0, hi = count;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (compare(sk, componentOf(mid), key, textPrefix) < 0) lo = mid + 1; else hi = mid;
        }
        uint32_t first = lo;
        hi = count;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            if (compare(sk, componentOf(mid), key, textPrefix) <= 0) lo = mid + 1; else hi = mid;
        }
        uint32_t end = lo;
        const bool last = k + 1 == keys.size();
        if (!last || compare_ == FIND_EQUAL) {
            if (first == end) return ERR_NOT_FOUND;
        }
        if (!last) {
            const Entry& chosen = s.entries[s.kids[start + first]];
            if (!isCategoryEntry(chosen)) return ERR_NOT_FOUND;  // more keys than category levels here
            parent = s.kids[start + first];
            start = chosen.kidsStart;
            count = chosen.kidsCount;
            offset = s.categories[chosen.doc].prefixLength;
            continue;
        }
        // The run of matches and the entry to answer with.
        uint32_t runFirst = first, runEnd = end, answer = first;
        switch (compare_) {
        case FIND_LESS_THAN: runFirst = 0, runEnd = first; break;
        case FIND_GREATER_THAN: runFirst = end, runEnd = count; break;
        case FIND_LESS_OR_EQUAL: runFirst = 0, runEnd = end; break;
        default: break;
        }
        if (runFirst >= runEnd) return ERR_NOT_FOUND;
        answer = compare_ == FIND_EQUAL ? runFirst : runEnd - 1;
        uint32_t index = s.kids[start + answer];
        const Entry& e = s.entries[index];
        if (isCategoryEntry(e) && (flags & FIND_NONCATEGORY_ONLY) == 0 && compare_ == FIND_EQUAL) {
            // A category key answers with the first entry inside the first matching category.
            if (e.kidsCount == 0) return ERR_NOT_FOUND;
            index = s.kids[e.kidsStart];
        } else if (isCategoryEntry(e) && (flags & FIND_NONCATEGORY_ONLY)) {
            return ERR_NOT_FOUND;
        }
        (void)parent;
        COLLECTIONPOSITION pos{};
        pos.MinLevel = 0;
        pos.MaxLevel = COLLECTION_MAX_LEVEL;
        pos.Level = s.entries[index].level;
        for (uint32_t i = index; i != kNone; i = s.entries[i].parent) pos.SiblingNumbers[s.entries[i].level] = s.entries[i].sibling;
        *position = pos;
        if (matchCount) *matchCount = runEnd - runFirst;
        return NOERROR;
    }
    return ERR_NOT_FOUND;
}

}  // namespace view
}  // namespace eng

extern "C" STATUS EngCollectionFindByKey(HCOLLECTION collection, const void* keyTable, WORD findFlags,
                                         COLLECTIONPOSITION* position, DWORD* matchCount) {
    ENG_ENTRY("EngCollectionFindByKey");
    if (matchCount) *matchCount = 0;
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    if (!position) return ERR_BAD_PARAM;
    return eng::guarded([&] {
        STATUS st = eng::view::findByKey(*c, keyTable, findFlags, position, matchCount);
        if (st == ERR_NOT_FOUND && (findFlags & FIND_UPDATE_IF_NOT_FOUND)) {
            if ((st = eng::view::updateCollection(*c))) return st;
            st = eng::view::findByKey(*c, keyTable, findFlags, position, matchCount);
        }
        return st;
    });
}
