// The navigator body: one open collection with the range of entries it covers, the reads of
// entries, navigation in the 23 modes over a plain, full-text or find-result navigator,
// positional access, the entry count, refreshing, the ID table of its documents and deleting
// entries.
#include "wyviewint.h"
#include "wydocument.h"

#include <cstring>

namespace {

constexpr const char* kModule = "vnavbody";

// Engine navigation code of each mode for a plain navigator.
constexpr WORD kModeCodes[23] = {4, 0, 7, 1, 8, 11, 1, 41, 12, 43, 19, 5, 10, 18, 3, 9, 42, 13, 44, 20, 6, 21, 34};

constexpr WORD kMaskNoteID = READ_MASK_NOTEID;
constexpr WORD kMaskEntry = 0x8485;
// The plain entry mask with the bit 0x0200 added.
constexpr WORD kMaskFullTextEntry = 0x8685;

// Modes 12 and 13 look forward and 21 and 22 backward. Goto refuses all four unless the body was
// opened with an unread list.
bool isUnreadMode(unsigned long mode) { return mode == 12 || mode == 13 || mode == 21 || mode == 22; }

void copyPosition(COLLECTIONPOSITION* to, const COLLECTIONPOSITION* from) { std::memcpy(to, from, sizeof *to); }

}  // namespace

// ---- Construction and closing -------------------------------------------------------------------

void WYVFNavigatorBody::ResetState() {
    // Serves both the constructor and Close. The handles are overwritten, not released, so
    // whatever they hold must have been freed before this runs.
    Collection = 0;
    Count = 0;
    Flags = 0;
    IDTable = NULLHANDLE;
    // The minimum time; the engine cannot fail to give it for selector 0.
    Refreshed = TIMEDATE{};
    wy::Unreported(EngTimeSetSpecial(0, &Refreshed));
    UnreadList = NULLHANDLE;
    // What the methods answer while no collection is open. A failed construction replaces it with
    // its own reason, so later calls still tell why the navigator never opened.
    ClosedStatus = WYERR_NO_COLLECTION;
}

// Opens the collection and reads the first entry of the range, which settles the start, the level
// limits and whether the navigator is categorized. A failure is reported through status and kept
// in ClosedStatus; the body then exists but is closed. With wy::kOpenFindResult, levels carries
// the number of entries found and not a number of levels.
WYVFNavigatorBody::WYVFNavigatorBody(WYViewFolderBody* view, unsigned long* status, DBHANDLE entryDatabase,
                                     WYVFPosition* start, unsigned long levels, unsigned long flags)
    : WYBody(view ? view->GetSession() : nullptr), ViewOpenFlags(static_cast<std::uint32_t>(flags)) {
    ResetState();
    Cache.Initialize(this);
    WY_ASSERT_TEXT(status, "error", kModule);
    *status = 0;
    unsigned long result = 0;
    try {
        WY_ASSERT(view, kModule);
        if (start && !start->GetCollectionPosition()) {
            result = WYERR_UNINITIALIZED_ARGUMENT;
        } else if (flags & WYVFOPENFLAGS_USE_UNREAD_LIST) {
            // The unread marks are those of the documents the entries are.
            char user[MAXUSERNAME + 1] = {};
            STATUS s = EngNameGetUserName(user);
            if (s == NOERROR)
                s = EngDbGetUnreadTable(entryDatabase, user, static_cast<WORD>(std::strlen(user)), TRUE, &UnreadList);
            if (s != NOERROR) result = s;
        }
        // Not looked up once an earlier step has failed, as the handle would not be used.
        const DBHANDLE viewDatabase = result ? NULLHANDLE : view->GetDatabaseBody()->GetDatabaseHandle();
        if (result == 0) {
            WORD open = static_cast<WORD>(flags & 0xFFFF);
            // The start and count of a find result describe entries found earlier. Updating the
            // index at this point could shift them, so that flag is left out.
            if (!(flags & wy::kOpenFindResult)) open |= COLLECTION_OPEN_UPDATE;
            HCOLLECTION collection = 0;
            const STATUS s = EngCollectionOpen(viewDatabase, entryDatabase, view->GetNoteID(), open, UnreadList,
                                               &collection, nullptr, nullptr, nullptr, nullptr);
            if (s != NOERROR)
                result = s;
            else
                Collection = collection;
        }
        if (result == 0) {
            // A given start that is not a find result names the parent of the range, so the first
            // read steps down to its first child. The read also moves Start there: a start of 2.3
            // becomes 2.3.1 if that is its first child. A find result begins at the start itself.
            WORD skip = 0;
            DWORD skipCount = 0;
            if (start) {
                Start = *start;
                if (!(flags & wy::kOpenFindResult)) {
                    skip = NAVIGATE_CHILD;
                    skipCount = 1;
                }
            }
            MEMHANDLE buffer = NULLHANDLE;
            DWORD returned = 0;
            unsigned long read = ReadEntries(Start.GetCollectionPosition(), skip, skipCount, 0, 1, kMaskNoteID,
                                             &buffer, nullptr, nullptr, &returned, nullptr);
            if (read == 0) {
                {
                    const wy::MemLock lock(buffer);
                    if (lock.get()) {
                        NOTEID first;
                        std::memcpy(&first, lock.get(), sizeof first);
                        // The first entry decides for the whole navigator. PlanGoto relies on this
                        // flag to rule out modes or to choose their navigation.
                        if (first & NOTEID_CATEGORY) Flags |= kCategorized;
                    }
                }
                read = EngMemFree(buffer);
            }
            // An empty view is a valid navigator with a known count of 0. Finding nothing under a
            // given start is an error instead, reported below as WYERR_NO_MATCH.
            if (read == 0 || (read == WYWARN_NOT_FOUND && !start)) {
                if (read != 0) {
                    Flags |= kCountKnown;
                    Count = 0;
                }
                if (start && read == 0) {
                    COLLECTIONPOSITION* p = Start.GetCollectionPosition();
                    Flags |= kPositioned;
                    if (flags & wy::kOpenFindResult) {
                        // The entries found are consecutive siblings, so both limits are the level
                        // of the first. The count is known at once and need not be read from the
                        // collection.
                        p->MinLevel = static_cast<BYTE>(p->Level);
                        p->MaxLevel = static_cast<BYTE>(p->Level);
                        Count = static_cast<DWORD>(levels);
                        Flags |= kFindResult | kCountKnown;
                    } else {
                        p->MinLevel = static_cast<BYTE>(p->Level);
                        // The range covers the given number of levels counting the first one.
                        // Children at level 1 with levels 2 give 1 + 2 - 1 = 2, so levels 1 and 2
                        // belong to it. Zero levels means down to the deepest, and larger results
                        // are cut to that.
                        unsigned long maximum = levels > 0 ? p->MinLevel + levels - 1 : COLLECTION_MAX_LEVEL;
                        if (maximum > COLLECTION_MAX_LEVEL) maximum = COLLECTION_MAX_LEVEL;
                        p->MaxLevel = static_cast<BYTE>(maximum);
                    }
                }
                EngTimeNow(&Refreshed);
                // Set only on success. Holding the view keeps it in place for as long as the
                // collection is open.
                View = view;
            } else {
                result = read == WYWARN_NOT_FOUND ? WYERR_NO_MATCH : read;
                // The read's status is the one to report, so a failed close here is passed over.
                wy::Unreported(EngCollectionClose(Collection));
                Collection = 0;
            }
        }
    } catch (unsigned long thrown) {
        // A status thrown along the way ends up in the same place as a returned one, with the
        // collection closed first.
        result = thrown;
        if (Collection) {
            wy::Unreported(EngCollectionClose(Collection));
            Collection = 0;
        }
    }
    if (result) {
        // The destructor's Close returns at once for a body without a collection, so the unread
        // list has to be destroyed here.
        if (UnreadList) wy::Unreported(EngIdTableDestroy(UnreadList));
        UnreadList = NULLHANDLE;
        ClosedStatus = static_cast<std::uint32_t>(result);
        *status = result;
    }
}

WYVFNavigatorBody::~WYVFNavigatorBody() {
    try {
        // Out of the view's list before the view is let go of below: a view that this closes
        // closes the navigators of its list.
        if (WYViewFolderBody* view = GetViewBody()) view->ForgetNavigator(this);
        wy::Unreported(Close());
    } catch (...) {
        // A destructor cannot report a failed close.
    }
    // Close does nothing for a body whose collection is not open, so the cache is reset here as
    // well.
    wy::Unreported(Cache.Reset());
}

WYCLASSID WYVFNavigatorBody::GetClassID() const { return WYCLASSID_WYVFNAVIGATORBODY; }

void WYVFNavigatorBody::HandleReleased() {
    // The last thing done here: the view's close may let go of this body.
    if (WYViewFolderBody* view = GetViewBody()) view->CloseIfLastHandle(0);
}

// Releases the collection and the tables, going on after a failure so that nothing stays behind. A
// second call finds no collection and returns 0. ID tables handed out by GetIDTable end here too.
unsigned long WYVFNavigatorBody::Close() {
    if (!Collection) return 0;
    unsigned long status = EngCollectionClose(Collection);
    if (IDTable) status = wy::FirstFailure(status, EngIdTableDestroy(IDTable));
    if (UnreadList) status = wy::FirstFailure(status, EngIdTableDestroy(UnreadList));
    // Runs after the handles above are released, because it overwrites them.
    ResetState();
    Start.Reset();
    status = wy::FirstFailure(status, Cache.Reset());
    // Letting go of the view may close it, and a closing view closes the navigators of its list.
    // Collection is already 0 by now, so a Close that comes back to this body returns at once.
    View = WYViewFolder();
    return status;
}

// ---- Reading entries ----------------------------------------------------------------------------

unsigned long WYVFNavigatorBody::ReadEntries(COLLECTIONPOSITION* position, WORD skip, DWORD skipCount,
                                             WORD returnCode, DWORD returnCount, DWORD mask, MEMHANDLE* buffer,
                                             WORD* length, DWORD* skipped, DWORD* returned, WORD* signal) {
    // The position is both input and output: the engine moves it to where the read ends, so
    // callers that must keep theirs pass a copy. On a 0 result with entries asked for, the caller
    // owns the buffer and must free it; otherwise the buffer handle is null.
    WY_ASSERT_TEXT(Collection, "Collection", kModule);
    // Cleared first so that an early failure leaves no old values for the caller to take as
    // results.
    if (buffer) *buffer = NULLHANDLE;
    if (length) *length = 0;
    if (returned) *returned = 0;
    if (skipped) *skipped = 0;
    const STATUS status = QIFReadEntries(Collection, position, skip, skipCount, returnCode, returnCount, mask, buffer,
                                         length, skipped, returned, signal);
    if (status != NOERROR) {
        if (buffer && *buffer) {
            wy::Unreported(EngMemFree(*buffer));
            *buffer = NULLHANDLE;
        }
        // Callers treat "nothing there" as an ordinary outcome, so this one error becomes a
        // warning of its own, compared without the bits outside ERR_MASK. Other errors pass
        // through unchanged.
        return (status & ERR_MASK) == ERR_NOT_FOUND ? WYWARN_NOT_FOUND : status;
    }
    // A pure skip has no buffer to judge by. The caller learns from the skipped count whether
    // anything was passed.
    if (returnCount == 0 || !buffer) return 0;
    // A read that succeeds but brings no data is reported as not found too, so that a 0 result
    // means there is a buffer to use. Length and returned count are tested only when the caller
    // asked for them.
    if (!*buffer || (length && *length == 0) || (returned && *returned == 0)) {
        if (*buffer) wy::Unreported(EngMemFree(*buffer));
        *buffer = NULLHANDLE;
        return WYWARN_NOT_FOUND;
    }
    return 0;
}

unsigned long WYVFNavigatorBody::ReadNoteIDAt(const COLLECTIONPOSITION* position, NOTEID* id) {
    // The read moves the position it is given, so it works on a copy.
    COLLECTIONPOSITION at;
    copyPosition(&at, position);
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    DWORD returned = 0;
    const unsigned long status = ReadEntries(&at, 0, 0, 0, 1, kMaskNoteID, &buffer, &length, nullptr, &returned, nullptr);
    if (status == WYWARN_NOT_FOUND) return 0xC000006AUL;
    if (status) return status;
    // Stays a failure until an ID has really been copied out, which covers a buffer that cannot be
    // locked or is too short.
    unsigned long result = 0xC000006AUL;
    {
        const wy::MemLock lock(buffer);
        if (lock.get() && length >= sizeof(NOTEID)) {
            std::memcpy(id, lock.get(), sizeof *id);
            result = 0;
        }
    }
    return wy::FirstFailure(result, EngMemFree(buffer));
}

unsigned long WYVFNavigatorBody::MakeEntry(WYVFPosition* position, MEMHANDLE buffer, DWORD length, WYVFEntry* entry) {
    // The buffer is freed on every way out but a failed assertion.
    const unsigned long status = wy::Guarded([&] {
        // The lock ends with the lambda, so the buffer is unlocked before it is freed below.
        const wy::MemLock lock(buffer);
        if (!lock.get() || !length) return 0xC0000066UL;
        return MakeEntry(position->GetCollectionPosition(), lock.get(), length, nullptr, 0, entry);
    });
    const STATUS freed = EngMemFree(buffer);
    // A failure to make the entry outranks one to free the buffer.
    return status ? status : freed;
}

unsigned long WYVFNavigatorBody::MakeEntry(const COLLECTIONPOSITION* position, const unsigned char* header,
                                           DWORD headerSize, const unsigned char* summary, DWORD summarySize,
                                           WYVFEntry* entry) {
    // An entry handle that alone holds an entry of this navigator takes the new entry in place
    // (a walk over a view makes no body per entry).
    if (WYBody* held = entry->GetBody();
        held && held->RefCount == 1 && held->GetClassID() == WYCLASSID_WYVFENTRYBODY) {
        // The reference count of 1 matters: a body shared with another handle would change under
        // that handle if it were reloaded here. Only an entry of this navigator that holds data is
        // reused.
        auto* reused = static_cast<WYVFEntryBody*>(held);
        if (reused->GetNavigatorBody() == this && reused->GetDataSize())
            return wy::Guarded(
                [&] { return reused->Reload(this, position, header, headerSize, summary, summarySize); });
    }
    WYVFEntryBody* body = nullptr;
    unsigned long status = 0;
    try {
        // The constructor reports most directly through status, and then the half-made body must
        // be deleted here. If it throws, the language frees the memory and only the status is
        // passed on.
        body = new WYVFEntryBody(this, position, header, headerSize, summary, summarySize, &status);
    } catch (unsigned long thrown) {
        return thrown;
    }
    if (status) {
        delete body;
        return status;
    }
    *entry = body;
    return 0;
}

// ---- Ranges -------------------------------------------------------------------------------------

int WYVFNavigatorBody::IsInRange(const WYVFPosition* position) const {
    WY_ASSERT_TEXT(position, "position", kModule);
    return IsInRange(position->GetCollectionPosition());
}

// Tells whether a position lies in the part of the view this navigator covers. The last number of
// a position stands at index Level, so 2.5 has level 1.
int WYVFNavigatorBody::RangeHolds(const COLLECTIONPOSITION* p) const {
    WY_ASSERT_TEXT(p, "position", kModule);
    if (p->Level > COLLECTION_MAX_LEVEL) return 0;
    const COLLECTIONPOSITION* s = Start.GetCollectionPosition();
    // A full-text position is a single hit number from 1 to Count at level 0.
    if (Flags & kFullText) return p->Level == 0 && p->SiblingNumbers[0] >= 1 && p->SiblingNumbers[0] <= Count;
    if (Flags & kFindResult) {
        // The position must share the parent of the first entry found and lie among the Count
        // siblings from it. With start 2.5 and a count of 3, 2.5 to 2.7 are in range; for 2.8 the
        // difference 8 - 5 = 3 is no longer below 3. Comparing the difference avoids a sum that
        // could overflow.
        if (p->Level != s->Level) return 0;
        for (unsigned i = 0; i < s->Level; ++i)
            if (p->SiblingNumbers[i] != s->SiblingNumbers[i]) return 0;
        const DWORD first = s->SiblingNumbers[s->Level];
        const DWORD at = p->SiblingNumbers[p->Level];
        return at >= first && at - first < Count;
    }
    if (Flags & kPositioned) {
        WY_ASSERT_TEXT(s->Level && s->Level == s->MinLevel, "start->Level && start->Level == start->MinLevel", kModule);
        if (p->Level < s->MinLevel || p->Level > s->MaxLevel) return 0;
        for (unsigned i = 0; i < s->Level; ++i)
            if (p->SiblingNumbers[i] != s->SiblingNumbers[i]) return 0;
        return 1;
    }
    return 1;
}

// ---- Navigation ---------------------------------------------------------------------------------

unsigned long WYVFNavigatorBody::PlanGoto(unsigned long mode, COLLECTIONPOSITION* pos, bool wantEntry,
                                          int currentIsCategory, bool cacheRead, ReadPlan* plan) {
    *plan = ReadPlan();
    // Turns a mode into the arguments of one ReadEntries call and may move pos on the way, so
    // callers pass a working copy. When done is set, pos is already the answer and nothing needs
    // reading. A currentIsCategory below 0 means not known, and the entry is then read if the mode
    // depends on it.
    plan->returnCount = wantEntry ? 1 : 0;
    plan->backwards = mode == 2 || mode == 3 || mode == 5 || mode >= 14;
    const COLLECTIONPOSITION* start = Start.GetCollectionPosition();

    if (Flags & kFullText) {
        plan->skip = NAVIGATE_CURRENT_HIT;
        plan->returnCode = NAVIGATE_CURRENT_HIT;
        plan->mask = kMaskFullTextEntry;
        plan->wantSkipped = false;
        // Hits are numbered without gaps, so most moves are plain arithmetic. With 5 hits, next
        // from 4 gives 5 and next from 5 finds nothing; previous from 2 gives 1 and previous from
        // 1 finds nothing.
        DWORD t = pos->SiblingNumbers[0];
        switch (mode) {
            case 1: case 2: t = 1; break;
            case 3: case 4: t = Count; break;
            case 5: break;
            case 6: case 8: case 9: case 11:
                if (t >= Count) return WYWARN_NOT_FOUND;
                ++t;
                break;
            case 15: case 17: case 18: case 20:
                if (t < 2) return WYWARN_NOT_FOUND;
                --t;
                break;
            case 12: case 13:
                // Which hit is unread cannot be worked out from its number, so the engine
                // searches, and the skipped count will show whether it moved.
                plan->skip = NAVIGATE_NEXT_UNREAD_HIT;
                plan->skipCount = 1;
                plan->wantSkipped = true;
                break;
            case 21: case 22:
                plan->skip = NAVIGATE_PREV_UNREAD_HIT;
                plan->skipCount = 1;
                plan->wantSkipped = true;
                break;
            default:
                return WYWARN_NOT_FOUND;
        }
        // Nothing lies before the first hit or after the last one, so a cache read runs forward
        // from the first and backward from the last.
        if (cacheRead && mode == 2) plan->backwards = false;
        if (cacheRead && mode == 4) plan->backwards = true;
        if (!isUnreadMode(mode)) {
            // The computed hit number becomes the position itself. Without an entry to return, no
            // read is needed.
            pos->Level = 0;
            pos->SiblingNumbers[0] = t;
            if (!wantEntry) plan->done = true;
        }
        return 0;
    }

    if (!(Flags & kFindResult)) {
        WORD modifiers = 0;
        // Level limits keep the engine inside the range below the start. The upper one is passed
        // only when it is tighter than the deepest level a collection has.
        if (Flags & kPositioned) {
            pos->MinLevel = start->MinLevel;
            modifiers = NAVIGATE_MINLEVEL;
            if (start->MaxLevel < COLLECTION_MAX_LEVEL) {
                WY_ASSERT_TEXT(start->MaxLevel, "startpos->MaxLevel", kModule);
                pos->MaxLevel = start->MaxLevel;
                modifiers |= NAVIGATE_MAXLEVEL;
            }
        }
        plan->skip = static_cast<WORD>(kModeCodes[mode] | modifiers);
        plan->skipCount = 1;
        plan->returnCode = 0;
        plan->mask = kMaskEntry;
        switch (mode) {
            case 1:
                // The start of the range is known without searching. With an entry wanted, it is
                // read in place with a skip of 0.
                copyPosition(pos, start);
                if (!wantEntry) {
                    plan->done = true;
                    return 0;
                }
                plan->skipCount = 0;
                plan->wantSkipped = false;
                break;
            case 2: case 4: case 5:
                // Goto takes a skipped count of 0 as not found. These modes may rightly end on the
                // entry they began at, so no count is asked for.
                plan->wantSkipped = false;
                break;
            case 3:
                // As far as the collection goes; the last entry itself is an answer too.
                plan->skipCount = 0xFFFFFFFF;
                plan->skip |= NAVIGATE_CONTINUE;
                // One entry is read even if the caller wants none, because a read without entries
                // cannot show that nothing is there. Goto frees the buffer in that case.
                if (plan->returnCount < 1) plan->returnCount = 1;
                plan->wantSkipped = false;
                break;
            default:
                break;
        }
        // Without categories there is nothing for these two modes to reach, so the engine is not
        // asked.
        if ((mode == 7 || mode == 16) && !(Flags & kCategorized)) return WYWARN_NOT_FOUND;
        // In a categorized view the outcome of these modes depends on whether the current entry is
        // a category. A caller that knows passes it in and saves the extra read.
        if ((mode == 5 || mode == 8 || mode == 13) && (Flags & kCategorized)) {
            bool category;
            if (currentIsCategory >= 0) {
                category = currentIsCategory != 0;
            } else {
                NOTEID id = 0;
                const unsigned long read = ReadNoteIDAt(pos, &id);
                if (read) return read;
                category = (id & NOTEID_CATEGORY) != 0;
            }
            if (category) {
                if (mode == 5) return WYWARN_NOT_FOUND;
                // From a category the table's code for mode 8 does not apply; the next entry that
                // is not a category is taken instead.
                if (mode == 8) plan->skip = static_cast<WORD>(NAVIGATE_NEXT_NONCATEGORY | modifiers);
                if (mode == 13) {
                    // Mode 13 from a category first steps to the next entry that is not one and
                    // reads its unread flag. This moves pos. If that entry is unread it is the
                    // answer; if not, the plan keeps the code from the table and searches on from
                    // there.
                    MEMHANDLE buffer = NULLHANDLE;
                    WORD length = 0;
                    DWORD returned = 0;
                    unsigned long read =
                        ReadEntries(pos, static_cast<WORD>(NAVIGATE_NEXT_NONCATEGORY | modifiers), 1, 0, 1,
                                    READ_MASK_INDEXANYUNREAD, &buffer, &length, nullptr, &returned, nullptr);
                    if (read == WYWARN_NOT_FOUND) return 0xC000006AUL;
                    if (read) return read;
                    WORD unread = 0;
                    {
                        const wy::MemLock lock(buffer);
                        if (lock.get() && length >= 2) unread = wy::ReadWord(lock.get());
                    }
                    read = EngMemFree(buffer);
                    if (read) return read;
                    if (unread) {
                        if (!wantEntry) {
                            plan->done = true;
                            return 0;
                        }
                        // The position already stands on the unread entry, so it is read in place,
                        // and no skipped count may be asked for because nothing is skipped.
                        plan->skip = static_cast<WORD>(NAVIGATE_CURRENT | modifiers);
                        plan->skipCount = 0;
                        plan->wantSkipped = false;
                    }
                }
            }
        }
        return 0;
    }

    // A find result: the count consecutive siblings from the start's at the start's level.
    plan->skip = 0;
    plan->skipCount = 0;
    plan->returnCode = 0;
    plan->mask = kMaskEntry;
    plan->wantSkipped = false;
    const unsigned level = wy::UsedLevel(pos);
    DWORD t = pos->SiblingNumbers[level];
    const bool categorized = (Flags & kCategorized) != 0;
    const DWORD first = start->SiblingNumbers[start->Level];
    // With a first sibling of 5 and a count of 3 the last is 7. A count of 0 makes last equal
    // first, so the subtraction cannot wrap.
    const DWORD last = first + (Count ? Count - 1 : 0);
    unsigned long m = mode;
    // The entries of a find result are treated as one kind, so a move to the next or previous
    // category is either a plain step or impossible. The modes for entries that are not categories
    // are handled the other way round.
    if (m == 7 || m == 16) {
        if (!categorized) return WYWARN_NOT_FOUND;
        m = m == 7 ? 6 : 15;
    } else if (m == 8 || m == 9 || m == 17 || m == 18) {
        if (categorized) return WYWARN_NOT_FOUND;
        m = m <= 9 ? 6 : 15;
    }
    bool skipCode = false;
    switch (m) {
        case 1: case 2: t = first; break;
        case 3: case 4: t = last; break;
        case 5:
            if (categorized) return WYWARN_NOT_FOUND;
            break;
        case 6: case 11:
            // Stepping stays between first and last, since siblings outside them exist in the view
            // but were not found.
            if (t >= last) return WYWARN_NOT_FOUND;
            ++t;
            break;
        case 15: case 20:
            if (t <= first) return WYWARN_NOT_FOUND;
            --t;
            break;
        case 13:
            if (categorized) return WYWARN_NOT_FOUND;
            [[fallthrough]];
        case 12:
            plan->skip = NAVIGATE_NEXT_UNREAD;
            plan->skipCount = 1;
            skipCode = true;
            break;
        case 22:
            if (categorized) return WYWARN_NOT_FOUND;
            [[fallthrough]];
        case 21:
            plan->skip = NAVIGATE_PREV_UNREAD;
            plan->skipCount = 1;
            skipCode = true;
            break;
        default:
            return WYWARN_NOT_FOUND;
    }
    if (cacheRead && mode == 2) plan->backwards = false;
    if (cacheRead && mode == 4) plan->backwards = true;
    pos->MinLevel = start->MinLevel;
    pos->MaxLevel = start->MaxLevel;
    if (skipCode) {
        plan->wantSkipped = true;
        // The level limits hold the engine to the right level but not to the siblings found, so
        // Goto has to test the position it arrives at.
        plan->checkRange = true;
    } else {
        // Siblings are consecutive, so the target is reached by changing just the number at the
        // current level.
        pos->SiblingNumbers[level] = t;
        if (!wantEntry) {
            plan->done = true;
            return 0;
        }
    }
    plan->skip |= NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL;
    return 0;
}

// Moves position as mode tells and, if entry is not null, also reads the entry there. The cache is
// tried first; without it PlanGoto lays out one read, which is carried out and checked here.
unsigned long WYVFNavigatorBody::Goto(unsigned long mode, WYVFPosition* position, WYVFEntry* entry) {
    if (!Collection) return ClosedStatus;
    // Only a count that is already known is used; finding it out for this test would cost a walk
    // through the collection.
    if (IsCountKnown() && Count == 0) return WYWARN_NOT_FOUND;
    WY_ASSERT_TEXT(position, "position", kModule);
    COLLECTIONPOSITION* pos = position->GetCollectionPosition();
    if (!pos) return WYERR_UNINITIALIZED_ARGUMENT;
    if (mode >= 23 || !IsInRange(pos)) return WYERR_INVALID_PARAMETER;
    if (isUnreadMode(mode) && !UnreadList) return WYERR_NEEDS_UNREAD_LIST;
    const unsigned long cached = Cache.Goto(mode, position, entry);
    // Any other value is the final answer, an error or "not found" included.
    if (cached != wy::kCacheOff) return cached;

    // A failed plan or read must leave the caller's position where it was, so both work on a copy.
    COLLECTIONPOSITION work;
    copyPosition(&work, pos);
    ReadPlan plan;
    unsigned long status = PlanGoto(mode, &work, entry != nullptr, -1, false, &plan);
    if (status) return status;
    if (plan.done) {
        copyPosition(pos, &work);
        return 0;
    }
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    DWORD skipped = 0;
    status = ReadEntries(&work, plan.skip, plan.skipCount, plan.returnCode, plan.returnCount, plan.mask,
                         plan.returnCount ? &buffer : nullptr, plan.returnCount ? &length : nullptr,
                         plan.wantSkipped ? &skipped : nullptr, nullptr, nullptr);
    if (status) return status;
    // A read may succeed without having moved, which means there was no entry in that direction.
    // An unread search in a find result may also have left the entries found.
    if ((plan.wantSkipped && skipped == 0) || (plan.checkRange && !IsInRange(&work))) status = WYWARN_NOT_FOUND;
    if (status || !entry) {
        // The buffer can be there although no entry is wanted, as with mode 3. After a failure its
        // freeing is not reported, so that the first status survives.
        if (buffer && status)
            wy::Unreported(EngMemFree(buffer));
        else if (buffer)
            status = EngMemFree(buffer);
        if (status == 0) copyPosition(pos, &work);
        return status;
    }
    copyPosition(pos, &work);
    // MakeEntry takes over the buffer and frees it.
    return MakeEntry(position, buffer, length, entry);
}

unsigned long WYVFNavigatorBody::GetEntry(WYVFPosition* position, WYVFEntry* entry) {
    if (!Collection) return ClosedStatus;
    if (IsCountKnown() && Count == 0) return WYERR_NO_ENTRIES;
    WY_ASSERT_TEXT(position && entry, "position && entry", kModule);
    COLLECTIONPOSITION* pos = position->GetCollectionPosition();
    if (!pos) return WYERR_UNINITIALIZED_ARGUMENT;
    // A position outside the range is told apart from one inside it that has no entry, which gives
    // WYERR_INVALID_PARAMETER below.
    if (!IsInRange(pos)) return WYERR_OUT_OF_RANGE;
    const unsigned long cached = Cache.GetEntry(position, entry);
    if (cached != wy::kCacheOff) return cached;
    // Only the copy goes to the engine; the position itself is used unchanged for the new entry.
    COLLECTIONPOSITION work;
    copyPosition(&work, pos);
    const bool fullText = IsFTSearch();
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    const unsigned long status =
        ReadEntries(&work, 0, 0, fullText ? NAVIGATE_CURRENT_HIT : 0, 1, fullText ? kMaskFullTextEntry : kMaskEntry,
                    &buffer, &length, nullptr, nullptr, nullptr);
    if (status == WYWARN_NOT_FOUND) return WYERR_INVALID_PARAMETER;
    if (status) return status;
    return MakeEntry(position, buffer, length, entry);
}

// Index counts from 0, and current is the index of the entry that position stands at. A current of
// 0 means counting from the start, whatever position holds.
unsigned long WYVFNavigatorBody::GetEntryByIndex(unsigned long index, unsigned long current, WYVFPosition* position,
                                                 WYVFEntry* entry) {
    if (!Collection) return ClosedStatus;
    if (IsCountKnown() && Count == 0) return WYERR_NO_ENTRIES;
    WY_ASSERT_TEXT(position && entry, "current_position && entry", kModule);
    // Searches know their count from the beginning, so a bad index is caught without a read.
    if (IsSearch() && index >= Count) return WYERR_SUBSCRIPT;
    if (!position->GetCollectionPosition()) return WYERR_UNINITIALIZED_ARGUMENT;
    const unsigned long cached = Cache.GetEntryByIndex(index, current, position, entry);
    if (cached != wy::kCacheOff) return cached == WYWARN_NOT_FOUND ? WYERR_SUBSCRIPT : cached;

    bool backwards = false;
    unsigned long distance;
    // Takes the shorter way. From 10 to 7 is 3 steps back. From 10 to 3 would be 7 back but only 3
    // from the start, so current becomes 0 and the walk goes forward. Targets after the current
    // entry are reached forward from it.
    if (index < current) {
        distance = current - index;
        backwards = true;
        if (index < distance) {
            distance = index;
            backwards = false;
            current = 0;
        }
    } else {
        distance = index - current;
    }
    COLLECTIONPOSITION work;
    copyPosition(&work, current == 0 ? Start.GetCollectionPosition() : position->GetCollectionPosition());
    const bool fullText = IsFTSearch();
    WORD skip = fullText ? (backwards ? NAVIGATE_PREV_HIT : NAVIGATE_NEXT_HIT) : (backwards ? NAVIGATE_PREV : NAVIGATE_NEXT);
    // The walk has to count only entries of the range, so the level limits of the start apply here
    // as they do in navigation.
    if (IsRestricted()) {
        const COLLECTIONPOSITION* start = Start.GetCollectionPosition();
        work.MinLevel = start->MinLevel;
        skip |= NAVIGATE_MINLEVEL;
        if (start->MaxLevel <= 30) {
            work.MaxLevel = start->MaxLevel;
            skip |= NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL;
        }
    }
    MEMHANDLE buffer = NULLHANDLE;
    WORD length = 0;
    const unsigned long status =
        ReadEntries(&work, skip, distance, fullText ? NAVIGATE_CURRENT_HIT : 0, 1,
                    fullText ? kMaskFullTextEntry : kMaskEntry, &buffer, &length, nullptr, nullptr, nullptr);
    if (status == WYWARN_NOT_FOUND) return WYERR_SUBSCRIPT;
    if (status) return status;
    // The engine can step beyond the range, for instance past the last entry below the start. The
    // buffer is not handed to MakeEntry in that case, so it is freed here.
    if (!IsInRange(&work)) {
        wy::Unreported(EngMemFree(buffer));
        position->Reset();
        return WYERR_SUBSCRIPT;
    }
    *position = &work;
    return MakeEntry(position, buffer, length, entry);
}

// Throws its failures, as the return value is the count. The first call walks the range; the
// result is kept until Refresh drops it.
unsigned long WYVFNavigatorBody::GetEntryCount() {
    if (!Collection) wy::Throw(ClosedStatus);
    if (IsCountKnown()) return Count;
    WY_ASSERT_TEXT(!IsSearch(), "!IsSearch()", kModule);
    COLLECTIONPOSITION at;
    WORD skip = NAVIGATE_NEXT;
    if (IsRestricted()) {
        copyPosition(&at, Start.GetCollectionPosition());
        WY_ASSERT_TEXT(at.Level, "ppos->Level", kModule);
        // Begins at the parent so that the first child is counted as a step. A start of 2.3.1
        // becomes 2.3 at level 1, while MinLevel stays 2, so the walk first reaches 2.3.1 and
        // stops at the end of that branch.
        --at.Level;
        skip = NAVIGATE_NEXT | NAVIGATE_MINLEVEL;
        if (at.MaxLevel <= 30) {
            WY_ASSERT_TEXT(at.MaxLevel, "ppos->MaxLevel", kModule);
            skip |= NAVIGATE_MAXLEVEL;
        }
    } else {
        // An all-zero position stands before the first entry, so the first step already counts.
        std::memset(&at, 0, sizeof at);
        at.MaxLevel = COLLECTION_MAX_LEVEL;
    }
    DWORD skipped = 0;
    // Skips as far as possible and returns no entries; the number skipped is the count.
    const unsigned long status = ReadEntries(&at, skip, 0xFFFFFFFF, 0, 0, 0, nullptr, nullptr, &skipped, nullptr, nullptr);
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
    // Finding nothing is a count of 0 and not an error.
    Count = status ? 0 : skipped;
    Flags |= kCountKnown;
    return Count;
}

unsigned long WYVFNavigatorBody::SetPosition(WYVFPosition* position) {
    if (!Collection) return ClosedStatus;
    if (IsCountKnown() && Count == 0) return WYERR_NO_ENTRIES;
    WY_ASSERT_TEXT(position, "position", kModule);
    COLLECTIONPOSITION* pos = position->GetCollectionPosition();
    if (!pos) return WYERR_UNINITIALIZED_ARGUMENT;
    if (!IsInRange(pos)) return WYERR_OUT_OF_RANGE;
    // Every number from 1 to Count is a hit, so the range test is enough for a full-text search.
    if (IsFTSearch()) return 0;
    COLLECTIONPOSITION work;
    copyPosition(&work, pos);
    MEMHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    // Reading the note ID only proves that an entry exists there. The position is not changed; the
    // handle takes it over.
    const unsigned long status = ReadEntries(&work, 0, 0, 0, 1, kMaskNoteID, &buffer, nullptr, nullptr, &returned, nullptr);
    if (status == WYWARN_NOT_FOUND) return WYERR_INVALID_PARAMETER;
    if (status) return status;
    return EngMemFree(buffer);
}

unsigned long WYVFNavigatorBody::Refresh() {
    if (!Collection) return ClosedStatus;
    // The entries of a search come from a query that an index update does not run again.
    if (IsSearch()) return WYERR_SEARCH_RESULT;
    const STATUS updated = EngCollectionUpdate(Collection);
    if (updated != NOERROR) return updated;
    // Count, ID table and cache all describe the collection before the update, so they are dropped
    // together.
    Count = 0;
    Flags &= static_cast<WORD>(~kCountKnown);
    unsigned long released = IDTable ? EngIdTableDestroy(IDTable) : 0;
    IDTable = NULLHANDLE;
    released = wy::FirstFailure(released, Cache.Free());
    if (released) return released;
    EngTimeNow(&Refreshed);
    COLLECTIONPOSITION at;
    // Reads from a copy, because moving Start would change the range itself.
    copyPosition(&at, Start.GetCollectionPosition());
    MEMHANDLE buffer = NULLHANDLE;
    DWORD returned = 0;
    const unsigned long status = ReadEntries(&at, 0, 0, 0, 1, kMaskNoteID, &buffer, nullptr, nullptr, &returned, nullptr);
    if (status == 0) return EngMemFree(buffer);
    if (status == WYWARN_NOT_FOUND) {
        // The range turned out empty. Count is already 0, and marking it known spares later calls
        // the read.
        Flags |= kCountKnown;
        return 0;
    }
    return status;
}

// ---- ID tables and deleting -------------------------------------------------------------------

unsigned long WYVFNavigatorBody::GetIDTable(DHANDLE* table) {
    if (!Collection) return ClosedStatus;
    if (!table) return WYERR_NULL_POINTER;
    if (IDTable) {
        *table = IDTable;
        return 0;
    }
    COLLECTIONPOSITION at;
    copyPosition(&at, Start.GetCollectionPosition());
    WORD code = NAVIGATE_NEXT;
    if (IsFTSearch())
        code = NAVIGATE_NEXT_HIT;
    else if (IsRestricted())
        code = at.MaxLevel <= 30 ? (NAVIGATE_NEXT | NAVIGATE_MINLEVEL | NAVIGATE_MAXLEVEL)
                                 : (NAVIGATE_NEXT | NAVIGATE_MINLEVEL);
    // A search must stop after its own entries, since the collection goes on behind them.
    const DWORD count = IsSearch() ? Count : 0xFFFFFFFF;
    DHANDLE made = NULLHANDLE;
    unsigned long status = 0;
    if (IsCountKnown() && Count == 0) {
        // An empty navigator gives an empty table, so callers need no special case for a null
        // handle.
        const STATUS created = EngIdTableCreate(4, &made);
        if (created != NOERROR) return created;
    } else if (!IsSearch() && !IsRestricted()) {
        // The whole collection: the engine tells its documents without reading them in order.
        const STATUS read = EngCollectionGetIdTable(Collection, &made);
        if (read != NOERROR) return read;
    } else {
        // On failure ReadNoteIDs has already destroyed its table.
        status = ReadNoteIDs(&at, 0, 0, code, count, &made);
        if (status) return status;
    }
    IDTable = made;
    *table = made;
    return 0;
}

// Collects the note IDs of documents from position on into a new table, which the caller owns on
// success. One buffer may not hold them all, so it reads until the count is reached or the engine
// has no more.
unsigned long WYVFNavigatorBody::ReadNoteIDs(COLLECTIONPOSITION* position, WORD skip, DWORD skipCount,
                                             WORD returnCode, DWORD returnCount, DHANDLE* table) {
    WY_ASSERT_TEXT(Collection && position && returnCount && table,
        "Collection && cpos && retcount && idtable", kModule);
    const STATUS created = EngIdTableCreate(4, table);
    if (created != NOERROR) return created;
    DWORD remaining = returnCount;
    for (;;) {
        MEMHANDLE buffer = NULLHANDLE;
        WORD length = 0;
        DWORD returned = 0;
        WORD signal = 0;
        const unsigned long status = ReadEntries(position, skip, skipCount, returnCode, remaining, kMaskNoteID, &buffer,
                                                 &length, nullptr, &returned, &signal);
        // Running out of entries is the normal end. The table keeps what was gathered, which may
        // be nothing.
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) {
            wy::Unreported(EngIdTableDestroy(*table));
            *table = NULLHANDLE;
            return status;
        }
        unsigned long failed = 0;
        {
            const wy::MemLock lock(buffer);
            // The number the engine reports is checked against what the buffer can hold, so the
            // loop never reads past its end.
            const DWORD held = lock.get() ? length / sizeof(NOTEID) : 0;
            const DWORD n = returned < held ? returned : held;
            for (DWORD i = 0; i < n && !failed; ++i) {
                NOTEID id;
                std::memcpy(&id, lock.get() + i * sizeof id, sizeof id);
                // Category entries have no document behind them and do not belong in the table.
                if (id & NOTEID_CATEGORY) continue;
                const STATUS inserted = EngIdTableInsert(*table, id, nullptr);
                if (inserted != NOERROR) failed = inserted;
            }
        }
        failed = wy::FirstFailure(failed, EngMemFree(buffer));
        if (failed) {
            wy::Unreported(EngIdTableDestroy(*table));
            *table = NULLHANDLE;
            return failed;
        }
        // A count of 0xFFFFFFFF means no limit and is not reduced. Otherwise a request for 500
        // that brought 200 leaves 300 for the next read.
        if (returnCount != 0xFFFFFFFF) remaining = returned < remaining ? remaining - returned : 0;
        // The test for 0 returned entries keeps the loop from running forever if the engine
        // signals more but delivers none.
        if (remaining == 0 || !(signal & SIGNAL_MORE_TO_DO) || returned == 0) return 0;
        // The position names the last entry returned: the next read goes on after it.
        skip = returnCode;
        skipCount = 1;
    }
}

unsigned long WYVFNavigatorBody::DeleteAllEntries() {
    DHANDLE table = NULLHANDLE;
    unsigned long status = GetIDTable(&table);
    if (status) return status;
    WYDatabaseBody* db = nullptr;
    // GetEntryDatabaseBody throws its failures, which are turned into a status here.
    status = wy::StatusOrThrown([&] {
        db = GetEntryDatabaseBody();
        const STATUS deleted = EngDbDeleteByIdTable(db->GetDatabaseHandle(), table, 0);
        return static_cast<unsigned long>(deleted);
    });
    if (status) return status;
    // The same table that GetIDTable just handed out. It names deleted documents now, so it goes
    // and the next request builds a new one.
    const STATUS destroyed = EngIdTableDestroy(IDTable);
    IDTable = NULLHANDLE;
    return destroyed;
}

unsigned long WYVFNavigatorBody::DeleteEntries(WYVFEntry* entry, int withDescendants) {
    if (!Collection) return ClosedStatus;
    if (!entry) return WYERR_NULL_POINTER;
    // The entries below a search result are not part of the search, so they cannot be deleted
    // through it.
    if (withDescendants && IsSearch()) return WYERR_SEARCH_RESULT;
    auto* body = static_cast<WYVFEntryBody*>(entry->GetBody());
    if (!body || !body->GetNavigatorBody()) return WYERR_UNINITIALIZED_ARGUMENT;
    if (body->GetNavigatorBody() != this) return 0xC0000067UL;
    // A category has no document of its own, so it can only be deleted by way of the entries below
    // it.
    const bool document = !(body->GetNoteID() & NOTEID_CATEGORY);
    if (!document && !withDescendants) return 0xC0000063UL;
    WYDatabaseBody* db = GetViewBody() ? GetViewBody()->GetEntryDatabaseBody() : nullptr;
    WY_ASSERT_TEXT(db, "entrydb", kModule);
    unsigned long status = 0;
    try {
        if (withDescendants && body->GetChildCount() > 0) {
            const COLLECTIONPOSITION* start = Start.GetCollectionPosition();
            // With a maximum level set, entries below this one may lie outside the navigator's
            // range, so the call is refused before anything is collected.
            if (IsRestricted() && start->MaxLevel < COLLECTION_MAX_LEVEL) return 0xC0000067UL;
            // The entries below the entry: from its first child on, never above the child level.
            COLLECTIONPOSITION at;
            copyPosition(&at, body->GetPosition().GetCollectionPosition());
            at.MinLevel = static_cast<BYTE>(at.Level + 1);
            const WORD code = NAVIGATE_NEXT | NAVIGATE_MINLEVEL;
            DHANDLE table = NULLHANDLE;
            // For an entry at 2.3 the minimum level is 2, so the walk takes in 2.3.1 and what lies
            // under it, then 2.3.2, and ends before 2.4.
            status = ReadNoteIDs(&at, code, 1, code, 0xFFFFFFFF, &table);
            if (status) return status;
            // The walk begins after the entry, so the entry's own document has to be added to the
            // table.
            STATUS s = document ? EngIdTableInsert(table, body->GetNoteID(), nullptr) : NOERROR;
            if (s == NOERROR) s = EngDbDeleteByIdTable(db->GetDatabaseHandle(), table, 0);
            // The table is temporary and destroyed whether or not the deletion worked; a failed
            // deletion keeps its own status.
            const STATUS destroyed = EngIdTableDestroy(table);
            if (s)
                wy::Unreported(destroyed);
            else
                s = destroyed;
            status = s;
        } else if (!document) {
            return 0xC0000063UL;
        } else {
            status = db->DeleteNote(body->GetNoteID());
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) return status;
    // The document is gone, so the caller's handle must not go on naming it. After a failure the
    // handle stays usable.
    entry->DeleteBody();
    return 0;
}

unsigned long WYVFNavigatorBody::DeleteEntries(WYVFPosition* position, int withDescendants) {
    if (!Collection) return ClosedStatus;
    WY_ASSERT_TEXT(position, "position", kModule);
    if (!position->GetCollectionPosition()) return WYERR_UNINITIALIZED_ARGUMENT;
    WYVFEntry entry;
    // GetEntry does the range test and binds the entry to this navigator, which the overload for
    // entries requires.
    const unsigned long status = GetEntry(position, &entry);
    if (status) return status;
    return DeleteEntries(&entry, withDescendants);
}

// ---- The view and its database --------------------------------------------------------------

unsigned long WYVFNavigatorBody::GetViewFolder(WYNote* view) const {
    if (!Collection) return ClosedStatus;
    // The pointer must lead to a WYViewFolder, as it is cast to one below. The handle's
    // GetViewFolder passes just that.
    if (!view) return WYERR_NULL_POINTER;
    *static_cast<WYViewFolder*>(view) = View;
    return 0;
}

WYDatabaseBody* WYVFNavigatorBody::GetEntryDatabaseBody() const {
    // Reports by throwing, because the return value is the database. Callers that answer by status
    // have to catch it, as DeleteAllEntries does.
    if (!Collection) wy::Throw(ClosedStatus);
    WYViewFolderBody* view = GetViewBody();
    WY_ASSERT_TEXT(view, "ViewFolder.GetViewFolderBody()", kModule);
    return view->GetEntryDatabaseBody();
}

unsigned long WYVFNavigatorBody::GetCollectionHandle(HCOLLECTION* collection) const {
    // The handle is only lent: it stays valid until the body closes the collection, and the caller
    // must not close it.
    if (!Collection) return ClosedStatus;
    WY_ASSERT_TEXT(collection, "handle", kModule);
    *collection = Collection;
    return 0;
}
