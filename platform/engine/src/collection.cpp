// Collections: opening, closing and updating them, and QIFReadEntries, which moves through a
// collection's snapshot by the navigation codes and returns entries in the layout the read mask
// asks for. The codes answer as a reader walking the entries in collection order would.
#include "collection.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace view {
namespace {

// Collection handles: 12 bits of slot, 4 bits of generation.
constexpr size_t kSlots = 0x0FFF;
// Closing a collection clears only the pointer. The generation stays behind, so the next
// collection in the same slot gets a different handle.
struct Slot {
    std::unique_ptr<Collection> collection;
    uint8_t generation = 0;
};
// Holds 4096 slots, so any handle masked with kSlots is a valid index. The table is allocated once
// and never deleted, so it is not torn down at process exit.
std::vector<Slot>& slots() {
    static auto* s = new std::vector<Slot>(kSlots + 1);
    return *s;
}

// Takes ownership and uses the lowest free slot from 1 up. Slot 0 is left out, which keeps 0 free
// to mean "no handle".
HCOLLECTION addCollection(std::unique_ptr<Collection> c) {
    auto& s = slots();
    for (size_t i = 1; i <= kSlots; ++i) {
        if (s[i].collection) continue;
        s[i].collection = std::move(c);
        // The generation runs 1 to 15 and then back to 1: 15 + 1 masked with 0x0F is 0, which the
        // next line turns into 1. Slot 5 in its first use gives 0x1005, in its second 0x2005.
        s[i].generation = static_cast<uint8_t>((s[i].generation + 1) & 0x0F);
        if (s[i].generation == 0) s[i].generation = 1;
        return static_cast<HCOLLECTION>((s[i].generation << 12) | i);
    }
    // All 4095 usable slots are taken. The collection is destroyed with the parameter, and
    // EngCollectionOpen reports ERR_MEMORY.
    return 0;
}

// The lookup goes through findCollection so that the generation is checked too; a stale handle
// cannot close a newer collection that took over its slot.
bool removeCollection(HCOLLECTION h) {
    Collection* c = findCollection(h);
    if (!c) return false;
    slots()[h & kSlots].collection.reset();
    return true;
}

// Tests the indent and not the level, because a main document below a category has a level above
// 0.
bool isMain(const Entry& e) { return (e.flags & kEntryCategory) == 0 && e.indent == 0; }
bool isCategory(const Entry& e) { return (e.flags & kEntryCategory) != 0; }

// Moves through the entries of a snapshot under a position's level limits.
class Walker {
public:
    // The limits are copied here, so writing a new position later does not change a walk under
    // way. They count only when the navigation word carries the matching flag. The walker keeps
    // references into the snapshot and must not outlive it or be used across updateCollection.
    Walker(const Collection& c, const COLLECTIONPOSITION& limits, WORD navigation)
        : c_(c), s_(*c.index.snapshot), e_(s_.entries) {
        minOn_ = (navigation & NAVIGATE_MINLEVEL) != 0;
        maxOn_ = (navigation & NAVIGATE_MAXLEVEL) != 0;
        min_ = limits.MinLevel;
        max_ = limits.MaxLevel;
    }

    // A category is never unread itself; countsOf looks at the documents below it.
    bool unread(uint32_t i) const { return !isCategory(e_[i]) && c_.isUnread(e_[i].id); }

    // One move; kNone when it cannot be made. cur kNone stands before the first entry.
    uint32_t step(WORD code, uint32_t cur, uint8_t anchor) const {
        const size_t n = e_.size();
        // Before the first entry only NAVIGATE_NEXT can move. Every other code, NAVIGATE_CURRENT
        // included, answers kNone, and returning here keeps kNone from being used as an index
        // below.
        if (cur == kNone) return code == NAVIGATE_NEXT ? scan(kNone, true, [](uint32_t) { return true; }) : kNone;
        const Entry& c = e_[cur];
        switch (code) {
        case NAVIGATE_CURRENT:
            return cur;
        case NAVIGATE_NEXT:
            return scan(cur, true, [](uint32_t) { return true; });
        case NAVIGATE_PREV:
            return scan(cur, false, [](uint32_t) { return true; });
        case NAVIGATE_CHILD:
            // Entries are stored parent first, each followed directly by its descendants, so the
            // first child is simply the next entry.
            if (c.kidsCount == 0 || cur + 1 >= n || (maxOn_ && e_[cur + 1].level > max_)) return kNone;
            return cur + 1;
        case NAVIGATE_PARENT:
            if (c.parent == kNone || (minOn_ && e_[c.parent].level < min_)) return kNone;
            return c.parent;
        case NAVIGATE_FIRST_PEER:
            return siblingAt(cur, 1);
        case NAVIGATE_LAST_PEER:
            return siblingAt(cur, siblingCount(cur));
        case NAVIGATE_NEXT_PEER:
            // siblingAt does no range check, so the peer codes must test the sibling number first.
            // Sibling numbers start at 1.
            return c.sibling < siblingCount(cur) ? siblingAt(cur, c.sibling + 1) : kNone;
        case NAVIGATE_PREV_PEER:
            return c.sibling > 1 ? siblingAt(cur, c.sibling - 1) : kNone;
        // From a response this goes back to the nearest earlier entry with indent 0, the main
        // document it hangs under. A category belongs to no main document.
        case NAVIGATE_CURRENT_MAIN:
            if (isCategory(c)) return kNone;
            if (isMain(c)) return cur;
            return scan(cur, false, [&](uint32_t i) { return isMain(e_[i]); });
        case NAVIGATE_NEXT_MAIN:
            return scan(cur, true, [&](uint32_t i) { return isMain(e_[i]); });
        case NAVIGATE_PREV_MAIN:
            return scan(cur, false, [&](uint32_t i) { return isMain(e_[i]); });
        case NAVIGATE_NEXT_CATEGORY:
            return scan(cur, true, [&](uint32_t i) { return isCategory(e_[i]); });
        case NAVIGATE_PREV_CATEGORY:
            return scan(cur, false, [&](uint32_t i) { return isCategory(e_[i]); });
        case NAVIGATE_NEXT_NONCATEGORY:
            return scan(cur, true, [&](uint32_t i) { return !isCategory(e_[i]); });
        case NAVIGATE_PREV_NONCATEGORY:
            return scan(cur, false, [&](uint32_t i) { return !isCategory(e_[i]); });
        case NAVIGATE_NEXT_UNREAD:
            return scan(cur, true, [&](uint32_t i) { return unread(i); });
        case NAVIGATE_PREV_UNREAD:
            return scan(cur, false, [&](uint32_t i) { return unread(i); });
        case NAVIGATE_NEXT_UNREAD_MAIN:
            return scan(cur, true, [&](uint32_t i) { return unread(i) && isMain(e_[i]); });
        case NAVIGATE_PREV_UNREAD_MAIN:
            return scan(cur, false, [&](uint32_t i) { return unread(i) && isMain(e_[i]); });
        // Finds the next shallower entry, which need not be an ancestor. With levels 0, 1, 2, 2,
        // 1, a move from the first level 2 entry lands on the last entry.
        case NAVIGATE_NEXT_PARENT:
            return scan(cur, true, [&](uint32_t i) { return e_[i].level < c.level; });
        // Takes two scans: back to the nearest shallower entry p, then back from p to an earlier
        // entry of the same level. With levels 0, 1, 2, 1, 2, the last entry finds p at index 3
        // and returns index 1. From index 2, p is index 1, and the level 0 entry before it ends
        // the move with kNone.
        case NAVIGATE_PREV_PARENT: {
            uint32_t p = scan(cur, false, [&](uint32_t i) { return e_[i].level < c.level; });
            if (p == kNone) return kNone;
            const uint8_t level = e_[p].level;
            return scan(p, false, [&](uint32_t i) { return e_[i].level <= level; }, level);
        }
        // Goes on while the next entry is deeper than the anchor. The anchor stays fixed for the
        // whole walk, since comparing with the current entry's level would stop at the first leaf.
        case NAVIGATE_DESCENDANTS:
            return cur + 1 < n && e_[cur + 1].level > anchor && !(maxOn_ && e_[cur + 1].level > max_) ? cur + 1
                                                                                                          : kNone;
        default:
            return kNone;
        }
    }

private:
    // The first entry in the direction that passes the test. Entries deeper than the maximum
    // level are passed over; an entry shallower than the minimum level ends the walk, as does
    // (with stopBelow) an entry shallower than stopBelow that fails the test.
    template <class T>
    uint32_t scan(uint32_t cur, bool forward, T test, int stopBelow = -1) const {
        // Signed 64-bit arithmetic lets a backward walk reach -1 and end the loop; an unsigned
        // index would wrap round.
        const int64_t n = static_cast<int64_t>(e_.size());
        int64_t i = cur == kNone ? (forward ? 0 : n - 1) : static_cast<int64_t>(cur) + (forward ? 1 : -1);
        for (; i >= 0 && i < n; i += forward ? 1 : -1) {
            const Entry& e = e_[static_cast<size_t>(i)];
            // The minimum is checked before the test, so a shallow entry ends the walk even if it
            // would not have matched. This keeps a walk with a minimum level of 1 inside one
            // top-level entry.
            if (minOn_ && e.level < min_) return kNone;
            if (maxOn_ && e.level > max_) continue;
            if (test(static_cast<uint32_t>(i))) {
                // Both stopBelow checks apply only to entries that pass the test, so a caller
                // using stopBelow must pass a test that accepts shallower entries too, as
                // NAVIGATE_PREV_PARENT does with <=. Otherwise the walk would run past the
                // shallower entry.
                if (stopBelow >= 0 && e.level < stopBelow) return kNone;
                if (stopBelow >= 0 && e.level != stopBelow) continue;
                return static_cast<uint32_t>(i);
            }
        }
        return kNone;
    }
    // Top-level entries have no parent entry to hold their number, so it comes from the snapshot's
    // topCount.
    uint32_t siblingCount(uint32_t i) const {
        const Entry& e = e_[i];
        return e.parent == kNone ? s_.topCount : e_[e.parent].kidsCount;
    }
    // The kids array holds entry indexes, with the children of one parent side by side and the
    // top-level entries at the start. With kidsStart 7, sibling 3 is kids[9]. The caller must keep
    // n between 1 and siblingCount.
    uint32_t siblingAt(uint32_t i, uint32_t n) const {
        const Entry& e = e_[i];
        uint32_t start = e.parent == kNone ? 0 : e_[e.parent].kidsStart;
        return s_.kids[start + n - 1];
    }

    // The order of these members matters: they are initialised in order of declaration, and e_ is
    // bound through s_.
    const Collection& c_;
    const Snapshot& s_;
    const std::vector<Entry>& e_;
    bool minOn_ = false, maxOn_ = false;
    uint8_t min_ = 0, max_ = COLLECTION_MAX_LEVEL;
};

// One of these codes in either navigation word puts readEntries in hit mode, which fails with
// ERR_NOT_FOUND if the collection has no full-text result.
bool isHitCode(WORD code) {
    return code == NAVIGATE_NEXT_HIT || code == NAVIGATE_PREV_HIT || code == NAVIGATE_CURRENT_HIT ||
           code == NAVIGATE_NEXT_UNREAD_HIT || code == NAVIGATE_PREV_UNREAD_HIT;
}

// Full-text result: positions are hit numbers 1 .. count (0 before the first).
uint32_t stepHit(const Collection& c, WORD code, uint32_t hit) {
    const uint32_t n = static_cast<uint32_t>(c.hits.size());
    // Hit numbers start at 1, while hits is indexed from 0 and holds indexes into the snapshot's
    // entries.
    auto unreadHit = [&](uint32_t h) { return c.isUnread(c.index.snapshot->entries[c.hits[h - 1]].id); };
    switch (code) {
    case NAVIGATE_CURRENT_HIT:
    case NAVIGATE_CURRENT:
        return hit >= 1 && hit <= n ? hit : 0;
    case NAVIGATE_NEXT_HIT:
    case NAVIGATE_NEXT:
        return hit < n ? hit + 1 : 0;
    case NAVIGATE_PREV_HIT:
    case NAVIGATE_PREV:
        // A position one past the last hit may still step back: with 3 hits, 4 goes to 3, but 5
        // goes nowhere.
        return hit > 1 && hit <= n + 1 ? hit - 1 : 0;
    case NAVIGATE_NEXT_UNREAD_HIT:
        for (uint32_t h = hit + 1; h <= n; ++h)
            if (unreadHit(h)) return h;
        return 0;
    case NAVIGATE_PREV_UNREAD_HIT:
        // The condition compares before it decrements, so the body sees hit - 1 down to 1. The
        // std::min keeps the first candidate within the hits: with hit 9 and 3 hits, h starts at 4
        // and the first one tested is 3.
        for (uint32_t h = std::min(hit, n + 1); h-- > 1;)
            if (unreadHit(h)) return h;
        return 0;
    // A full-text result is a flat list, so codes for peers, parents, categories and the like make
    // no move.
    default:
        return 0;
    }
}

// The entry a position names; kNone with *before for "before the first entry" (level 0,
// sibling number 0). ERR_NOT_FOUND when it names nothing.
STATUS locate(const Collection& c, const COLLECTIONPOSITION& pos, uint32_t* index, bool* before) {
    *before = false;
    const Snapshot& s = *c.index.snapshot;
    // Must come before any use of SiblingNumbers, which the loop below indexes by level.
    if (pos.Level > COLLECTION_MAX_LEVEL) return ERR_BAD_PARAM;
    if (pos.Level == 0 && pos.SiblingNumbers[0] == 0) {
        *before = true;
        *index = kNone;
        return NOERROR;
    }
    // Goes down one level per sibling number, narrowing the span of kids each time. For Level 1
    // with numbers 2 and 3, it takes kids[1] and then the third child of that entry.
    uint32_t start = 0, count = s.topCount, at = kNone;
    for (unsigned level = 0; level <= pos.Level; ++level) {
        DWORD n = pos.SiblingNumbers[level];
        // Without this check a number that is too large would read into the children of another
        // parent.
        if (n == 0 || n > count) return ERR_NOT_FOUND;
        at = s.kids[start + n - 1];
        start = s.entries[at].kidsStart;
        count = s.entries[at].kidsCount;
    }
    *index = at;
    return NOERROR;
}

// The reverse of locate: climbs from the entry to its top-level ancestor, each writing its sibling
// number at its own level. MinLevel, MaxLevel and numbers deeper than the entry are left as they
// were.
void positionOf(const Snapshot& s, uint32_t index, COLLECTIONPOSITION* pos) {
    const Entry& e = s.entries[index];
    pos->Level = e.level;
    for (uint32_t i = index; i != kNone; i = s.entries[i].parent) pos->SiblingNumbers[s.entries[i].level] = s.entries[i].sibling;
}

void hitPosition(uint32_t hit, COLLECTIONPOSITION* pos) {
    pos->Level = 0;
    pos->SiblingNumbers[0] = hit;
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v & 0xFF));
    b->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>* b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct Planned {
    uint32_t index;
    uint32_t hit;  // full-text result: the hit number
};

// The summaries of the planned entries: main documents read in key order in one pass of the
// index, the others one by one.
STATUS summariesOf(Collection& c, const std::vector<Planned>& plan, std::vector<std::vector<uint8_t>>* out) {
    const Snapshot& s = *c.index.snapshot;
    DbFile& file = *c.entryFile;
    out->assign(plan.size(), {});
    // Holds indexes into the plan, not entry indexes, so each summary found lands beside its
    // planned entry.
    std::vector<size_t> mains;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Entry& e = s.entries[plan[i].index];
        if (!isCategory(e) && (e.flags & kEntryResponse) == 0) mains.push_back(i);
    }
    // The pass below moves only forward through both lists, so it pays off only for entries
    // planned in key order. Full-text hits and single documents are read one by one instead.
    if (!c.ftResult && mains.size() > 1) {
        size_t j = 0;
        STATUS st = scanSummaries(file, c.index.indexId, s.docs->key(s.docs->docs[s.entries[plan[mains[0]].index].doc]),
                                  [&](std::string_view key, const uint8_t* bytes, size_t size) {
                                      // Merges rows with wanted documents. If B and D are wanted
                                      // and the rows are B, C, D, then B is copied, C is ignored
                                      // and D is copied. When a row is already past the wanted
                                      // key, j moves on without a copy and the same row is tried
                                      // against the next document. Anything passed over, as in a
                                      // backward walk, stays empty and is read by the loop below.
                                      while (j < mains.size()) {
                                          const Entry& e = s.entries[plan[mains[j]].index];
                                          std::string_view want = s.docs->key(s.docs->docs[e.doc]);
                                          if (key < want) return true;  // a row this snapshot does not hold
                                          // A summary's first word holds its total size. A row
                                          // where that does not agree is not copied, and its
                                          // document is read singly later.
                                          if (key == want && bytes && size >= 4 && readWord(bytes) == size)
                                              (*out)[mains[j]].assign(bytes, bytes + size);
                                          ++j;
                                          if (key <= want) break;
                                      }
                                      return j < mains.size();
                                  });
        if (st) return st;
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        if (!(*out)[i].empty()) continue;
        const Entry& e = s.entries[plan[i].index];
        if (isCategory(e)) {
            // For a category, doc is an index into the snapshot's categories. Summaries are built
            // on first use and kept with the collection until updateCollection clears them; an
            // empty one means not built yet.
            if (c.categorySummaries.size() < s.categories.size()) c.categorySummaries.resize(s.categories.size());
            std::vector<uint8_t>& kept = c.categorySummaries[e.doc];
            if (kept.empty()) {
                STATUS st = categorySummary(file, c.index.indexId, *c.index.design, s, s.categories[e.doc], &kept);
                if (st) return st;
            }
            (*out)[i] = kept;
        } else if (STATUS st = readSummary(file, c.index.indexId, e.id, &(*out)[i])) {
            return st;
        }
    }
    return NOERROR;
}

COLLECTION_COUNTS countsOf(const Collection& c, const Walker& w, uint32_t index) {
    const Snapshot& s = *c.index.snapshot;
    const Entry& e = s.entries[index];
    COLLECTION_COUNTS k{};
    k.Siblings = e.parent == kNone ? s.topCount : s.entries[e.parent].kidsCount;
    k.Children = e.kidsCount;
    k.Descendants = e.descendants;
    // An entry's descendants follow it directly, so this range is the entry and its whole subtree.
    // The loop stops at the first unread document.
    for (uint32_t i = index; i <= index + e.descendants && !k.AnyUnread; ++i) k.AnyUnread = w.unread(i) ? 1 : 0;
    return k;
}

// Works in three stages: skip from the given position, plan the entries to return, then write out
// as many as fit. The position is both input and output, and each stage after the skip may move
// it.
STATUS readEntries(Collection& c, COLLECTIONPOSITION* position, WORD skipNavigation, DWORD skipCount,
                   WORD returnNavigation, DWORD returnCount, DWORD readMask, MEMHANDLE* buffer, WORD* bufferLength,
                   DWORD* entriesSkipped, DWORD* entriesReturned, WORD* signalFlags) {
    if (!position || (readMask & ~static_cast<DWORD>(READ_MASK_SUPPORTED)) != 0) return ERR_BAD_PARAM;
    if (position->Level > COLLECTION_MAX_LEVEL) return ERR_BAD_PARAM;
    const Snapshot& s = *c.index.snapshot;
    const WORD skipCode = skipNavigation & NAVIGATE_MASK;
    const WORD returnCode = returnNavigation & NAVIGATE_MASK;
    // A collection with a full-text result is in hit mode for every code, so positions then are
    // hit numbers and not places in the hierarchy.
    const bool hitMode = c.ftResult || isHitCode(skipCode) || isHitCode(returnCode);
    Walker skipWalk(c, *position, skipNavigation), returnWalk(c, *position, returnNavigation);
    std::vector<Planned> plan;
    DWORD skipped = 0;
    // Either form makes running out of entries a normal end of the skip. Otherwise a skip that
    // falls short is ERR_NOT_FOUND.
    const bool asFarAsPossible = skipCount == 0xFFFFFFFFu || (skipNavigation & NAVIGATE_CONTINUE) != 0;

    if (hitMode) {
        if (!c.ftResult) return ERR_NOT_FOUND;
        // Hits exist only at level 0, so a deeper position counts as standing before the first
        // hit.
        uint32_t hit = position->Level == 0 ? position->SiblingNumbers[0] : 0;
        for (; skipped < skipCount; ++skipped) {
            uint32_t next = stepHit(c, skipCode, hit);
            if (next == 0) {
                if (!asFarAsPossible) return ERR_NOT_FOUND;
                break;
            }
            hit = next;
        }
        if (returnCount > 0) {
            // With a skip count of 0 the hit number comes straight from the caller's position, so
            // it is checked before it is used as an index.
            if (hit == 0 || hit > c.hits.size()) return ERR_NOT_FOUND;
            plan.push_back({c.hits[hit - 1], hit});
            while (plan.size() < returnCount && plan.size() < 0xFFFF) {
                uint32_t next = stepHit(c, returnCode, plan.back().hit);
                if (next == 0) break;
                plan.push_back({c.hits[next - 1], next});
            }
        }
        hitPosition(plan.empty() ? hit : plan.back().hit, position);
    } else {
        uint32_t cur;
        bool before;
        if (STATUS st = locate(c, *position, &cur, &before)) return st;
        // Keeps a skip by NAVIGATE_DESCENDANTS below the entry the call started from. There is no
        // entry to take a level from when standing before the first.
        const uint8_t anchor = before ? 0 : s.entries[cur].level;
        for (; skipped < skipCount; ++skipped) {
            uint32_t next = skipWalk.step(skipCode, cur, anchor);
            if (next == kNone) {
                if (!asFarAsPossible) return ERR_NOT_FOUND;
                break;
            }
            cur = next;
        }
        if (returnCount > 0) {
            if (cur == kNone) return ERR_NOT_FOUND;
            // The entry where the skip ended is itself the first one returned, and the return code
            // only moves between entries. Asking for 3 entries therefore makes 2 return moves.
            plan.push_back({cur, 0});
            // One level above the first returned entry, so NAVIGATE_DESCENDANTS from a level 2
            // entry also takes its later siblings and ends at the next entry of level 1 or less.
            // From level 0 the anchor is 0, and the walk stays inside that entry's own subtree.
            const uint8_t returnAnchor = s.entries[cur].level == 0 ? 0 : static_cast<uint8_t>(s.entries[cur].level - 1);
            while (plan.size() < returnCount && plan.size() < 0xFFFF) {
                uint32_t next = returnWalk.step(returnCode, plan.back().index, returnAnchor);
                if (next == kNone) break;
                plan.push_back({next, 0});
            }
        }
        // If nothing was planned and the skip never left the start, the caller's position stays as
        // it was.
        if (!plan.empty())
            positionOf(s, plan.back().index, position);
        else if (cur != kNone)
            positionOf(s, cur, position);
    }

    // The bytes of the entries, as far as they fit in 0xFFFF.
    std::vector<std::vector<uint8_t>> summaries;
    if ((readMask & READ_MASK_SUMMARY) && !plan.empty()) {
        if (STATUS st = summariesOf(c, plan, &summaries)) return st;
    }
    std::vector<uint8_t> out;
    WORD signal = c.ftResult ? SIGNAL_FT_RESULT : 0;
    DWORD returned = 0;
    const bool counts = (readMask & (READ_MASK_INDEXSIBLINGS | READ_MASK_INDEXCHILDREN | READ_MASK_INDEXDESCENDANTS)) != 0;
    std::vector<uint8_t> one;
    COLLECTIONPOSITION pos = *position;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Entry& e = s.entries[plan[i].index];
        one.clear();
        // The order of these tests is the layout of an entry. Nothing in the buffer marks the
        // fields, so a reader must walk them in the same order from the same mask.
        if (readMask & READ_MASK_NOTEID) put32(&one, e.id);
        if (readMask & READ_MASK_NOTECLASS) put16(&one, isCategory(e) ? 0 : NOTE_CLASS_DOCUMENT);
        COLLECTION_COUNTS k{};
        if (counts || (readMask & READ_MASK_INDEXANYUNREAD)) k = countsOf(c, returnWalk, plan[i].index);
        // In a full-text result every hit is a sibling of every other and none has children,
        // whatever the snapshot says.
        if (readMask & READ_MASK_INDEXSIBLINGS) put32(&one, c.ftResult ? static_cast<uint32_t>(c.hits.size()) : k.Siblings);
        if (readMask & READ_MASK_INDEXCHILDREN) put32(&one, c.ftResult ? 0 : k.Children);
        if (readMask & READ_MASK_INDEXDESCENDANTS) put32(&one, c.ftResult ? 0 : k.Descendants);
        if (readMask & READ_MASK_INDENTLEVELS) put16(&one, e.indent);
        if (readMask & READ_MASK_SCORE) put16(&one, c.ftResult ? c.scores[plan[i].hit - 1] : 0);
        // The meaning depends on the mask. With any of the three counts asked for, the flag covers
        // the entry and its descendants; alone, it covers just the entry. A read category holding
        // one unread document gives 1 in the first case and 0 in the second.
        if (readMask & READ_MASK_INDEXANYUNREAD) put16(&one, counts ? k.AnyUnread : (returnWalk.unread(plan[i].index) ? 1 : 0));
        if (readMask & READ_MASK_INDEXPOSITION) {
            if (c.ftResult)
                hitPosition(plan[i].hit, &pos);
            else
                positionOf(s, plan[i].index, &pos);
            // Copies only the part of the structure used at this level, so the field's length
            // varies from entry to entry.
            const auto* p = reinterpret_cast<const uint8_t*>(&pos);
            one.insert(one.end(), p, p + COLLECTIONPOSITION_USED(pos.Level));
        }
        if (readMask & READ_MASK_SUMMARY) one.insert(one.end(), summaries[i].begin(), summaries[i].end());
        // Only whole entries are written, and the total stays within 0xFFFF so that it fits the
        // WORD length given back.
        if (out.size() + one.size() > 0xFFFF) {
            signal |= SIGNAL_MORE_TO_DO;
            break;
        }
        out.insert(out.end(), one.begin(), one.end());
        ++returned;
    }
    // The position was set to the last planned entry above and must come back here. If 500 were
    // planned and 320 fitted, it names the 320th, and a call that skips one entry goes on with the
    // 321st. The test for 0 keeps the subtraction from wrapping.
    if (returned < plan.size()) {
        // The position names the last entry that fits.
        if (c.ftResult)
            hitPosition(plan[returned == 0 ? 0 : returned - 1].hit, position);
        else
            positionOf(s, plan[returned == 0 ? 0 : returned - 1].index, position);
    }
    if (buffer && returnCount > 0 && returned > 0) {
        if (STATUS st = newMem(0, out.data(), static_cast<DWORD>(out.size()), buffer)) return st;
    }
    if (bufferLength) *bufferLength = static_cast<WORD>(out.size());
    if (entriesSkipped) *entriesSkipped = skipped;
    if (entriesReturned) *entriesReturned = returned;
    if (signalFlags) *signalFlags = signal;
    return NOERROR;
}

}  // namespace

// The collection stays owned by the table, so the pointer holds only until the handle is closed.
// After slot 5 is reused, the old handle 0x1005 no longer matches generation 2 and gives null.
Collection* findCollection(HCOLLECTION handle) {
    size_t slot = handle & kSlots;
    if (slot == 0) return nullptr;
    Slot& s = slots()[slot];
    if (!s.collection || s.generation != (handle >> 12)) return nullptr;
    return s.collection.get();
}

STATUS updateCollection(Collection& c) {
    // Opened into a local first, so a failure leaves the collection with its old snapshot and
    // results intact.
    OpenResult r;
    if (STATUS st = openIndex(c.viewFile, c.viewId, c.entryFile, true, false, false, &r)) return st;
    c.index = std::move(r);
    c.ftResult = false;
    // Hits and category summaries are tied to indexes in the old snapshot and would point at the
    // wrong entries in the new one. The unread list holds note IDs, so it stays.
    c.hits.clear();
    c.scores.clear();
    c.categorySummaries.clear();
    return NOERROR;
}

}  // namespace view
}  // namespace eng

extern "C" {

STATUS EngCollectionOpen(DBHANDLE viewDb, DBHANDLE entryDb, NOTEID viewNoteId, WORD openFlags, DHANDLE unreadTable,
                         HCOLLECTION* collection, void* reserved1, void* reserved2, void* reserved3, void* reserved4) {
    ENG_ENTRY("EngCollectionOpen");
    if (!collection) return ERR_BAD_PARAM;
    *collection = 0;
    if (reserved1 || reserved2 || reserved3 || reserved4) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* vd = eng::findDatabase(viewDb, &st);
    if (!vd) return st;
    eng::Database* ed = eng::findDatabase(entryDb, &st);
    if (!ed) return st;
    return eng::guarded([&]() -> STATUS {
        auto c = std::make_unique<eng::view::Collection>();
        c->viewFile = vd->file;
        c->entryFile = ed->file;
        c->viewId = viewNoteId;
        if (unreadTable != NULLHANDLE) {
            std::vector<DWORD> ids;
            if (STATUS s = eng::idTableIds(unreadTable, &ids)) return s;
            // The collection keeps its own copy of the IDs, so later changes to the caller's table
            // do not reach it.
            c->unread.assign(ids.begin(), ids.end());
        }
        STATUS s = eng::view::openIndex(c->viewFile, viewNoteId, c->entryFile, (openFlags & COLLECTION_OPEN_UPDATE) != 0,
                                        (openFlags & COLLECTION_OPEN_REBUILD) != 0,
                                        (openFlags & COLLECTION_OPEN_NO_CREATE) != 0, &c->index);
        if (s) return s;
        HCOLLECTION h = eng::view::addCollection(std::move(c));
        // The collection has already been moved from c here; when no slot was free, addCollection
        // has destroyed it.
        if (h == 0) return ERR_MEMORY;
        *collection = h;
        return NOERROR;
    });
}

STATUS EngCollectionClose(HCOLLECTION collection) {
    ENG_ENTRY("EngCollectionClose");
    return eng::view::removeCollection(collection) ? NOERROR : ERR_BAD_HANDLE;
}

STATUS EngCollectionUpdate(HCOLLECTION collection) {
    ENG_ENTRY("EngCollectionUpdate");
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    return eng::guarded([&] { return eng::view::updateCollection(*c); });
}

STATUS QIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION* position, WORD skipNavigation, DWORD skipCount,
                      WORD returnNavigation, DWORD returnCount, DWORD readMask, MEMHANDLE* buffer, WORD* bufferLength,
                      DWORD* entriesSkipped, DWORD* entriesReturned, WORD* signalFlags) {
    ENG_ENTRY("QIFReadEntries");
    // Outputs are cleared before the handle is checked, so they hold defined values on an error
    // too. Each may be null; only position is required, and readEntries checks it.
    if (buffer) *buffer = NULLHANDLE;
    if (bufferLength) *bufferLength = 0;
    if (entriesSkipped) *entriesSkipped = 0;
    if (entriesReturned) *entriesReturned = 0;
    if (signalFlags) *signalFlags = 0;
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    return eng::guarded([&] {
        return eng::view::readEntries(*c, position, skipNavigation, skipCount, returnNavigation, returnCount, readMask,
                                      buffer, bufferLength, entriesSkipped, entriesReturned, signalFlags);
    });
}

}  // extern "C"
