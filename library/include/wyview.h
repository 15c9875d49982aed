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
#define WYERR_NEEDS_UNREAD_LIST 0xC0000060UL
#define WYERR_SEARCH_RESULT 0xC0000062UL    // "... a navigator obtained using FTSearch or Find"
#define WYERR_NO_ENTRIES 0xC0000065UL       // "No entries in this view, folder, or navigator"
#define WYERR_DESIGN_ONLY 0xC0000071UL
#define WYERR_NO_CREATE 0xC0000078UL
#define WYERR_TOO_MANY_KEYS 0xC0000079UL

// The kind of a design note: a view, a folder, or not yet known.
enum WYVFTYPE : std::uint32_t { WYVFTYPE_VIEW = 0, WYVFTYPE_FOLDER = 1, WYVFTYPE_UNKNOWN = 2 };

enum WYVFHEADINGDISPLAY : std::uint32_t {
    WYVFHEADINGDISPLAY_SIMPLE = 0,
    WYVFHEADINGDISPLAY_BEVELED = 1,
    WYVFHEADINGDISPLAY_NONE = 2
};
enum WYVFOPENPOSITION : std::uint32_t {
    WYVFOPENPOSITION_LAST_OPENED = 0,
    WYVFOPENPOSITION_TOP = 0x20,
    WYVFOPENPOSITION_BOTTOM = 0x40
};
enum WYVFREFRESHOPTION : std::uint32_t {
    WYVFREFRESHOPTION_DISPLAY_INDICATOR = 0,
    WYVFREFRESHOPTION_DISPLAY = 0x1000,
    WYVFREFRESHOPTION_FROM_TOP = 0x2000,
    WYVFREFRESHOPTION_FROM_BOTTOM = 0x3000
};
enum WYVFROWSPACING : std::uint32_t {
    WYVFROWSPACING_SINGLE = 0,
    WYVFROWSPACING_ONE_AND_QUARTER = 1,
    WYVFROWSPACING_ONE_AND_HALF = 2,
    WYVFROWSPACING_ONE_AND_THREE_QUARTERS = 3,
    WYVFROWSPACING_DOUBLE = 4
};
enum WYVFSHARINGOPTION : std::uint32_t {
    WYVFSHARINGOPTION_SHARED = 0,
    WYVFSHARINGOPTION_PRIVATE = 1,
    WYVFSHARINGOPTION_PRIVATE_ON_FIRST_USE = 2,
    WYVFSHARINGOPTION_PRIVATE_ON_FIRST_USE_IN_DESKTOP = 3
};
enum WYVFSTYLE : std::uint32_t { WYVFSTYLE_STANDARD = 0, WYVFSTYLE_CALENDAR = 1 };
enum WYVFTIMESLOTDISPLAY : std::uint32_t {
    WYVFTIMESLOTDISPLAY_OFF = 0,
    WYVFTIMESLOTDISPLAY_ON = 1,
    WYVFTIMESLOTDISPLAY_USER_CHOICE = 2
};
enum WYVFTIMESLOTDURATION : std::uint32_t {
    WYVFTIMESLOTDURATION_15 = 15,
    WYVFTIMESLOTDURATION_30 = 30,
    WYVFTIMESLOTDURATION_60 = 60,
    WYVFTIMESLOTDURATION_120 = 120
};
enum WYVFUNREADMARKDISPLAY : std::uint32_t {
    WYVFUNREADMARKDISPLAY_NONE = 0,
    WYVFUNREADMARKDISPLAY_DOCUMENTS = 4,
    WYVFUNREADMARKDISPLAY_ALL = 16
};

// The handle of a view or folder. Null, closed (no body), typed (a body that knows the note's
// kind but holds neither design nor collection), design loaded, or open. Status operations
// return their failures (thrown as well in throw-all mode); operations that give a value
// throw them. A handle without a body answers 0xC0000058.
class WYAPI WYViewFolder : public WYNote {
public:
    WYViewFolder();
    WYViewFolder(const WYViewFolder& other);
    WYViewFolder(const WYNote& note);
    ~WYViewFolder();
    WYViewFolder& operator=(const WYViewFolder& other);
    WYViewFolder& operator=(const WYNote& note);
    WYCLASSID GetClassID() const override;

    // ---- Opening ------------------------------------------------------------------------
    unsigned long Open(unsigned long flags) override;
    // With the entries taken from another database (WYVFOPENFLAGS_DESIGN_ONLY refused).
    unsigned long Open(unsigned long flags, const WYDatabase& entryDatabase);
    unsigned long Open(unsigned long flags, const WYString& path, const WYString& server);

    // ---- Kind and folder contents (these need no open view) -----------------------------
    WYVFTYPE GetType();
    int IsFolder();
    int IsView();
    unsigned long FolderAddDocument(const WYNote& note);
    unsigned long FolderAddDocument(unsigned long noteID);
    unsigned long FolderAddDocuments(const WYNoteArray& notes);
    unsigned long FolderAddDocuments(const WYViewFolder& view);
    unsigned long FolderAddDocuments(const WYVFNavigator& navigator);
    unsigned long FolderAddDocuments(DHANDLE idTable);
    unsigned long FolderRemoveAllDocuments();
    unsigned long FolderRemoveDocument(const WYNote& note);
    unsigned long FolderRemoveDocument(unsigned long noteID);
    unsigned long FolderRemoveDocuments(const WYNoteArray& notes);
    unsigned long FolderRemoveDocuments(const WYViewFolder& view);
    unsigned long FolderRemoveDocuments(const WYVFNavigator& navigator);
    unsigned long FolderRemoveDocuments(DHANDLE idTable);

    // ---- The collection, through the view's own navigator -------------------------------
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
    // A full-text search of the collection into a new navigator; 0xD00000FA when nothing is
    // found (the navigator is then an empty result).
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result);
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options);
    unsigned long FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options,
                           const WYVFNavigator& within);
    unsigned long GetEntries(WYVFNavigator* navigator);
    unsigned long GetDescendants(WYVFNavigator* navigator);
    unsigned long GetDescendants(WYVFNavigator* navigator, unsigned long levels);
    unsigned long GetChildren(WYVFNavigator* navigator) { return GetDescendants(navigator, 1); }
    unsigned long GetEntry(WYVFEntry* entry);
    unsigned long GetEntry(WYVFEntry* entry, const WYVFPosition& position);
    unsigned long GetPosition(WYVFPosition* position);
    unsigned long SetPosition(const WYVFPosition& position);
    unsigned long ResetPosition();
    unsigned long Refresh();
    unsigned long DeleteAllEntries();
    unsigned long DeleteEntries(WYVFEntry* entry, int withDescendants);
    unsigned long DeleteEntries(const WYVFPosition& position, int withDescendants);
    unsigned long GetEntryCount();
    WYVFEntry operator[](unsigned long index);
    WYDatabase GetEntryDatabase();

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

    // ---- Design --------------------------------------------------------------------------
    // The design's action bar ("$ACTIONS"; six built-in actions when it has none), and the bar
    // written into the design note, kept when the view is saved; a null output gives
    // 0xC0000017.
    unsigned long GetActions(WYActions* actions);
    unsigned long SetActions(const WYActions& actions);
    WYString GetName();
    // Splits the text at "|" into name and alias.
    unsigned long SetName(const WYString& name);
    WYString GetAlias();
    unsigned long SetAlias(const WYString& alias);
    int GetAllowAllAuthors();
    void SetAllowAllAuthors(int on);
    int GetAllowAllReaders();
    void SetAllowAllReaders(int on);
    int GetAllowDesignRefreshToModify();
    void SetAllowDesignRefreshToModify(int on);
    int GetAllowPublicAccessUsers();
    void SetAllowPublicAccessUsers(int on);
    unsigned short GetAlternateRowColor();
    unsigned long SetAlternateRowColor(unsigned short color);
    unsigned short GetBackgroundColor();
    unsigned long SetBackgroundColor(unsigned short color);
    unsigned short GetBusyRowColor();
    unsigned long SetBusyRowColor(unsigned short color);
    unsigned short GetDaySeparatorColor();
    unsigned long SetDaySeparatorColor(unsigned short color);
    unsigned short GetTodayColor();
    unsigned long SetTodayColor(unsigned short color);
    // Fonts of the design: the border, unread entries and totals (totals not on a calendar),
    // and a calendar's dates, time slots and header (calendar only). A setter enters the
    // style's face into the design note's font table; a null style is 0xC000001F.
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
    WYText GetAuthors();
    unsigned long SetAuthors(const WYText& authors);
    WYText GetReaders();
    unsigned long SetReaders(const WYText& readers);
    int GetCollapseOnOpen();
    void SetCollapseOnOpen(int on);
    int GetExtendLastColumn();
    void SetExtendLastColumn(int on);
    int GetGenerateUniqueKeys();
    void SetGenerateUniqueKeys(int on);
    int GetHideFromBrowsers();
    void SetHideFromBrowsers(int on);
    int GetHideFromClients();
    void SetHideFromClients(int on);
    int GetHideFromR4Clients();
    void SetHideFromR4Clients(int on);
    int GetIsDefaultDesign();
    void SetIsDefaultDesign(int on);
    int GetIsDefaultViewFolder();
    void SetIsDefaultViewFolder(int on);
    int GetShowCalendarConflicts();
    void SetShowCalendarConflicts(int on);
    int GetShowInViewMenu();
    void SetShowInViewMenu(int on);
    int GetShowReplicationConflicts();
    void SetShowReplicationConflicts(int on);
    int GetShowResponseHierarchy();
    void SetShowResponseHierarchy(int on);
    int GetShowSelectionMargin();
    void SetShowSelectionMargin(int on);
    int GetShrinkRows();
    void SetShrinkRows(int on);
    int GetTreatContentsAsHTML();
    void SetTreatContentsAsHTML(int on);
    int GetUseAlternateRowColor();
    void SetUseAlternateRowColor(int on);
    WYString GetComment();
    unsigned long SetComment(const WYString& comment);
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    unsigned long GetFormFormula(WYFormula* formula);
    unsigned long SetFormFormula(const WYFormula& formula);
    unsigned long GetSelectionFormula(WYFormula* formula);
    unsigned long SetSelectionFormula(const WYFormula& formula);
    WYVFHEADINGDISPLAY GetHeadingDisplay();
    unsigned long SetHeadingDisplay(WYVFHEADINGDISPLAY display);
    unsigned long GetLinesPerHeading();
    unsigned long SetLinesPerHeading(unsigned long lines);
    unsigned long GetLinesPerRow();
    unsigned long SetLinesPerRow(unsigned long lines);
    unsigned long GetTimeSlotStartHour();
    unsigned long SetTimeSlotStartHour(unsigned long hour);
    unsigned long GetTimeSlotEndHour();
    unsigned long SetTimeSlotEndHour(unsigned long hour);
    WYVFOPENPOSITION GetOpenPosition();
    unsigned long SetOpenPosition(WYVFOPENPOSITION position);
    WYVFREFRESHOPTION GetRefreshOption();
    unsigned long SetRefreshOption(WYVFREFRESHOPTION option);
    WYVFROWSPACING GetRowSpacing();
    unsigned long SetRowSpacing(WYVFROWSPACING spacing);
    WYVFSHARINGOPTION GetSharingOption();
    WYVFSTYLE GetStyle();
    unsigned long SetStyle(WYVFSTYLE style);
    WYVFTIMESLOTDISPLAY GetTimeSlotDisplay();
    unsigned long SetTimeSlotDisplay(WYVFTIMESLOTDISPLAY display);
    WYVFTIMESLOTDURATION GetTimeSlotDuration();
    unsigned long SetTimeSlotDuration(WYVFTIMESLOTDURATION duration);
    WYVFUNREADMARKDISPLAY GetUnreadMarkDisplay();
    unsigned long SetUnreadMarkDisplay(WYVFUNREADMARKDISPLAY display);
    unsigned long GetVersion();

    unsigned long GetColumnCount();
    WYString GetColumnTitle(unsigned long index);
    unsigned long GetColumn(unsigned long index, WYVFColumn* column);
    unsigned long GetColumn(const WYString& title, WYVFColumn* column);
    unsigned long InsertColumn(unsigned long position, WYVFColumn* newColumn);
    unsigned long InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn);
    unsigned long InsertColumns(unsigned long position, unsigned long count);
    unsigned long AppendColumn(WYVFColumn* newColumn);
    unsigned long AppendColumn(const WYVFColumn& source, WYVFColumn* newColumn);
    unsigned long AppendColumns(unsigned long count);
    unsigned long DeleteColumn(unsigned long index);
    unsigned long DeleteColumn(WYVFColumn* column);
    unsigned long DeleteColumns(unsigned long position, unsigned long count);
    int IsCalendar();
    int IsCategorized();
    int IsPrivate();

    // A view handle holds note records of the view class with a view body; anything else
    // throws 0xC000003D, whatever the throw-all switch says.
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;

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
