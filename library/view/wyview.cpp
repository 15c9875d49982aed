// The view and folder handle: construction and class rules, opening, the operations that make
// a body without opening the view (kind and folder contents), and the forwarding of the
// collection and design operations to the body and its navigator.
#include "wyviewint.h"
#include "wyftsearch.h"

// ---- Construction and class rules -----------------------------------------------------------------

WYViewFolder::WYViewFolder() = default;

// The base is copied first and the source checked afterwards. If the check throws, the base part
// is destroyed again and no handle results. The cast selects the overload that takes a note.
WYViewFolder::WYViewFolder(const WYViewFolder& other) : WYNote(other) { ValidateNoteType(static_cast<const WYNote&>(other)); }

WYViewFolder::WYViewFolder(const WYNote& note) : WYNote(note) { ValidateNoteType(note); }

// Without a database there is no note whose class could be read, so the check is skipped.
WYViewFolder::WYViewFolder(WYDatabaseBody* db, unsigned long noteID) : WYNote(db, noteID) {
    if (db) ValidateNoteType(WYNote::GetNoteType());
}

WYViewFolder::~WYViewFolder() = default;

WYViewFolder& WYViewFolder::operator=(const WYViewFolder& other) {
    WYNote::operator=(other);
    return *this;
}

WYViewFolder& WYViewFolder::operator=(const WYNote& note) {
    WYNote::operator=(note);
    return *this;
}

// The class is tested before the base assignment, so a body of another class is refused while the
// handle still holds what it had. A null body passes the test and is handed on to the base.
WYViewFolder& WYViewFolder::operator=(WYViewFolderBody* body) {
    if (body && body->GetClassID() != WYCLASSID_WYVIEWFOLDERBODY) wy::Throw(WYERR_NOTE_TYPE);
    WYNote::operator=(static_cast<WYNoteBody*>(body));
    return *this;
}

WYCLASSID WYViewFolder::GetClassID() const { return WYCLASSID_WYVIEWFOLDER; }

// The check is made at three depths: by the class number of a note, by the class of a body, and by
// a whole handle, which combines the other two kinds of evidence.
void WYViewFolder::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_VIEW); }

void WYViewFolder::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYVIEWFOLDERBODY); }

// A plain note handle without a body is taken only when it names a view or folder.
void WYViewFolder::ValidateNoteType(const WYNote& note) {
    // The source may be a view handle or a plain note handle; for a body, the view folder body is
    // the class expected.
    wy::RequireSourceClass(note, {WYCLASSID_WYVIEWFOLDER, WYCLASSID_WYNOTE}, WYCLASSID_WYVIEWFOLDERBODY);
    // The note's own class number is read just for a plain WYNote that refers to something. A view
    // handle or a null note needs no further test.
    if (note.GetClassID() != WYCLASSID_WYNOTE || note.IsNull()) return;
    const unsigned short noteClass = note.GetNoteType();
    // A class number of 0 is passed over; a nonzero one must satisfy the check against
    // NOTE_CLASS_VIEW.
    if (noteClass) ValidateNoteType(noteClass);
}

// The cast is not checked at run time; it relies on the class rules above having kept other bodies
// out. It returns null when the handle has no body, so callers test that first.
WYViewFolderBody* WYViewFolder::GetViewFolderBody() const { return static_cast<WYViewFolderBody*>(Body); }

// Tells two states apart: a handle that refers to nothing is not initialized, while one that names
// a note but has no body yet is a view not open. The null test has to come first, because both
// states lack a body.
unsigned long WYViewFolder::CheckViewBody() const {
    if (IsNull()) return WYERR_OBJECT_NOT_INITIALIZED;
    if (!Body) return WYERR_VIEW_NOT_OPEN;
    return 0;
}

// The throwing form of CheckViewBody, for methods whose return value is the answer itself and
// leaves no room for a status. Methods that return a status mostly use WY_VIEW_STATUS below.
WYViewFolderBody* WYViewFolder::RequireViewBody() const {
    const unsigned long status = CheckViewBody();
    if (status) wy::Throw(status);
    return GetViewFolderBody();
}

// ---- Opening --------------------------------------------------------------------------------------

unsigned long WYViewFolder::Open(unsigned long flags) {
    // A view that already has a body is opened again through that body, with the new flags;
    // otherwise the body is made and opened in one step.
    if (Body) return GetViewFolderBody()->Open(flags);
    return CreateNoteBody(0, flags, 1);
}

unsigned long WYViewFolder::Open(unsigned long flags, const WYDatabase& entryDatabase) {
    // Opening for design alone cannot be combined with a separate entry database. The flags are
    // refused before a body is made, so the handle does not change.
    if (flags & WYVFOPENFLAGS_DESIGN_ONLY) return wy::Status(WYERR_INVALID_PARAMETER);
    // Two steps: the first makes the typed body, the second opens it with the caller's flags and
    // the entry database, which CreateNoteBody has no argument for. If the second step fails, its
    // status is returned and the body made by the first is not removed here.
    const unsigned long made = CreateNoteBody(0, wy::kOpenTypedOnly, 1);
    if (made) return made;
    return GetViewFolderBody()->Open(flags, entryDatabase.GetDatabaseBody());
}

// As above, but the entry database is named by path and server and left for the body to find.
unsigned long WYViewFolder::Open(unsigned long flags, const WYString& path, const WYString& server) {
    if (flags & WYVFOPENFLAGS_DESIGN_ONLY) return wy::Status(WYERR_INVALID_PARAMETER);
    const unsigned long made = CreateNoteBody(0, wy::kOpenTypedOnly, 1);
    if (made) return made;
    return GetViewFolderBody()->Open(flags, path, server);
}

// Gives the handle a typed body without keeping the note open, which is enough to ask for the kind
// or change folder contents. It returns at once when a body exists, so it can be called before
// each such operation.
unsigned long WYViewFolder::CreateViewFolderBody() {
    if (Body) return 0;
    const unsigned long made = CreateNoteBody(1, wy::kOpenTypedOnly, 1);
    if (made) return made;
    WYBody* body = Body;
    // Closing the note makes the handle let go of its body. This extra reference keeps the body
    // alive until the handle has been pointed at it again.
    ++body->RefCount;
    // A failure to close is kept for later, because the body must first be attached again and the
    // extra reference dropped.
    const unsigned long closed = wy::CloseFailure([&] { return WYNote::Close(); });
    WYSmartPtr::operator=(body);
    // Balances the reference added above; the handle's own reference now keeps the body.
    wy::ReleaseReference(body, "viewbody");
    return closed ? WYCheckStatus(closed) : 0;
}

// The throwing form of CreateViewFolderBody, for GetType and the two tests built on it. Unlike
// RequireViewBody it makes a missing body instead of refusing.
WYViewFolderBody* WYViewFolder::MakeViewBody() {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long made = wy::StatusOrThrown([&] { return CreateViewFolderBody(); });
    if (made) wy::Throw(made);
    return GetViewFolderBody();
}

// ---- Kind and folder contents ------------------------------------------------------------------

WYVFTYPE WYViewFolder::GetType() { return MakeViewBody()->GetType(); }

// Goes through GetType, so asking may create the body and may throw. This and IsView test for one
// exact type each, so a type that is neither makes both return 0.
int WYViewFolder::IsFolder() { return GetType() == WYVFTYPE_FOLDER ? 1 : 0; }

int WYViewFolder::IsView() { return GetType() == WYVFTYPE_VIEW ? 1 : 0; }

// Every path of this macro returns from the method that uses it. The text given as call is placed
// behind the body pointer, so FolderAddDocument(noteID) becomes a call to the body's method of
// that name. A missing body is made here, so these methods work without opening the view, unlike
// those that use WY_VIEW_STATUS.
#define WY_FOLDER_OPERATION(call)                                 \
    do {                                                          \
        if (IsNull()) return wy::Status(WYERR_OBJECT_NOT_INITIALIZED); \
        const unsigned long made = CreateViewFolderBody();        \
        if (made) return made;                                    \
        return GetViewFolderBody()->call;                         \
    } while (0)

// The singular forms take one document, as a note or as a note ID.
unsigned long WYViewFolder::FolderAddDocument(const WYNote& note) { WY_FOLDER_OPERATION(FolderAddDocument(note)); }
unsigned long WYViewFolder::FolderAddDocument(unsigned long noteID) { WY_FOLDER_OPERATION(FolderAddDocument(noteID)); }
// The plural forms take the documents from a note array, a view, a navigator or an ID table, and
// the type of the argument picks the body's overload.
unsigned long WYViewFolder::FolderAddDocuments(const WYNoteArray& notes) { WY_FOLDER_OPERATION(FolderAddDocuments(notes)); }
unsigned long WYViewFolder::FolderAddDocuments(const WYViewFolder& view) { WY_FOLDER_OPERATION(FolderAddDocuments(view)); }
unsigned long WYViewFolder::FolderAddDocuments(const WYVFNavigator& navigator) {
    WY_FOLDER_OPERATION(FolderAddDocuments(navigator));
}
// The plural name is what separates a table handle from the note ID taken by the singular form;
// mixing up the names would change the meaning of the number.
unsigned long WYViewFolder::FolderAddDocuments(DHANDLE idTable) { WY_FOLDER_OPERATION(FolderAddDocuments(idTable)); }
unsigned long WYViewFolder::FolderRemoveAllDocuments() { WY_FOLDER_OPERATION(FolderRemoveAllDocuments()); }
// The removing methods mirror the adding ones, with the same choice of sources, and they too
// create a missing body before doing the work.
unsigned long WYViewFolder::FolderRemoveDocument(const WYNote& note) { WY_FOLDER_OPERATION(FolderRemoveDocument(note)); }
unsigned long WYViewFolder::FolderRemoveDocument(unsigned long noteID) {
    WY_FOLDER_OPERATION(FolderRemoveDocument(noteID));
}
unsigned long WYViewFolder::FolderRemoveDocuments(const WYNoteArray& notes) {
    WY_FOLDER_OPERATION(FolderRemoveDocuments(notes));
}
unsigned long WYViewFolder::FolderRemoveDocuments(const WYViewFolder& view) {
    WY_FOLDER_OPERATION(FolderRemoveDocuments(view));
}
unsigned long WYViewFolder::FolderRemoveDocuments(const WYVFNavigator& navigator) {
    WY_FOLDER_OPERATION(FolderRemoveDocuments(navigator));
}
unsigned long WYViewFolder::FolderRemoveDocuments(DHANDLE idTable) { WY_FOLDER_OPERATION(FolderRemoveDocuments(idTable)); }

#undef WY_FOLDER_OPERATION

// ---- The collection -------------------------------------------------------------------------------

#define WY_VIEW_STATUS(call)                                  \
    do {                                                      \
        const unsigned long checked = CheckViewBody();        \
        if (checked) return wy::Status(checked);              \
        return GetViewFolderBody()->call;                     \
    } while (0)

// The common end of the Find overloads. The argument appended carries the status of building the
// keys, so FindOne can pass a failure along without testing it; it is 0 when the caller brought
// the keys.
unsigned long WYViewFolder::FindKey(const WYVFFindKeys& keys, unsigned long appended, const WYVFFindOptions* options,
                                    WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    if (appended) return appended;
    // Cleared before the view is checked, so a view that is not open also leaves a count of 0.
    if (count) *count = 0;
    const unsigned long checked = CheckViewBody();
    if (checked) return wy::Status(checked);
    // The search runs on the body's own navigator, which keeps the position, so a later GetEntry
    // or Goto on this view starts from the match.
    return GetViewFolderBody()->GetNavigator().Find(&keys, options, entry, count, found);
}

unsigned long WYViewFolder::Find(const WYVFFindKeys& keys, WYVFEntry* entry, unsigned long* count,
                                 WYVFNavigator* found) {
    // The null options pointer makes the navigator body fall back on its default find flags.
    return FindKey(keys, 0, nullptr, entry, count, found);
}

unsigned long WYViewFolder::Find(const WYVFFindKeys& keys, const WYVFFindOptions& options, WYVFEntry* entry,
                                 unsigned long* count, WYVFNavigator* found) {
    return FindKey(keys, 0, &options, entry, count, found);
}

// Puts one key into a key list and searches with that. The list is local, but FindKey finishes
// with it before returning. Since the list has one key, a match inside a category may be answered
// with the category itself, depending on the flags.
template <class Key>
unsigned long WYViewFolder::FindOne(const Key& key, const WYVFFindOptions* options, WYVFEntry* entry,
                                    unsigned long* count, WYVFNavigator* found) {
    WYVFFindKeys keys;
    const unsigned long appended = keys.Append(key);
    return FindKey(keys, appended, options, entry, count, found);
}

// Without options the key is searched for with the default flags, as with a list of keys. The date
// and number forms below follow the same pattern.
unsigned long WYViewFolder::Find(const WYString& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, nullptr, entry, count, found);
}

unsigned long WYViewFolder::Find(const WYString& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                 unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, &options, entry, count, found);
}

unsigned long WYViewFolder::Find(const WYDatetime& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, nullptr, entry, count, found);
}

unsigned long WYViewFolder::Find(const WYDatetime& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                 unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, &options, entry, count, found);
}

// FindOne deduces double as its key type here, so the number is appended as a number and not as
// text.
unsigned long WYViewFolder::Find(const double& key, WYVFEntry* entry, unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, nullptr, entry, count, found);
}

unsigned long WYViewFolder::Find(const double& key, const WYVFFindOptions& options, WYVFEntry* entry,
                                 unsigned long* count, WYVFNavigator* found) {
    return FindOne(key, &options, entry, count, found);
}

// The two null pointers mean no options and no navigator to search within.
unsigned long WYViewFolder::FTSearch(const WYString& query, WYVFNavigator* result) {
    WY_VIEW_STATUS(FTSearch(&query, result, nullptr, nullptr));
}

unsigned long WYViewFolder::FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options) {
    WY_VIEW_STATUS(FTSearch(&query, result, &options, nullptr));
}

// Searches within the entries of another navigator, whose address is passed on in place of the
// null used by the forms above.
unsigned long WYViewFolder::FTSearch(const WYString& query, WYVFNavigator* result, const WYFTSearchOptions& options,
                                     const WYVFNavigator& within) {
    WY_VIEW_STATUS(FTSearch(&query, result, &options, &within));
}

unsigned long WYViewFolder::GetEntries(WYVFNavigator* navigator) { WY_VIEW_STATUS(GetEntries(navigator)); }

// The macro evaluates its argument after CheckViewBody has succeeded, so GetViewFolderBody inside
// it cannot be null. Moving the address into a variable ahead of the macro would lose that
// protection. The final 0 stands for no limit on the levels.
unsigned long WYViewFolder::GetDescendants(WYVFNavigator* navigator) {
    WY_VIEW_STATUS(GetDescendants(navigator, &GetViewFolderBody()->GetNavigator().Position, 0));
}

unsigned long WYViewFolder::GetDescendants(WYVFNavigator* navigator, unsigned long levels) {
    // 0 is the value the form above passes for no limit, so a caller who asks for zero levels is
    // refused instead of getting the whole subtree. The test comes before the view is checked and
    // so decides the status for an unopened view too.
    if (levels == 0) return wy::Status(WYERR_OUT_OF_RANGE);
    WY_VIEW_STATUS(GetDescendants(navigator, &GetViewFolderBody()->GetNavigator().Position, levels));
}

// Reads at the navigator's current position; the form below reads at a position the caller gives.
unsigned long WYViewFolder::GetEntry(WYVFEntry* entry) { WY_VIEW_STATUS(GetNavigator().GetEntry(entry)); }

unsigned long WYViewFolder::GetEntry(WYVFEntry* entry, const WYVFPosition& position) {
    WY_VIEW_STATUS(GetNavigator().GetEntry(entry, position));
}

// The position lives in the body's navigator and not in this handle, so handles that share one
// body also share the position, and moving it through one is seen through the others.
unsigned long WYViewFolder::GetPosition(WYVFPosition* position) { WY_VIEW_STATUS(GetNavigator().GetPosition(position)); }

unsigned long WYViewFolder::SetPosition(const WYVFPosition& position) {
    WY_VIEW_STATUS(GetNavigator().SetPosition(position));
}

unsigned long WYViewFolder::ResetPosition() { WY_VIEW_STATUS(GetNavigator().ResetPosition()); }

unsigned long WYViewFolder::Refresh() { WY_VIEW_STATUS(GetNavigator().Refresh()); }

unsigned long WYViewFolder::DeleteAllEntries() { WY_VIEW_STATUS(GetNavigator().DeleteAllEntries()); }

// Deletes by entry or, in the form below, by position; withDescendants goes to the navigator
// unchanged.
unsigned long WYViewFolder::DeleteEntries(WYVFEntry* entry, int withDescendants) {
    WY_VIEW_STATUS(GetNavigator().DeleteEntries(entry, withDescendants));
}

unsigned long WYViewFolder::DeleteEntries(const WYVFPosition& position, int withDescendants) {
    WY_VIEW_STATUS(GetNavigator().DeleteEntries(position, withDescendants));
}

// Moves relative to the shared position and can fetch the entry reached in the same call.
unsigned long WYViewFolder::Goto(WYNAVIGATION mode, WYVFEntry* entry) { WY_VIEW_STATUS(GetNavigator().Goto(mode, entry)); }

// The return value is the count, so a view without a body throws instead of handing back a status
// that would read as a number.
unsigned long WYViewFolder::GetEntryCount() { return RequireViewBody()->GetNavigator().GetEntryCount(); }

WYVFEntry WYViewFolder::operator[](unsigned long index) { return RequireViewBody()->GetEntryByIndex(index); }

// Failures arrive in two ways: a missing body is thrown, while a failure to produce the table is
// returned as a status.
unsigned long WYViewFolder::GetIDTable(DHANDLE* table) { return RequireViewBody()->GetNavigator().GetIDTable(table); }

WYDatabase WYViewFolder::GetEntryDatabase() { return RequireViewBody()->GetEntryDatabase(); }

// ---- Design ---------------------------------------------------------------------------------------

WYString WYViewFolder::GetName() { return RequireViewBody()->GetName(); }
// The pattern for the design methods: a getter returns its value and throws without a body, while
// a setter that returns unsigned long reports the missing body as a status.
unsigned long WYViewFolder::SetName(const WYString& name) { WY_VIEW_STATUS(SetName(name)); }
WYString WYViewFolder::GetAlias() { return RequireViewBody()->GetAlias(); }
unsigned long WYViewFolder::SetAlias(const WYString& alias) { WY_VIEW_STATUS(SetAlias(alias)); }

// The on/off settings differ from the other design values in that their setters return nothing. A
// missing body is therefore thrown by the setter as well as by the getter, and callers of either
// must expect it.
int WYViewFolder::GetAllowAllAuthors() { return RequireViewBody()->GetAllowAllAuthors(); }
void WYViewFolder::SetAllowAllAuthors(int on) { RequireViewBody()->SetAllowAllAuthors(on); }
int WYViewFolder::GetAllowAllReaders() { return RequireViewBody()->GetAllowAllReaders(); }
void WYViewFolder::SetAllowAllReaders(int on) { RequireViewBody()->SetAllowAllReaders(on); }
int WYViewFolder::GetAllowDesignRefreshToModify() { return RequireViewBody()->GetAllowDesignRefreshToModify(); }
void WYViewFolder::SetAllowDesignRefreshToModify(int on) { RequireViewBody()->SetAllowDesignRefreshToModify(on); }
int WYViewFolder::GetAllowPublicAccessUsers() { return RequireViewBody()->GetAllowPublicAccessUsers(); }
void WYViewFolder::SetAllowPublicAccessUsers(int on) { RequireViewBody()->SetAllowPublicAccessUsers(on); }
int WYViewFolder::GetCollapseOnOpen() { return RequireViewBody()->GetCollapseOnOpen(); }
void WYViewFolder::SetCollapseOnOpen(int on) { RequireViewBody()->SetCollapseOnOpen(on); }
int WYViewFolder::GetExtendLastColumn() { return RequireViewBody()->GetExtendLastColumn(); }
void WYViewFolder::SetExtendLastColumn(int on) { RequireViewBody()->SetExtendLastColumn(on); }
int WYViewFolder::GetGenerateUniqueKeys() { return RequireViewBody()->GetGenerateUniqueKeys(); }
void WYViewFolder::SetGenerateUniqueKeys(int on) { RequireViewBody()->SetGenerateUniqueKeys(on); }
int WYViewFolder::GetHideFromBrowsers() { return RequireViewBody()->GetHideFromBrowsers(); }
void WYViewFolder::SetHideFromBrowsers(int on) { RequireViewBody()->SetHideFromBrowsers(on); }
int WYViewFolder::GetHideFromClients() { return RequireViewBody()->GetHideFromClients(); }
void WYViewFolder::SetHideFromClients(int on) { RequireViewBody()->SetHideFromClients(on); }
int WYViewFolder::GetHideFromR4Clients() { return RequireViewBody()->GetHideFromR4Clients(); }
void WYViewFolder::SetHideFromR4Clients(int on) { RequireViewBody()->SetHideFromR4Clients(on); }
int WYViewFolder::GetIsDefaultDesign() { return RequireViewBody()->GetIsDefaultDesign(); }
void WYViewFolder::SetIsDefaultDesign(int on) { RequireViewBody()->SetIsDefaultDesign(on); }
// Concerns which view is the default one, while GetIsDefaultDesign above is a separate setting
// with its own body methods.
int WYViewFolder::GetIsDefaultViewFolder() { return RequireViewBody()->GetIsDefaultViewFolder(); }
void WYViewFolder::SetIsDefaultViewFolder(int on) { RequireViewBody()->SetIsDefaultViewFolder(on); }
int WYViewFolder::GetShowCalendarConflicts() { return RequireViewBody()->GetShowCalendarConflicts(); }
void WYViewFolder::SetShowCalendarConflicts(int on) { RequireViewBody()->SetShowCalendarConflicts(on); }
int WYViewFolder::GetShowInViewMenu() { return RequireViewBody()->GetShowInViewMenu(); }
void WYViewFolder::SetShowInViewMenu(int on) { RequireViewBody()->SetShowInViewMenu(on); }
int WYViewFolder::GetShowReplicationConflicts() { return RequireViewBody()->GetShowReplicationConflicts(); }
void WYViewFolder::SetShowReplicationConflicts(int on) { RequireViewBody()->SetShowReplicationConflicts(on); }
int WYViewFolder::GetShowResponseHierarchy() { return RequireViewBody()->GetShowResponseHierarchy(); }
void WYViewFolder::SetShowResponseHierarchy(int on) { RequireViewBody()->SetShowResponseHierarchy(on); }
int WYViewFolder::GetShowSelectionMargin() { return RequireViewBody()->GetShowSelectionMargin(); }
void WYViewFolder::SetShowSelectionMargin(int on) { RequireViewBody()->SetShowSelectionMargin(on); }
int WYViewFolder::GetShrinkRows() { return RequireViewBody()->GetShrinkRows(); }
void WYViewFolder::SetShrinkRows(int on) { RequireViewBody()->SetShrinkRows(on); }
int WYViewFolder::GetTreatContentsAsHTML() { return RequireViewBody()->GetTreatContentsAsHTML(); }
void WYViewFolder::SetTreatContentsAsHTML(int on) { RequireViewBody()->SetTreatContentsAsHTML(on); }
int WYViewFolder::GetUseAlternateRowColor() { return RequireViewBody()->GetUseAlternateRowColor(); }
void WYViewFolder::SetUseAlternateRowColor(int on) { RequireViewBody()->SetUseAlternateRowColor(on); }
unsigned short WYViewFolder::GetAlternateRowColor() { return RequireViewBody()->GetAlternateRowColor(); }
// Unlike the on/off setters, the color setters return a status, so their result has to be tested:
// without a body the color is not set and nothing is thrown.
unsigned long WYViewFolder::SetAlternateRowColor(unsigned short color) { WY_VIEW_STATUS(SetAlternateRowColor(color)); }
unsigned short WYViewFolder::GetBackgroundColor() { return RequireViewBody()->GetBackgroundColor(); }
unsigned long WYViewFolder::SetBackgroundColor(unsigned short color) { WY_VIEW_STATUS(SetBackgroundColor(color)); }
unsigned short WYViewFolder::GetBusyRowColor() { return RequireViewBody()->GetBusyRowColor(); }
unsigned long WYViewFolder::SetBusyRowColor(unsigned short color) { WY_VIEW_STATUS(SetBusyRowColor(color)); }
unsigned short WYViewFolder::GetDaySeparatorColor() { return RequireViewBody()->GetDaySeparatorColor(); }
unsigned long WYViewFolder::SetDaySeparatorColor(unsigned short color) { WY_VIEW_STATUS(SetDaySeparatorColor(color)); }
unsigned short WYViewFolder::GetTodayColor() { return RequireViewBody()->GetTodayColor(); }
unsigned long WYViewFolder::SetTodayColor(unsigned short color) { WY_VIEW_STATUS(SetTodayColor(color)); }
// The enum getters cast what the body returns to the public type. The cast does not test the
// value, so a number without a name in the enum reaches the caller as it is.
WYVFHEADINGDISPLAY WYViewFolder::GetHeadingDisplay() { return static_cast<WYVFHEADINGDISPLAY>(RequireViewBody()->GetHeadingDisplay()); }
unsigned long WYViewFolder::SetHeadingDisplay(WYVFHEADINGDISPLAY value) { WY_VIEW_STATUS(SetHeadingDisplay(value)); }
WYVFOPENPOSITION WYViewFolder::GetOpenPosition() { return static_cast<WYVFOPENPOSITION>(RequireViewBody()->GetOpenPosition()); }
unsigned long WYViewFolder::SetOpenPosition(WYVFOPENPOSITION value) { WY_VIEW_STATUS(SetOpenPosition(value)); }
WYVFREFRESHOPTION WYViewFolder::GetRefreshOption() { return static_cast<WYVFREFRESHOPTION>(RequireViewBody()->GetRefreshOption()); }
unsigned long WYViewFolder::SetRefreshOption(WYVFREFRESHOPTION value) { WY_VIEW_STATUS(SetRefreshOption(value)); }
WYVFROWSPACING WYViewFolder::GetRowSpacing() { return static_cast<WYVFROWSPACING>(RequireViewBody()->GetRowSpacing()); }
unsigned long WYViewFolder::SetRowSpacing(WYVFROWSPACING value) { WY_VIEW_STATUS(SetRowSpacing(value)); }
WYVFSTYLE WYViewFolder::GetStyle() { return static_cast<WYVFSTYLE>(RequireViewBody()->GetStyle()); }
unsigned long WYViewFolder::SetStyle(WYVFSTYLE value) { WY_VIEW_STATUS(SetStyle(value)); }
WYVFTIMESLOTDISPLAY WYViewFolder::GetTimeSlotDisplay() { return static_cast<WYVFTIMESLOTDISPLAY>(RequireViewBody()->GetTimeSlotDisplay()); }
unsigned long WYViewFolder::SetTimeSlotDisplay(WYVFTIMESLOTDISPLAY value) { WY_VIEW_STATUS(SetTimeSlotDisplay(value)); }
WYVFTIMESLOTDURATION WYViewFolder::GetTimeSlotDuration() { return static_cast<WYVFTIMESLOTDURATION>(RequireViewBody()->GetTimeSlotDuration()); }
unsigned long WYViewFolder::SetTimeSlotDuration(WYVFTIMESLOTDURATION value) { WY_VIEW_STATUS(SetTimeSlotDuration(value)); }
WYVFUNREADMARKDISPLAY WYViewFolder::GetUnreadMarkDisplay() { return static_cast<WYVFUNREADMARKDISPLAY>(RequireViewBody()->GetUnreadMarkDisplay()); }
unsigned long WYViewFolder::SetUnreadMarkDisplay(WYVFUNREADMARKDISPLAY value) { WY_VIEW_STATUS(SetUnreadMarkDisplay(value)); }
// Line counts and the time slot hours below travel as plain numbers; these methods test no range,
// and the status returned by the body is passed straight back.
unsigned long WYViewFolder::GetLinesPerHeading() { return RequireViewBody()->GetLinesPerHeading(); }
unsigned long WYViewFolder::SetLinesPerHeading(unsigned long value) { WY_VIEW_STATUS(SetLinesPerHeading(value)); }
unsigned long WYViewFolder::GetLinesPerRow() { return RequireViewBody()->GetLinesPerRow(); }
unsigned long WYViewFolder::SetLinesPerRow(unsigned long value) { WY_VIEW_STATUS(SetLinesPerRow(value)); }
unsigned long WYViewFolder::GetTimeSlotStartHour() { return RequireViewBody()->GetTimeSlotStartHour(); }
unsigned long WYViewFolder::SetTimeSlotStartHour(unsigned long value) { WY_VIEW_STATUS(SetTimeSlotStartHour(value)); }
unsigned long WYViewFolder::GetTimeSlotEndHour() { return RequireViewBody()->GetTimeSlotEndHour(); }
unsigned long WYViewFolder::SetTimeSlotEndHour(unsigned long value) { WY_VIEW_STATUS(SetTimeSlotEndHour(value)); }
// Returns the list by value, so the caller's WYText is a separate object; changes take effect
// through SetAuthors.
WYText WYViewFolder::GetAuthors() { return RequireViewBody()->GetAuthors(); }
unsigned long WYViewFolder::SetAuthors(const WYText& authors) { WY_VIEW_STATUS(SetAuthors(authors)); }
WYText WYViewFolder::GetReaders() { return RequireViewBody()->GetReaders(); }
unsigned long WYViewFolder::SetReaders(const WYText& readers) { WY_VIEW_STATUS(SetReaders(readers)); }
WYString WYViewFolder::GetComment() { return RequireViewBody()->GetComment(); }
unsigned long WYViewFolder::SetComment(const WYString& comment) { WY_VIEW_STATUS(SetComment(comment)); }
WYString WYViewFolder::GetInheritsFromTemplateName() { return RequireViewBody()->GetInheritsFromTemplateName(); }
unsigned long WYViewFolder::SetInheritsFromTemplateName(const WYString& name) {
    WY_VIEW_STATUS(SetInheritsFromTemplateName(name));
}
// The formula is delivered through the pointer because the return value is needed for the status,
// so a view without a body is reported and not thrown.
unsigned long WYViewFolder::GetFormFormula(WYFormula* formula) { WY_VIEW_STATUS(GetFormFormula(formula)); }
unsigned long WYViewFolder::SetFormFormula(const WYFormula& formula) { WY_VIEW_STATUS(SetFormFormula(formula)); }
unsigned long WYViewFolder::GetSelectionFormula(WYFormula* formula) { WY_VIEW_STATUS(GetSelectionFormula(formula)); }
unsigned long WYViewFolder::SetSelectionFormula(const WYFormula& formula) { WY_VIEW_STATUS(SetSelectionFormula(formula)); }
// Value 1 of this option is what IsPrivate, at the end of this section, tests for.
WYVFSHARINGOPTION WYViewFolder::GetSharingOption() {
    return static_cast<WYVFSHARINGOPTION>(RequireViewBody()->GetSharingOption());
}
unsigned long WYViewFolder::GetVersion() { return RequireViewBody()->GetVersion(); }

unsigned long WYViewFolder::GetColumnCount() { return RequireViewBody()->GetColumnCount(); }
// Returns the title itself, so it throws without a body; GetColumn returns a status for the same
// condition.
WYString WYViewFolder::GetColumnTitle(unsigned long index) { return RequireViewBody()->GetColumnTitle(index); }
// A column can be asked for by index or, in the next method, by title; the argument type decides
// which lookup the body makes.
unsigned long WYViewFolder::GetColumn(unsigned long index, WYVFColumn* column) { WY_VIEW_STATUS(GetColumn(index, column)); }
unsigned long WYViewFolder::GetColumn(const WYString& title, WYVFColumn* column) { WY_VIEW_STATUS(GetColumn(title, column)); }
// position is the place the new column takes, and newColumn is the caller's handle for it. The
// form below also takes a column to use as the source.
unsigned long WYViewFolder::InsertColumn(unsigned long position, WYVFColumn* newColumn) {
    WY_VIEW_STATUS(InsertColumn(position, newColumn));
}
unsigned long WYViewFolder::InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn) {
    WY_VIEW_STATUS(InsertColumn(position, source, newColumn));
}
unsigned long WYViewFolder::InsertColumns(unsigned long position, unsigned long count) {
    WY_VIEW_STATUS(InsertColumns(position, count));
}
// Appending is inserting at the current count: with three columns, at positions 0 to 2, the new
// one goes in at 3. The count is read inside the macro, after the body is known to exist.
unsigned long WYViewFolder::AppendColumn(WYVFColumn* newColumn) {
    WY_VIEW_STATUS(InsertColumn(GetViewFolderBody()->GetColumns().GetCount(), newColumn));
}
unsigned long WYViewFolder::AppendColumn(const WYVFColumn& source, WYVFColumn* newColumn) {
    WY_VIEW_STATUS(InsertColumn(GetViewFolderBody()->GetColumns().GetCount(), source, newColumn));
}
// The count is read once, so the new columns go in as one block after the existing ones.
unsigned long WYViewFolder::AppendColumns(unsigned long count) {
    WY_VIEW_STATUS(InsertColumns(GetViewFolderBody()->GetColumns().GetCount(), count));
}
// Deleting by index is a range of length 1, so it follows the same path as DeleteColumns. Deleting
// through a column handle, below, uses a separate method of the body.
unsigned long WYViewFolder::DeleteColumn(unsigned long index) { WY_VIEW_STATUS(DeleteColumns(index, 1)); }
unsigned long WYViewFolder::DeleteColumn(WYVFColumn* column) { WY_VIEW_STATUS(DeleteColumn(column)); }
unsigned long WYViewFolder::DeleteColumns(unsigned long position, unsigned long count) {
    WY_VIEW_STATUS(DeleteColumns(position, count));
}
int WYViewFolder::IsCalendar() {
    WYViewFolderBody* body = RequireViewBody();
    // Having a body does not mean the view has been opened, so the state is tested as well. The
    // exception carries the status the body keeps for its opening, which tells the caller why the
    // answer is not available.
    if (!(body->GetState() & WYViewFolderBody::kOpened)) wy::Throw(body->GetOpenStatus());
    return body->IsCalendar();
}
int WYViewFolder::IsCategorized() { return RequireViewBody()->IsCategorized(); }
// Compares the body's plain number, before the cast that GetSharingOption applies; 1 is the
// private case, and other values give 0.
int WYViewFolder::IsPrivate() { return RequireViewBody()->GetSharingOption() == 1 ? 1 : 0; }

#undef WY_VIEW_STATUS

// ---- Arrays of views and folders ----------------------------------------------------------------

WYCLASSID WYViewFolderArray::GetClassID() const { return WYCLASSID_WYVIEWFOLDERARRAY; }

// The element is fetched as a plain note and assigned through the base class, so the result is a
// view handle returned by value. The caller receives a handle of its own, and assigning to it does
// not replace the array element.
WYViewFolder WYViewFolderArray::operator[](unsigned long index) const {
    WYNote note;
    GetNote(index, &note);
    WYViewFolder view;
    static_cast<WYNote&>(view) = note;
    return view;
}
