// Saving a view or folder design: the design held in memory written back into the items of the
// design note (title, access items, the selection formula with the columns merged in, the
// collations, totals, "$ViewFormat", the calendar format, formulas, comment, flags, template,
// readers and authors, and the note class).
#include "wyviewint.h"
#include "wyformula.h"

#include <cstring>

namespace {

// Item flags the design items are written with (passed to the engine unchanged).
constexpr unsigned short kFlagsSummary = 4;
constexpr unsigned short kFlagsTitle = 5;
constexpr unsigned short kFlagsReaders = 0x405;
constexpr unsigned short kFlagsAuthors = 0x25;
// Takes the place of kFlagsTitle for formula items of 1024 bytes or more: 1023 bytes still go out
// with kFlagsTitle, 1024 with this one.
constexpr unsigned short kFlagsLargeFormula = 1;

// Turns a failing status into a throw, so the write steps below can run straight down; SaveDesign
// catches the thrown status and returns it.
void check(unsigned long status) {
    if (status) wy::Throw(status);
}

// A text list of the values.
WYText textList(std::initializer_list<WYString> values) {
    WYText list;
    for (const WYString& v : values) list << v;
    return list;
}

}  // namespace

// Two paths: a new or changed design is written in full by WriteDesign, otherwise at most the
// design flags go out. Nonzero results come back as a status in both cases.
unsigned long WYViewFolderBody::SaveDesign() {
    if (!(State & (kDesignChanged | kNew))) {
        if (DesignFlags.FourthWord & WYDESFLAGS_MODIFIED)
            return DesignFlags.WriteToNote(static_cast<WYNoteBody*>(this));
        return 0;
    }
    // Failures inside are thrown and end the save; the caller's throw-all switch stays as it is.
    wy::ThrowAllScope throwing;
    // A throw part way leaves the items written so far in the note, but also leaves kDesignChanged
    // set if it was, because WriteDesign clears that bit in its last statement. The next save then
    // writes the design again.
    try {
        WriteDesign();
    } catch (unsigned long thrown) {
        return thrown;
    }
    return 0;
}

// Brings the items into line with memory: where a setting is off or empty its item is deleted, so
// an old value cannot survive in the note. The steps throw on failure, and kColumnsChanged has to
// stay set until the end because two separate steps test it.
void WYViewFolderBody::WriteDesign() {
    WriteTitle();
    if (State & kPublicAccess)
        check(CreateItem(WYString("$PublicAccess"), textList({WYString("1")}), kFlagsSummary,
                         WYITEMOPTION_REPLACE_EXISTING, nullptr));
    else
        check(DeleteItem(WYString("$PublicAccess"), 1));
    WriteSelectionFormula();
    // With unchanged columns the collation and "$Totals" items already in the note are left as
    // they are.
    if (State & kColumnsChanged) WriteCollations();
    WriteViewFormat();

    if (IsCalendar()) {
        // The record is not stored as the memory structure: the buffer has the length ODSLength
        // gives, and WriteRecord fills it through the cursor.
        const WORD length = ODSLength(wy::kOdsCalendarFormat);
        std::string value(length, '\0');
        auto* cursor = reinterpret_cast<unsigned char*>(&value[0]);
        wy::WriteRecord(&cursor, wy::kOdsCalendarFormat, CalendarFormat);
        check(CreateItem(WYString("$CalendarFormat"), wy::kTypeCalendarFormat, value.data(), value.size(),
                         kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    } else {
        check(DeleteItem(WYString("$CalendarFormat"), 1));
    }
    if (FormFormula.IsNull()) {
        check(DeleteItem(WYString("$FormFormula"), 1));
    } else {
        const unsigned long length = FormFormula.GetCodeLength();
        check(CreateItem(WYString("$FormFormula"), wy::kTypeFormula, FormFormula.GetCode(), length,
                         length < 1024 ? kFlagsTitle : kFlagsLargeFormula, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    }
    check(CreateItem(WYString("$Comment"), textList({Comment}), kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    // Has to come before WriteToNote, which would otherwise write the flags without this change.
    if (State & kColumnsChanged) DesignFlags.SetThirdWordFlag(0x0020, 0);
    check(DesignFlags.WriteToNote(static_cast<WYNoteBody*>(this)));
    // An empty template name counts the same as the flag bit being set: both remove "$Class".
    if (!(DesignFlags.FourthWord & 0x0010) && TemplateName.GetBufLength())
        check(CreateItem(WYString("$Class"), textList({TemplateName}), kFlagsSummary, WYITEMOPTION_REPLACE_EXISTING,
                         nullptr));
    else
        check(DeleteItem(WYString("$Class"), 1));
    // Two cases remove the item: kAllReaders is set, or there is no list body to write. The
    // authors below follow the same rule.
    if (!(State & kAllReaders) && Readers.GetBody())
        check(CreateItem(WYString("$Readers"), Readers, kFlagsReaders, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    else
        check(DeleteItem(WYString("$Readers"), 1));
    // For anything but a folder "$Updaters" is neither written nor deleted.
    if (GetType() == WYVFTYPE_FOLDER) {
        if (!(State & kAllAuthors) && Authors.GetBody())
            check(CreateItem(WYString("$Updaters"), Authors, kFlagsAuthors, WYITEMOPTION_REPLACE_EXISTING, nullptr));
        else
            check(DeleteItem(WYString("$Updaters"), 1));
    }
    // Only the default bit is set or cleared; the other bits of the class pass through as they
    // were.
    unsigned short noteClass = WYNoteBody::GetNoteType();
    noteClass = static_cast<unsigned short>((State & kDefaultView) ? (noteClass | NOTE_CLASS_DEFAULT)
                                                                    : (noteClass & ~NOTE_CLASS_DEFAULT));
    SetNoteClass(noteClass);
    // Reached only when every step above succeeded, so a failed save keeps its change bits for
    // another try.
    State &= ~(kDesignChanged | kColumnsChanged);
}

// Builds "name|alias" as a single text value. An empty name is refused before anything is written;
// an empty alias leaves out the bar as well.
void WYViewFolderBody::WriteTitle() {
    if (Name.GetBufLength() == 0) wy::Throw(0xC0000076UL);
    const bool folder = GetType() == WYVFTYPE_FOLDER;
    std::string title(Name.GetBuf(), Name.GetBufLength());
    // Runs before the alias is added, so underscores in the alias are kept. A renamed folder
    // "My_List" with alias "a_b" gives "My$List$|a_b".
    if (folder && (State & kRenamed)) {
        // The engine's folder rename writes the true name after the note is stored.
        for (char& c : title)
            if (c == '_') c = '$';
        title += '$';
    }
    if (Alias.GetBufLength()) {
        title += '|';
        title.append(Alias.GetBuf(), Alias.GetBufLength());
    }
    const WYText value = textList({wy::EngineString(title.data(), title.size())});
    check(CreateItem(WYString("$TITLE"), value, kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    // A folder carries the same value a second time, alias and rename marks included, so both
    // items must be written from the one text.
    if (folder) check(CreateItem(WYString("$Name"), value, kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING, nullptr));
}

// Merges the columns into the selection formula: the result item names and the column formulas are
// added to a compiled copy, which is written to "$Formula" and then kept as SelectionFormula.
void WYViewFolderBody::WriteSelectionFormula() {
    // With no formula a default one is put in. If the caller had not set one, kSelectionSet makes
    // the code below run and take this code, and kNoFormulaTV keeps "$FormulaTV" from being
    // written.
    if (SelectionFormula.IsNull()) {
        check(SelectionFormula.SetText(WYString("@@SELECT@@ @@102@@"), nullptr, nullptr));
        if (!(State & kSelectionSet)) State |= kSelectionSet | kNoFormulaTV;
    }
    // Nothing to merge: the "$Formula" already in the note stays valid and is not touched.
    if (!(State & (kSelectionSet | kSelectionRebuild))) return;
    // A formula of the body's own, so that a formula the caller shares keeps its code; without a
    // caller's new formula the text compiles again, free of earlier column merges.
    WYFormula selection;
    if (State & kSelectionSet)
        check(selection.SetCode(SelectionFormula.GetCode(), SelectionFormula.GetCodeLength(), 1));
    else
        check(selection.SetText(SelectionFormula.GetText(), nullptr, nullptr));
    if (selection.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    WYFormulaBody* body = selection.GetFormulaBody();
    unsigned long names = 0;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
        WYVFColumnBody* column = Columns[i];
        // Must come before the test below, since it can change the answer. A column that still has
        // a constant value adds neither a name nor a formula, as its value does not come from the
        // documents.
        column->DropConstantValue();
        if (column->HasConstantValue()) continue;
        column->MakeInternalName();
        // The name is added before the formula that yields it. A column whose GetFormula fails
        // still keeps its name in the list and in the count.
        if (column->GetInternalNameRef().GetBufLength()) {
            check(body->AddResultItemName(column->GetInternalNameRef()));
            ++names;
        }
        check(column->CompileFormula());
        WYFormula formula;
        if (column->GetFormula(&formula) == 0) check(body->AppendFormula(formula.GetFormulaBody()));
    }
    // The two flag tests have opposite senses: "$Conflict" is added when its bit is set, "$REF"
    // when its bit is clear.
    if (TableFormat.Flags & 0x0008) {
        check(body->AddResultItemName(WYString("$Conflict")));
        ++names;
    }
    if (!(TableFormat.Flags & 0x0002)) {
        check(body->AddResultItemName(WYString("$REF")));
        ++names;
    }
    // Gives the merged formula at least one result name. A design with constant columns alone, bit
    // 0x0002 set and bit 0x0008 clear reaches this with names at 0.
    if (names == 0) check(body->AddResultItemName(WYString("$$$$")));
    // From here on SelectionFormula holds merged code. That is why a later rebuild starts from its
    // text: starting from the code would add the columns a second time.
    SelectionFormula = selection;
    const unsigned long length = selection.GetCodeLength();
    check(CreateItem(WYString("$Formula"), wy::kTypeFormula, selection.GetCode(), length,
                     length < 1024 ? kFlagsTitle : kFlagsLargeFormula, WYITEMOPTION_REPLACE_EXISTING, nullptr));
    check(CreateItem(WYString("$FormulaClass"), textList({WYString("1")}), kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING,
                     nullptr));
    if (!(State & kNoFormulaTV))
        check(CreateItem(WYString("$FormulaTV"), TYPE_TEXT, nullptr, 0, kFlagsSummary, WYITEMOPTION_REPLACE_EXISTING,
                         nullptr));
    check(DeleteItem(WYString("$SelQuery"), 1));
    // Cleared after the last write, so a throw above leaves the merge to be done again.
    State &= ~(kSelectionSet | kSelectionRebuild);
}

// Replaces the collation items, then writes "$Collation" from the sorted columns and "$Totals"
// from the column options. Without sorted columns the note ends up with no "$Collation".
void WYViewFolderBody::WriteCollations() {
    // Every collation item goes; the heading-sort items and "$Collation" are written anew.
    std::vector<WYString> old;
    // The names are gathered first and deleted afterwards, so that the list is not changed while
    // it is being walked.
    for (WYPendrelClass* p = GetItemBodies().GetFirst(); p; p = GetItemBodies().GetNext(p)) {
        auto* item = static_cast<WYItemBody*>(p);
        if (item->GetTypeWord() == wy::kTypeCollation && !item->IsDeleted())
            old.push_back(wy::EngineString(item->GetNameBytes(), item->GetNameLength()));
    }
    for (const WYString& name : old) check(DeleteItem(name, 1));
    // Passed by address to one column after another, so the numbering can run on across the
    // columns instead of starting again in each.
    unsigned long number = 1;
    std::vector<WYVFColumnBody*> sorted;
    std::size_t nameBytes = 0;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
        WYVFColumnBody* column = Columns[i];
        check(column->WriteSortCollations(&number));
        if (column->GetFlags1() & 0x0001) {
            column->MakeInternalName();
            sorted.push_back(column);
            nameBytes += column->GetInternalNameRef().GetBufLength();
        }
    }
    if (!sorted.empty()) {
        // Layout of the value: the header, one descriptor per sorted column, then the names end to
        // end without separators.
        const std::size_t length = ODSLength(wy::kOdsCollationHeader) +
                                   sorted.size() * ODSLength(wy::kOdsCollateDescriptor) + nameBytes;
        if (length > ITEM_MAX_VALUE - 2) wy::Throw(WYERR_STRING_TOO_LONG);
        std::string value(length, '\0');
        auto* cursor = reinterpret_cast<unsigned char*>(&value[0]);
        const WYCollationHeader header = {static_cast<WORD>(length), static_cast<WORD>(sorted.size()),
                                          static_cast<BYTE>((State & kUniqueKeys) ? 0x01 : 0), 0x44};
        wy::WriteRecord(&cursor, wy::kOdsCollationHeader, header);
        // Offsets count from the start of the name area, not of the item. Names of 3, 5 and 2
        // bytes get 0, 3 and 8. NameLength must therefore match the bytes copied below, and both
        // loops must go through the columns in the same order.
        WORD offset = 0;
        for (WYVFColumnBody* column : sorted) {
            WYCollateDescriptor descriptor = {};
            column->GetCollateDescriptor(&descriptor);
            descriptor.NameOffset = offset;
            offset = static_cast<WORD>(offset + descriptor.NameLength);
            wy::WriteRecord(&cursor, wy::kOdsCollateDescriptor, descriptor);
        }
        for (WYVFColumnBody* column : sorted) {
            const WYString& name = column->GetInternalNameRef();
            std::memcpy(cursor, name.GetBuf(), name.GetBufLength());
            cursor += name.GetBufLength();
        }
        check(CreateItem(WYString("$Collation"), wy::kTypeCollation, value.data(), value.size(), kFlagsSummary,
                         WYITEMOPTION_REPLACE_EXISTING, nullptr));
    }
    WYText totals;
    for (unsigned long i = 0; i < Columns.GetCount(); ++i) {
        // The option sits in bits 2 to 5, and dividing by 4 moves it down: 0x0008 is stored as
        // "2". Columns without an option add no entry.
        const unsigned long option = Columns[i]->GetFlags2() & 0x003C;
        if (option) totals << WYString(option / 4);
    }
    if (totals.GetCount() == 0)
        check(DeleteItem(WYString("$Totals"), 1));
    else
        check(CreateItem(WYString("$Totals"), totals, kFlagsTitle, WYITEMOPTION_REPLACE_EXISTING, nullptr));
}

// Lays out one value in five parts: table format, column formats, variable data, second table
// format, second column formats. Three pointers fill the column parts side by side in a single
// pass.
void WYViewFolderBody::WriteViewFormat() {
    const unsigned long n = Columns.GetCount();
    TableFormat.Columns = static_cast<WORD>(n);
    unsigned long data = 0;
    // The sizes must equal what WriteFormat later puts in the variable part, because the second
    // table format is placed right behind this sum.
    for (unsigned long i = 0; i < n; ++i) data += Columns[i]->GetFormatDataSize();
    const unsigned long size = ODSLength(wy::kOdsTableFormat) + n * ODSLength(wy::kOdsColumnFormat) + data +
                               ODSLength(wy::kOdsTableFormat2) + n * ODSLength(wy::kOdsColumnFormat2);
    if (size > ITEM_MAX_VALUE - 2) wy::Throw(0xC0000061UL);
    std::string value(size, '\0');
    auto* start = reinterpret_cast<unsigned char*>(&value[0]);
    unsigned char* cursor = start;
    wy::WriteRecord(&cursor, wy::kOdsTableFormat, TableFormat);
    // With two columns, record starts at the first column format, variable two records further on,
    // and record2 after the variable data. Each WriteFormat call gets the addresses of all three
    // so it can move them on for the next column.
    unsigned char* record = cursor;
    unsigned char* variable = cursor + n * ODSLength(wy::kOdsColumnFormat);
    unsigned char* record2 = variable + data;
    wy::WriteRecord(&record2, wy::kOdsTableFormat2, TableFormat2);
    for (unsigned long i = 0; i < n; ++i) check(Columns[i]->WriteFormat(&record, &variable, &record2));
    check(CreateItem(WYString("$ViewFormat"), wy::kTypeViewFormat, value.data(), value.size(), kFlagsTitle,
                     WYITEMOPTION_REPLACE_EXISTING, nullptr));
}
