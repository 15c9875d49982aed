// The snapshot of a collection: the entries of a view in collection order, built from the
// sorted documents of its index. The leading categorised keys make category entries; responses
// stand under their parents (when the view shows the hierarchy and the parent is in the view),
// in key order; nothing goes deeper than level 31.
#include "viewindex.h"

#include <unordered_map>

namespace eng {
namespace view {

size_t Snapshot::memoryBytes() const {
    return sizeof *this + entries.capacity() * sizeof(Entry) + kids.capacity() * sizeof(uint32_t) +
           categories.capacity() * sizeof(Category);
}

std::shared_ptr<const Snapshot> buildSnapshot(const Design& design, std::shared_ptr<const DocSet> docs) {
    auto snap = std::make_shared<Snapshot>();
    snap->docs = docs;
    const DocSet& set = *docs;
    std::vector<Entry>& entries = snap->entries;
    entries.reserve(set.docs.size() + set.docs.size() / 16 + 1);

    // Responses by parent, in key order.
    std::unordered_map<NOTEID, std::vector<uint32_t>> responses;
    std::unordered_map<NOTEID, bool> present;
    size_t mains = 0;
    for (uint32_t i = 0; i < set.docs.size(); ++i) {
        const Doc& d = set.docs[i];
        if (d.parent != 0) {
            responses[d.parent].push_back(i);
        } else {
            ++mains;
        }
    }

    const size_t cats = design.categories;
    std::vector<uint32_t> openCats;          // entry index of each open category level
    std::vector<std::string_view> catPrefix;  // key prefix of each open category level
    std::vector<uint32_t> stack;              // open entries, for descendant counts

    auto closeTo = [&](size_t level) {  // closes every open entry at level or deeper
        while (!stack.empty() && entries[stack.back()].level >= level) {
            uint32_t e = stack.back();
            stack.pop_back();
            entries[e].descendants = static_cast<uint32_t>(entries.size() - e - 1);
        }
    };
    auto push = [&](Entry e) {
        closeTo(e.level);
        e.parent = stack.empty() ? kNone : stack.back();
        stack.push_back(static_cast<uint32_t>(entries.size()));
        entries.push_back(e);
    };
    // Walks a document and its responses, depth first.
    std::vector<std::pair<uint32_t, uint8_t>> work;
    auto addTree = [&](uint32_t doc, uint8_t level) {
        work.clear();
        work.emplace_back(doc, level);
        while (!work.empty()) {
            auto [d, lv] = work.back();
            work.pop_back();
            Entry e;
            e.id = set.docs[d].note;
            e.doc = d;
            e.level = lv;
            e.indent = static_cast<uint16_t>(lv - std::min<size_t>(cats, lv));
            if (set.docs[d].parent != 0) {
                e.flags = kEntryResponse;
                e.indent = std::max<uint16_t>(e.indent, 1);
            }
            push(e);
            auto it = responses.find(e.id);
            if (it == responses.end()) continue;
            uint8_t childLevel = static_cast<uint8_t>(std::min<int>(lv + 1, COLLECTION_MAX_LEVEL));
            for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) work.emplace_back(*r, childLevel);
            responses.erase(it);  // a response cycle cannot come back here
        }
    };

    for (uint32_t i = 0; i < mains; ++i) {
        const Doc& d = set.docs[i];
        std::string_view key = set.key(d);
        // Category levels: open those whose prefix differs.
        size_t offset = 0;
        size_t level = 0;
        for (; level < cats; ++level) {
            size_t n = componentLength(design.keys[level], key.substr(offset));
            if (n == 0) break;
            std::string_view prefix = key.substr(0, offset + n);
            offset += n;
            if (level < catPrefix.size() && catPrefix[level] == prefix) continue;
            catPrefix.resize(level);
            Category c;
            c.firstDoc = i;
            c.prefixLength = static_cast<uint32_t>(prefix.size());
            c.keyIndex = static_cast<uint8_t>(level);
            snap->categories.push_back(c);
            Entry e;
            e.id = NOTEID_CATEGORY | static_cast<NOTEID>(snap->categories.size());
            e.doc = static_cast<uint32_t>(snap->categories.size() - 1);
            e.level = static_cast<uint8_t>(level);
            e.flags = kEntryCategory;
            push(e);
            catPrefix.push_back(prefix);
        }
        addTree(i, static_cast<uint8_t>(level));
    }
    closeTo(0);

    // Children lists: the top level first, then each entry's children in entry order.
    snap->kids.reserve(entries.size());
    std::vector<uint32_t> count(entries.size() + 1, 0);
    for (const Entry& e : entries) ++count[e.parent == kNone ? 0 : e.parent + 1];
    uint32_t at = 0;
    std::vector<uint32_t> start(entries.size() + 1);
    for (size_t i = 0; i <= entries.size(); ++i) {
        start[i] = at;
        at += count[i];
    }
    snap->kids.assign(entries.size(), 0);
    std::vector<uint32_t> fill = start;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        size_t slot = e.parent == kNone ? 0 : e.parent + 1;
        e.sibling = fill[slot] - start[slot] + 1;
        snap->kids[fill[slot]++] = i;
    }
    snap->topCount = count[0];
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].kidsStart = start[i + 1];
        entries[i].kidsCount = count[i + 1];
    }
    return snap;
}

}  // namespace view
}  // namespace eng
