// wyview.h - views and folders: the design note records of class 0x0008, opened with their
// collection of entries, walked, searched by key and by full-text query, filled (folders) and
// designed.
#ifndef WYVIEW_H
#define WYVIEW_H

#include "wynote.h"
#include "wytext.h"
#include "wyvfcol.h"
#include "wyvfnav.h"
#include "wyvfpos.h"

class WYActions;
class WYFontStyle;
class WYFTSearchOptions;
class WYViewFolderBody;

// Open flags of a view or folder. 0x1 and 0x2 go to the engine's collection open unchanged.
#define WYVFOPENFLAGS_NO_CREATE 0x00004UL        // the engine must not build a missing collection
#define WYVFOPENFLAGS_USE_UNREAD_LIST 0x10000UL  // the navigators read the user's unread list
#define WYVFOPENFLAGS_DESIGN_ONLY 0x20000UL      // the design only, no collection; valid alone

#define WYERR_VIEW_NOT_SAVED 0xC0000057UL   // "View or folder must be saved before accessing entries"
#define WYERR_VIEW_NOT_OPEN 0xC0000058UL    // "View or folder must be open in order to use this function"
#define WYERR_NO_COLLECTION 0xC000005DUL    // "No collection open for this view, folder, or navigator"
#define WYERR_NEEDS_UNREAD_LIST 0xC0000060UL  // "This operation requires the WYViewFolder::Open WYVFOPENFLAGS_USE_UNREAD_LIST flag"
#define WYERR_SEARCH_RESULT 0xC0000062UL    // "... a navigator obtained using FTSearch or Find"
#define WYERR_NO_ENTRIES 0xC0000065UL       // "No entries in this view, folder, or navigator"
#define WYERR_DESIGN_ONLY 0xC0000071UL  // "This operation is not supported with the WYVFOPENFLAGS_DESIGN_ONLY flag"
#define WYERR_NO_CREATE 0xC0000078UL  // "Cannot create view or folder collection because WYVFOPENFLAGS_NO_CREATE was specified"
#define WYERR_TOO_MANY_KEYS 0xC0000079UL  // "Find: number of search keys exceeds number of indexed columns"

// The kind of a design note: a view, a folder, or not yet known.
enum WYVFTYPE : std::uint32_t { WYVFTYPE_VIEW = 0, WYVFTYPE_FOLDER = 1, WYVFTYPE_UNKNOWN = 2 };

// How the column headings show: simple, beveled, or not at all.
enum WYVFHEADINGDISPLAY : std::uint32_t {
    WYVFHEADINGDISPLAY_SIMPLE = 0,
    WYVFHEADINGDISPLAY_BEVELED = 1,
    WYVFHEADINGDISPLAY_NONE = 2
};
// Where the view opens: at the entry last opened, at the top, at the bottom.
enum WYVFOPENPOSITION : std::uint32_t {
    WYVFOPENPOSITION_LAST_OPENED = 0,
    WYVFOPENPOSITION_TOP = 0x20,
    WYVFOPENPOSITION_BOTTOM = 0x40
};
// How the view shows changes: an indicator to refresh, refreshed display, or from the top or
// the bottom.
enum WYVFREFRESHOPTION : std::uint32_t {
    WYVFREFRESHOPTION_DISPLAY_INDICATOR = 0,
    WYVFREFRESHOPTION_DISPLAY = 0x1000,
    WYVFREFRESHOPTION_FROM_TOP = 0x2000,
    WYVFREFRESHOPTION_FROM_BOTTOM = 0x3000
};
// The space between rows: single to double.
enum WYVFROWSPACING : std::uint32_t {
    WYVFROWSPACING_SINGLE = 0,
    WYVFROWSPACING_ONE_AND_QUARTER = 1,
    WYVFROWSPACING_ONE_AND_HALF = 2,
    WYVFROWSPACING_ONE_AND_THREE_QUARTERS = 3,
    WYVFROWSPACING_DOUBLE = 4
};
// Whether the view is shared, private, or private on first use (in the desktop).
enum WYVFSHARINGOPTION : std::uint32_t {
    WYVFSHARINGOPTION_SHARED = 0,
    WYVFSHARINGOPTION_PRIVATE = 1,
    WYVFSHARINGOPTION_PRIVATE_ON_FIRST_USE = 2,
    WYVFSHARINGOPTION_PRIVATE_ON_FIRST_USE_IN_DESKTOP = 3
};
// A standard view or a calendar.
enum WYVFSTYLE : std::uint32_t { WYVFSTYLE_STANDARD = 0, WYVFSTYLE_CALENDAR = 1 };
// Whether a calendar shows its time slots: no, yes, or as the user chooses.
enum WYVFTIMESLOTDISPLAY : std::uint32_t {
    WYVFTIMESLOTDISPLAY_OFF = 0,
    WYVFTIMESLOTDISPLAY_ON = 1,
    WYVFTIMESLOTDISPLAY_USER_CHOICE = 2
};
// The length of a calendar's time slots, in minutes.
enum WYVFTIMESLOTDURATION : std::uint32_t {
    WYVFTIMESLOTDURATION_15 = 15,
    WYVFTIMESLOTDURATION_30 = 30,
    WYVFTIMESLOTDURATION_60 = 60,
    WYVFTIMESLOTDURATION_120 = 120
};
// Which entries show unread marks: none, unread documents, all unread entries.
enum WYVFUNREADMARKDISPLAY : std::uint32_t {
    WYVFUNREADMARKDISPLAY_NONE = 0,
    WYVFUNREADMARKDISPLAY_DOCUMENTS = 4,
    WYVFUNREADMARKDISPLAY_ALL = 16
};

// The handle of a view or folder (WYDatabase::GetViewFolder and the like). Null, closed (no
// body), typed (a body that knows the note's kind but holds neither design nor collection),
// design loaded, or open. Status operations return their failures (thrown as well in throw-all
// mode); operations that give a value throw them. A null handle answers 0xC000001E; a handle
// without a body answers 0xC0000058 (WYERR_VIEW_NOT_OPEN). Copies share the body, and with it
// the one navigator over the collection whose position GetEntry, the Goto forms and Find move.
//
// Design operations need the design loaded (Open; else the status the body recorded): a
// setter changes the design in memory and marks it changed, and saving the view (WYNote::Save)
// stores it. True-or-false properties have an int getter and a setter that returns nothing.
// Colours are numbers below 240 (else WYERR_INVALID_PARAMETER); an enum value outside its
// enum gives WYERR_INVALID_PARAMETER, a number out of range WYERR_OUT_OF_RANGE. Properties
// marked "calendar only" fail with 0xC000006F on a standard view, those marked "not on a
// calendar" with 0xC0000070 on a calendar.
class WYAPI WYViewFolder : public WYNote {
public:
    WYViewFolder();  // A null handle.
    // Shares the other's body; a handle of a note record that is not a view or folder throws
    // WYERR_NOTE_TYPE (0xC000003D), whatever the throw-all switch says.
    // @{
    WYViewFolder(const WYViewFolder& other);
    WYViewFolder(const WYNote& note);
    // @}
    ~WYViewFolder();  // Lets go of the body; the last handle closes the view.
    // Shares the other's body; a note record that is not a view or folder throws
    // WYERR_NOTE_TYPE.
    // @{
    WYViewFolder& operator=(const WYViewFolder& other);
    WYViewFolder& operator=(const WYNote& note);
    // @}
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVIEWFOLDER.

    // ---- Opening ------------------------------------------------------------------------

    // Loads the design and opens the collection over the view's own database. Flags: 0x1 and
    // 0x2 go to the engine; WYVFOPENFLAGS_NO_CREATE (a collection the engine would have to
    // build: WYERR_NO_CREATE), WYVFOPENFLAGS_USE_UNREAD_LIST (the unread forms of Goto and
    // WYVFEntry::IsUnread), WYVFOPENFLAGS_DESIGN_ONLY (the design alone; valid alone). A view
    // never saved opens its design only (its collection answers WYERR_VIEW_NOT_SAVED). An open
    // view: WYWARN_ALREADY_OPEN (0xD00000FD), but a design-only one may be opened again with its
    // collection. Other flags: WYERR_INVALID_PARAMETER; a closed database:
    // WYERR_DATABASE_NOT_OPEN.
    unsigned long Open(unsigned long flags) override;
    // With the entries taken from another database (WYVFOPENFLAGS_DESIGN_ONLY refused).
    unsigned long Open(unsigned long flags, const WYDatabase& entryDatabase);
    // With the entries taken from the database at path on server (empty: local), opened for
    // the view; WYVFOPENFLAGS_DESIGN_ONLY refused with WYERR_INVALID_PARAMETER.
    unsigned long Open(unsigned long flags, const WYString& path, const WYString& server);

    // ---- Kind and folder contents (these need no open view) -----------------------------

    // Whether the design note is a view, a folder, or of a kind not known (failures thrown).
    WYVFTYPE GetType();
    // 1 for a folder / a view (both 0 for an unknown kind). Failures thrown.
    // @{
    int IsFolder();
    int IsView();
    // @}
    // Puts a document (a saved note record of the folder's database, or its note ID), the
    // documents of a note array, of another view or folder, of a navigator, or of an engine ID
    // table into the folder. A view: 0xC000006D; a null argument: WYERR_UNINITIALIZED_ARGUMENT;
    // a note never saved: WYERR_NOTE_NOT_SAVED; another database: WYERR_DIFFERENT_DATABASE
    // (0xC0000031); an empty array, view or navigator: WYERR_EMPTY_COLLECTION (0xC0000056);
    // note ID 0 or a null table: WYERR_INVALID_PARAMETER.
    // @{
    unsigned long FolderAddDocument(const WYNote& note);
    unsigned long FolderAddDocument(unsigned long noteID);
    unsigned long FolderAddDocuments(const WYNoteArray& notes);
    unsigned long FolderAddDocuments(const WYViewFolder& view);
    unsigned long FolderAddDocuments(const WYVFNavigator& navigator);
    unsigned long FolderAddDocuments(DHANDLE idTable);
    // @}
    // Takes every document out of the folder (the documents stay in the database). A view:
    // 0xC000006D.
    unsigned long FolderRemoveAllDocuments();
    // Takes documents out of the folder (they stay in the database), as FolderAddDocument
    // names them and with its statuses; a note never saved is no failure.
    // @{
    unsigned long FolderRemoveDocument(const WYNote& note);
    unsigned long FolderRemoveDocument(unsigned long noteID);
    unsigned long FolderRemoveDocuments(const WYNoteArray& notes);
    unsigned long FolderRemoveDocuments(const WYViewFolder& view);
    unsigned long FolderRemoveDocuments(const WYVFNavigator& navigator);
    unsigned long FolderRemoveDocuments(DHANDLE idTable);
    // @}

    // ---- The collection, through the view's own navigator -------------------------------

    // Finds the first entry whose leading sorted columns match the key or keys and moves the
    // view's navigator there, as WYVFNavigator::Find does: entry, count and found (a navigator
    // over every match) may be null; no match: 0xD00000FA (never thrown) with count 0. A text
    // key of 0xFFFE bytes or more: WYERR_STRING_TOO_LONG.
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
    // A full-text search of the collection into a new navigator, a flat list of the hits;
    // 0xD00000FA when nothing is found (the navigator is then an empty result). The options
    // (include wyftsearch.h) set the order and the most hits; within narrows the search to the
    // entries of another navigator. An empty query: WYERR_NULL_STRING; a null result:
    // WYERR_NULL_POINTER.
    // @{
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result);
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options);
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options,
                           const WYVFNavigator& within);
    // @}
    // A new navigator over the whole collection, at its start.
    unsigned long GetEntries(WYVFNavigator* navigator);
    // A new navigator over the entries below the view navigator's current entry: all levels,
    // or as many levels as given (0: WYERR_OUT_OF_RANGE); GetChildren takes one. An entry
    // without children: WYERR_NO_MATCH (0xC0000003).
    // @{
    unsigned long GetDescendants(WYVFNavigator* navigator);
    unsigned long GetDescendants(WYVFNavigator* navigator, unsigned long levels);
    unsigned long GetChildren(WYVFNavigator* navigator) { return GetDescendants(navigator, 1); }
    // @}
    // WYVFNavigator::GetEntry on the view's navigator.
    // @{
    unsigned long GetEntry(WYVFEntry* entry);
    unsigned long GetEntry(WYVFEntry* entry, const WYVFPosition& position);
    // @}
    // The position of the view's navigator, as WYVFNavigator's operations of these names.
    // @{
    unsigned long GetPosition(WYVFPosition* position);
    unsigned long SetPosition(const WYVFPosition& position);
    unsigned long ResetPosition();
    // @}
    // Brings the collection up to date with the database (WYVFNavigator::Refresh).
    unsigned long Refresh();
    // Deletes documents from the database through the view's navigator, as
    // WYVFNavigator::DeleteAllEntries and DeleteEntries do.
    // @{
    unsigned long DeleteAllEntries();
    unsigned long DeleteEntries(WYVFEntry* entry, int withDescendants);
    unsigned long DeleteEntries(const WYVFPosition& position, int withDescendants);
    // @}
    // The number of entries in the collection (failures thrown).
    unsigned long GetEntryCount();
    // The entry at a 0-based index (WYVFNavigator::operator[] of the view's navigator).
    WYVFEntry operator[](unsigned long index);
    // The database the entries' documents are in: the view's own, or the one given to Open.
    WYDatabase GetEntryDatabase();

    // The Goto forms of WYVFNavigator on the view's navigator.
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

    // ---- Design --------------------------------------------------------------------------

    // The design's action bar ("$ACTIONS"; six built-in actions when it has none), and the bar
    // written into the design note, kept when the view is saved; a null output gives
    // 0xC0000017.
    // @{
    unsigned long GetActions(WYActions* actions);
    unsigned long SetActions(const WYActions& actions);
    // @}
    // The view's name (without its alias).
    WYString GetName();
    // Splits the text at "|" into name and alias. An empty text: WYERR_NULL_STRING; an empty
    // name: WYERR_INVALID_PARAMETER; name and alias past 63 bytes: 0xC000006B; a name another
    // view or folder of the database has: 0xC000006C.
    unsigned long SetName(const WYString& name);
    // The alias; an empty text clears it (name and alias past 63 bytes: 0xC000006B).
    // @{
    WYString GetAlias();
    unsigned long SetAlias(const WYString& alias);
    // @}
    // Whether every user may be an author (no authors list; SetAuthors sets it).
    // @{
    int GetAllowAllAuthors();
    void SetAllowAllAuthors(int on);
    // @}
    // Whether every user may read the view (no readers list; SetReaders sets it).
    // @{
    int GetAllowAllReaders();
    void SetAllowAllReaders(int on);
    // @}
    // Whether a design refresh from the template may change the view.
    // @{
    int GetAllowDesignRefreshToModify();
    void SetAllowDesignRefreshToModify(int on);
    // @}
    // Whether users with public access may use the view.
    // @{
    int GetAllowPublicAccessUsers();
    void SetAllowPublicAccessUsers(int on);
    // @}
    // The colour of every other row (not on a calendar).
    // @{
    unsigned short GetAlternateRowColor();
    unsigned long SetAlternateRowColor(unsigned short color);
    // @}
    // The view's background colour.
    // @{
    unsigned short GetBackgroundColor();
    unsigned long SetBackgroundColor(unsigned short color);
    // @}
    // A calendar's colours of busy rows, day separators and today (calendar only).
    // @{
    unsigned short GetBusyRowColor();
    unsigned long SetBusyRowColor(unsigned short color);
    unsigned short GetDaySeparatorColor();
    unsigned long SetDaySeparatorColor(unsigned short color);
    unsigned short GetTodayColor();
    unsigned long SetTodayColor(unsigned short color);
    // @}
    // Fonts of the design: the border, unread entries and totals (totals not on a calendar),
    // and a calendar's dates, time slots and header (calendar only). A setter enters the
    // style's face into the design note's font table; a null style is 0xC000001F.
    // @{
    WYFontStyle GetBorderFontStyle();
    unsigned long SetBorderFontStyle(const WYFontStyle& style);
    WYFontStyle GetCalendarHeaderFontStyle();
    unsigned long SetCalendarHeaderFontStyle(const WYFontStyle& style);
    WYFontStyle GetDateFontStyle();
    unsigned long SetDateFontStyle(const WYFontStyle& style);
    WYFontStyle GetTimeSlotFontStyle();
    unsigned long SetTimeSlotFontStyle(const WYFontStyle& style);
    WYFontStyle GetTotalsFontStyle();
    unsigned long SetTotalsFontStyle(const WYFontStyle& style);
    WYFontStyle GetUnreadFontStyle();
    unsigned long SetUnreadFontStyle(const WYFontStyle& style);
    // @}
    // A folder's authors: a copy of the list (a null list for none); the setter keeps a copy,
    // and a null list clears it (every user an author). A view: 0xC000006D (thrown by the
    // getter).
    // @{
    WYText GetAuthors();
    unsigned long SetAuthors(const WYText& authors);
    // @}
    // The readers of the view: a copy of the list (a null list for none); the setter keeps a
    // copy, and a null list clears it (every user a reader).
    // @{
    WYText GetReaders();
    unsigned long SetReaders(const WYText& readers);
    // @}
    // Whether the categories show collapsed when the view opens.
    // @{
    int GetCollapseOnOpen();
    void SetCollapseOnOpen(int on);
    // @}
    // Whether the last column takes the rest of the window's width.
    // @{
    int GetExtendLastColumn();
    void SetExtendLastColumn(int on);
    // @}
    // Whether the view shows only one entry for documents with the same sorted values.
    // @{
    int GetGenerateUniqueKeys();
    void SetGenerateUniqueKeys(int on);
    // @}
    // Whether the view is hidden from web browsers, from clients, from clients of release 4.
    // @{
    int GetHideFromBrowsers();
    void SetHideFromBrowsers(int on);
    int GetHideFromClients();
    void SetHideFromClients(int on);
    int GetHideFromR4Clients();
    void SetHideFromR4Clients(int on);
    // @}
    // Whether the design is the database's default design for new views.
    // @{
    int GetIsDefaultDesign();
    void SetIsDefaultDesign(int on);
    // @}
    // Whether the view opens first when the database opens.
    // @{
    int GetIsDefaultViewFolder();
    void SetIsDefaultViewFolder(int on);
    // @}
    // Whether a calendar marks entries that overlap in time (calendar only).
    // @{
    int GetShowCalendarConflicts();
    void SetShowCalendarConflicts(int on);
    // @}
    // Whether the view is listed in the view menu (1 for a new design).
    // @{
    int GetShowInViewMenu();
    void SetShowInViewMenu(int on);
    // @}
    // Whether replication conflicts show (a change rebuilds the selection when saved).
    // @{
    int GetShowReplicationConflicts();
    void SetShowReplicationConflicts(int on);
    // @}
    // Whether responses show below their main documents (a change rebuilds the selection when
    // saved).
    // @{
    int GetShowResponseHierarchy();
    void SetShowResponseHierarchy(int on);
    // @}
    // Whether the view shows a selection margin.
    // @{
    int GetShowSelectionMargin();
    void SetShowSelectionMargin(int on);
    // @}
    // Whether rows shrink to their content.
    // @{
    int GetShrinkRows();
    void SetShrinkRows(int on);
    // @}
    // Whether web browsers show the view's contents as HTML.
    // @{
    int GetTreatContentsAsHTML();
    void SetTreatContentsAsHTML(int on);
    // @}
    // Whether every other row takes the alternate row colour (not on a calendar).
    // @{
    int GetUseAlternateRowColor();
    void SetUseAlternateRowColor(int on);
    // @}
    // The design's comment; more than 256 bytes: WYERR_STRING_TOO_LONG.
    // @{
    WYString GetComment();
    unsigned long SetComment(const WYString& comment);
    // @}
    // The name of the template the design is inherited from (empty: none).
    // @{
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // @}
    // The formula that chooses the form a document of the view opens with. Getting: a null
    // output WYERR_NULL_POINTER, none 0xD00000FA (the output null).
    // @{
    unsigned long GetFormFormula(WYFormula* formula);
    unsigned long SetFormFormula(const WYFormula& formula);
    // @}
    // The formula that selects the view's documents (a view only: on a folder 0xC000006E).
    // Getting: a null output WYERR_NULL_POINTER, none 0xD00000FA (the output null). A new
    // formula rebuilds the collection when the view is saved.
    // @{
    unsigned long GetSelectionFormula(WYFormula* formula);
    unsigned long SetSelectionFormula(const WYFormula& formula);
    // @}
    // How the column headings show (not on a calendar).
    // @{
    WYVFHEADINGDISPLAY GetHeadingDisplay();
    unsigned long SetHeadingDisplay(WYVFHEADINGDISPLAY display);
    // @}
    // The lines each heading takes, 1 to 5 (not on a calendar).
    // @{
    unsigned long GetLinesPerHeading();
    unsigned long SetLinesPerHeading(unsigned long lines);
    // @}
    // The lines each row takes, 1 to 9.
    // @{
    unsigned long GetLinesPerRow();
    unsigned long SetLinesPerRow(unsigned long lines);
    // @}
    // The first and last hour of a calendar's time slots, 0 to 23 (calendar only); the start
    // must lie before the end, else 0xC0000072.
    // @{
    unsigned long GetTimeSlotStartHour();
    unsigned long SetTimeSlotStartHour(unsigned long hour);
    unsigned long GetTimeSlotEndHour();
    unsigned long SetTimeSlotEndHour(unsigned long hour);
    // @}
    // Where the view opens.
    // @{
    WYVFOPENPOSITION GetOpenPosition();
    unsigned long SetOpenPosition(WYVFOPENPOSITION position);
    // @}
    // How the view shows changes to its documents.
    // @{
    WYVFREFRESHOPTION GetRefreshOption();
    unsigned long SetRefreshOption(WYVFREFRESHOPTION option);
    // @}
    // The space between rows.
    // @{
    WYVFROWSPACING GetRowSpacing();
    unsigned long SetRowSpacing(WYVFROWSPACING spacing);
    // @}
    // Whether the view is shared or private, as its design flags say.
    WYVFSHARINGOPTION GetSharingOption();
    // A standard view or a calendar.
    // @{
    WYVFSTYLE GetStyle();
    unsigned long SetStyle(WYVFSTYLE style);
    // @}
    // Whether a calendar shows its time slots (calendar only).
    // @{
    WYVFTIMESLOTDISPLAY GetTimeSlotDisplay();
    unsigned long SetTimeSlotDisplay(WYVFTIMESLOTDISPLAY display);
    // @}
    // The length of a calendar's time slots (calendar only); a stored length not in the enum
    // reads as 60.
    // @{
    WYVFTIMESLOTDURATION GetTimeSlotDuration();
    unsigned long SetTimeSlotDuration(WYVFTIMESLOTDURATION duration);
    // @}
    // Which entries show unread marks.
    // @{
    WYVFUNREADMARKDISPLAY GetUnreadMarkDisplay();
    unsigned long SetUnreadMarkDisplay(WYVFUNREADMARKDISPLAY display);
    // @}
    // The version of the stored view format.
    unsigned long GetVersion();

    // The number of columns.
    unsigned long GetColumnCount();
    // The title of the column at index (from 0); past the last throws WYERR_OUT_OF_RANGE.
    WYString GetColumnTitle(unsigned long index);
    // Makes column a handle to the column at index (past the last: WYERR_OUT_OF_RANGE) or of
    // the title (compared without case and accents; none: 0xD00000FA). A null column:
    // WYERR_NULL_POINTER.
    // @{
    unsigned long GetColumn(unsigned long index, WYVFColumn* column);
    unsigned long GetColumn(const WYString& title, WYVFColumn* column);
    // @}
    // Inserts a new column with the defaults, or a copy of another view's or this view's
    // column, before the one at position (the column count appends); newColumn (may be null)
    // refers to it. A position past the count: WYERR_OUT_OF_RANGE; a null source:
    // WYERR_UNINITIALIZED_ARGUMENT; a view that cannot take more columns: 0xC0000061.
    // @{
    unsigned long InsertColumn(unsigned long position, WYVFColumn* newColumn);
    unsigned long InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn);
    // @}
    // Inserts count new columns before the one at position; count 0 or a position past the
    // count: WYERR_OUT_OF_RANGE; too many: 0xC0000061.
    unsigned long InsertColumns(unsigned long position, unsigned long count);
    // InsertColumn and InsertColumns at the end, with their statuses.
    // @{
    unsigned long AppendColumn(WYVFColumn* newColumn);
    unsigned long AppendColumn(const WYVFColumn& source, WYVFColumn* newColumn);
    unsigned long AppendColumns(unsigned long count);
    // @}
    // Deletes the column at index (past the last: WYERR_OUT_OF_RANGE); its handles become
    // detached.
    unsigned long DeleteColumn(unsigned long index);
    // Deletes the column and makes the handle null. A null pointer: WYERR_NULL_POINTER; a
    // detached column: WYERR_UNINITIALIZED_ARGUMENT; a column of another view: 0xC0000059.
    unsigned long DeleteColumn(WYVFColumn* column);
    // Deletes count columns from position on; count 0 or a range past the last:
    // WYERR_OUT_OF_RANGE.
    unsigned long DeleteColumns(unsigned long position, unsigned long count);
    // Whether the view is a calendar (needs the view opened; failures thrown).
    int IsCalendar();
    // Whether a column of the view is categorised.
    int IsCategorized();
    // Whether the view is private (WYVFSHARINGOPTION_PRIVATE).
    int IsPrivate();

    // A view handle holds note records of the view class with a view body; anything else
    // throws 0xC000003D, whatever the throw-all switch says.
    // @{
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
    // @}

private:
    friend class WYDatabase;
    friend class WYDatabaseBody;
    friend class WYNoteArray;
    friend class WYViewFolderBody;
    friend class WYVFColumnBody;
    friend class WYVFNavigatorBody;
    friend class WYVFEntryBody;

    WYViewFolder(WYDatabaseBody* db, unsigned long noteID);
    WYViewFolder& operator=(WYViewFolderBody* body);
    // Binds the handle to a note of the database by note ID or universal ID (not opened).
    void Bind(WYDatabaseBody* db, unsigned long noteID) { Assign(db, noteID); }
    void Bind(WYDatabaseBody* db, const UNIVERSALNOTEID* unid) { Assign(db, unid); }
    // Makes a body without loading the design or opening the collection; status.
    unsigned long CreateViewFolderBody();
    unsigned long Goto(WYNAVIGATION mode, WYVFEntry* entry);
    unsigned long GetIDTable(DHANDLE* table);
    WYViewFolderBody* GetViewFolderBody() const;
    // 0, 0xC000001E (null handle) or 0xC0000058 (no body).
    unsigned long CheckViewBody() const;
    // The body, after those checks (thrown).
    WYViewFolderBody* RequireViewBody() const;
    // The body after CreateViewFolderBody (its failure thrown).
    WYViewFolderBody* MakeViewBody();
    unsigned long FindKey(const WYVFFindKeys& keys, unsigned long appended, const WYVFFindOptions* options,
                          WYVFEntry* entry, unsigned long* count, WYVFNavigator* found);
    // A find by one key: the key set lives for the call only.
    template <class Key>
    unsigned long FindOne(const Key& key, const WYVFFindOptions* options, WYVFEntry* entry, unsigned long* count,
                          WYVFNavigator* found);
};

#endif
