// The entry cache of a navigator: a window of consecutive entries read from the engine in one
// call together with their positions, local navigation inside the window, and the reads of new
// windows for navigation, positions and indexes that fall outside it.
#include "wyviewint.h"
#include "wynumber.h"

#include <cstring>

namespace {

constexpr const char* kModule = "vfcache";
constexpr const char* kMaximumEntry = "$WYOBJKIT_MAX_CACHE_ENTRIES";

// All three results are negative, so callers can test "answer < 0" for "no index in the window".
// kUnknown means not established, kOutside means the answer may lie beyond the window, and kNone
// means the window proves there is no such entry.
constexpr long kUnknown = -1;
constexpr long kOutside = -2;
constexpr long kNone = -3;

}  // namespace

// Keeps the window locked for a scope: a window that Fill left locked stays so; the lock is
// taken only where it is missing.
class WYVFEntryCache::WindowLock {
public:
    // cache_ stays null when the window is already locked, so the destructor releases only a lock
    // that this object took. Nested scopes therefore cannot unlock a window that an outer scope
    // still reads.
    explicit WindowLock(WYVFEntryCache* cache) : cache_(cache->BufferPtr ? nullptr : cache) {
        if (cache_) cache_->Lock();
    }
    ~WindowLock() {
        if (cache_) wy::Unreported(cache_->Unlock());
    }
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

private:
    WYVFEntryCache* cache_;
};

WYVFEntryCache::~WYVFEntryCache() { wy::Unreported(Free()); }

// Sets the limit on entries per window. The environment setting replaces the default only if it
// converts to a number from 0 to 4294967295; otherwise the default of 0xFFFFFFFF stays. A setting
// of 0 turns the cache off, and the entry points then answer kCacheOff.
void WYVFEntryCache::Initialize(WYVFNavigatorBody* navigator) {
    WY_ASSERT_TEXT(navigator, "navigator", kModule);
    Navigator = navigator;
    Maximum = 0xFFFFFFFFu;
    char text[256] = {};
    if (!EngEnvGetString(kMaximumEntry, text, sizeof text)) return;
    unsigned long status = 0;
    double value = 0;
    try {
        value = static_cast<double>(WYNumber(WYString(wy::EngineString(text, std::strlen(text))), &status));
    } catch (unsigned long) {
        return;
    }
    // Written as !(value >= 0) so that a NaN is refused too. The upper bound keeps the cast below
    // in range; a fraction is cut off, so 12.7 gives 12.
    if (status || !(value >= 0) || value > 4294967295.0) return;
    Maximum = static_cast<std::uint32_t>(value);
}

// Unlocks before freeing, because Unlock still needs the handle. The fields are reset even when a
// release fails, and calling it on an empty cache returns 0. Current and WindowStart become
// unknown, so a caller that refills must set Current again.
unsigned long WYVFEntryCache::Free() {
    unsigned long status = BufferPtr ? Unlock() : 0;
    if (Buffer) status = wy::FirstFailure(status, EngMemFree(Buffer));
    Buffer = NULLHANDLE;
    BufferLength = 0;
    Index.clear();
    Count = 0;
    Current = kUnknown;
    WindowStart = kUnknown;
    Signal = 0;
    return status;
}

// Unlike Free, this also drops the navigator. Initialize has to run again before Goto, GetEntry or
// GetEntryByIndex, which assert that a navigator is present.
unsigned long WYVFEntryCache::Reset() {
    const unsigned long status = Free();
    Navigator = nullptr;
    Maximum = 0;
    return status;
}

// Locks do not nest: the window must exist and be unlocked. Code that may meet a window already
// locked uses WindowLock instead.
void WYVFEntryCache::Lock() {
    WY_ASSERT_TEXT(BufferPtr == nullptr && Buffer, "CachePtr == 0 && CacheHandle", kModule);
    BufferPtr = static_cast<unsigned char*>(EngMemLock(Buffer));
    if (!BufferPtr) wy::Throw(WYERR_CORRUPT);
}

unsigned long WYVFEntryCache::Unlock() {
    WY_ASSERT_TEXT(BufferPtr && Buffer, "CachePtr && CacheHandle", kModule);
    BufferPtr = nullptr;
    return EngMemUnlock(Buffer);
}

// ---- Reading a window ---------------------------------------------------------------------------

unsigned long WYVFEntryCache::Fill(const COLLECTIONPOSITION* position, WORD skip, DWORD count, int backwards) {
    WY_ASSERT_TEXT(Maximum > 0 && position, "MaxCount > 0 && position", kModule);
    // Works on a copy, because the level limits set below must not reach the caller's position.
    COLLECTIONPOSITION at;
    std::memcpy(&at, position, sizeof at);
    const bool fullText = Navigator->IsFTSearch();
    WORD returnCode;
    DWORD mask;
    DWORD skipped = 0;
    bool wantSkipped = false;
    if (fullText) {
        returnCode = backwards ? NAVIGATE_PREV_HIT : NAVIGATE_NEXT_HIT;
        mask = 0x8685;
    } else {
        returnCode = backwards ? NAVIGATE_PREV : NAVIGATE_NEXT;
        mask = 0x8485;
        // A restricted navigator lends its start position's level limits to the read. The
        // modifiers go into both the skip and the return code, so that skipping and returning
        // count the same entries. The maximum level is applied only when it is 30 or less.
        if (Navigator->IsRestricted()) {
            const COLLECTIONPOSITION* start = Navigator->GetStart().GetCollectionPosition();
            at.MinLevel = start->MinLevel;
            WORD modifiers = NAVIGATE_MINLEVEL;
            if (start->MaxLevel <= 30) {
                at.MaxLevel = start->MaxLevel;
                modifiers |= NAVIGATE_MAXLEVEL;
            }
            skip |= modifiers;
            returnCode |= modifiers;
            wantSkipped = true;
        }
    }
    // The index position is requested in both cases, since parsing, searching and local navigation
    // all read it from the buffer.
    mask |= READ_MASK_INDEXPOSITION;
    // The window is as long as the entries allow: a count not known yet is not made for it (it
    // would read every entry of a collection only looked into at one place).
    const bool counted = Navigator->IsCountKnown();
    DWORD entries = 0;
    // GetEntryCount may throw, so the lambda turns a thrown code into a status. The comma
    // expression stores the count and yields 0 for success.
    unsigned long status =
        counted ? wy::StatusOrThrown([&] { return (entries = Navigator->GetEntryCount(), 0UL); }) : 0;
    if (status) return status;
    // The smaller of count and limit: 40 entries with a limit of 100 asks for 40, and 500 entries
    // asks for 100. With an unknown count the limit alone applies.
    const DWORD n = counted && entries < Maximum ? entries : Maximum;
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    DWORD returned = 0;
    WORD signal = 0;
    status = Navigator->ReadEntries(&at, skip, count, returnCode, n, mask, &buffer, &length,
                                   wantSkipped ? &skipped : nullptr, &returned, &signal);
    if (status) return status;
    if (!buffer) return WYWARN_NOT_FOUND;
    // Size of the fixed part ahead of each position: full-text entries carry one more word, which
    // also moves the unread word read by IsUnread.
    const DWORD header = fullText ? 12 : 10;
    std::vector<DWORD> offsets;
    {
        const wy::MemLock lock(buffer);
        const unsigned char* data = lock.get();
        DWORD offset = 0;
        status = data ? 0 : WYERR_CORRUPT;
        // Every entry: its header, its position (the used part) and its summary, all inside the
        // buffer; a buffer that does not hold together is refused.
        for (DWORD i = 0; i < returned && status == 0; ++i) {
            // The 4 spare bytes ensure that the level word lies inside the buffer before it is
            // read. The level is then checked against the maximum, because it determines how long
            // the position is.
            if (offset + header + 4 > length) {
                status = WYERR_CORRUPT;
                break;
            }
            const WORD level = wy::ReadWord(data + offset + header);
            if (level > COLLECTION_MAX_LEVEL) {
                status = WYERR_CORRUPT;
                break;
            }
            const DWORD summary = offset + header + COLLECTIONPOSITION_USED(level);
            if (summary + 2 > length) {
                status = WYERR_CORRUPT;
                break;
            }
            const WORD summaryLength = wy::ReadWord(data + summary);
            // The summary's length word counts itself, so less than 2 is corrupt. The check also
            // guarantees that offset moves forward on each pass.
            if (summaryLength < 2 || summary + summaryLength > length) {
                status = WYERR_CORRUPT;
                break;
            }
            offsets.push_back(offset);
            offset = summary + summaryLength;
        }
        if (status == 0 && Navigator->IsSearch() && !fullText && !offsets.empty()) {
            // A find result keeps the entries of its range only.
            const auto* first = reinterpret_cast<const COLLECTIONPOSITION*>(data + offsets[0] + header);
            if (!Navigator->IsInRange(first)) {
                status = WYWARN_NOT_FOUND;
            } else {
                const COLLECTIONPOSITION* start = Navigator->GetStart().GetCollectionPosition();
                const DWORD v = first->SiblingNumbers[first->Level];
                const DWORD b = start->SiblingNumbers[start->Level];
                // Counts how many entries of the range remain from the first one read. With a
                // range starting at b = 5 with 4 entries (5 to 8) and v = 7, forwards leaves 5 + 4
                // - 7 = 2 entries (7, 8) and backwards leaves 7 - 5 + 1 = 3 (7, 6, 5).
                const DWORD inRange = backwards ? v - b + 1 : b + Navigator->GetCount() - v;
                WY_ASSERT_TEXT(inRange, "max_entries", kModule);
                if (offsets.size() > inRange) offsets.resize(inRange);
            }
        }
    }
    if (status == 0 && offsets.empty()) status = WYWARN_NOT_FOUND;
    if (status) {
        // Only the new buffer is released on failure. The old window has not been touched yet and
        // remains usable.
        wy::Unreported(EngMemFree(buffer));
        return status;
    }
    // The old window is given up only now that the new buffer has been checked. A failure to
    // release it is returned at the end, although the new window is installed by then.
    status = Free();
    Buffer = buffer;
    BufferLength = length;
    Signal = signal;
    FullText = fullText;
    Count = static_cast<long>(offsets.size());
    // Index runs in view order whichever way the read went. A backward read of 8, 7, 6 is stored
    // as 6, 7, 8, which is why callers take Count - 1 as the entry reached after a backward read
    // and 0 after a forward one.
    if (backwards)
        Index.assign(offsets.rbegin(), offsets.rend());
    else
        Index = std::move(offsets);
    // A window holding as many entries as the whole navigator must begin at index 0. In other
    // cases the start stays unknown until GetEntryByIndex or LocalGoto works it out.
    if (counted && static_cast<DWORD>(Count) == entries) WindowStart = 0;
    // The window stays locked while it is held: every step inside it reads it.
    BufferPtr = static_cast<unsigned char*>(EngMemLock(Buffer));
    return BufferPtr ? status : wy::FirstFailure(status, WYERR_CORRUPT);
}

// ---- The entries of the window --------------------------------------------------------------------

const COLLECTIONPOSITION* WYVFEntryCache::GetEntryPosition(long index) const {
    // Points into the locked buffer, so the result is valid only while this window stays locked
    // and in place.
    return reinterpret_cast<const COLLECTIONPOSITION*>(Entry(index) + HeaderSize());
}

// Adds header, used part of the position, and summary. With a header of 10, a position of 12 and a
// summary length word of 40, the entry takes 62 bytes.
DWORD WYVFEntryCache::GetEntrySize(long index) const {
    const COLLECTIONPOSITION* p = GetEntryPosition(index);
    const DWORD summary = HeaderSize() + COLLECTIONPOSITION_USED(p->Level);
    return summary + wy::ReadWord(Entry(index) + summary);
}

// Copied bytewise because entries follow each other at lengths that vary, so the ID need not be
// aligned.
NOTEID WYVFEntryCache::GetNoteID(long index) const {
    NOTEID id;
    std::memcpy(&id, Entry(index), sizeof id);
    return id;
}

WORD WYVFEntryCache::GetLevel(long index) const { return GetEntryPosition(index)->Level; }

bool WYVFEntryCache::IsCategory(long index) const { return (GetNoteID(index) & NOTEID_CATEGORY) != 0; }

bool WYVFEntryCache::IsMainTopic(long index) const {
    return !IsCategory(index) && wy::ReadWord(Entry(index) + 6) == 0;
}

bool WYVFEntryCache::IsUnread(long index) const { return wy::ReadWord(Entry(index) + (FullText ? 10 : 8)) != 0; }

// Tells whether the window touches the end of the navigator in the given direction. With
// WindowStart 20 and 30 entries, the forward edge is reached when the navigator has 50. An unknown
// start gives false both ways, so that a search running off the window is treated as unfinished.
bool WYVFEntryCache::AtEdge(bool backwards) const {
    if (backwards) return WindowStart == 0;
    return WindowStart >= 0 && static_cast<DWORD>(WindowStart + Count) == Navigator->GetEntryCount();
}

// Compares with the first and last entries before scanning, which relies on the window being in
// view order. A position beyond either end is kOutside and may be read from the engine; one
// between the ends that matches no entry is kNone. An empty window answers kOutside.
long WYVFEntryCache::FindPosition(const COLLECTIONPOSITION* position) const {
    WY_ASSERT_TEXT(BufferPtr, "CachePtr", kModule);
    if (Count == 0) return kOutside;
    if (wy::ComparePositions(position, GetEntryPosition(0)) < 0) return kOutside;
    if (wy::ComparePositions(position, GetEntryPosition(Count - 1)) > 0) return kOutside;
    for (long i = 0; i < Count; ++i)
        if (wy::SamePosition(GetEntryPosition(i), position)) return i;
    return kNone;
}

// ---- Local navigation -------------------------------------------------------------------------

unsigned long WYVFEntryCache::MapMode(unsigned long mode, unsigned long* mapped) const {
    *mapped = mode;
    const WORD flags = Navigator->GetFlags();
    if (!(flags & (WYVFNavigatorBody::kFullText | WYVFNavigatorBody::kFindResult))) return 0;
    if (flags & WYVFNavigatorBody::kFullText) {
        switch (mode) {
            case 1: case 2: *mapped = 1; return 0;
            case 3: case 4: *mapped = 3; return 0;
            case 5: *mapped = 5; return 0;
            case 6: case 8: case 9: case 11: *mapped = 6; return 0;
            case 15: case 17: case 18: case 20: *mapped = 15; return 0;
            case 12: case 13: *mapped = 12; return 0;
            case 21: case 22: *mapped = 21; return 0;
            default: return WYWARN_NOT_FOUND;
        }
    }
    if (flags & WYVFNavigatorBody::kFindResult) {
        // In a categorized find result the category steps 7 and 16 become plain steps 6 and 15,
        // and the modes aimed at documents are refused. Without categories it is the reverse: mode
        // 18, for example, becomes 15 and mode 7 is refused.
        const bool categorized = (flags & WYVFNavigatorBody::kCategorized) != 0;
        switch (mode) {
            case 7: case 16:
                if (!categorized) return WYWARN_NOT_FOUND;
                *mapped = mode == 7 ? 6 : 15;
                return 0;
            case 8: case 9: case 17: case 18:
                if (categorized) return WYWARN_NOT_FOUND;
                *mapped = mode <= 9 ? 6 : 15;
                return 0;
            case 1: case 2: *mapped = 1; return 0;
            case 3: case 4: *mapped = 3; return 0;
            case 5:
                if (categorized) return WYWARN_NOT_FOUND;
                *mapped = 5;
                return 0;
            case 6: case 11: *mapped = 6; return 0;
            case 15: case 20: *mapped = 15; return 0;
            case 13: case 22:
                if (categorized) return WYWARN_NOT_FOUND;
                *mapped = mode == 13 ? 12 : 21;
                return 0;
            case 12: case 21: return 0;
            default: return WYWARN_NOT_FOUND;
        }
    }
    return 0;
}

// Answers a mapped mode from the window alone and returns an index or one of the negative results.
// Modes 1 and 3 ask for the two ends and need only the window's place; all the others start at
// Current, which the caller must have set. The window must be locked.
long WYVFEntryCache::LocalGoto(unsigned long mode) {
    WY_ASSERT_TEXT(BufferPtr, "CachePtr", kModule);
    if (mode == 1 || mode == 3) {
        const DWORD entries = Navigator->GetEntryCount();
        if (WindowStart < 0) {
            // Without a known start, the ends can be named only if the window holds the complete
            // navigator. kUnknown then makes Goto read from the engine.
            if (static_cast<DWORD>(Count) != entries) return kUnknown;
            WindowStart = 0;
        }
        if (mode == 1) return WindowStart == 0 ? 0 : kOutside;
        return static_cast<DWORD>(WindowStart + Count) == entries ? Count - 1 : kOutside;
    }
    WY_ASSERT_TEXT(Current != kUnknown, "CurrentIndex != INDEX_UNKNOWN", kModule);
    const long c = Current;
    // The main topic of a main topic is itself, and a category has none. Other entries search
    // backwards in the loop below.
    if (mode == 5) {
        if (IsMainTopic(c)) return c;
        if (IsCategory(c)) return kNone;
    }
    const bool backwards = mode == 2 || mode == 5 || (mode >= 14 && mode <= 22);
    const long step = backwards ? -1 : 1;
    const WORD level = GetLevel(c);
    long kept = c;  // modes 2 and 4: the last candidate at c's level
    // Called when the search runs off the window. If more entries may lie beyond, the answer is
    // kOutside and Goto reads them. At the true end, modes 2 and 4 settle for the last entry kept
    // at the starting level, and the other modes have no target.
    auto edge = [&]() -> long {
        if (!AtEdge(backwards)) return kOutside;
        return (mode == 2 || mode == 4) ? kept : kNone;
    };
    long i = c + step;
    if (i < 0 || i >= Count) return edge();
    // A child, if there is one, directly follows its parent, so only the next entry has to be
    // examined.
    if (mode == 0) return GetLevel(i) > level ? i : kNone;
    if (mode == 6 || mode == 15) return i;
    WORD targetLevel = level;  // mode 19: the level of the parent reached
    bool reachedParent = false;
    for (; i >= 0 && i < Count; i += step) {
        const WORD l = GetLevel(i);
        switch (mode) {
            case 2: case 4:
                // A shallower entry ends the group of siblings, so the last candidate is final.
                // With levels 1, 2, 1, 0 and mode 4 from the first entry, index 2 is kept and the
                // 0 stops the walk.
                if (l < level) return kept;
                if (l == level) kept = i;
                break;
            case 5: case 8: case 17:
                if (IsMainTopic(i)) return i;
                break;
            case 7: case 16:
                if (IsCategory(i)) return i;
                break;
            case 9: case 18:
                if (!IsCategory(i)) return i;
                break;
            case 10: case 14:
                if (l < level) return i;
                break;
            case 11: case 20:
                if (l == level) return i;
                // A shallower entry means the siblings under this parent are used up; an entry at
                // the same level further on would belong to another parent.
                if (l < level) return kNone;
                break;
            case 12: case 21:
                if (IsUnread(i)) return i;
                break;
            case 13: case 22:
                if (IsUnread(i) && IsMainTopic(i)) return i;
                break;
            case 19:
                // Runs in two stages: first back to the parent, then on to the previous entry at
                // the parent's level. From the last of levels 1, 2, 1, 2 the parent is index 2 and
                // the answer is index 0. An entry shallower than the parent ends the search with
                // kNone.
                if (!reachedParent) {
                    if (l < level) {
                        reachedParent = true;
                        targetLevel = l;
                    }
                } else {
                    if (l == targetLevel) return i;
                    if (l < targetLevel) return kNone;
                }
                break;
            default:
                wy::Throw(WYERR_INVALID_PARAMETER);
        }
    }
    return edge();
}

// ---- Entry points -------------------------------------------------------------------------------

unsigned long WYVFEntryCache::MakeEntry(long index, WYVFEntry* entry) {
    WY_ASSERT_TEXT(entry && index >= 0 && index < Count, "entry && vfentry", kModule);
    const DWORD header = HeaderSize();
    const COLLECTIONPOSITION* cached = GetEntryPosition(index);
    const DWORD summaryAt = header + COLLECTIONPOSITION_USED(cached->Level);
    const WORD summaryLength = wy::ReadWord(Entry(index) + summaryAt);
    return Navigator->MakeEntry(cached, Entry(index), header, Entry(index) + summaryAt, summaryLength, entry);
}

// Tries three ways in order of cost: the neighbour of the current entry, a local search in the
// window, and a new window planned by the navigator. The position and entry are the caller's;
// Current remembers where the last step ended, so that a walk stays on the first way.
unsigned long WYVFEntryCache::Goto(unsigned long mode, WYVFPosition* position, WYVFEntry* entry) {
    WY_ASSERT_TEXT(Navigator && position, "Navigator && position", kModule);
    if (Maximum == 0) return wy::kCacheOff;
    COLLECTIONPOSITION* pos = position->GetCollectionPosition();
    unsigned long mapped = mode;
    const unsigned long refused = MapMode(mode, &mapped);
    if (refused) return refused;

    long answer = kUnknown;
    int currentIsCategory = -1;
    // The step of a walk, to the next or previous entry from the window's current entry, needs
    // no search.
    if ((mapped == 6 || mapped == 15) && BufferPtr && Current >= 0 && Current < Count &&
        wy::SamePosition(GetEntryPosition(Current), pos)) {
        // A step that leaves the window keeps answer negative and falls through to the slower
        // ways. With Count 30 and Current 29, mode 6 gives 30, which is refused here.
        const long step = mapped == 6 ? Current + 1 : Current - 1;
        if (step >= 0 && step < Count) answer = step;
    }
    if (answer < 0 && Count > 0) {
        const WindowLock lock(this);
        bool usable = true;
        // The first and last entries do not depend on where the caller stands, so the position is
        // not looked up for modes 1 and 3.
        if (mapped != 1 && mapped != 3) {
            if (!(Current >= 0 && Current < Count && wy::SamePosition(GetEntryPosition(Current), pos))) {
                const long found = FindPosition(pos);
                // The position falls between the window's ends yet matches no entry, so it is not
                // a place in this navigator that a step can start from.
                if (found == kNone) return WYERR_INVALID_PARAMETER;
                if (found == kOutside)
                    usable = false;
                else
                    Current = found;
            }
        }
        if (usable) {
            // In full-text and find results each entry counts as its own main topic, so the answer
            // is the current entry.
            if (mapped == 5 && (Navigator->GetFlags() & (WYVFNavigatorBody::kFullText | WYVFNavigatorBody::kFindResult))) {
                answer = Current;
            } else {
                answer = LocalGoto(mapped);
                if (answer == kNone) return WYWARN_NOT_FOUND;
            }
            // Passes on what the window already shows about the current entry. The value stays -1
            // when that is not known.
            if (answer < 0 && Current >= 0) currentIsCategory = IsCategory(Current) ? 1 : 0;
        }
    }
    if (answer < 0) {
        COLLECTIONPOSITION work;
        // Planning works on a copy, so the caller's position is unchanged if the plan or the read
        // fails.
        std::memcpy(&work, pos, sizeof work);
        WYVFNavigatorBody::ReadPlan plan;
        // The navigator gets the original mode, not the mapped one.
        unsigned long status = Navigator->PlanGoto(mode, &work, entry != nullptr, currentIsCategory, true, &plan);
        if (status) return status;
        // The navigator has settled the move itself, and no window was read. The window's current
        // entry no longer matches the caller's position, so it is forgotten.
        if (plan.done) {
            Current = kUnknown;
            std::memcpy(pos, &work, sizeof work);
            return 0;
        }
        status = Fill(&work, plan.skip, plan.skipCount, plan.backwards ? 1 : 0);
        if (status) return status;
        answer = plan.backwards ? Count - 1 : 0;
    }
    // Has to follow Fill, which resets Current through Free.
    Current = answer;
    // Held to the end of the method, because both MakeEntry and the assignment to *position read
    // the buffer. The position is set last, so a failing MakeEntry leaves it alone.
    const WindowLock lock(this);
    if (entry) {
        const unsigned long made = MakeEntry(answer, entry);
        if (made) return made;
    }
    *position = GetEntryPosition(answer);
    return 0;
}

unsigned long WYVFEntryCache::GetEntry(WYVFPosition* position, WYVFEntry* entry) {
    WY_ASSERT_TEXT(Navigator && entry, "Navigator && entry", kModule);
    if (Maximum == 0) return wy::kCacheOff;
    const COLLECTIONPOSITION* pos = position->GetCollectionPosition();
    long found = kOutside;
    if (Count > 0) {
        const WindowLock lock(this);
        found = FindPosition(pos);
        if (found == kNone) return WYWARN_NOT_FOUND;
    }
    if (found == kOutside) {
        // Nothing is skipped, so the new window starts at the requested position itself and the
        // entry is at index 0.
        const unsigned long status = Fill(pos, 0, 0, 0);
        if (status) return status;
        found = 0;
    }
    Current = found;
    const WindowLock lock(this);
    return MakeEntry(found, entry);
}

unsigned long WYVFEntryCache::GetEntryByIndex(unsigned long index, unsigned long current, WYVFPosition* position,
                                              WYVFEntry* entry) {
    WY_ASSERT_TEXT(Navigator && position && entry, "Navigator && current_position && entry", kModule);
    if (Maximum == 0) return wy::kCacheOff;
    // Here current is the index that belongs to position. Finding that position in the window
    // fixes the window's start: current 25 found at slot 5 gives WindowStart 20. The test i <=
    // current keeps the start from becoming negative.
    if (Count > 0 && WindowStart < 0 && current > 0) {
        long i;
        {
            const WindowLock lock(this);
            i = FindPosition(position->GetCollectionPosition());
        }
        if (i == kNone) return WYWARN_NOT_FOUND;
        if (i >= 0 && static_cast<unsigned long>(i) <= current) WindowStart = static_cast<long>(current) - i;
    }
    long answer;
    if (Count > 0 && WindowStart >= 0 && index >= static_cast<unsigned long>(WindowStart) &&
        index < static_cast<unsigned long>(WindowStart + Count)) {
        answer = static_cast<long>(index) - WindowStart;
    } else {
        const bool fullText = Navigator->IsFTSearch();
        bool backwards;
        DWORD distance;
        WORD skip;
        if (index < current) {
            distance = static_cast<DWORD>(current - index);
            backwards = true;
            skip = fullText ? NAVIGATE_PREV_HIT : NAVIGATE_PREV;
            // Chooses the shorter walk. From current 100 to index 80 it goes back 20; to index 10
            // it would go back 90, so it goes forward 10 from the start instead. Setting current
            // to 0 selects the start position below.
            if (index < distance) {
                distance = static_cast<DWORD>(index);
                skip = fullText ? NAVIGATE_NEXT_HIT : NAVIGATE_NEXT;
                current = 0;
            }
        } else {
            distance = static_cast<DWORD>(index - current);
            backwards = false;
            skip = fullText ? NAVIGATE_NEXT_HIT : NAVIGATE_NEXT;
        }
        const COLLECTIONPOSITION* from =
            current == 0 ? Navigator->GetStart().GetCollectionPosition() : position->GetCollectionPosition();
        const unsigned long status = Fill(from, skip, distance, backwards ? 1 : 0);
        if (status) return status;
        answer = backwards ? Count - 1 : 0;
        // Derives the start from the entry just reached. A backward read of 30 entries ending at
        // index 80 puts it in slot 29, so the window starts at 51.
        WindowStart = static_cast<long>(index) - answer;
    }
    Current = answer;
    const WindowLock lock(this);
    const unsigned long made = MakeEntry(answer, entry);
    if (made) return made;
    *position = GetEntryPosition(answer);
    return 0;
}
