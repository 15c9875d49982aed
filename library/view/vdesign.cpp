// The design of a view or folder held by its body: the defaults of a new design, loading it
// from the design note's items, the design properties with their rules, the column list, the
// kind (view or folder) and the conversion of a folder design into a view design.
#include "wyviewint.h"
#include "wyformula.h"


#include <cstring>

namespace {

constexpr const char* kModule = "vdesign";

// Table flags.
constexpr WORD kCollapse = 0x0001;
constexpr WORD kNoHierarchy = 0x0002;
constexpr WORD kUnreadDocuments = 0x0004;
constexpr WORD kConflicts = 0x0008;
constexpr WORD kUnreadAll = 0x0010;
constexpr WORD kOpenTop = 0x0020;
constexpr WORD kOpenBottom = 0x0040;
constexpr WORD kAlternateRows = 0x0080;
constexpr WORD kHeadingSimple = 0x0100;
constexpr WORD kNoMargin = 0x0200;
constexpr WORD kHeadingBeveled = 0x0400;
constexpr WORD kShrinkRows = 0x0800;
constexpr WORD kRefreshMask = 0x3000;
constexpr WORD kExtendLast = 0x4000;

// Design flag letters: third word.
constexpr WORD kLetterCalendar = 0x0001;  // c
constexpr WORD kLetterFolder = 0x0002;    // F
constexpr WORD kLetterO = 0x0008;         // o
constexpr WORD kLetterP = 0x0010;         // p
constexpr WORD kLetterCategorized = 0x0020;  // T
// Fourth word.
constexpr WORD kLetterDefaultDesign = 0x0008;  // d
constexpr WORD kLetterNoRefresh = 0x0010;      // P
constexpr WORD kLetterPrivate = 0x0040;        // V
constexpr WORD kLetterNotInMenu = 0x0080;      // Y
constexpr WORD kLetterHideClients = 0x0100;    // n
constexpr WORD kLetterHideBrowsers = 0x0200;   // w
constexpr WORD kLetter3 = 0x0400;              // 3
constexpr WORD kHideR4 = 0x0800;

constexpr unsigned long kCalendarOnly = 0xC000006FUL;
constexpr unsigned long kNotCalendar = 0xC0000070UL;

}  // namespace

// ---- Checks -------------------------------------------------------------------------------------

void WYViewFolderBody::RequireNotCalendar() const {
    RequireDesign();
    if (IsCalendar()) wy::Throw(kNotCalendar);
}

void WYViewFolderBody::RequireCalendar() const {
    RequireDesign();
    if (!IsCalendar()) wy::Throw(kCalendarOnly);
}

unsigned long WYViewFolderBody::CheckNotCalendar() const {
    if (unsigned long s = CheckDesign()) return s;
    return IsCalendar() ? kNotCalendar : 0;
}

unsigned long WYViewFolderBody::CheckCalendar() const {
    if (unsigned long s = CheckDesign()) return s;
    return IsCalendar() ? 0 : kCalendarOnly;
}

void WYViewFolderBody::MarkDesignChanged(bool columns) {
    State |= kDesignChanged;
    if (columns) State |= kColumnsChanged;
}

int WYViewFolderBody::TableFlag(WORD bit) {
    RequireDesign();
    return (TableFormat.Flags & bit) ? 1 : 0;
}

void WYViewFolderBody::SetTableFlag(WORD bit, int on) {
    RequireDesign();
    TableFormat.Flags = static_cast<WORD>(on ? (TableFormat.Flags | bit) : (TableFormat.Flags & ~bit));
    State |= kDesignChanged;
}

// ---- Defaults and loading -----------------------------------------------------------------------

void WYViewFolderBody::SetDesignDefaults() {
    TableFormat = WYTableFormat{1, 0, 0, 0, 0x0008, 0};
    TableFormat2 = WYTableFormat2{};
    CheckTableFormat2();
    CalendarFormat = WYCalendarFormat{};
    CalendarFormat.Version = 1;
    CalendarFormat.Byte1 = 0xFF;
    CalendarFormat.DateFont = 0x08000001;
    CalendarFormat.TimeSlotFont = 0x08000001;
    CalendarFormat.HeaderFont = 0x0A000101;
    CalendarFormat.TodayColor = 2;
    CalendarFormat.BusyRowColor = 1;
    CalendarFormat.TimeSlotStart = 480;
    CalendarFormat.TimeSlotEnd = 1080;
    CalendarFormat.TimeSlotDuration = 60;
    DesignFlags.Clear();
    DesignFlags.OtherFlags = "";
    DesignFlags.FourthWord = kLetterNotInMenu;  // a new design is not shown in the view menu
    State |= kAllAuthors | kAllReaders;
}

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
        TableFormat2.Marker = 0;
    } else if (TableFormat2.Length != length) {
        return 0xC0000053UL;
    }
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

unsigned long WYViewFolderBody::ReadFormulaItem(const char* name, WYFormula* formula, int selection) {
    WYItemBody* body = findTyped(GetItemBodies(), name, wy::kTypeFormula);
    if (!body) return 0;
    const unsigned long size = body->GetValueSize();
    if (size <= 2) {
        *formula = WYFormula();
        return 0;
    }
    std::string code(size - 2, '\0');
    const unsigned long read = body->Read(2, size - 2, &code[0]);
    if (read) return read;
    return formula->SetCode(code.data(), code.size(), selection);
}

unsigned long WYViewFolderBody::ReadViewFormat() {
    WYItemBody* body = nullptr;
    for (WYPendrelClass* p = GetItemBodies().GetFirst(); p && !body; p = GetItemBodies().GetNext(p)) {
        auto* b = static_cast<WYItemBody*>(p);
        if (wy::SameItemName(b->GetNameBytes(), b->GetNameLength(), "$ViewFormat", 11)) body = b;
    }
    if (!body) {
        if (State & kNew) return 0;
        try {
            auto* column = new WYVFColumnBody(this);
            const WYFormula initial(WYString("@@146@@"));
            const unsigned long set = initial.IsNull() ? WYERR_INVALID_PARAMETER : 0;
            if (set == 0) {
                column->Formula = initial;
                column->Dirty |= 0x0002 | 0x0008;
            }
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
    if (size < tableLength + 2) return 0xC0000053UL;
    std::string value(size, '\0');
    if (body->Read(0, size, &value[0])) return 0xC000005BUL;
    const auto* base = reinterpret_cast<const unsigned char*>(value.data());
    const unsigned char* cursor = base + 2;
    wy::ReadRecord(&cursor, wy::kOdsTableFormat, &TableFormat);
    if (TableFormat.Version != 1 || TableFormat.Kind != 0) return 0xC000005AUL;
    unsigned long remaining = size - 2 - tableLength;
    const unsigned long columns = TableFormat.Columns;
    if (columns * columnLength > remaining) return 0xC0000053UL;
    remaining -= columns * columnLength;
    const unsigned char* data = cursor + columns * columnLength;
    unsigned long status = 0;
    try {
        Columns.Reserve(columns);
        for (unsigned long i = 0; i < columns && status == 0; ++i) {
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
            if (remaining < table2Length) {
                TableFormat2.Length = 0;
                remaining = 0;
            } else {
                wy::ReadRecord(&cursor, wy::kOdsTableFormat2, &TableFormat2);
                remaining -= table2Length;
            }
            status = CheckTableFormat2();
        }
        if (status == 0 && remaining >= columns * column2Length) {
            for (unsigned long i = 0; i < columns && status == 0; ++i) status = Columns[i]->ReadFormat2(&cursor);
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) Columns.RemoveAll();
    return status;
}

unsigned long WYViewFolderBody::LoadDesign() {
    unsigned long status = 0;
    try {
        SetDesignDefaults();
        status = ReadViewFormat();
        if (status == 0) {
            status = DesignFlags.ReadFromNote(static_cast<WYNoteBody*>(this));
            if (status == WYWARN_NOT_FOUND) status = 0;
        }
        if (status == 0) {
            State |= kKindKnown;
            if (Kind == WYVFTYPE_UNKNOWN) Kind = IsFolderDesign() ? WYVFTYPE_FOLDER : WYVFTYPE_VIEW;
            if (IsCalendar()) {
                WYItemBody* calendar = findTyped(GetItemBodies(), "$CalendarFormat", wy::kTypeCalendarFormat);
                const unsigned long length = ODSLength(wy::kOdsCalendarFormat);
                if (calendar && calendar->GetValueSize() >= length + 2) {
                    std::string value(length, '\0');
                    status = calendar->Read(2, length, &value[0]);
                    if (status == 0) {
                        const auto* cursor = reinterpret_cast<const unsigned char*>(value.data());
                        WYCalendarFormat read = {};
                        wy::ReadRecord(&cursor, wy::kOdsCalendarFormat, &read);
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
            if (access.GetBufLength() && access.FindChar('1', 0, &at) == 0) State |= kPublicAccess;
            if (FindTextItem("$Readers")) {
                Readers = WYText();
                WYItem item;
                if (GetItem(WYString("$Readers"), &item) == 0) status = Readers.SetValue(WYText(item));
                State &= ~kAllReaders;
            }
        }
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
            if (!(DesignFlags.FourthWord & kLetterNoRefresh)) TemplateName = FirstText("$Class");
            State |= kDesignLoaded;
        }
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) ClearDesign();
    return status;
}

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
        const unsigned long closed = closeAgain();
        if (closed) wy::Throw(closed);
        State |= kKindKnown;
    }
    Kind = IsFolderDesign() ? WYVFTYPE_FOLDER : WYVFTYPE_VIEW;
    return static_cast<WYVFTYPE>(Kind);
}

void WYViewFolderBody::ConvertToView() {
    DesignFlags.SetThirdWordFlag(kLetterFolder, 0);
    DesignFlags.SetFourthWordFlag(kLetter3, 0);
    if (IsOpen()) DeleteItem(WYString("$Name"), 1);
    Kind = WYVFTYPE_VIEW;
    State |= kKindKnown;
}

int WYViewFolderBody::IsCategorized() {
    RequireDesign();
    if ((DesignFlags.ThirdWord & kLetterCategorized) && !(State & kColumnsChanged)) return 1;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i)
        if (Columns[i]->GetFlags1() & 0x0002) return 1;
    return 0;
}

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
    const char* bar = static_cast<const char*>(std::memchr(bytes, '|', length));
    const WYString name = wy::EngineString(bytes, bar ? static_cast<std::size_t>(bar - bytes) : length);
    if (name.GetBufLength() == 0) return wy::Status(WYERR_INVALID_PARAMETER);
    WYDatabaseBody* db = GetDatabaseBody();
    int exists = 0;
    const unsigned long checked = wy::StatusOrThrown([&] {
        exists = db ? db->ViewFolderExists(name) : 0;
        return 0UL;
    });
    if (checked) return wy::Status(checked);
    if (exists) return wy::Status(0xC000006CUL);
    Name = name;
    if (bar) Alias = wy::EngineString(bar + 1, static_cast<std::size_t>(bytes + length - bar - 1));
    State |= kRenamed | kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::SetAlias(const WYString& alias) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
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
    State &= ~kResponseColumnKnown;
    return 0;
}

unsigned long WYViewFolderBody::InsertColumn(unsigned long position, const WYVFColumn& source, WYVFColumn* newColumn) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    auto* from = static_cast<WYVFColumnBody*>(source.GetBody());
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
    const unsigned long number = body->GetColumnNumber();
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

// ---- Properties held in the state word -----------------------------------------------------------

#define WY_STATE_PROPERTY(Name, bit)          \
    int WYViewFolderBody::Get##Name() {       \
        RequireDesign();                      \
        return (State & (bit)) ? 1 : 0;       \
    }                                         \
    void WYViewFolderBody::Set##Name(int on) { \
        RequireDesign();                      \
        SetState(bit, on != 0);               \
        State |= kDesignChanged;              \
    }

WY_STATE_PROPERTY(AllowAllAuthors, kAllAuthors)
WY_STATE_PROPERTY(AllowAllReaders, kAllReaders)
WY_STATE_PROPERTY(AllowPublicAccessUsers, kPublicAccess)
WY_STATE_PROPERTY(GenerateUniqueKeys, kUniqueKeys)
WY_STATE_PROPERTY(IsDefaultViewFolder, kDefaultView)

#undef WY_STATE_PROPERTY

// ---- Properties held in design flag letters ------------------------------------------------------

#define WY_LETTER_PROPERTY(Name, Word, bit, inverted)                      \
    int WYViewFolderBody::Get##Name() {                                    \
        RequireDesign();                                                   \
        const bool set = (DesignFlags.Word & (bit)) != 0;                  \
        return (inverted ? !set : set) ? 1 : 0;                            \
    }                                                                      \
    void WYViewFolderBody::Set##Name(int on) {                             \
        RequireDesign();                                                   \
        DesignFlags.Set##Word##Flag(bit, (inverted) ? !on : on);           \
    }

WY_LETTER_PROPERTY(AllowDesignRefreshToModify, FourthWord, kLetterNoRefresh, true)
WY_LETTER_PROPERTY(HideFromBrowsers, FourthWord, kLetterHideBrowsers, false)
WY_LETTER_PROPERTY(HideFromClients, FourthWord, kLetterHideClients, false)
WY_LETTER_PROPERTY(HideFromR4Clients, FourthWord, kHideR4, false)
WY_LETTER_PROPERTY(IsDefaultDesign, FourthWord, kLetterDefaultDesign, false)
WY_LETTER_PROPERTY(ShowInViewMenu, FourthWord, kLetterNotInMenu, true)

#undef WY_LETTER_PROPERTY

unsigned long WYViewFolderBody::GetSharingOption() {
    RequireDesign();
    if (DesignFlags.FourthWord & kLetterPrivate) return 1;
    if (!(DesignFlags.ThirdWord & kLetterP)) return 0;
    return (DesignFlags.ThirdWord & kLetterO) ? 3 : 2;
}

unsigned long WYViewFolderBody::GetStyle() {
    RequireDesign();
    return IsCalendar() ? 1 : 0;
}

unsigned long WYViewFolderBody::SetStyle(unsigned long style) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (style > 1) return wy::Status(WYERR_INVALID_PARAMETER);
    DesignFlags.SetThirdWordFlag(kLetterCalendar, style == 1);
    return 0;
}

// ---- Properties held in the table format --------------------------------------------------------

int WYViewFolderBody::GetCollapseOnOpen() { return TableFlag(kCollapse); }
void WYViewFolderBody::SetCollapseOnOpen(int on) { SetTableFlag(kCollapse, on); }
int WYViewFolderBody::GetExtendLastColumn() { return TableFlag(kExtendLast); }
void WYViewFolderBody::SetExtendLastColumn(int on) { SetTableFlag(kExtendLast, on); }
int WYViewFolderBody::GetShrinkRows() { return TableFlag(kShrinkRows); }
void WYViewFolderBody::SetShrinkRows(int on) { SetTableFlag(kShrinkRows, on); }
int WYViewFolderBody::GetShowSelectionMargin() { return TableFlag(kNoMargin) ? 0 : 1; }
void WYViewFolderBody::SetShowSelectionMargin(int on) { SetTableFlag(kNoMargin, !on); }

int WYViewFolderBody::GetShowReplicationConflicts() { return TableFlag(kConflicts); }

void WYViewFolderBody::SetShowReplicationConflicts(int on) {
    if (TableFlag(kConflicts) == (on ? 1 : 0)) return;
    SetTableFlag(kConflicts, on);
    State |= kSelectionRebuild;
}

int WYViewFolderBody::GetShowResponseHierarchy() { return TableFlag(kNoHierarchy) ? 0 : 1; }

void WYViewFolderBody::SetShowResponseHierarchy(int on) {
    if (GetShowResponseHierarchy() == (on ? 1 : 0)) return;
    SetTableFlag(kNoHierarchy, !on);
    State |= kSelectionRebuild;
}

int WYViewFolderBody::GetUseAlternateRowColor() {
    RequireNotCalendar();
    return TableFlag(kAlternateRows);
}

void WYViewFolderBody::SetUseAlternateRowColor(int on) {
    RequireNotCalendar();
    SetTableFlag(kAlternateRows, on);
}

unsigned long WYViewFolderBody::GetHeadingDisplay() {
    RequireNotCalendar();
    if (TableFormat.Flags & kHeadingSimple) return 0;
    return (TableFormat.Flags & kHeadingBeveled) ? 1 : 2;
}

unsigned long WYViewFolderBody::SetHeadingDisplay(unsigned long display) {
    if (unsigned long s = CheckNotCalendar()) return wy::Status(s);
    if (display > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    WORD flags = static_cast<WORD>(TableFormat.Flags & ~(kHeadingSimple | kHeadingBeveled));
    if (display == 0) flags |= kHeadingSimple;
    if (display == 1) flags |= kHeadingBeveled;
    TableFormat.Flags = flags;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetOpenPosition() {
    RequireDesign();
    if (TableFormat.Flags & kOpenTop) return 0x20;
    return TableFormat.Flags & kOpenBottom;
}

unsigned long WYViewFolderBody::SetOpenPosition(unsigned long position) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (position != 0 && position != 0x20 && position != 0x40) return wy::Status(WYERR_INVALID_PARAMETER);
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~(kOpenTop | kOpenBottom)) | position);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetRefreshOption() {
    RequireDesign();
    return TableFormat.Flags & kRefreshMask;
}

unsigned long WYViewFolderBody::SetRefreshOption(unsigned long option) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (option & ~static_cast<unsigned long>(kRefreshMask)) return wy::Status(WYERR_INVALID_PARAMETER);
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~kRefreshMask) | option);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetUnreadMarkDisplay() {
    RequireDesign();
    if (TableFormat.Flags & kUnreadDocuments) return 4;
    return TableFormat.Flags & kUnreadAll;
}

unsigned long WYViewFolderBody::SetUnreadMarkDisplay(unsigned long display) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (display != 0 && display != 4 && display != 16) return wy::Status(WYERR_INVALID_PARAMETER);
    TableFormat.Flags = static_cast<WORD>((TableFormat.Flags & ~(kUnreadDocuments | kUnreadAll)) | display);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetVersion() {
    RequireDesign();
    return TableFormat.Version;
}

// ---- Properties held in the second table format -------------------------------------------------

namespace {

unsigned long checkColor(unsigned short color) { return color >= 240 ? WYERR_INVALID_PARAMETER : 0; }

}  // namespace

unsigned long WYViewFolderBody::SetSmallNumber(BYTE* field, unsigned long value, unsigned long lowest,
                                              unsigned long highest, unsigned long check) {
    if (check) return wy::Status(check);
    if (value < lowest || value > highest) return wy::Status(WYERR_OUT_OF_RANGE);
    *field = static_cast<BYTE>(value);
    State |= kDesignChanged;
    return 0;
}

// The field lies in a packed record: it is written byte-wise.
unsigned long WYViewFolderBody::SetColor(void* field, unsigned short color, unsigned long check) {
    if (check) return wy::Status(check);
    if (checkColor(color)) return wy::Status(checkColor(color));
    const WORD value = color;
    std::memcpy(field, &value, sizeof value);
    State |= kDesignChanged;
    return 0;
}

unsigned short WYViewFolderBody::GetAlternateRowColor() {
    RequireNotCalendar();
    return TableFormat2.AlternateRowColor;
}

unsigned long WYViewFolderBody::SetAlternateRowColor(unsigned short color) {
    return SetColor(&TableFormat2.AlternateRowColor, color, CheckNotCalendar());
}

unsigned short WYViewFolderBody::GetBackgroundColor() {
    RequireDesign();
    return TableFormat2.BackgroundColor;
}

unsigned long WYViewFolderBody::SetBackgroundColor(unsigned short color) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (checkColor(color)) return wy::Status(checkColor(color));
    TableFormat2.BackgroundColor = color;
    TableFormat2.BackgroundColorCode = EngMiscMapColor(color);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetLinesPerHeading() {
    RequireNotCalendar();
    return TableFormat2.LinesPerHeading;
}

unsigned long WYViewFolderBody::SetLinesPerHeading(unsigned long lines) {
    return SetSmallNumber(&TableFormat2.LinesPerHeading, lines, 1, 5, CheckNotCalendar());
}

unsigned long WYViewFolderBody::GetLinesPerRow() {
    RequireDesign();
    return TableFormat2.LinesPerRow;
}

unsigned long WYViewFolderBody::SetLinesPerRow(unsigned long lines) {
    return SetSmallNumber(&TableFormat2.LinesPerRow, lines, 1, 9, CheckDesign());
}

unsigned long WYViewFolderBody::GetRowSpacing() {
    RequireDesign();
    return TableFormat2.RowSpacing;
}

unsigned long WYViewFolderBody::SetRowSpacing(unsigned long spacing) {
    return SetSmallNumber(&TableFormat2.RowSpacing, spacing, 0, 4, CheckDesign());
}

int WYViewFolderBody::GetTreatContentsAsHTML() {
    RequireDesign();
    return (TableFormat2.Flags & 0x02) ? 1 : 0;
}

void WYViewFolderBody::SetTreatContentsAsHTML(int on) {
    RequireDesign();
    TableFormat2.Flags = static_cast<BYTE>(on ? (TableFormat2.Flags | 0x02) : (TableFormat2.Flags & ~0x02));
    State |= kDesignChanged;
}

// ---- Calendar properties ------------------------------------------------------------------------

unsigned short WYViewFolderBody::GetBusyRowColor() {
    RequireCalendar();
    return CalendarFormat.BusyRowColor;
}

unsigned long WYViewFolderBody::SetBusyRowColor(unsigned short color) {
    return SetColor(&CalendarFormat.BusyRowColor, color, CheckCalendar());
}

unsigned short WYViewFolderBody::GetDaySeparatorColor() {
    RequireCalendar();
    return CalendarFormat.DaySeparatorColor;
}

unsigned long WYViewFolderBody::SetDaySeparatorColor(unsigned short color) {
    return SetColor(&CalendarFormat.DaySeparatorColor, color, CheckCalendar());
}

unsigned short WYViewFolderBody::GetTodayColor() {
    RequireCalendar();
    return CalendarFormat.TodayColor;
}

unsigned long WYViewFolderBody::SetTodayColor(unsigned short color) {
    return SetColor(&CalendarFormat.TodayColor, color, CheckCalendar());
}

int WYViewFolderBody::GetShowCalendarConflicts() {
    RequireCalendar();
    return (CalendarFormat.Flags & 0x0001) ? 1 : 0;
}

void WYViewFolderBody::SetShowCalendarConflicts(int on) {
    RequireCalendar();
    CalendarFormat.Flags = static_cast<WORD>(on ? (CalendarFormat.Flags | 1) : (CalendarFormat.Flags & ~1));
    State |= kDesignChanged;
}

unsigned long WYViewFolderBody::GetTimeSlotDisplay() {
    RequireCalendar();
    if (!(CalendarFormat.Flags & 0x0002)) return 0;
    return (CalendarFormat.Flags & 0x0004) ? 2 : 1;
}

unsigned long WYViewFolderBody::SetTimeSlotDisplay(unsigned long display) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (display > 2) return wy::Status(WYERR_INVALID_PARAMETER);
    WORD flags = static_cast<WORD>(CalendarFormat.Flags & ~0x0006);
    if (display >= 1) flags |= 0x0002;
    if (display == 2) flags |= 0x0004;
    CalendarFormat.Flags = flags;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotDuration() {
    RequireCalendar();
    const WORD d = CalendarFormat.TimeSlotDuration;
    return (d == 15 || d == 30 || d == 60 || d == 120) ? d : 60;
}

unsigned long WYViewFolderBody::SetTimeSlotDuration(unsigned long duration) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (duration != 15 && duration != 30 && duration != 60 && duration != 120)
        return wy::Status(WYERR_INVALID_PARAMETER);
    CalendarFormat.TimeSlotDuration = static_cast<WORD>(duration);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotStartHour() {
    RequireCalendar();
    return CalendarFormat.TimeSlotStart / 60;
}

unsigned long WYViewFolderBody::SetTimeSlotStartHour(unsigned long hour) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (hour > 23) return wy::Status(WYERR_OUT_OF_RANGE);
    if (hour * 60 >= CalendarFormat.TimeSlotEnd) return wy::Status(0xC0000072UL);
    CalendarFormat.TimeSlotStart = static_cast<WORD>(hour * 60);
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetTimeSlotEndHour() {
    RequireCalendar();
    return CalendarFormat.TimeSlotEnd / 60;
}

unsigned long WYViewFolderBody::SetTimeSlotEndHour(unsigned long hour) {
    if (unsigned long s = CheckCalendar()) return wy::Status(s);
    if (hour > 23) return wy::Status(WYERR_OUT_OF_RANGE);
    if (hour * 60 <= CalendarFormat.TimeSlotStart) return wy::Status(0xC0000072UL);
    CalendarFormat.TimeSlotEnd = static_cast<WORD>(hour * 60);
    State |= kDesignChanged;
    return 0;
}

// ---- Texts, lists and formulas ------------------------------------------------------------------

WYText WYViewFolderBody::GetAuthors() {
    RequireDesign();
    if (GetType() != WYVFTYPE_FOLDER) wy::Throw(0xC000006DUL);
    WYText copy;
    if (!Authors.IsNull() && Authors.GetBody()) {
        const unsigned long status = copy.SetValue(Authors);
        if (status) wy::Throw(status);
    }
    return copy;
}

unsigned long WYViewFolderBody::SetAuthors(const WYText& authors) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    if (kind != WYVFTYPE_FOLDER) return wy::Status(kind == WYVFTYPE_VIEW ? 0xC000006DUL : kind);
    WYText copy;
    if (authors.GetBody()) {
        const unsigned long status = copy.SetValue(authors);
        if (status) return wy::Status(status);
    }
    Authors = copy;
    SetState(kAllAuthors, !copy.GetBody());
    State |= kDesignChanged;
    return 0;
}

WYText WYViewFolderBody::GetReaders() {
    RequireDesign();
    WYText copy;
    if (Readers.GetBody()) {
        const unsigned long status = copy.SetValue(Readers);
        if (status) wy::Throw(status);
    }
    return copy;
}

unsigned long WYViewFolderBody::SetReaders(const WYText& readers) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    WYText copy;
    if (readers.GetBody()) {
        const unsigned long status = copy.SetValue(readers);
        if (status) return wy::Status(status);
    }
    Readers = copy;
    SetState(kAllReaders, !copy.GetBody());
    State |= kDesignChanged;
    return 0;
}

WYString WYViewFolderBody::GetComment() {
    RequireDesign();
    return Comment;
}

unsigned long WYViewFolderBody::SetComment(const WYString& comment) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (comment.GetBufLength() > 256) return wy::Status(WYERR_STRING_TOO_LONG);
    Comment = comment;
    State |= kDesignChanged;
    return 0;
}

WYString WYViewFolderBody::GetInheritsFromTemplateName() {
    RequireDesign();
    return TemplateName;
}

unsigned long WYViewFolderBody::SetInheritsFromTemplateName(const WYString& name) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    TemplateName = name;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetFormFormula(WYFormula* formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    if (!formula) return wy::Status(WYERR_NULL_POINTER);
    *formula = FormFormula;
    return FormFormula.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYViewFolderBody::SetFormFormula(const WYFormula& formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    FormFormula = formula;
    State |= kDesignChanged;
    return 0;
}

unsigned long WYViewFolderBody::GetSelectionFormula(WYFormula* formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    if (kind == WYVFTYPE_FOLDER) return wy::Status(0xC000006EUL);
    if (kind != WYVFTYPE_VIEW) return wy::Status(kind);
    if (!formula) return wy::Status(WYERR_NULL_POINTER);
    *formula = SelectionFormula;
    return SelectionFormula.IsNull() ? WYWARN_NOT_FOUND : 0;
}

unsigned long WYViewFolderBody::SetSelectionFormula(const WYFormula& formula) {
    if (unsigned long s = CheckDesign()) return wy::Status(s);
    const unsigned long kind = wy::StatusOrThrown([&] { return static_cast<unsigned long>(GetType()); });
    if (kind == WYVFTYPE_FOLDER) return wy::Status(0xC000006EUL);
    if (kind != WYVFTYPE_VIEW) return wy::Status(kind);
    SelectionFormula = formula;
    State |= kDesignChanged | kSelectionSet;
    return 0;
}
