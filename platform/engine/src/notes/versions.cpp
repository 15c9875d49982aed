// The record of what a version of a note descends from: kept with the note's row, written by
// each change that makes a version, read by replication to tell a newer version from one made
// without seeing the other (versions.h).
//
// Stored form (little-endian): BYTE form 1; DWORD seq, QWORD sequence time (the version
// described); BYTE flags (1: a base follows; 2: the change that made the version has the
// sequence time for its stamp); WORD the place of that change's replica in the list below, and
// [QWORD its stamp]; [DWORD seq, QWORD sequence time of the base]; WORD count, then per replica
// QWORD replica, QWORD change (ascending by replica); DWORD count, then per item name (ascending)
// BYTE length, the name, BYTE kind: 0 from the base, 1 the version's own change, 2 another one
// (WORD its replica's place, QWORD its stamp follow), 0x80 added when the change took the items
// of the name away.
#include "versions.h"

#include <algorithm>

namespace eng {
namespace {

constexpr uint8_t kForm = 1;
constexpr uint8_t kHasBase = 1, kMadeAtSeqTime = 2;
constexpr uint8_t kFromBase = 0, kOwnChange = 1, kOtherChange = 2, kRemoved = 0x80;
// Reads little-endian values from stored bytes, failing (and staying failed) past their end.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : p_(bytes), left_(size) {}
    bool byte(uint8_t* v) { return take(1) && (*v = p_[-1], true); }
    bool word(WORD* v) { return take(2) && (*v = readWord(p_ - 2), true); }
    bool dword(DWORD* v) { return take(4) && (*v = readDword(p_ - 4), true); }
    bool qword(uint64_t* v) { return take(8) && (*v = readQword(p_ - 8), true); }
    bool stamp(int64_t* v) {
        uint64_t q = 0;
        if (!qword(&q)) return false;
        *v = static_cast<int64_t>(q);
        return true;
    }
    bool text(size_t n, std::string* v) {
        if (!take(n)) return false;
        v->assign(reinterpret_cast<const char*>(p_ - n), n);
        return true;
    }
    bool atEnd() const { return ok_ && left_ == 0; }

private:
    bool take(size_t n) {
        if (!ok_ || left_ < n) return ok_ = false;
        p_ += n;
        left_ -= n;
        return true;
    }
    const uint8_t* p_;
    size_t left_;
    bool ok_ = true;
};

// A change is a stamp: hundredths of a second, after 1970 and with room to count on from it.
bool validChange(int64_t change) { return change > 0 && change < INT64_MAX / 2; }

bool decode(const uint8_t* bytes, size_t size, NoteVersions* v) {
    Reader r(bytes, size);
    uint8_t form = 0, flags = 0;
    WORD made = 0, seenCount = 0;
    if (!r.byte(&form) || form != kForm || !r.dword(&v->seq) || !r.stamp(&v->seqTime) || !r.byte(&flags) ||
        !r.word(&made))
        return false;
    v->made.change = v->seqTime;
    if (!(flags & kMadeAtSeqTime) && !r.stamp(&v->made.change)) return false;
    v->hasBase = flags & kHasBase;
    if (v->hasBase && (!r.dword(&v->baseSeq) || !r.stamp(&v->baseSeqTime))) return false;
    if (!r.word(&seenCount) || made >= seenCount) return false;
    v->seen.resize(seenCount);
    for (VersionDot& d : v->seen) {
        if (!r.qword(&d.replica) || !r.stamp(&d.change) || d.replica == 0 || !validChange(d.change)) return false;
        if (&d != &v->seen.front() && (&d)[-1].replica >= d.replica) return false;
    }
    v->made.replica = v->seen[made].replica;
    if (!validChange(v->made.change) || v->seen[made].change < v->made.change) return false;
    DWORD itemCount = 0;
    if (!r.dword(&itemCount) || itemCount > size) return false;
    v->items.resize(itemCount);
    for (ItemChange& c : v->items) {
        uint8_t length = 0, kind = 0;
        if (!r.byte(&length) || !r.text(length, &c.name) || !r.byte(&kind)) return false;
        c.removed = kind & kRemoved;
        kind &= ~kRemoved;
        if (kind == kOwnChange) {
            c.dot = v->made;
        } else if (kind == kOtherChange) {
            WORD at = 0;
            if (!r.word(&at) || !r.stamp(&c.dot.change) || at >= seenCount || !validChange(c.dot.change)) return false;
            c.dot.replica = v->seen[at].replica;
        } else if (kind != kFromBase) {
            return false;
        }
        if (&c != &v->items.front() && (&c)[-1].name >= c.name) return false;
    }
    return r.atEnd();
}

// Where a replica stands (or would stand) in a list of changes seen.
template <class Seen>
auto seenAt(Seen& seen, uint64_t replica) {
    return std::lower_bound(seen.begin(), seen.end(), replica,
                            [](const VersionDot& d, uint64_t r) { return d.replica < r; });
}

bool sameBase(const NoteVersions& a, const NoteVersions& b) {
    return a.hasBase && b.hasBase && a.baseSeq == b.baseSeq && a.baseSeqTime == b.baseSeqTime;
}

}  // namespace

STATUS versionReplica(DbFile& file, uint64_t* replica) {
    TIMEDATE id;
    if (STATUS st = databaseIdOf(file, &id)) return st;
    *replica = (uint64_t(id.Innards[1]) << 32) | id.Innards[0];
    return *replica ? NOERROR : ERR_CORRUPT;
}

NoteVersions readVersions(const uint8_t* bytes, size_t size, const NoteRow& row) {
    NoteVersions v;
    if (bytes && decode(bytes, size, &v) && v.seq == row.seq && v.seqTime == row.seqTime) {
        v.recorded = true;
        return v;
    }
    NoteVersions none;
    none.seq = row.seq;
    none.seqTime = row.seqTime;
    return none;
}

STATUS storedVersions(DbFile& file, const NoteRow& row, NoteVersions* versions) {
    Stmt q(file, "SELECT versions FROM notes WHERE id = ?1");
    q.bind(1, row.id);
    if (STATUS st = q.row(ERR_NOTE_NOT_FOUND)) return st;
    size_t size = 0;
    const uint8_t* bytes = q.blob(0, &size);
    *versions = readVersions(bytes, size, row);
    return NOERROR;
}

void writeVersions(const NoteVersions& v, std::string* bytes) {
    bytes->clear();
    // A record the stored form cannot hold (a name of a damaged note longer than item names
    // are) is not written: the version counts as one without.
    if (!v.recorded || v.seen.size() > 0xFFFF ||
        std::any_of(v.items.begin(), v.items.end(), [](const ItemChange& c) { return c.name.size() > 0xFF; }))
        return;
    // A change is always of a replica seen (were it not, the place written past the list makes
    // the record one that does not read: the version then counts as one without).
    const auto placeOf = [&v](uint64_t replica) {
        const auto it = seenAt(v.seen, replica);
        return static_cast<WORD>(it != v.seen.end() && it->replica == replica ? it - v.seen.begin() : v.seen.size());
    };
    const bool madeAtSeqTime = v.made.change == v.seqTime;
    bytes->push_back(static_cast<char>(kForm));
    putDword(*bytes, v.seq);
    putQword(*bytes, static_cast<uint64_t>(v.seqTime));
    bytes->push_back(static_cast<char>((v.hasBase ? kHasBase : 0) | (madeAtSeqTime ? kMadeAtSeqTime : 0)));
    putWord(*bytes, placeOf(v.made.replica));
    if (!madeAtSeqTime) putQword(*bytes, static_cast<uint64_t>(v.made.change));
    if (v.hasBase) {
        putDword(*bytes, v.baseSeq);
        putQword(*bytes, static_cast<uint64_t>(v.baseSeqTime));
    }
    putWord(*bytes, static_cast<WORD>(v.seen.size()));
    for (const VersionDot& d : v.seen) {
        putQword(*bytes, d.replica);
        putQword(*bytes, static_cast<uint64_t>(d.change));
    }
    putDword(*bytes, static_cast<DWORD>(v.items.size()));
    for (const ItemChange& c : v.items) {
        bytes->push_back(static_cast<char>(c.name.size()));
        bytes->append(c.name);
        const uint8_t removed = c.removed ? kRemoved : 0;
        if (c.dot.replica == 0) {
            bytes->push_back(static_cast<char>(kFromBase | removed));
        } else if (c.dot.replica == v.made.replica && c.dot.change == v.made.change) {
            bytes->push_back(static_cast<char>(kOwnChange | removed));
        } else {
            bytes->push_back(static_cast<char>(kOtherChange | removed));
            putWord(*bytes, placeOf(c.dot.replica));
            putQword(*bytes, static_cast<uint64_t>(c.dot.change));
        }
    }
}

NoteVersions changedVersions(const NoteVersions* before, uint64_t replica, DWORD seq, int64_t seqTime,
                             const std::vector<SavedItem>& items, bool deletion) {
    NoteVersions v;
    v.recorded = true;
    v.seq = seq;
    v.seqTime = seqTime;
    const bool known = before && before->recorded;
    if (known) {
        v.seen = before->seen;
        v.hasBase = before->hasBase;
        v.baseSeq = before->baseSeq;
        v.baseSeqTime = before->baseSeqTime;
    } else if (before) {
        v.hasBase = true;
        v.baseSeq = before->seq;
        v.baseSeqTime = before->seqTime;
    }
    v.made = {replica, laterChange(v, replica, seqTime)};
    setSeenChange(&v, replica, v.made.change);
    if (deletion) return v;
    // The names the version holds (folded), each changed when any item of the name changed.
    std::vector<std::pair<std::string, bool>> names;
    names.reserve(items.size());
    for (const SavedItem& item : items) names.emplace_back(foldItemName(item.name), item.changed);
    std::sort(names.begin(), names.end());
    v.items.reserve(names.size() + (known ? before->items.size() : 0));
    for (size_t i = 0; i < names.size();) {
        bool changed = false;
        size_t j = i;
        for (; j < names.size() && names[j].first == names[i].first; ++j) changed = changed || names[j].second;
        const ItemChange* prior = known ? itemChange(*before, names[i].first) : nullptr;
        ItemChange c{names[i].first, {}, false};
        // Unchanged items of a version without a record keep what the base held.
        if (changed || (prior && prior->removed))
            c.dot = v.made;
        else if (prior)
            c.dot = prior->dot;
        v.items.push_back(std::move(c));
        i = j;
    }
    // The names taken away by this change, and those taken away before.
    if (known)
        for (const ItemChange& prior : before->items) {
            if (itemChange(v, prior.name)) continue;
            ItemChange c = prior;
            if (!c.removed) {
                c.removed = true;
                c.dot = v.made;
            }
            v.items.insert(std::lower_bound(v.items.begin(), v.items.end(), c.name,
                                            [](const ItemChange& a, const std::string& n) { return a.name < n; }),
                           std::move(c));
        }
    return v;
}

bool holdsContentOf(const NoteVersions& a, const NoteVersions& b) {
    // One version, as a replica without records keeps it.
    if ((!a.recorded || !b.recorded) && a.seq == b.seq && a.seqTime == b.seqTime) return true;
    if (b.recorded) return a.recorded && seenChange(a, b.made.replica) >= b.made.change;
    // Between versions without records, the higher sequence is the later one, as it was before
    // records were kept; a recorded version descends from its base and what that follows.
    if (!a.recorded) return a.seq > b.seq;
    return a.hasBase && ((a.baseSeq == b.seq && a.baseSeqTime == b.seqTime) || a.baseSeq > b.seq);
}

bool widenSeen(NoteVersions* kept, const NoteVersions& other) {
    if (!kept->recorded) return false;
    bool widened = false;
    if (!other.recorded) {
        // A version without a record seen now: it stands as the base when it is later than it.
        if (!kept->hasBase || other.seq > kept->baseSeq ||
            (other.seq == kept->baseSeq && other.seqTime > kept->baseSeqTime)) {
            kept->hasBase = true;
            kept->baseSeq = other.seq;
            kept->baseSeqTime = other.seqTime;
            widened = true;
        }
        return widened;
    }
    for (const VersionDot& d : other.seen)
        if (seenChange(*kept, d.replica) < d.change) {
            setSeenChange(kept, d.replica, d.change);
            widened = true;
        }
    if (other.hasBase && (!kept->hasBase || other.baseSeq > kept->baseSeq ||
                          (other.baseSeq == kept->baseSeq && other.baseSeqTime > kept->baseSeqTime))) {
        kept->hasBase = true;
        kept->baseSeq = other.baseSeq;
        kept->baseSeqTime = other.baseSeqTime;
        widened = true;
    }
    return widened;
}

int64_t seenChange(const NoteVersions& versions, uint64_t replica) {
    const auto it = seenAt(versions.seen, replica);
    return it != versions.seen.end() && it->replica == replica ? it->change : INT64_MIN;
}

int64_t laterChange(const NoteVersions& versions, uint64_t replica, int64_t stamp) {
    const int64_t seen = seenChange(versions, replica);
    return seen < stamp ? stamp : seen + 1;
}

void setSeenChange(NoteVersions* versions, uint64_t replica, int64_t change) {
    const auto it = seenAt(versions->seen, replica);
    if (it != versions->seen.end() && it->replica == replica)
        it->change = change;
    else
        versions->seen.insert(it, VersionDot{replica, change});
}

const ItemChange* itemChange(const NoteVersions& versions, std::string_view foldedName) {
    const auto it = std::lower_bound(versions.items.begin(), versions.items.end(), foldedName,
                                     [](const ItemChange& c, std::string_view n) { return c.name < n; });
    return it != versions.items.end() && it->name == foldedName ? &*it : nullptr;
}

bool changedSince(const NoteVersions& side, const NoteVersions& other, std::string_view foldedName, bool holds) {
    const ItemChange* c = itemChange(side, foldedName);
    if (!c) return holds;
    if (c->dot.replica == 0) return !(other.recorded && sameBase(side, other));
    return seenChange(other, c->dot.replica) < c->dot.change;
}

}  // namespace eng
