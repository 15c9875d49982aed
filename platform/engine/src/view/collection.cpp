// Collections: opening, closing and updating them, and QIFReadEntries, which moves through a
// collection's snapshot by the navigation codes and returns entries in the layout the read mask
// asks for. The codes answer as a reader walking the entries in collection order would.
#include "acl.h"
#include "collection.h"
#include "notes.h"
#include "npendrel_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

namespace eng {
namespace view {
namespace {

// Collection handles: 12 bits of slot, 4 bits of generation. The table grows as slots are
// taken (slot 0 names none).
constexpr size_t kSlots = 0x0FFF;
struct Slot {
    std::unique_ptr<Collection> collection;
    uint8_t generation = 0;
};
std::vector<Slot>& slots() {
    static auto* s = new std::vector<Slot>(1);
    return *s;
}

HCOLLECTION addCollection(std::unique_ptr<Collection> c) {
    auto& s = slots();
    for (size_t i = 1; i <= kSlots; ++i) {
        if (i == s.size()) s.emplace_back();
        if (s[i].collection) continue;
        s[i].collection = std::move(c);
        s[i].generation = static_cast<uint8_t>((s[i].generation + 1) & 0x0F);
        if (s[i].generation == 0) s[i].generation = 1;
        return static_cast<HCOLLECTION>((s[i].generation << 12) | i);
    }
    return 0;
}

bool removeCollection(HCOLLECTION h) {
    Collection* c = findCollection(h);
    if (!c) return false;
    const std::shared_ptr<DbFile> file = c->entryFile;
    std::shared_ptr<const Snapshot> snapshot = c->index.snapshot;
    slots()[h & kSlots].collection.reset();
    snapshotLetGo(*file, std::move(snapshot));
    return true;
}

bool isMain(const Entry& e) { return (e.flags & (kEntryCategory | kEntryResponse)) == 0; }
bool isCategory(const Entry& e) { return (e.flags & kEntryCategory) != 0; }

// Moves through the entries of a snapshot under a position's level limits.
class Walker {
public:
    Walker(const Collection& c, const COLLECTIONPOSITION& limits, WORD navigation)
        : c_(c), s_(*c.index.snapshot) {
        minOn_ = (navigation & NAVIGATE_MINLEVEL) != 0;
        maxOn_ = (navigation & NAVIGATE_MAXLEVEL) != 0;
        min_ = limits.MinLevel;
        max_ = limits.MaxLevel;
    }

    const Entry& at(uint32_t i) const { return s_.at(i, &hint_); }
    bool unread(uint32_t i) const {
        const Entry& e = at(i);
        return !isCategory(e) && c_.isUnread(e.id);
    }

    // One move; kNone when it cannot be made. cur kNone stands before the first entry.
    uint32_t step(WORD code, uint32_t cur, uint8_t anchor) const {
        if (code == NAVIGATE_NEXT && !minOn_ && !maxOn_) {
            // Without level limits the next entry is the neighbour.
            const uint32_t next = cur == kNone ? 0 : cur + 1;
            return s_.has(next) ? next : kNone;
        }
        if (cur == kNone) return code == NAVIGATE_NEXT ? scan(kNone, true, [](uint32_t) { return true; }) : kNone;
        const Entry c = at(cur);
        switch (code) {
        case NAVIGATE_CURRENT:
            return cur;
        case NAVIGATE_NEXT:
            return scan(cur, true, [](uint32_t) { return true; });
        case NAVIGATE_PREV:
            return scan(cur, false, [](uint32_t) { return true; });
        case NAVIGATE_CHILD:
            if (!s_.has(cur + 1) || at(cur + 1).level <= c.level || (maxOn_ && at(cur + 1).level > max_)) return kNone;
            return cur + 1;
        case NAVIGATE_PARENT: {
            const uint32_t p = s_.parent(cur);
            if (p == kNone || (minOn_ && at(p).level < min_)) return kNone;
            return p;
        }
        case NAVIGATE_FIRST_PEER: {
            const uint32_t p = s_.parent(cur);
            return p == kNone ? 0 : p + 1;
        }
        case NAVIGATE_LAST_PEER: {
            const uint32_t p = s_.parent(cur);
            return s_.prevAtMost(p == kNone ? s_.size() : s_.subtreeEnd(p), c.level);
        }
        case NAVIGATE_NEXT_PEER: {
            const uint32_t j = s_.subtreeEnd(cur);
            return s_.has(j) && at(j).level == c.level ? j : kNone;
        }
        case NAVIGATE_PREV_PEER: {
            const uint32_t j = s_.prevAtMost(cur, c.level);
            return j != kNone && at(j).level == c.level ? j : kNone;
        }
        case NAVIGATE_CURRENT_MAIN:
            if (isCategory(c)) return kNone;
            if (isMain(c)) return cur;
            return scan(cur, false, [&](uint32_t i) { return isMain(at(i)); });
        case NAVIGATE_NEXT_MAIN:
            return scan(cur, true, [&](uint32_t i) { return isMain(at(i)); });
        case NAVIGATE_PREV_MAIN:
            return scan(cur, false, [&](uint32_t i) { return isMain(at(i)); });
        case NAVIGATE_NEXT_CATEGORY:
            return scan(cur, true, [&](uint32_t i) { return isCategory(at(i)); });
        case NAVIGATE_PREV_CATEGORY:
            return scan(cur, false, [&](uint32_t i) { return isCategory(at(i)); });
        case NAVIGATE_NEXT_NONCATEGORY:
            return scan(cur, true, [&](uint32_t i) { return !isCategory(at(i)); });
        case NAVIGATE_PREV_NONCATEGORY:
            return scan(cur, false, [&](uint32_t i) { return !isCategory(at(i)); });
        case NAVIGATE_NEXT_UNREAD:
            return scan(cur, true, [&](uint32_t i) { return unread(i); });
        case NAVIGATE_PREV_UNREAD:
            return scan(cur, false, [&](uint32_t i) { return unread(i); });
        case NAVIGATE_NEXT_UNREAD_MAIN:
            return scan(cur, true, [&](uint32_t i) { return unread(i) && isMain(at(i)); });
        case NAVIGATE_PREV_UNREAD_MAIN:
            return scan(cur, false, [&](uint32_t i) { return unread(i) && isMain(at(i)); });
        case NAVIGATE_NEXT_PARENT:
            return scan(cur, true, [&](uint32_t i) { return at(i).level < c.level; });
        case NAVIGATE_PREV_PARENT: {
            uint32_t p = scan(cur, false, [&](uint32_t i) { return at(i).level < c.level; });
            if (p == kNone) return kNone;
            const uint8_t level = at(p).level;
            return scan(p, false, [&](uint32_t i) { return at(i).level <= level; }, level);
        }
        case NAVIGATE_DESCENDANTS:
            return s_.has(cur + 1) && at(cur + 1).level > anchor && !(maxOn_ && at(cur + 1).level > max_) ? cur + 1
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
        // Forward, the entries are taken as far as the walk goes (a snapshot being read takes
        // its documents in so far); backward from before the first entry, from the last one.
        int64_t i = cur != kNone ? static_cast<int64_t>(cur) + (forward ? 1 : -1)
                                 : forward ? 0 : static_cast<int64_t>(s_.size()) - 1;
        for (; i >= 0 && s_.has(static_cast<uint32_t>(i)); i += forward ? 1 : -1) {
            const Entry& e = at(static_cast<uint32_t>(i));
            if (minOn_ && e.level < min_) return kNone;
            if (maxOn_ && e.level > max_) continue;
            if (test(static_cast<uint32_t>(i))) {
                if (stopBelow >= 0 && e.level < stopBelow) return kNone;
                if (stopBelow >= 0 && e.level != stopBelow) continue;
                return static_cast<uint32_t>(i);
            }
        }
        return kNone;
    }

    const Collection& c_;
    const Snapshot& s_;
    mutable size_t hint_ = 0;
    bool minOn_ = false, maxOn_ = false;
    uint8_t min_ = 0, max_ = COLLECTION_MAX_LEVEL;
};

bool isHitCode(WORD code) {
    return code == NAVIGATE_NEXT_HIT || code == NAVIGATE_PREV_HIT || code == NAVIGATE_CURRENT_HIT ||
           code == NAVIGATE_NEXT_UNREAD_HIT || code == NAVIGATE_PREV_UNREAD_HIT;
}

// Full-text result: positions are hit numbers 1 .. count (0 before the first).
uint32_t stepHit(const Collection& c, WORD code, uint32_t hit) {
    const uint32_t n = static_cast<uint32_t>(c.hits.size());
    auto unreadHit = [&](uint32_t h) { return c.isUnread(c.index.snapshot->at(c.hits[h - 1]).id); };
    switch (code) {
    case NAVIGATE_CURRENT_HIT:
    case NAVIGATE_CURRENT:
        return hit >= 1 && hit <= n ? hit : 0;
    case NAVIGATE_NEXT_HIT:
    case NAVIGATE_NEXT:
        return hit < n ? hit + 1 : 0;
    case NAVIGATE_PREV_HIT:
    case NAVIGATE_PREV:
        return hit > 1 && hit <= n + 1 ? hit - 1 : 0;
    case NAVIGATE_NEXT_UNREAD_HIT:
        for (uint32_t h = hit + 1; h <= n; ++h)
            if (unreadHit(h)) return h;
        return 0;
    case NAVIGATE_PREV_UNREAD_HIT:
        for (uint32_t h = std::min(hit, n + 1); h-- > 1;)
            if (unreadHit(h)) return h;
        return 0;
    default:
        return 0;
    }
}

// The entry a position names; kNone with *before for "before the first entry" (level 0,
// sibling number 0). ERR_NOT_FOUND when it names nothing.
STATUS locate(const Collection& c, const COLLECTIONPOSITION& pos, uint32_t* index, bool* before) {
    *before = false;
    if (pos.Level > COLLECTION_MAX_LEVEL) return ERR_BAD_PARAM;
    if (pos.Level == 0 && pos.SiblingNumbers[0] == 0) {
        *before = true;
        *index = kNone;
        return NOERROR;
    }
    return c.index.snapshot->locate(pos, index) ? NOERROR : ERR_NOT_FOUND;
}

void hitPosition(uint32_t hit, COLLECTIONPOSITION* pos) {
    pos->Level = 0;
    pos->SiblingNumbers[0] = hit;
}

// Entry bytes as the read mask lays them out, little-endian and packed. The room grows ahead
// of the writes (uninitialised: every byte handed out is written first), so that each field is
// a plain store. The bytes become the caller's memory block without a copy.
class Out {
public:
    // Room for n more bytes (throws std::bad_alloc when there is none).
    void room(size_t n) {
        if (capacity_ - used_ >= n) return;
        const size_t capacity = std::max(used_ + n, capacity_ * 2);
        // An allocation that a test may make fail, as the engine's operator new.
        if (allocationFails()) throw std::bad_alloc();
        void* grown = std::realloc(b_.get(), capacity);
        if (!grown) throw std::bad_alloc();
        b_.release();
        b_.reset(static_cast<uint8_t*>(grown));
        capacity_ = capacity;
    }
    // The bytes as a memory block.
    STATUS toBlock(MEMHANDLE* handle) {
        if (capacity_ > 2 * used_ + 256) {
            // Much room left over (the last entries of a view): given back first.
            if (void* fitted = std::realloc(b_.get(), used_ ? used_ : 1)) {
                b_.release();
                b_.reset(static_cast<uint8_t*>(fitted));
                capacity_ = used_ ? used_ : 1;
            }
        }
        const size_t capacity = capacity_, used = used_;
        capacity_ = used_ = 0;
        return adoptMem(0, b_.release(), static_cast<DWORD>(used), capacity, handle);
    }
    void put16(uint32_t v) {
        room(2);
        put16Within(v);
    }
    void put32(uint32_t v) {
        room(4);
        put32Within(v);
    }
    void put(const void* bytes, size_t n) {
        room(n);
        putWithin(bytes, n);
    }
    // The same within room asked for before.
    void put16Within(uint32_t v) {
        b_.get()[used_] = static_cast<uint8_t>(v & 0xFF);
        b_.get()[used_ + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        used_ += 2;
    }
    void put32Within(uint32_t v) {
        put16Within(v & 0xFFFF);
        put16Within(v >> 16);
    }
    void putWithin(const void* bytes, size_t n) {
        if (n) std::memcpy(b_.get() + used_, bytes, n);
        used_ += n;
    }
    size_t size() const { return used_; }
    void cut(size_t n) { used_ = n; }
    const uint8_t* data() const { return b_.get(); }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> b_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

struct Planned {
    uint32_t index;
    uint32_t hit;  // full-text result: the hit number
};

COLLECTION_COUNTS countsOf(const Collection& c, const Walker& w, uint32_t index) {
    const Snapshot& s = *c.index.snapshot;
    const uint8_t level = w.at(index).level;
    const uint32_t end = s.subtreeEnd(index);
    const uint32_t p = s.parent(index);
    COLLECTION_COUNTS k{};
    k.Siblings = p == kNone ? s.countAtLevel(0, s.size(), level) : s.countAtLevel(p + 1, s.subtreeEnd(p), level);
    k.Children = level < COLLECTION_MAX_LEVEL ? s.countAtLevel(index + 1, end, static_cast<uint8_t>(level + 1)) : 0;
    k.Descendants = end - index - 1;
    for (uint32_t i = index; i < end && !k.AnyUnread; ++i) k.AnyUnread = w.unread(i) ? 1 : 0;
    return k;
}

// Return navigations that read the main documents of a run in key order, so that their column
// values come from one pass over the index.
bool readsInKeyOrder(WORD code) {
    return code == NAVIGATE_NEXT || code == NAVIGATE_NEXT_MAIN || code == NAVIGATE_NEXT_NONCATEGORY ||
           code == NAVIGATE_DESCENDANTS || code == NAVIGATE_NEXT_PEER;
}

STATUS readEntries(Collection& c, COLLECTIONPOSITION* position, WORD skipNavigation, DWORD skipCount,
                   WORD returnNavigation, DWORD returnCount, DWORD readMask, MEMHANDLE* buffer, WORD* bufferLength,
                   DWORD* entriesSkipped, DWORD* entriesReturned, WORD* signalFlags) {
    if (!position || (readMask & ~static_cast<DWORD>(READ_MASK_SUPPORTED)) != 0) return ERR_BAD_PARAM;
    if (position->Level > COLLECTION_MAX_LEVEL) return ERR_BAD_PARAM;
    const Snapshot& s = *c.index.snapshot;
    const WORD skipCode = skipNavigation & NAVIGATE_MASK;
    const WORD returnCode = returnNavigation & NAVIGATE_MASK;
    const bool hitMode = c.ftResult || isHitCode(skipCode) || isHitCode(returnCode);
    Walker skipWalk(c, *position, skipNavigation), returnWalk(c, *position, returnNavigation);
    DWORD skipped = 0;
    const bool asFarAsPossible = skipCount == 0xFFFFFFFFu || (skipNavigation & NAVIGATE_CONTINUE) != 0;
    // The skip: where the return starts (an entry, or a hit number in a full-text result).
    Planned first{kNone, 0};
    uint8_t returnAnchor = 0;
    if (hitMode) {
        if (!c.ftResult) return ERR_NOT_FOUND;
        uint32_t hit = position->Level == 0 ? position->SiblingNumbers[0] : 0;
        for (; skipped < skipCount; ++skipped) {
            uint32_t next = stepHit(c, skipCode, hit);
            if (next == 0) {
                if (!asFarAsPossible) return ERR_NOT_FOUND;
                break;
            }
            if (next == hit) {
                // A move that stays put: every further step stays there too.
                skipped = skipCount;
                break;
            }
            hit = next;
        }
        if (returnCount > 0 && (hit == 0 || hit > c.hits.size())) return ERR_NOT_FOUND;
        first = {hit >= 1 && hit <= c.hits.size() ? c.hits[hit - 1] : kNone, hit};
        hitPosition(hit, position);
    } else {
        uint32_t cur;
        bool before;
        if (STATUS st = locate(c, *position, &cur, &before)) return st;
        const uint8_t anchor = before ? 0 : s.at(cur).level;
        if ((skipCode == NAVIGATE_NEXT || skipCode == NAVIGATE_PREV) &&
            (skipNavigation & (NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL)) == 0 && skipCount > 0) {
            // Without level limits each step is the neighbouring entry: the skip is a count
            // (a count of the whole view reads no entry).
            const bool forward = skipCode == NAVIGATE_NEXT;
            // Forward, the entries are taken as far as the skip goes.
            const uint64_t firstAfter = cur == kNone ? 0 : uint64_t{cur} + 1;
            const uint64_t farthest = firstAfter + skipCount - 1;
            const uint64_t available = !forward            ? (cur == kNone ? 0 : cur)
                                       : farthest < kNone && s.has(static_cast<uint32_t>(farthest)) ? skipCount
                                                                                                    : s.size() - firstAfter;
            const uint64_t steps = std::min<uint64_t>(skipCount, available);
            if (steps < skipCount && !asFarAsPossible) return ERR_NOT_FOUND;
            if (steps > 0) {
                const uint64_t from = cur == kNone ? (forward ? 0 : s.size()) : static_cast<uint64_t>(cur) + (forward ? 1 : 0);
                cur = static_cast<uint32_t>(forward ? from + steps - 1 : from - steps);
            }
            skipped = static_cast<DWORD>(steps);
        }
        for (; skipped < skipCount; ++skipped) {
            uint32_t next = skipWalk.step(skipCode, cur, anchor);
            if (next == kNone) {
                if (!asFarAsPossible) return ERR_NOT_FOUND;
                break;
            }
            if (next == cur) {
                skipped = skipCount;  // as above
                break;
            }
            cur = next;
        }
        if (returnCount > 0 && cur == kNone) return ERR_NOT_FOUND;
        first = {cur, 0};
        if (cur != kNone) {
            s.position(cur, position);
            const uint8_t level = s.at(cur).level;
            returnAnchor = level == 0 ? 0 : static_cast<uint8_t>(level - 1);
        }
    }
    // Without level limits the next entry is the neighbour.
    const bool nextNeighbour =
        !hitMode && returnCode == NAVIGATE_NEXT && (returnNavigation & (NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL)) == 0;
    // The entry the return navigation reaches from one returned, or none.
    auto advance = [&](const Planned& from, Planned* to) {
        if (nextNeighbour) {
            *to = {s.has(from.index + 1) ? from.index + 1 : kNone, 0};
        } else if (hitMode) {
            const uint32_t next = stepHit(c, returnCode, from.hit);
            *to = {next == 0 ? kNone : c.hits[next - 1], next};
        } else {
            *to = {returnWalk.step(returnCode, from.index, returnAnchor), 0};
        }
        return to->index != kNone;
    };

    // The entries, as far as they fit in 0xFFFF bytes, each made as it is reached.
    Out out;
    if (returnCount > 0) out.room(returnCount > 1 ? 0x10000 + 0x100 : 256);
    WORD signal = c.ftResult ? SIGNAL_FT_RESULT : 0;
    DWORD returned = 0;
    const bool counts = (readMask & (READ_MASK_INDEXSIBLINGS | READ_MASK_INDEXCHILDREN | READ_MASK_INDEXDESCENDANTS)) != 0;
    const bool keyOrder = !c.ftResult && readsInKeyOrder(returnCode);
    SummaryReader reader(*c.entryFile, c.index.indexId);
    COLLECTIONPOSITION pos = *position;
    bool posKnown = false;  // pos names the entry before (a walk in collection order keeps it step by step)
    size_t hint = 0;
    Planned item = first, last = first;
    // The most an entry's fields before its summary take.
    constexpr size_t kFieldsMax = 4 + 2 + 3 * 4 + 3 * 2 + COLLECTIONPOSITION_USED(COLLECTION_MAX_LEVEL);
    const bool anyUnread = !c.unread.empty();
    // A document's summary read ahead of it, for the category above it.
    struct {
        uint32_t index = kNone;
        std::vector<uint8_t> summary;
    } ahead;
    while (returnCount > 0) {
        const Entry& e = s.at(item.index, &hint);
        const size_t start = out.size();
        out.room(kFieldsMax);
        if (readMask & READ_MASK_NOTEID) out.put32Within(e.id);
        if (readMask & READ_MASK_NOTECLASS) out.put16Within(isCategory(e) ? 0 : NOTE_CLASS_DOCUMENT);
        COLLECTION_COUNTS k{};
        if (counts) k = countsOf(c, returnWalk, item.index);
        if (readMask & READ_MASK_INDEXSIBLINGS)
            out.put32Within(c.ftResult ? static_cast<uint32_t>(c.hits.size()) : k.Siblings);
        if (readMask & READ_MASK_INDEXCHILDREN) out.put32Within(c.ftResult ? 0 : k.Children);
        if (readMask & READ_MASK_INDEXDESCENDANTS) out.put32Within(c.ftResult ? 0 : k.Descendants);
        if (readMask & READ_MASK_INDENTLEVELS) out.put16Within(s.indent(e));
        if (readMask & READ_MASK_SCORE) out.put16Within(c.ftResult ? c.scores[item.hit - 1] : 0);
        if (readMask & READ_MASK_INDEXANYUNREAD)
            out.put16Within(counts ? k.AnyUnread : (anyUnread && returnWalk.unread(item.index) ? 1 : 0));
        if (readMask & READ_MASK_INDEXPOSITION) {
            if (c.ftResult) {
                hitPosition(item.hit, &pos);
            } else if (posKnown && item.index == last.index + 1) {
                // The next entry in collection order: its position follows from the one before.
                if (e.level > pos.Level)
                    pos.SiblingNumbers[e.level] = 1;
                else
                    ++pos.SiblingNumbers[e.level];
                pos.Level = e.level;
            } else {
                s.position(item.index, &pos);
            }
            posKnown = !c.ftResult;
            out.putWithin(&pos, COLLECTIONPOSITION_USED(pos.Level));
        }
        if (readMask & READ_MASK_SUMMARY) {
            const uint8_t* summary = nullptr;
            size_t size = 0;
            if (isCategory(e)) {
                std::vector<uint8_t>& kept = c.categorySummaries[item.index];
                if (kept.empty()) {
                    // In key order the first document under the category is read next anyway: its
                    // summary is read here, in key order, and kept for it, in place of a lookup by
                    // note ID.
                    const uint32_t doc = keyOrder ? firstDocumentUnder(s, item.index) : kNone;
                    const bool readAhead = keyOrder && doc != kNone && isMain(s.at(doc));
                    if (readAhead && doc != ahead.index) {
                        const uint8_t* bytes = nullptr;
                        size_t length = 0;
                        if (STATUS st = reader.byKey(s.key(doc), &bytes, &length)) return st;
                        ahead.index = doc;
                        ahead.summary.assign(bytes, bytes + length);
                    }
                    const bool read = readAhead && doc == ahead.index;
                    if (STATUS st = categorySummary(reader, *c.index.design, s, item.index, &kept,
                                                    read ? ahead.summary.data() : nullptr, read ? ahead.summary.size() : 0))
                        return st;
                }
                summary = kept.data();
                size = kept.size();
            } else if (keyOrder && isMain(e) && item.index == ahead.index) {
                summary = ahead.summary.data();
                size = ahead.summary.size();
            } else if (keyOrder && isMain(e)) {
                if (STATUS st = reader.byKey(s.key(item.index, &hint), &summary, &size)) return st;
            } else if (STATUS st = reader.byNote(e.id, &summary, &size)) {
                return st;
            }
            out.put(summary, size);
        }
        if (out.size() > 0xFFFF) {
            out.cut(start);
            signal |= SIGNAL_MORE_TO_DO;
            break;
        }
        ++returned;
        last = item;
        if (returned >= returnCount || returned >= 0xFFFF || !advance(last, &item)) break;
    }
    // The position names the last entry returned.
    if (returned > 0) {
        if (c.ftResult)
            hitPosition(last.hit, position);
        else
            s.position(last.index, position);
    }
    const size_t length = out.size();
    if (buffer && returnCount > 0 && returned > 0) {
        if (STATUS st = out.toBlock(buffer)) return st;
    }
    if (bufferLength) *bufferLength = static_cast<WORD>(length);
    if (entriesSkipped) *entriesSkipped = skipped;
    if (entriesReturned) *entriesReturned = returned;
    if (signalFlags) *signalFlags = signal;
    return NOERROR;
}

}  // namespace

Collection* findCollection(HCOLLECTION handle) {
    size_t slot = handle & kSlots;
    if (slot == 0 || slot >= slots().size()) return nullptr;
    Slot& s = slots()[slot];
    if (!s.collection || s.generation != (handle >> 12)) return nullptr;
    return s.collection.get();
}

namespace {

// Takes out of an opened index the documents whose readers leave the user out, with their
// responses and the categories left without entries: in a copy of the snapshot that the
// collection alone holds, so that its entries, counts, positions and category values are those
// of what the user may read.
STATUS leaveOutHidden(Collection& c, OpenResult* out) {
    std::vector<NOTEID> hidden;
    if (STATUS st = hiddenDocuments(c.entryDb, &hidden)) return st;
    if (hidden.empty()) return NOERROR;
    const Snapshot& all = *out->snapshot;
    if (STATUS st = all.complete()) return st;
    std::vector<uint32_t> drop;
    size_t hint = 0;
    for (uint32_t i = 0; i < all.size(); ++i) {
        const Entry& e = all.at(i, &hint);
        if (!isCategoryEntry(e) && isHidden(hidden, e.id)) drop.push_back(i);
    }
    if (drop.empty()) return NOERROR;
    // From the last: an entry's erasure moves none before it that is still to go (the
    // categories it empties hold nothing else).
    std::shared_ptr<Snapshot> seen = all.copy();
    for (auto i = drop.rbegin(); i != drop.rend(); ++i)
        if (*i < seen->size() && !isCategoryEntry(seen->at(*i)) && isHidden(hidden, seen->at(*i).id))
            seen->eraseTree(*i);
    seen->settle();
    out->snapshot = std::move(seen);
    return NOERROR;
}

}  // namespace

// Every road to view rows (entries, counts, column values, finds, ID tables, full-text results)
// reads the snapshot opened here, so that the ACL is asked here once: one who may not read the
// entry database's documents gets the view without entries, and the stored index is neither
// read nor built for them; one whose readers leave the user out is not among the entries.
STATUS openVisibleIndex(Collection& c, bool update, bool rebuild, bool noCreate, OpenResult* out) {
    WORD readable = NOTE_CLASS_DOCUMENT;
    if (STATUS st = readableClasses(c.entryDb, &readable)) return st;
    if (readable) {
        if (STATUS st = openIndex(c.viewFile, c.viewId, c.entryFile, update, rebuild, noCreate, out)) return st;
        return leaveOutHidden(c, out);
    }
    auto design = std::make_shared<Design>();
    if (STATUS st = loadDesign(*c.viewFile, c.viewId, design.get())) return st;
    std::vector<DocRow> none;
    out->snapshot = snapshotOfRows(*design, &none);
    out->design = std::move(design);
    out->indexId = 0;
    return NOERROR;
}

STATUS updateCollection(Collection& c) {
    OpenResult r;
    if (STATUS st = openVisibleIndex(c, true, false, false, &r)) return st;
    std::shared_ptr<const Snapshot> before = std::move(c.index.snapshot);
    c.index = std::move(r);
    snapshotLetGo(*c.entryFile, std::move(before));
    c.ftResult = false;
    c.hits.clear();
    c.scores.clear();
    c.categorySummaries.clear();
    return NOERROR;
}

}  // namespace view
}  // namespace eng

extern "C" {

STATUS EngCollectionOpen(DBHANDLE viewDb, DBHANDLE entryDb, NOTEID viewNoteId, WORD openFlags, DHANDLE unreadTable,
                         HCOLLECTION* collection, void* reserved1, void* reserved2, void* reserved3, void* reserved4) try {
    ENG_ENTRY("EngCollectionOpen");
    if (!collection) return ERR_BAD_PARAM;
    *collection = 0;
    if (reserved1 || reserved2 || reserved3 || reserved4) return ERR_BAD_PARAM;
    STATUS st;
    eng::Database* vd = eng::findDatabase(viewDb, &st);
    if (!vd) return st;
    eng::Database* ed = eng::findDatabase(entryDb, &st);
    if (!ed) return st;
    // The view's design is read as the user reads it: another's private view, or one whose
    // readers list leaves the user out, does not open.
    if ((st = eng::checkStoredRead(*vd, viewNoteId))) return st;
    auto c = std::make_unique<eng::view::Collection>();
    c->viewFile = vd->file;
    c->entryFile = ed->file;
    c->entryDb = *ed;
    c->viewId = viewNoteId;
    if (unreadTable != NULLHANDLE) {
        std::vector<DWORD> ids;
        if (STATUS s = eng::idTableIds(unreadTable, &ids)) return s;
        c->unread.assign(ids.begin(), ids.end());
    }
    STATUS s = eng::view::openVisibleIndex(*c, (openFlags & COLLECTION_OPEN_UPDATE) != 0,
                                           (openFlags & COLLECTION_OPEN_REBUILD) != 0,
                                           (openFlags & COLLECTION_OPEN_NO_CREATE) != 0, &c->index);
    if (s) return s;
    HCOLLECTION h = eng::view::addCollection(std::move(c));
    if (h == 0) return ERR_MEMORY;
    *collection = h;
    return NOERROR;
} ENG_CATCH

STATUS EngCollectionClose(HCOLLECTION collection) try {
    ENG_ENTRY("EngCollectionClose");
    return eng::view::removeCollection(collection) ? NOERROR : ERR_BAD_HANDLE;
} ENG_CATCH

STATUS EngCollectionUpdate(HCOLLECTION collection) try {
    ENG_ENTRY("EngCollectionUpdate");
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    return eng::view::updateCollection(*c);
} ENG_CATCH

STATUS EngCollectionGetIdTable(HCOLLECTION collection, DHANDLE* idTable) try {
    ENG_ENTRY("EngCollectionGetIdTable");
    if (idTable) *idTable = NULLHANDLE;
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    if (!idTable) return ERR_BAD_PARAM;
    std::vector<NOTEID> ids;
    const eng::view::Snapshot& s = *c->index.snapshot;
    if (c->ftResult) {
        for (const uint32_t hit : c->hits)
            if (!eng::view::isCategoryEntry(s.at(hit))) ids.push_back(s.at(hit).id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else if (STATUS st = s.noteIds(&ids)) {
        return st;
    }
    return eng::newIdTable(ids, idTable);
} ENG_CATCH

STATUS QIFReadEntries(HCOLLECTION collection, COLLECTIONPOSITION* position, WORD skipNavigation, DWORD skipCount,
                      WORD returnNavigation, DWORD returnCount, DWORD readMask, MEMHANDLE* buffer, WORD* bufferLength,
                      DWORD* entriesSkipped, DWORD* entriesReturned, WORD* signalFlags) try {
    ENG_ENTRY("QIFReadEntries");
    if (buffer) *buffer = NULLHANDLE;
    if (bufferLength) *bufferLength = 0;
    if (entriesSkipped) *entriesSkipped = 0;
    if (entriesReturned) *entriesReturned = 0;
    if (signalFlags) *signalFlags = 0;
    eng::view::Collection* c = eng::view::findCollection(collection);
    if (!c) return ERR_BAD_HANDLE;
    return eng::view::readEntries(*c, position, skipNavigation, skipCount, returnNavigation, returnCount, readMask,
                                  buffer, bufferLength, entriesSkipped, entriesReturned, signalFlags);
} ENG_CATCH

uint32_t EngTestHeldViewIndexes(DBHANDLE db) try {
    ENG_ENTRY_NOFAIL("EngTestHeldViewIndexes");
    STATUS st;
    eng::Database* d = eng::findDatabase(db, &st);
    return d ? static_cast<uint32_t>(eng::view::heldIndexes(*d->file)) : 0;
} ENG_CATCH_RETURN(0)

void EngTestSetViewBuildBatch(DWORD bytes) try {
    ENG_ENTRY_NOFAIL("EngTestSetViewBuildBatch");
    eng::view::setBuildBatchBytes(bytes);
} ENG_CATCH_VOID

}  // extern "C"
