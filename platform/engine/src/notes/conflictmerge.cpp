// Two versions of a document made without seeing each other, merged into one where the form
// asks for it ("$ConflictAction") and each changed other items (versions.h).
#include "objstream.h"
#include "versions.h"

#include <algorithm>
#include <map>

namespace eng {
namespace {

// The items of each name (folded) of serialised items, in their order.
using ItemsByName = std::map<std::string, std::vector<ItemRef>>;

ItemsByName byName(const std::vector<ItemRef>& items) {
    ItemsByName out;
    for (const ItemRef& r : items) out[foldItemName(r.name)].push_back(r);
    return out;
}

// Items a merge never takes from one version into the other: files, which name each replica's
// own objects.
bool unmergeable(const ItemRef& r) {
    DWORD id, size;
    return fileObjectOf(r.value, r.length, &id, &size);
}

// Appends the entries of serialised items whose names (folded) are, or are not, among `names`,
// in the stamped stored form; *count counts them.
bool appendEntries(const std::string& items, const std::vector<std::string>& names, bool among, int64_t fallback,
                   std::string* out, DWORD* count) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(items.data());
    if (items.empty()) return true;
    DWORD n = 0;
    size_t at = 0;
    bool stamped = false;
    if (!readStoredStart(bytes, items.size(), &n, &at, &stamped)) return false;
    for (DWORD i = 0; i < n; ++i) {
        StoredEntry e;
        if (!readStoredEntry(bytes, items.size(), &at, stamped, true, &e)) return false;
        const std::string name = foldItemName(std::string_view(e.name, e.nameLength));
        if (std::binary_search(names.begin(), names.end(), name) != among) continue;
        putWord(*out, e.flags);
        putWord(*out, e.nameLength);
        putDword(*out, e.valueLength);
        putQword(*out, static_cast<uint64_t>(e.stamp < 0 ? fallback : e.stamp));
        out->append(e.name, e.nameLength);
        out->append(reinterpret_cast<const char*>(e.value), e.valueLength);
        ++*count;
    }
    return at == items.size();
}

}  // namespace

STATUS formMergesConflicts(DbFile& file, const std::string& items, bool* merges) {
    *merges = false;
    std::string form;
    bool found = false;
    if (STATUS st = sharedFormItems(file, formOfItems(reinterpret_cast<const uint8_t*>(items.data()), items.size()),
                                    &form, &found))
        return st;
    ItemRef flag;
    *merges = found && findStoredItem(reinterpret_cast<const uint8_t*>(form.data()), form.size(), "$ConflictAction",
                                      &flag);
    return NOERROR;
}

STATUS planMerge(const std::vector<ItemRef>& winner, const NoteVersions& winnerVersions,
                 const std::vector<ItemRef>& loser, const NoteVersions& loserVersions, const SameItems& same,
                 std::vector<std::string>* fromLoser, bool* merges) {
    *merges = false;
    fromLoser->clear();
    if (!winnerVersions.recorded || !loserVersions.recorded) return NOERROR;
    // A sealed or signed version is merged with nothing: the seal and the signature cover the
    // note whole.
    for (const std::vector<ItemRef>* side : {&winner, &loser})
        for (const ItemRef& r : *side)
            if (!r.value || r.length < 2 || readWord(r.value) == TYPE_SEALED || sameItemName(r.name, "$Seal") ||
                sameItemName(r.name, "$Signature"))
                return NOERROR;
    const ItemsByName w = byName(winner), l = byName(loser);
    // Every name either version holds or took away.
    std::vector<std::string> names;
    for (const auto& [name, items] : w) names.push_back(name);
    for (const auto& [name, items] : l) names.push_back(name);
    for (const NoteVersions* v : {&winnerVersions, &loserVersions})
        for (const ItemChange& c : v->items) names.push_back(c.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    static const std::vector<ItemRef> kNone;
    for (const std::string& name : names) {
        const auto wi = w.find(name), li = l.find(name);
        const std::vector<ItemRef>& a = wi == w.end() ? kNone : wi->second;
        const std::vector<ItemRef>& b = li == l.end() ? kNone : li->second;
        bool equal = a.empty() && b.empty();
        if (!equal && a.size() == b.size())
            if (STATUS st = same(a, b, &equal)) return st;
        if (equal) continue;
        const bool byWinner = changedSince(winnerVersions, loserVersions, name, !a.empty());
        const bool byLoser = changedSince(loserVersions, winnerVersions, name, !b.empty());
        // Both changed it, or neither (what the records say does not add up): no merge.
        if (byWinner == byLoser) return NOERROR;
        for (const std::vector<ItemRef>* items : {&a, &b})
            if (std::any_of(items->begin(), items->end(), unmergeable)) return NOERROR;
        if (byLoser) fromLoser->push_back(name);
    }
    *merges = true;
    return NOERROR;
}

STATUS mergedItems(const std::string& winner, int64_t winnerStamp, const std::string& loser, int64_t loserStamp,
                   const std::vector<std::string>& fromLoser, std::string* merged) {
    merged->assign(8, '\0');
    DWORD count = 0;
    if (!appendEntries(winner, fromLoser, false, winnerStamp, merged, &count) ||
        !appendEntries(loser, fromLoser, true, loserStamp, merged, &count))
        return ERR_CORRUPT;
    if (count == 0) {
        merged->clear();
        return NOERROR;
    }
    std::string head;
    putDword(head, kStoredStampedForm);
    putDword(head, count);
    merged->replace(0, 8, head);
    return NOERROR;
}

NoteVersions mergedVersions(const NoteVersions& winner, const NoteVersions& loser,
                            const std::vector<std::string>& fromLoser, uint64_t replica, DWORD seq, int64_t seqTime) {
    NoteVersions v = winner;
    widenSeen(&v, loser);
    v.seq = seq;
    v.seqTime = seqTime;
    v.made = {replica, laterChange(v, replica, seqTime)};
    setSeenChange(&v, replica, v.made.change);
    for (const std::string& name : fromLoser) {
        const auto at = std::lower_bound(v.items.begin(), v.items.end(), name,
                                         [](const ItemChange& c, const std::string& n) { return c.name < n; });
        const bool there = at != v.items.end() && at->name == name;
        const ItemChange* taken = itemChange(loser, name);
        if (taken && there)
            *at = *taken;
        else if (taken)
            v.items.insert(at, *taken);
        else if (there)
            v.items.erase(at);
    }
    return v;
}

}  // namespace eng
