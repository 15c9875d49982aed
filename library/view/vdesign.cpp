// The design of a view or folder held by its body: the defaults of a new design, loading it
// from the design note's items, the column list, the kind (view or folder) and the conversion
// of a folder design into a view design. The design properties are in vdesignprops.cpp.
#include "wyviewint.h"
#include "wyformula.h"


#include <cstring>

namespace {

// Loads the design of a view or folder from the items of its note into members, and lets callers
// read and change the names, the kind and the columns held there. LoadDesign sets defaults first
// and then lays the view format, the design flags and the single items over them; a failure on the
// way clears what was read. The design checks come in two styles: the Require methods throw a
// status, the Check methods return it. Renames and column changes are made in memory and noted as
// bits in State, and inserting or deleting columns also drops the cached response column.
constexpr const char* kModule = "vdesign";

constexpr unsigned long kCalendarOnly = 0xC000006FUL;
constexpr unsigned long kNotCalendar = 0xC0000070UL;

}  // namespace

// ---- Checks -------------------------------------------------------------------------------------

void WYViewFolderBody::RequireNotCalendar() const {
    // The design is checked before the kind, so a design that cannot be used is reported with its
    // own status and not as a calendar error.
    RequireDesign();
    if (IsCalendar()) wy::Throw(kNotCalendar);
}

void WYViewFolderBody::RequireCalendar() const {
    RequireDesign();
    if (!IsCalendar()) wy::Throw(kCalendarOnly);
}

// Returns the status that RequireNotCalendar would throw, for setters that hand a status to their
// caller. SetColor and SetSmallNumber take this result as an argument.
unsigned long WYViewFolderBody::CheckNotCalendar() const {
    if (unsigned long s = CheckDesign()) return s;
    return IsCalendar() ? kNotCalendar : 0;
}

unsigned long WYViewFolderBody::CheckCalendar() const {
    if (unsigned long s = CheckDesign()) return s;
    return IsCalendar() ? 0 : kCalendarOnly;
}

// With columns true, IsCategorized stops relying on the stored flag letter and looks at the
// columns themselves.
void WYViewFolderBody::MarkDesignChanged(bool columns) {
    State |= kDesignChanged;
    if (columns) State |= kColumnsChanged;
}

// The result is 1 or 0 and not the masked bit (0x0400 would come back as 1024), because setters
// such as SetShowReplicationConflicts compare it with an argument reduced to 1 or 0.
int WYViewFolderBody::TableFlag(WORD bit) {
    RequireDesign();
    return (TableFormat.Flags & bit) ? 1 : 0;
}

// Changes one bit and keeps the others: Flags 0x0009 with bit 0x0001 turned off becomes 0x0008.
// The design counts as changed even when the bit already had the wanted value, so callers that
// care compare first.
void WYViewFolderBody::SetTableFlag(WORD bit, int on) {
    RequireDesign();
    TableFormat.Flags = static_cast<WORD>(on ? (TableFormat.Flags | bit) : (TableFormat.Flags & ~bit));
    State |= kDesignChanged;
}

// ---- Defaults and loading -----------------------------------------------------------------------

void WYViewFolderBody::SetDesignDefaults() {
    TableFormat = WYTableFormat{1, 0, 0, 0, 0x0008, 0};
    TableFormat2 = WYTableFormat2{};
    // The empty record goes through the same routine that completes a loaded one, which keeps the
    // defaults of the second table format in one place.
    CheckTableFormat2();
    CalendarFormat = WYCalendarFormat{};
    // LoadDesign accepts a stored calendar format only with this same version.
    CalendarFormat.Version = 1;
    CalendarFormat.Byte1 = 0xFF;
    CalendarFormat.DateFont = 0x08000001;
    CalendarFormat.TimeSlotFont = 0x08000001;
    CalendarFormat.HeaderFont = 0x0A000101;
    CalendarFormat.TodayColor = 2;
    CalendarFormat.BusyRowColor = 1;
    // Start and end are minutes since midnight: 480 / 60 is 8 o'clock and 1080 / 60 is 18 o'clock.
    // The start must stay below the end, a rule the hour setters keep.
    CalendarFormat.TimeSlotStart = 480;
    CalendarFormat.TimeSlotEnd = 1080;
    CalendarFormat.TimeSlotDuration = 60;
    DesignFlags.Clear();
    DesignFlags.OtherFlags = "";
    DesignFlags.FourthWord = kLetterNotInMenu;  // a new design is not shown in the view menu
    // Everybody is allowed until LoadDesign finds a $Updaters or $Readers item, which clears the
    // matching bit.
    State |= kAllAuthors | kAllReaders;
}

// Completes the second table format in two stages and can be called again without harm to values
// already set. Length 0 stands for a record that is absent and gets all defaults; a length other
// than the size of the stored record is refused.
unsigned long WYViewFolderBody::CheckTableFormat2() {
    const WORD length = ODSLength(wy::kOdsTableFormat2);
    if (TableFormat2.Length == 0) {
        TableFormat2.Length = length;
        TableFormat2.BackgroundColorCode = 1;
        TableFormat2.Word4 = 0;
        TableFormat2.BorderFont = 0x08000101;
        TableFormat2.UnreadFont = 0x0A000001;
        TableFormat2.TotalsFont = 0x0A0E0101;
        TableFormat2.Word18 = 0;
        TableFormat2.AlternateRowColor = 1;
        // Clearing the marker makes the block below run as well, so an absent record gets both
        // groups of defaults.
        TableFormat2.Marker = 0;
    } else if (TableFormat2.Length != length) {
        return 0xC0000053UL;
    }
    // The marker tells whether the fields set here hold real values. Without it they are filled
    // in, and BackgroundColor is taken over from BackgroundColorCode, so a record that has only
    // the code keeps its colour.
    if (TableFormat2.Marker != 0x2BAD) {
        TableFormat2.Marker = 0x2BAD;
        TableFormat2.LinesPerRow = 1;
        TableFormat2.RowSpacing = 0;
        TableFormat2.BackgroundColor = TableFormat2.BackgroundColorCode;
        TableFormat2.LinesPerHeading = 1;
        TableFormat2.Flags = 0;
        std::memset(TableFormat2.Words, 0, sizeof TableFormat2.Words);
    }
    return 0;
}

// Returns the first text or text list item of the name in list order, passing over items of the
// same name with another type, or null. The body still belongs to the list, so the caller must not
// delete it.
WYItemBody* WYViewFolderBody::FindTextItem(const char* name) {
    const std::size_t length = std::strlen(name);
    for (WYPendrelClass* p = GetItemBodies().GetFirst(); p; p = GetItemBodies().GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        const WORD type = body->GetTypeWord();
        if ((type == TYPE_TEXT || type == TYPE_TEXT_LIST) &&
            wy::SameItemName(body->GetNameBytes(), body->GetNameLength(), name, length))
            return body;
    }
    return nullptr;
}

WYString WYViewFolderBody::FirstText(const char* name) {
    WYItemBody* body = FindTextItem(name);
    // The class is checked before the cast because static_cast makes no check at run time. A
    // missing item and a list without entries both give an empty string, so callers for whom
    // presence matters ask FindTextItem instead.
    if (!body || body->GetClassID() != WYCLASSID_WYTEXTBODY) return WYString("");
    auto* text = static_cast<WYTextBody*>(body);
    if (text->GetCount() == 0) return WYString("");
    return text->GetEntry(0);
}

namespace {

// The item body of the name and engine type (names without regard to case), or null.
WYItemBody* findTyped(const WYObjectList& items, const char* name, WORD type) {
    const std::size_t length = std::strlen(name);
    for (WYPendrelClass* p = items.GetFirst(); p; p = items.GetNext(p)) {
        auto* body = static_cast<WYItemBody*>(p);
        if (body->GetTypeWord() == type && wy::SameItemName(body->GetNameBytes(), body->GetNameLength(), name, length))
            return body;
    }
    return nullptr;
}

}  // namespace

// A missing item leaves the formula as it was and counts as success, since a design need not have
// one. A value of two bytes or less holds no code and empties the formula.
unsigned long WYViewFolderBody::ReadFormulaItem(const char* name, WYFormula* formula, int selection) {
    WYItemBody* body = findTyped(GetItemBodies(), name, wy::kTypeFormula);
    if (!body) return 0;
    const unsigned long size = body->GetValueSize();
    if (size <= 2) {
        *formula = WYFormula();
        return 0;
    }
    // The first two bytes of the value are not part of the code: a value of 40 bytes gives 38
    // bytes of code, read from offset 2.
    std::string code(size - 2, '\0');
    const unsigned long read = body->Read(2, size - 2, &code[0]);
    if (read) return read;
    return formula->SetCode(code.data(), code.size(), selection);
}

// Takes the $ViewFormat value apart in its stored order: two leading bytes, the table format, one
// fixed record per column, the variable data of the columns, the second table format and last the
// second column records. The two parts at the end may be absent.
unsigned long WYViewFolderBody::ReadViewFormat() {
    WYItemBody* body = nullptr;
    for (WYPendrelClass* p = GetItemBodies().GetFirst(); p && !body; p = GetItemBodies().GetNext(p)) {
        auto* b = static_cast<WYItemBody*>(p);
        if (wy::SameItemName(b->GetNameBytes(), b->GetNameLength(), "$ViewFormat", 11)) body = b;
    }
    if (!body) {
        // A new note needs no format item. An existing note without one gets a single column with
        // an initial formula.
        if (State & kNew) return 0;
        try {
            auto* column = new WYVFColumnBody(this);
            const WYFormula initial(WYString("@@146@@"));
            const unsigned long set = initial.IsNull() ? WYERR_INVALID_PARAMETER : 0;
            if (set == 0) {
                column->Formula = initial;
                column->Dirty |= 0x0002 | 0x0008;
            }
            // Until Insert succeeds the column belongs to this method, which must delete it on
            // failure.
            if (set || Columns.Insert(Columns.GetCount(), column)) {
                delete column;
                return 0xC0000055UL;
            }
        } catch (unsigned long) {
            return 0xC0000055UL;
        }
        return 0;
    }
    if (body->GetTypeWord() != wy::kTypeViewFormat) return 0xC0000053UL;
    const unsigned long size = body->GetValueSize();
    const unsigned long tableLength = ODSLength(wy::kOdsTableFormat);
    const unsigned long columnLength = ODSLength(wy::kOdsColumnFormat);
    const unsigned long table2Length = ODSLength(wy::kOdsTableFormat2);
    const unsigned long column2Length = ODSLength(wy::kOdsColumnFormat2);
    // The size must cover the table format before anything is decoded, because the cursor given to
    // ReadRecord carries no end of the buffer.
    if (size < tableLength + 2) return 0xC0000053UL;
    std::string value(size, '\0');
    if (body->Read(0, size, &value[0])) return 0xC000005BUL;
    const auto* base = reinterpret_cast<const unsigned char*>(value.data());
    const unsigned char* cursor = base + 2;
    wy::ReadRecord(&cursor, wy::kOdsTableFormat, &TableFormat);
    if (TableFormat.Version != 1 || TableFormat.Kind != 0) return 0xC000005AUL;
    unsigned long remaining = size - 2 - tableLength;
    const unsigned long columns = TableFormat.Columns;
    // The column count comes from the stored value, so its records are measured against the bytes
    // left before the subtraction, which would otherwise wrap around in unsigned arithmetic.
    if (columns * columnLength > remaining) return 0xC0000053UL;
    remaining -= columns * columnLength;
    // The variable data starts behind all the fixed records. If a record took 20 bytes, three
    // columns would put it 60 bytes past the cursor.
    const unsigned char* data = cursor + columns * columnLength;
    unsigned long status = 0;
    try {
        Columns.Reserve(columns);
        for (unsigned long i = 0; i < columns && status == 0; ++i) {
            // Each column reads from two places, its fixed record at cursor and its variable data
            // at data. Both pointers and remaining are passed by address so that the next column
            // goes on where this one stopped.
            auto* column = new WYVFColumnBody(this, &cursor, &data, &remaining, &status);
            if (status) {
                delete column;
            } else if (Columns.Insert(i, column)) {
                delete column;
                status = 0xC0000055UL;
            }
        }
        if (status == 0) {
            cursor = data;
            // A value that ends here has no second table format. Length 0 makes CheckTableFormat2
            // supply the defaults, and setting remaining to 0 keeps leftover bytes from being
            // taken for second column records.
            if (remaining < table2Length) {
                TableFormat2.Length = 0;
                remaining = 0;
            } else {
                wy::ReadRecord(&cursor, wy::kOdsTableFormat2, &TableFormat2);
                remaining -= table2Length;
            }
            status = CheckTableFormat2();
        }
        // The second column records are read for all columns or for none.
        if (status == 0 && remaining >= columns * column2Length) {
            for (unsigned long i = 0; i < columns && status == 0; ++i) status = Columns[i]->ReadFormat2(&cursor);
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    // A partly read column list is not kept.
    if (status) Columns.RemoveAll();
    return status;
}

unsigned long WYViewFolderBody::LoadDesign() {
    unsigned long status = 0;
    try {
        // Defaults come first because the steps below leave a value alone when its item is
        // missing. Each later step runs only while status is 0.
        SetDesignDefaults();
        status = ReadViewFormat();
        if (status == 0) {
            status = DesignFlags.ReadFromNote(static_cast<WYNoteBody*>(this));
            // A note without design flags is not a failure.
            if (status == WYWARN_NOT_FOUND) status = 0;
        }
        if (status == 0) {
            State |= kKindKnown;
            // The kind is worked out only after the flags are read, and a kind that is already
            // known is kept.
            if (Kind == WYVFTYPE_UNKNOWN) Kind = IsFolderDesign() ? WYVFTYPE_FOLDER : WYVFTYPE_VIEW;
            if (IsCalendar()) {
                WYItemBody* calendar = findTyped(GetItemBodies(), "$CalendarFormat", wy::kTypeCalendarFormat);
                const unsigned long length = ODSLength(wy::kOdsCalendarFormat);
                // A missing or short item leaves the default calendar format in force. The 2
                // covers the leading bytes that the read skips.
                if (calendar && calendar->GetValueSize() >= length + 2) {
                    std::string value(length, '\0');
                    status = calendar->Read(2, length, &value[0]);
                    if (status == 0) {
                        const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
                        WYCalendarFormat read = {};
                        wy::ReadRecord(&cursor, wy::kOdsCalendarFormat, &read);
                        // The record is decoded into a local first, so a refused version does not
                        // touch CalendarFormat.
                        if (read.Version != 1)
                            status = 0xC0000054UL;
                        else
                            CalendarFormat = read;
                    }
                }
            }
        }
        if (status == 0) {
            if (Class & NOTE_CLASS_DEFAULT) State |= kDefaultView;
            status = GetTitleNameAndAlias(&Name, &Alias);
        }
        if (status == 0) {
            WYString access = FirstText("$PublicAccess");
            unsigned long at = 0;
            // A '1' anywhere in the first entry turns public access on.
            if (access.GetBufLength() && access.FindChar('1', 0, &at) == 0) State |= kPublicAccess;
            if (FindTextItem("$Readers")) {
                Readers = WYText();
                WYItem item;
                if (GetItem(WYString("$Readers"), &item) == 0) status = Readers.SetValue(WYText(item));
                State &= ~kAllReaders;
            }
        }
        // Only a folder has its authors read here; for a view the item is ignored and kAllAuthors
        // stays set.
        if (status == 0 && IsFolderDesign() && FindTextItem("$Updaters")) {
            WYItem item;
            Authors = WYText();
            status = GetItem(WYString("$Updaters"), &item);
            if (status == 0) status = Authors.SetValue(WYText(item));
            State &= ~kAllAuthors;
        }
        if (status == 0) {
            Comment = FirstText("$Comment");
            status = ReadFormulaItem("$Formula", &SelectionFormula, 1);
        }
        if (status == 0) status = ReadFormulaItem("$FormFormula", &FormFormula, 0);
        if (status == 0) {
            WYItemBody* collation = findTyped(GetItemBodies(), "$Collation", wy::kTypeCollation);
            const unsigned long length = ODSLength(wy::kOdsCollationHeader);
            if (collation && collation->GetValueSize() >= length + 2) {
                std::string value(length, '\0');
                if (collation->Read(2, length, &value[0]) == 0) {
                    const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
                    WYCollationHeader header = {};
                    wy::ReadRecord(&cursor, wy::kOdsCollationHeader, &header);
                    if (header.Flags & 0x01) State |= kUniqueKeys;
                }
            }
            // The template name is taken over only when the design may be refreshed.
            if (!(DesignFlags.FourthWord & kLetterNoRefresh)) TemplateName = FirstText("$Class");
            State |= kDesignLoaded;
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) ClearDesign();
    return status;
}

// The mask keeps three bits and drops the others, among them kDesignLoaded, the change marks and
// kResponseColumnKnown, so no cached column position outlives the list it pointed into.
void WYViewFolderBody::ClearDesign() {
    Columns.RemoveAll();
    Name = "";
    Alias = "";
    Comment = "";
    TemplateName = "";
    Readers = WYText();
    Authors = WYText();
    SelectionFormula = WYFormula();
    FormFormula = WYFormula();
    // What the state says of the note and of the entry database stays.
    State &= kNew | kViewClass | kOpenedEntryDb;
}

// ---- Kind ---------------------------------------------------------------------------------------

WYVFTYPE WYViewFolderBody::GetType() {
    if (Kind != WYVFTYPE_UNKNOWN) return static_cast<WYVFTYPE>(Kind);
    // The kind can be found without loading the whole design: the flags alone are read, and the
    // note is opened only if it is not open already.
    if (!(State & kKindKnown)) {
        bool opened = false;
        if (!IsOpen()) {
            const unsigned long status = wy::StatusOrThrown([&] { return WYNoteBody::Open(1); });
            if (status) wy::Throw(status);
            opened = true;
        }
        // The note opened here is closed again; on the way out with a failure its close is
        // not reported.
        auto closeAgain = [&] { return opened ? wy::CloseFailure([&] { return WYNoteBody::Close(); }) : 0UL; };
        if (!(State & kViewClass)) {
            if (!(WYNoteBody::GetNoteType() & NOTE_CLASS_VIEW)) {
                wy::Unreported(closeAgain());
                wy::Throw(0xC0000053UL);
            }
            State |= kViewClass;
        }
        unsigned long status;
        try {
            status = DesignFlags.ReadFromNote(static_cast<WYNoteBody*>(this));
        } catch (unsigned long thrown) {
            status = thrown;
        }
        if (status != 0 && status != WYWARN_NOT_FOUND) {
            wy::Unreported(closeAgain());
            wy::Throw(status);
        }
        // After a good read a failing close is reported, and kKindKnown is not yet set, so the
        // next call tries again.
        const unsigned long closed = closeAgain();
        if (closed) wy::Throw(closed);
        State |= kKindKnown;
    }
    Kind = IsFolderDesign() ? WYVFTYPE_FOLDER : WYVFTYPE_VIEW;
    return static_cast<WYVFTYPE>(Kind);
}

// Both flag letters and the cached kind change together, since GetType answers from Kind without
// looking at the flags again. The $Name item is deleted only if the note is open.
void WYViewFolderBody::ConvertToView() {
    DesignFlags.SetThirdWordFlag(kLetterFolder, 0);
    DesignFlags.SetFourthWordFlag(kLetter3, 0);
    if (IsOpen()) DeleteItem(WYString("$Name"), 1);
    Kind = WYVFTYPE_VIEW;
    State |= kKindKnown;
}

// The stored letter answers at once while the columns are as loaded. After a column change it may
// be out of date, and the columns are searched for one with flag 0x0002.
int WYViewFolderBody::IsCategorized() {
    RequireDesign();
    if ((DesignFlags.ThirdWord & kLetterCategorized) && !(State & kColumnsChanged)) return 1;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i)
        if (Columns[i]->GetFlags1() & 0x0002) return 1;
    return 0;
}

// Finds the first column with flag 0x0010 and remembers its index; 0xFFFFFFFF means there is none,
// and that answer is cached too. Code that shifts columns must clear kResponseColumnKnown, as the
// insert and delete methods do.
unsigned long WYViewFolderBody::GetResponseColumnIndex() {
    if (!(State & kResponseColumnKnown)) {
        ResponseColumn = 0xFFFFFFFFu;
        for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
            if (Columns[i]->GetFlags1() & 0x0010) {
                ResponseColumn = static_cast<std::uint32_t>(i);
                break;
            }
        }
        State |= kResponseColumnKnown;
    }
    return ResponseColumn;
}

// The first matching column wins when titles repeat. On failure index is left untouched.
unsigned long WYViewFolderBody::FindColumnByTitle(const WYString& title, unsigned long* index) {
    WYAssert(index ? 1 : 0, "title && n", kModule, __LINE__);
    if (title.IsNull()) return WYERR_NULL_STRING;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
        if (WYStringCompare(Columns[i]->GetTitleRef(), title, 3) == 0) {
            *index = i;
            return 0;
        }
    }
    return WYERR_NO_MATCH;
}

// ---- Names --------------------------------------------------------------------------------------

WYString WYViewFolderBody::GetName() {
    RequireDesign();
    return Name;
}

WYString WYViewFolderBody::GetAlias() {
    RequireDesign();
    return Alias;
}

unsigned long WYViewFolderBody::SetName(const WYString& text) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long length = text.GetBufLength();
    if (length == 0) return wy::Status(WYERR_NULL_STRING);
    if (length + Alias.GetBufLength() > 63) return wy::Status(0xC000006BUL);
    const char* bytes = text.GetBuf();
    // Text before the first bar becomes the name, text after it the alias. In "Orders|ord" the
    // length is 10 and the bar is at 6, so the alias has 10 - 6 - 1 = 3 bytes. Without a bar the
    // old alias stays.
    const char* bar = static_cast<const char*>(std::memchr(bytes, '|', length));
    const WYString name = wy::EngineString(bytes, bar ? static_cast<std::size_t>(bar - bytes) : length);
    // A text that starts with the bar has no name and is refused.
    if (name.GetBufLength() == 0) return wy::Status(WYERR_INVALID_PARAMETER);
    WYDatabaseBody* db = GetDatabaseBody();
    int exists = 0;
    const unsigned long checked = wy::StatusOrThrown([&] {
        exists = db ? db->ViewFolderExists(name) : 0;
        return 0UL;
    });
    if (checked) return wy::Status(checked);
    if (exists) return wy::Status(0xC000006CUL);
    // Members are written only after all checks have passed, so a refused name changes nothing.
    Name = name;
    if (bar) Alias = wy::EngineString(bar + 1, static_cast<std::size_t>(bytes + length - bar - 1));
    State |= kRenamed | kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::SetAlias(const WYString& alias) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    // Name and alias together may have 63 bytes: an alias of 40 fits a name of 23 but not one of
    // 24. An empty alias is accepted whatever the length of the name.
    if (alias.GetBufLength() && alias.GetBufLength() + Name.GetBufLength() >= 64) return wy::Status(0xC000006BUL);
    Alias = alias.GetBufLength() ? alias : WYString("");
    State |= kRenamed | kDesignChanged;
    return 0;
}

// ---- Columns ------------------------------------------------------------------------------------

WYString WYViewFolderBody::GetColumnTitle(unsigned long index) {
    RequireDesign();
    if (index >= Columns.GetCount()) wy::Throw(WYERR_OUT_OF_RANGE);
    return Columns[index]->GetTitleRef();
}

unsigned long WYViewFolderBody::GetColumn(unsigned long index, WYVFColumn* column) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (!column) return wy::Status(WYERR_NULL_POINTER);
    if (index >= Columns.GetCount()) return wy::Status(WYERR_OUT_OF_RANGE);
    *column = Columns[index];
    return 0;
}

unsigned long WYViewFolderBody::GetColumn(const WYString& title, WYVFColumn* column) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (!column) return wy::Status(WYERR_NULL_POINTER);
    unsigned long index = 0;
    const unsigned long found = FindColumnByTitle(title, &index);
    // A title that matches no column is a warning for the caller, not an error, and is returned
    // without going through wy::Status.
    if (found == WYERR_NO_MATCH) return WYWARN_NOT_FOUND;
    if (found) return wy::Status(found);
    *column = Columns[index];
    return 0;
}

unsigned long WYViewFolderBody::InsertColumn(unsigned long position, WYVFColumn* newColumn) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    WYVFColumnBody* body = nullptr;
    unsigned long status;
    try {
        // If the constructor throws, body is still null and the delete below does nothing. If
        // Insert fails, the new body is not in the list and is deleted here.
        body = new WYVFColumnBody(this);
        status = Columns.Insert(position, body);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete body;
        return wy::Status(status);
    }
    if (newColumn) *newColumn = body;
    State |= kDesignChanged;
    // Columns behind the new one have moved, so a remembered response column index may be wrong.
    State &= ~kResponseColumnKnown;
    return 0;
}

unsigned long WYViewFolderBody::InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    auto* from = static_cast<WYVFColumnBody*>(source.GetBody());
    // The source must be a column that still has an owner; it may belong to another view or
    // folder, since the owner is not compared with this one.
    if (!from || !from->GetOwner()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    WYVFColumnBody* body = nullptr;
    unsigned long status;
    try {
        body = new WYVFColumnBody(this, from);
        status = Columns.Insert(position, body);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete body;
        return wy::Status(status);
    }
    if (newColumn) *newColumn = body;
    State |= kDesignChanged;
    State &= ~kResponseColumnKnown;
    return 0;
}

unsigned long WYViewFolderBody::InsertColumns(unsigned long position, unsigned long count) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long status = wy::StatusOrThrown([&] { return Columns.InsertNew(position, count); });
    if (status) return wy::Status(status);
    State |= kDesignChanged;
    State &= ~kResponseColumnKnown;
    return 0;
}

unsigned long WYViewFolderBody::DeleteColumn(WYVFColumn* column) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (!column) return wy::Status(WYERR_NULL_POINTER);
    auto* body = static_cast<WYVFColumnBody*>(column->GetBody());
    if (!body || !body->GetOwner()) return wy::Status(WYERR_UNINITIALIZED_ARGUMENT);
    // The number is read before DeleteBody, so nothing afterwards needs the body pointer.
    const unsigned long number = body->GetColumnNumber();
    // The owner is compared first, so the number is used as an index only for a column of this
    // design. The second test makes sure that the list really holds this body there.
    if (body->GetOwner() != this || Columns[number] != body) return wy::Status(0xC0000059UL);
    column->DeleteBody();
    return DeleteColumns(number, 1);
}

unsigned long WYViewFolderBody::DeleteColumns(unsigned long position, unsigned long count) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long status = Columns.Remove(position, count);
    if (status) return wy::Status(status);
    State |= kDesignChanged;
    State &= ~kResponseColumnKnown;
    return 0;
}
