// wyvfnav.h - navigators, which walk the entries of a view's collection, and the entries they
// read.
#ifndef WYVFNAV_H
#define WYVFNAV_H

#include "wycommon.h"
#include "wydatabase.h"
#include "wyitem.h"
#include "wyvfpos.h"

#include <cstdint>
#include <vector>

class WYDocument;
class WYVFEntry;
class WYVFEntryBody;
class WYVFNavigatorBody;
class WYViewFolder;

// The navigation modes of Goto (the named Goto calls pass them).
enum WYNAVIGATION : std::uint32_t {
    WYNAVIGATION_CHILD = 0,
    WYNAVIGATION_FIRST = 1,
    WYNAVIGATION_FIRST_SIBLING = 2,
    WYNAVIGATION_LAST = 3,
    WYNAVIGATION_LAST_SIBLING = 4,
    WYNAVIGATION_MAIN = 5,
    WYNAVIGATION_NEXT = 6,
    WYNAVIGATION_NEXT_CATEGORY = 7,
    WYNAVIGATION_NEXT_MAIN = 8,
    WYNAVIGATION_NEXT_NON_CATEGORY = 9,
    WYNAVIGATION_NEXT_PARENT = 10,
    WYNAVIGATION_NEXT_SIBLING = 11,
    WYNAVIGATION_NEXT_UNREAD = 12,
    WYNAVIGATION_NEXT_UNREAD_MAIN = 13,
    WYNAVIGATION_PARENT = 14,
    WYNAVIGATION_PREVIOUS = 15,
    WYNAVIGATION_PREVIOUS_CATEGORY = 16,
    WYNAVIGATION_PREVIOUS_MAIN = 17,
    WYNAVIGATION_PREVIOUS_NON_CATEGORY = 18,
    WYNAVIGATION_PREVIOUS_PARENT = 19,
    WYNAVIGATION_PREVIOUS_SIBLING = 20,
    WYNAVIGATION_PREVIOUS_UNREAD = 21,
    WYNAVIGATION_PREVIOUS_UNREAD_MAIN = 22
};

// The kind of row an entry is.
enum WYVFENTRYTYPE : std::uint32_t {
    WYVFENTRYTYPE_CATEGORY = 0,
    WYVFENTRYTYPE_MAIN_TOPIC = 1,
    WYVFENTRYTYPE_RESPONSE = 2,
    WYVFENTRYTYPE_TOTAL = 3
};

// One entry read from a view's collection (WYVFNavigator, WYViewFolder): a snapshot of a
// category, document, response or total row, made when it was read. Without a body, status
// operations return 0xC000001E and the others throw it. Reading the values needs the
// navigator's collection still open (else its closed status, 0xC000005D).
class WYAPI WYVFEntry : public WYSmartPtr {
public:
    WYVFEntry();  // A null entry.
    WYVFEntry(const WYVFEntry& other);  // Shares the other's snapshot.
    ~WYVFEntry();  // Lets go of the snapshot.
    WYVFEntry& operator=(const WYVFEntry& other);  // Shares the other's snapshot.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFENTRY.

    // The column's value (by index from 0, or by title); a hidden column gives an empty item.
    // @{
    WYItem operator[](unsigned long index) const { return GetColumnItem(index, 0); }
    WYItem operator[](const WYString& title) const { return GetColumnItem(title, 0); }
    // @}

    // The kind of row the entry is.
    WYVFENTRYTYPE GetType() const;
    // 1 when the entry is of that kind: a category, a main document, a response, a total.
    // @{
    int IsCategory() const;
    int IsMainTopic() const;
    int IsResponse() const;
    int IsTotal() const;
    // @}
    // The note ID as read: bit 31 marks a category or total, bit 30 with it a total.
    unsigned long GetNoteID() const;
    // How deep the entry lies among responses (0 for a main document or a category).
    unsigned long GetIndentLevels() const;
    // The entry's relevance in a full-text result read with scores; 0 otherwise.
    unsigned long GetFTSearchScore() const;
    // The entry's depth in the view's hierarchy, from 1 (WYVFPosition::GetDocLevel).
    unsigned long GetDocLevel() const;
    // Sets position to the entry's place in the collection; a null position:
    // WYERR_NULL_POINTER.
    unsigned long GetPosition(WYVFPosition* position) const;
    // The entry's children, descendants and siblings (itself among them). Read from the
    // collection on the first of the three calls and kept; a failure is thrown.
    // @{
    unsigned long GetChildCount() const;
    unsigned long GetDescendantCount() const;
    unsigned long GetSiblingCount() const;
    // @}
    // Whether the entry is unread for the user; 0xC0000060 (thrown) when the view was opened
    // without the unread list (WYVFOPENFLAGS_USE_UNREAD_LIST).
    int IsUnread() const;
    // The column's value for this entry (by index from 0, or by title); an empty item when the
    // column does not apply to it (a category column of a document row, say) or is hidden and
    // includeHidden is 0. An index past the columns throws WYERR_OUT_OF_RANGE, a title no
    // column has the lookup's status.
    // @{
    WYItem GetColumnItem(unsigned long index, int includeHidden) const;
    WYItem GetColumnItem(const WYString& title, int includeHidden) const;
    // @}
    // Makes view a handle to the view the entry was read from.
    unsigned long GetViewFolder(WYViewFolder* view) const;
    // Binds the document (not opened); 0xC0000064 for a category or total; a null document:
    // WYERR_NULL_POINTER.
    unsigned long GetDocument(WYDocument* document) const;

private:
    friend class WYVFNavigatorBody;
    friend class WYVFEntryCache;
    friend class WYVFNavigator;
    friend class WYViewFolder;
    explicit WYVFEntry(WYVFEntryBody* body);
    WYVFEntry& operator=(WYVFEntryBody* body);
    WYVFEntryBody* RequireBody() const;
};

// A walk over a view's collection: the whole view, the descendants of an entry, the hits of a
// full-text search or the matches of a search by key. Copies share the navigator body and each
// keeps its own position, so copies walk independently. Without a body every operation answers
// the handle's null-body status (0xC000001E, or what the view recorded for its own navigator).
//
// What ends a walk: each Goto call moves to the entry the mode names and gives it (status 0).
// When there is none (past the last entry, before the first, no child ...), it answers the
// warning 0xD00000FA WYWARN_NOT_FOUND "No match found" and leaves the navigator and the entry
// where they were. A warning is not an error (WYIsError is false), so loop while the status is
// 0, then tell the end from a failure:
//     WYVFEntry entry;
//     unsigned long status;
//     for (status = navigator.GotoFirst(&entry); status == 0; status = navigator.GotoNext(&entry)) {
//         ... entry.GetColumnItem(0, 0) ...
//     }
//     if (status != WYWARN_NOT_FOUND) ... a failure ...
class WYAPI WYVFNavigator : public WYSmartPtr {
public:
    WYVFNavigator();  // A null navigator.
    // Shares the other's body and starts at its position.
    WYVFNavigator(const WYVFNavigator& other);
    ~WYVFNavigator();  // Lets go of the body; the last handle closes its collection.
    // Shares the other's body and takes its position.
    WYVFNavigator& operator=(const WYVFNavigator& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVFNAVIGATOR.

    // The entry at a 0-based index from the navigator's start, which becomes the position
    // (failures thrown: past the last entry WYERR_SUBSCRIPT, an empty navigator
    // WYERR_NO_ENTRIES).
    WYVFEntry operator[](unsigned long index);

    // Deletes every document of the navigator from the database (categories and totals have
    // none).
    unsigned long DeleteAllEntries();
    // Deletes the entry's document from the database, with withDescendants nonzero the
    // documents of the entries below it too; the entry becomes null. A category or total
    // without withDescendants: 0xC0000063; an entry read through another navigator:
    // 0xC0000067; withDescendants on a search result: WYERR_SEARCH_RESULT (0xC0000062).
    // @{
    unsigned long DeleteEntries(WYVFEntry* entry, int withDescendants);
    unsigned long DeleteEntries(const WYVFPosition& position, int withDescendants);
    // @}

    // Finds the first entry whose leading sorted columns match the keys and moves there;
    // entry, count and found (a navigator over every match) may be null. No match: 0xD00000FA.
    // Options (WYVFFindOptions) say how keys compare; without them text keys match the start
    // of a value, case and accents ignored. An empty key set: WYERR_UNINITIALIZED_ARGUMENT;
    // more keys than sorted columns: WYERR_TOO_MANY_KEYS; on a search result:
    // WYERR_SEARCH_RESULT.
    // @{
    unsigned long Find(const WYString& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found);
    unsigned long Find(const WYString& key, const WYVFFindOptions& options, WYVFEntry* entry, unsigned long* count,
                       WYVFNavigator* found);
    unsigned long Find(const WYDatetime& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found);
    unsigned long Find(const WYDatetime& key, const WYVFFindOptions& options, WYVFEntry* entry, unsigned long* count,
                       WYVFNavigator* found);
    unsigned long Find(const double& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found);
    unsigned long Find(const double& key, const WYVFFindOptions& options, WYVFEntry* entry, unsigned long* count,
                       WYVFNavigator* found);
    unsigned long Find(const WYVFFindKeys& keys, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found);
    unsigned long Find(const WYVFFindKeys& keys, const WYVFFindOptions& options, WYVFEntry* entry,
                       unsigned long* count, WYVFNavigator* found);
    // @}

    // Reads the entry at the navigator's position, or at the position given (which then
    // becomes the navigator's). An empty navigator: WYERR_NO_ENTRIES (0xC0000065); a position
    // outside the navigator: WYERR_OUT_OF_RANGE; none there: WYERR_INVALID_PARAMETER.
    // @{
    unsigned long GetEntry(WYVFEntry* entry);
    unsigned long GetEntry(WYVFEntry* entry, const WYVFPosition& position);
    // @}
    // The number of entries, counted once and kept until Refresh. Failures thrown.
    unsigned long GetEntryCount();
    // The database the entries' documents are in (the view's, unless it was opened over
    // another).
    WYDatabase GetEntryDatabase();
    // Sets position to the navigator's position; a null position: WYERR_NULL_POINTER.
    unsigned long GetPosition(WYVFPosition* position);
    // Makes view a handle to the navigator's view.
    unsigned long GetViewFolder(WYViewFolder* view);
    // Whether the collection begins with a category / the navigator is a full-text result.
    // Failures thrown.
    // @{
    int IsCategorized();
    int IsFTSearch();
    // @}
    // Brings the collection up to date with the database and goes back to the start; the
    // count is read again. On a search result: WYERR_SEARCH_RESULT.
    unsigned long Refresh();
    // Goes back to the start (before the first entry is read, the first entry).
    unsigned long ResetPosition();
    // Moves to the position once the entry there is proved to exist (none:
    // WYERR_INVALID_PARAMETER; outside the navigator: WYERR_OUT_OF_RANGE).
    unsigned long SetPosition(const WYVFPosition& position);

    // Moves to the entry the name says, from the navigator's position (children, siblings,
    // parents, main documents, categories, non-categories, unread entries; First and Last of
    // the whole range), and reads it into entry when entry is not null. None there: 0xD00000FA
    // WYWARN_NOT_FOUND, the position unchanged (see the class). The unread forms need the view
    // opened with WYVFOPENFLAGS_USE_UNREAD_LIST (else 0xC0000060).
    // @{
    unsigned long GotoChild(WYVFEntry* entry) { return Goto(WYNAVIGATION_CHILD, entry); }
    unsigned long GotoFirst(WYVFEntry* entry) { return Goto(WYNAVIGATION_FIRST, entry); }
    unsigned long GotoFirstSibling(WYVFEntry* entry) { return Goto(WYNAVIGATION_FIRST_SIBLING, entry); }
    unsigned long GotoLast(WYVFEntry* entry) { return Goto(WYNAVIGATION_LAST, entry); }
    unsigned long GotoLastSibling(WYVFEntry* entry) { return Goto(WYNAVIGATION_LAST_SIBLING, entry); }
    unsigned long GotoMain(WYVFEntry* entry) { return Goto(WYNAVIGATION_MAIN, entry); }
    unsigned long GotoNext(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT, entry); }
    unsigned long GotoNextCategory(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_CATEGORY, entry); }
    unsigned long GotoNextMain(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_MAIN, entry); }
    unsigned long GotoNextNonCategory(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_NON_CATEGORY, entry); }
    unsigned long GotoNextParent(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_PARENT, entry); }
    unsigned long GotoNextSibling(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_SIBLING, entry); }
    unsigned long GotoNextUnread(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_UNREAD, entry); }
    unsigned long GotoNextUnreadMain(WYVFEntry* entry) { return Goto(WYNAVIGATION_NEXT_UNREAD_MAIN, entry); }
    unsigned long GotoParent(WYVFEntry* entry) { return Goto(WYNAVIGATION_PARENT, entry); }
    unsigned long GotoPrevious(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS, entry); }
    unsigned long GotoPreviousCategory(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS_CATEGORY, entry); }
    unsigned long GotoPreviousMain(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS_MAIN, entry); }
    unsigned long GotoPreviousNonCategory(WYVFEntry* entry) {
        return Goto(WYNAVIGATION_PREVIOUS_NON_CATEGORY, entry);
    }
    unsigned long GotoPreviousParent(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS_PARENT, entry); }
    unsigned long GotoPreviousSibling(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS_SIBLING, entry); }
    unsigned long GotoPreviousUnread(WYVFEntry* entry) { return Goto(WYNAVIGATION_PREVIOUS_UNREAD, entry); }
    unsigned long GotoPreviousUnreadMain(WYVFEntry* entry) {
        return Goto(WYNAVIGATION_PREVIOUS_UNREAD_MAIN, entry);
    }

    // @}

private:
    friend class WYViewFolder;
    friend class WYViewFolderBody;
    friend class WYVFNavigatorBody;
    friend class WYVFEntryBody;
    friend class WYNoteArray;

    WYVFNavigator& operator=(WYVFNavigatorBody* body);
    unsigned long Close();
    unsigned long Find(const WYVFFindKeys* keys, const WYVFFindOptions* options, WYVFEntry* entry,
                       unsigned long* count, WYVFNavigator* found);
    // The engine ID table of the navigator's documents (the navigator keeps it).
    unsigned long GetIDTable(DHANDLE* table);
    unsigned long Goto(WYNAVIGATION mode, WYVFEntry* entry);
    void SetNullBodyError(unsigned long status) { NullBodyError = static_cast<std::uint32_t>(status); }
    WYVFNavigatorBody* GetVFNavigatorBody() const;
    // The null-body status (thrown in throw-all mode when it is an error).
    unsigned long NoBody() const;
    // The body for value results; the null-body status is thrown without one.
    WYVFNavigatorBody* RequireBody() const;

    std::uint32_t Index = 0;
    WYVFPosition Position;
    std::uint32_t NullBodyError = 0xC000001EUL;
};

// A read-ahead window of consecutive entries of a navigator's collection, read in one engine
// call with their positions; navigation inside the window needs no engine call. Every navigator
// body holds one. Switched off ("$WYOBJKIT_MAX_CACHE_ENTRIES" 0) its entry points answer
// 0xD0000112 and the navigator reads the engine itself. The operations on a cached entry take
// its index in the window.
class WYAPI WYVFEntryCache {
public:
    WYVFEntryCache() = default;  // Switched off until Initialize.
    ~WYVFEntryCache();  // Frees the window.
    // Not copyable: the window belongs to one navigator.
    // @{
    WYVFEntryCache(const WYVFEntryCache&) = delete;
    WYVFEntryCache& operator=(const WYVFEntryCache&) = delete;
    // @}

    // Keeps the navigator and reads the largest window from the environment
    // ("$WYOBJKIT_MAX_CACHE_ENTRIES"; no limit when absent or not a number).
    void Initialize(WYVFNavigatorBody* navigator);
    // Drops the window; the status of releasing its buffer.
    unsigned long Free();
    // Free, then forgets the navigator and switches the cache off.
    unsigned long Reset();
    // Navigator modes answered from the window, or from a new window read at the answer.
    unsigned long Goto(unsigned long mode, WYVFPosition* position, WYVFEntry* entry);
    // The entry at the position, from the window or a new window read there; 0xD00000FA when
    // the window holds no entry there.
    unsigned long GetEntry(WYVFPosition* position, WYVFEntry* entry);
    // The entry at index from the navigator's start (current: the index of position),
    // moving position there.
    unsigned long GetEntryByIndex(unsigned long index, unsigned long current, WYVFPosition* position,
                                  WYVFEntry* entry);
    std::uint32_t GetMaximum() const { return Maximum; }  // The largest window; 0 when off.

    // Locks the window's buffer (it must not be locked) / unlocks it (it must be).
    // @{
    void Lock();
    unsigned long Unlock();
    // @}
    // Reads a new window from the position (skip code and count as the engine takes them),
    // backwards or forwards; it replaces the old one.
    unsigned long Fill(const COLLECTIONPOSITION* position, WORD skip, DWORD count, int backwards);
    // Window index of the entry at position; -2 outside the window, -3 inside but no entry
    // (the window must be locked).
    long FindPosition(const COLLECTIONPOSITION* position) const;
    // Window index of the mode's answer; -1 unknown, -2 outside the window, -3 no such entry
    // (the window must be locked).
    long LocalGoto(unsigned long mode);
    // An entry handle over a copy of the cached entry's header and summary.
    unsigned long MakeEntry(long index, WYVFEntry* entry);
    // The cached entry's collection position, inside the locked window.
    const COLLECTIONPOSITION* GetEntryPosition(long index) const;
    // The cached entry's bytes in the window: header, position and summary.
    DWORD GetEntrySize(long index) const;
    // Whether the cached entry is a category, a main document, unread (the window must be
    // locked).
    // @{
    bool IsCategory(long index) const;
    bool IsMainTopic(long index) const;
    bool IsUnread(long index) const;
    // @}

private:
    // Keeps the window locked for a scope.
    class WindowLock;
    // The entry's bytes (the buffer must be locked).
    const unsigned char* Entry(long index) const { return BufferPtr + Index[static_cast<std::size_t>(index)]; }
    DWORD HeaderSize() const { return FullText ? 12 : 10; }
    // The mode as the navigator's kind reads it (full-text and find results navigate flat);
    // 0xD00000FA when the navigator refuses the mode; a mapped mode of 5 means the current entry.
    unsigned long MapMode(unsigned long mode, unsigned long* mapped) const;
    NOTEID GetNoteID(long index) const;
    WORD GetLevel(long index) const;
    // The window reaches the collection's edge in that direction.
    bool AtEdge(bool backwards) const;

    MEMHANDLE Buffer = NULLHANDLE;
    unsigned char* BufferPtr = nullptr;
    DWORD BufferLength = 0;
    long Count = 0;
    long Current = -1;
    std::vector<DWORD> Index;  // offsets of the entries in the buffer, entry 0 first in collection order
    std::uint32_t Maximum = 0;
    WYVFNavigatorBody* Navigator = nullptr;
    long WindowStart = -1;
    WORD Signal = 0;
    bool FullText = false;
};

#endif
