// The record parser: turns the records of a rich-text item, one at a time, into the object
// tree under the rich-text body's top container. It chooses the body by signature, keeps the
// open containers (hotspots, tables and cells, bitmaps, metafiles, graphics, OLE objects) on a
// stack of ten, assembles bitmaps and metafiles from their parts, hands records that belong to
// a larger object to it, and keeps every record no class owns as composite data, so that the
// tree writes back the same records.
#include "rtkinds.h"

namespace {

constexpr const char* kModule = "wyrtinit";

// A new body is bound to a handle as soon as it is made, so that a later throw, such as a full
// stack or a wrong container, does not leave it without a holder.
WYRTObject wrap(WYRTObjectBody* body) {
    WYRTObject handle;
    wy::RTAccess::Bind(handle, body);
    return handle;
}

// Builds a generic body for a record that needs no class of its own; only the type set here tells
// such records apart, since the body class is the same for a paragraph mark, a table end or a
// prefix.
WYRTObject plainRecord(WYRTTYPE type, WORD signature, DWORD memory, DWORD offset, DWORD length) {
    WYRTObject handle = wrap(new WYRTObjectBody(signature, memory, offset, length));
    wy::RTAccess::Body(handle)->SetType(type);
    return handle;
}

// The RT type of a form field from its data type and flags; 0 for none.
WYRTTYPE fieldType(WORD dataType, WORD flags) {
    switch (dataType) {
    case 0x0300:
    case 0x0301:
        return WYRTTYPE_NUMBER_FIELD;
    case 0x0001:
        return WYRTTYPE_RICH_TEXT_FIELD;
    case 0x0400:
    case 0x0401:
        return WYRTTYPE_DATETIME_FIELD;
    case 0x0700:
        return WYRTTYPE_AUTHORS_FIELD;
    case 0x0500:
    case 0x0501:
        // The order of the tests matters when several flags are set. For data type 0x0500, flags
        // 0x0015 give a readers field because 0x0010 is tested before 0x0001, flags 0x0005 give an
        // authors field, and 0x0004 alone gives a names field. Without 0x0004, only 0x0200 decides
        // between keywords and plain text.
        if (flags & 0x0004) {
            if (flags & 0x0010) return WYRTTYPE_READERS_FIELD;
            if (flags & 0x0001) return WYRTTYPE_AUTHORS_FIELD;
            return WYRTTYPE_NAMES_FIELD;
        }
        return (flags & 0x0200) ? WYRTTYPE_KEYWORDS_FIELD : WYRTTYPE_TEXT_FIELD;
    default:
        return WYRTTYPE_NONE;
    }
}

}  // namespace

WYRTParser::WYRTParser(WYRichTextBody* body, wy::BodyArena* arena) : Body(body), Arena(arena) {}

WYRTParser::~WYRTParser() { Body = nullptr; }

// Must be called before the records of a block are parsed. Record offsets are relative to this
// starting offset: with a source offset of 100, a record at offset 20 gets a body at 120 in the
// block, while its bytes are still read at value + 20.
unsigned long WYRTParser::SetSource(DWORD memory, DWORD offset) {
    SourceBlock = memory;
    SourceOffset = offset;
    return 0;
}

// ---- The stack -------------------------------------------------------------------------------------

WYRTBaseContainerBody* WYRTParser::CurrentContainer() {
    if (!StackPointer) return Body->GetTopContainerBody();
    WYRTObjectBody* top = Top();
    if (!top->IsType(WYRTTYPE_BASE_CONTAINER)) wy::Throw(WYERR_CORRUPT);
    return static_cast<WYRTBaseContainerBody*>(top);
}

void WYRTParser::AddToContainer(const WYRTObject& object) { AddBody(wy::RTAccess::Body(object)); }

void WYRTParser::AddBody(WYRTObjectBody* body) {
    if (StackPointer > wy::kParserStackSize) wy::Throw(WYERR_RT_STACK_OVERFLOW);
    // A body has at most one parent. One that is already in a tree has to be removed from it
    // before it can be added again, as the subform case does with a leading text.
    if (body->Parent()) wy::Throw(WYERR_RT_ALREADY_MEMBER);
    CurrentContainer()->LinkChild(body);
}

// The records met most (paragraph marks and references) go into the tree without a handle.
// The container is found first, so that nothing can fail between making the body and linking
// it: the container's references then keep it alive.
void WYRTParser::AddPlainRecord(WYRTTYPE type, WORD signature, DWORD memory, DWORD offset, DWORD length) {
    if (StackPointer > wy::kParserStackSize) wy::Throw(WYERR_RT_STACK_OVERFLOW);
    WYRTBaseContainerBody* container = CurrentContainer();
    auto* body = Make<WYRTObjectBody>(signature, memory, offset, length);
    body->SetType(type);
    container->LinkChild(body);
}

void WYRTParser::Push(const WYRTObject& object) { PushBody(wy::RTAccess::Body(object)); }

void WYRTParser::PushBody(WYRTObjectBody* body) {
    if (!CanPush()) wy::Throw(WYERR_RT_STACK_OVERFLOW);
    Stack[StackPointer++].reset(body);
}

// Takes the top object off the stack and returns it. The handle is made before the slot is reset,
// so that an object not yet in the tree, such as a prefix, outlives the stack's own reference.
WYRTObject WYRTParser::Pop() {
    WY_ASSERT_TEXT(StackPointer > 0, "StackPointer > 0", kModule);
    WYRTObject top = wy::RTAccess::Handle(Stack[StackPointer - 1].get());
    Stack[--StackPointer].reset();
    return top;
}

// Looks only in the innermost open container. Callers treat WYWARN_NOT_FOUND as an empty container
// and not as a failure.
unsigned long WYRTParser::GetLastChild(WYRTObject* out) { return CurrentContainer()->GetLastChild(out); }

// Composite data (an OLE object's or an applet's records may come by the thousand) goes in as
// a plain record does: the container found first, the body made and linked, no handle.
void WYRTParser::AddCompositeData(WORD signature, DWORD memory, DWORD offset, DWORD length) {
    if (StackPointer > wy::kParserStackSize) wy::Throw(WYERR_RT_STACK_OVERFLOW);
    WYRTBaseContainerBody* container = CurrentContainer();
    auto* body = Make<WYRTElementBody>(signature, memory, offset, length);
    body->SetType(WYRTTYPE_COMPOSITE_DATA);
    container->LinkChild(body);
}

// Adds a paragraph-attribute record to the tree and then reports it to the rich-text body. The
// caller's temporary handle keeps the body alive until this call returns, and the handle made here
// is the one passed on.
unsigned long WYRTParser::AddPABRecord(WYRTObjectBody* body) {
    const WYRTObject handle = wrap(body);
    AddToContainer(handle);
    return Body->AddParsedPABRecord(handle);
}

// A paragraph reference raises the highest PAB id by its own (read from its bytes).
unsigned long WYRTParser::ParseReference(const BYTE* value, DWORD offset, DWORD length) {
    AddPlainRecord(WYRTTYPE_PAB_REFERENCE, 0x83, SourceBlock, SourceOffset + offset, length);
    static const unsigned long fixed = ODSLength(_CDPABREFERENCE);
    // An odd length counts as the next even one, so 3 is checked as 4. The check stands before the
    // id is read from the two bytes at offset 2, but after the record has joined the tree, so a
    // reference that is too short still leaves its record there.
    if (((length + 1) & ~1ul) < fixed) return WYERR_CORRUPT;
    return Body->AddParsedPABID(WYReadODSWord(value + offset + 2));
}

// A text-run prefix waits on the stack for the run it belongs to.
void WYRTParser::PushRunPrefix(DWORD at, DWORD length) {
    // Room is checked before the prefix is made, because at that point nothing but a raw pointer
    // would hold it if the push threw.
    if (!CanPush()) wy::Throw(WYERR_RT_STACK_OVERFLOW);
    auto* prefix = Make<WYRTObjectBody>(static_cast<WORD>(0xFFC3), SourceBlock, at, length);
    prefix->SetType(WYRTTYPE_TEXT_RUN_PREFIX);
    PushBody(prefix);
}

// A prefix is taken by the record right after it; when another record comes, the prefix goes
// into the tree where it stands, so that no record is lost.
void WYRTParser::SettleDanglingPrefix(WORD signature) {
    const WYRTTYPE top = TopType();
    if (top == WYRTTYPE_TEXT_RUN_PREFIX && signature != 0xFF85) {
        // The prefix is popped before the container is looked up, so it joins the object below it.
        // Left on top, it would make CurrentContainer throw, since a prefix cannot hold children.
        AddToContainer(Pop());
    } else if (top == WYRTTYPE_FIELD_PREFIX && signature != 0xFF84 && signature != 0xFF8A) {
        AddToContainer(Pop());
    }
}

// ---- Records --------------------------------------------------------------------------------------

unsigned long WYRTParser::ParseAnyRecord(const BYTE* value, DWORD offset, WORD signature, DWORD length,
                                         WYFontTable* fonts, WYLinks* links) {
    if (StackPointer) {
        SettleDanglingPrefix(signature);
        // A graphic is not closed by a record of its own. Once no bitmap or metafile is being
        // assembled, the next record closes it, except 0x95 and 0x9F, which still go inside it.
        // This follows the prefix step because settling a prefix can bring the graphic to the top.
        if (TopIs(WYRTTYPE_GRAPHIC) && BitmapComplete && MetafilesComplete && signature != 0x95 && signature != 0x9F)
            Pop();
    }
    const unsigned long status = Dispatch(value, offset, signature, length, fonts, links);
    return status ? WYCheckStatus(status) : 0;
}

// Sends one record to its class. A container is added to the tree first and pushed second: after
// the push, the container would itself be the current one and would be added to itself.
unsigned long WYRTParser::Dispatch(const BYTE* value, DWORD offset, WORD signature, DWORD length,
                                   WYFontTable* fonts, WYLinks* links) {
    const DWORD memory = SourceBlock;
    const DWORD at = SourceOffset + offset;
    switch (signature) {
    case 0x81:
        AddPlainRecord(WYRTTYPE_NEW_PARAGRAPH, signature, memory, at, length);
        return 0;
    case 0x83:
        return ParseReference(value, offset, length);
    case 0xBC:
        // The temporary handle lives to the end of the full expression, so the raw body passed to
        // AddPABRecord stays valid for the whole call.
        return AddPABRecord(
            wy::RTAccess::Body(plainRecord(WYRTTYPE_PAB_FORMULA_REFERENCE, signature, memory, at, length)));
    case 0xFFBB:
        return AddPABRecord(wy::RTAccess::Body(plainRecord(WYRTTYPE_PAB_HIDE, signature, memory, at, length)));
    case 0xFF82: {
        const WYRTObject definition = wrap(new WYPABDefinitionBody(signature, memory, at, length));
        return AddPABRecord(wy::RTAccess::Body(definition));
    }
    case 0xA6: {
        const WYRTObject name = wrap(new WYPABStyleNameBody(signature, memory, at, length, fonts));
        return AddPABRecord(wy::RTAccess::Body(name));
    }
    case 0x95: {
        // Bitmaps and metafiles share one SegmentCount, so a new header may come only when no
        // earlier bitmap or metafile is still waiting for parts. The metafile headers below check
        // the same three conditions.
        WY_ASSERT_TEXT(SegmentCount == 0, "SegmentCount == 0", kModule);
        WY_ASSERT_TEXT(MetafilesComplete == TRUE, "MetafilesComplete == TRUE", kModule);
        WY_ASSERT_TEXT(BitmapComplete == TRUE, "BitmapComplete == TRUE", kModule);
        auto* bitmap = new WYBitmapBody(signature, memory, at, length);
        const WYRTObject handle = wrap(bitmap);
        // (A header too short for its counts throws here, before it joins the tree.)
        const unsigned long segments = bitmap->GetSegmentCount();
        const bool colors = bitmap->GetColorCount() != 0;
        const bool patterns = bitmap->GetPatternCount() != 0;
        AddToContainer(handle);
        // The parser's counters change only after the header has joined the tree, so a throw
        // before this point leaves them as they were. For 3 segments and a color table,
        // SegmentCount is 3 and ColorTablePending is set: the third segment brings the count to 0
        // but keeps the bitmap open, and the color table then pops it.
        SegmentCount = segments;
        ColorTablePending = colors;
        PatternTablePending = patterns;
        // A header that announces no parts is complete at once.
        if (SegmentCount || ColorTablePending || PatternTablePending) {
            BitmapComplete = FALSE;
            Push(handle);
        }
        return 0;
    }
    case 0x96:
        AddToContainer(wrap(new WYBitmapSegmentBody(signature, memory, at, length)));
        // The count must be above 0 before it is decremented, because an unsigned 0 would wrap to
        // a huge number and the bitmap would stay open.
        WY_ASSERT_TEXT(SegmentCount > 0, "SegmentCount > 0", kModule);
        // The last segment closes the bitmap only when no table is still to come; otherwise the
        // table that arrives last does it.
        if (--SegmentCount == 0 && !ColorTablePending && !PatternTablePending) {
            Pop();
            BitmapComplete = TRUE;
        }
        return 0;
    case 0x97:
        AddToContainer(wrap(new WYBitmapColorTableBody(signature, memory, at, length)));
        ColorTablePending = FALSE;
        // SegmentCount is not looked at here: the color table is expected after the segments and
        // before the pattern table. If a pattern table is pending, the bitmap stays on the stack
        // for it.
        if (!PatternTablePending) {
            Pop();
            BitmapComplete = TRUE;
        }
        return 0;
    case 0x98:
        AddToContainer(wrap(new WYBitmapPatternTableBody(signature, memory, at, length)));
        // The pattern table is the last part of a bitmap, so it closes the bitmap without looking
        // at the other counters.
        Pop();
        PatternTablePending = FALSE;
        BitmapComplete = TRUE;
        return 0;
    case 0xC5:
        // No counter or flag waits for a transparency table. It joins the container that is open
        // when it arrives and closes nothing.
        AddToContainer(wrap(new WYBitmapTransparencyTableBody(signature, memory, at, length)));
        return 0;
    case 0x99: {
        const WYRTObject graphic = wrap(new WYGraphicBody(signature, memory, at, length));
        // Inside an OLE object the graphic is handed over through SetGraphic instead of being
        // added as an ordinary child. Either way it is pushed, so that the bitmap or metafile that
        // follows lands in it.
        if (TopIs(WYRTTYPE_OLE_OBJECT)) {
            const unsigned long status = static_cast<WYRTOLEObjectBody*>(Top())->SetGraphic(graphic);
            if (status) return status;
        } else {
            AddToContainer(graphic);
        }
        Push(graphic);
        return 0;
    }
    case 0x9A:
    case 0x9B:
    case 0x9C: {
        WYRTObject segment;
        if (signature == 0x9A)
            segment = wrap(new WYPMMetafileSegmentBody(signature, memory, at, length));
        else if (signature == 0x9B)
            segment = wrap(new WYWinMetafileSegmentBody(signature, memory, at, length));
        else
            segment = wrap(new WYMacMetafileSegmentBody(signature, memory, at, length));
        AddToContainer(segment);
        WY_ASSERT_TEXT(SegmentCount > 0, "SegmentCount > 0", kModule);
        // With a header that announces 2 segments, the first leaves the count at 1 and the
        // metafile open; the second brings it to 0, marks the metafile complete and pops it, so
        // that the graphic or other container around it is current again.
        if (--SegmentCount == 0) {
            MetafilesComplete = TRUE;
            Pop();
        }
        return 0;
    }
    case 0x9D:
        WY_ASSERT_TEXT(SegmentCount == 0, "SegmentCount == 0", kModule);
        WY_ASSERT_TEXT(MetafilesComplete == TRUE, "MetafilesComplete == TRUE", kModule);
        WY_ASSERT_TEXT(BitmapComplete == TRUE, "BitmapComplete == TRUE", kModule);
        // This metafile has no counted segments, so it is never pushed and the completion flags
        // stay as they are.
        AddToContainer(wrap(new WYCGMMetafileBody(signature, memory, at, length)));
        return 0;
    case 0x9E:
    case 0x9F:
    case 0xA0: {
        WY_ASSERT_TEXT(SegmentCount == 0, "SegmentCount == 0", kModule);
        WY_ASSERT_TEXT(MetafilesComplete == TRUE, "MetafilesComplete == TRUE", kModule);
        WY_ASSERT_TEXT(BitmapComplete == TRUE, "BitmapComplete == TRUE", kModule);
        WYMetafileHeaderBody* header;
        if (signature == 0x9E)
            header = new WYPMMetafileBody(signature, memory, at, length);
        else if (signature == 0x9F)
            header = new WYWinMetafileBody(signature, memory, at, length);
        else
            header = new WYMacMetafileBody(signature, memory, at, length);
        const WYRTObject handle = wrap(header);
        // As with a bitmap, the count is read while only the handle holds the header. A header
        // with 0 segments is complete at once and is not pushed.
        const unsigned long segments = header->GetSegmentCount();
        AddToContainer(handle);
        SegmentCount = segments;
        if (SegmentCount) {
            MetafilesComplete = FALSE;
            Push(handle);
        }
        return 0;
    }
    case 0xA3: {
        const WYRTObject table = wrap(new WYTableBody(signature, memory, at, length));
        AddToContainer(table);
        Push(table);
        return 0;
    }
    case 0xA4: {
        WY_ASSERT_TEXT(StackPointer != 0, "StackPointer", kModule);
        // A cell has no end record in this switch: the next cell or the table end closes it. For
        // the first cell the table itself is on top and nothing is popped.
        if (TopIs(WYRTTYPE_TABLE_CELL)) Pop();
        const WYRTObject cell = wrap(new WYTableCellBody(signature, memory, at, length));
        AddToContainer(cell);
        Push(cell);
        return 0;
    }
    case 0xA5: {
        WY_ASSERT_TEXT(StackPointer != 0, "StackPointer", kModule);
        if (TopIs(WYRTTYPE_TABLE_CELL)) Pop();
        if (!TopIs(WYRTTYPE_TABLE)) {
            // An end without its table stays in the stream as it is.
            AddCompositeData(signature, memory, at, length);
            return 0;
        }
        // The end record is added while the table is still on top, so it becomes the table's last
        // child. The table is popped before its dimensions are worked out from its content, so
        // even an error there leaves the stack at the enclosing level.
        AddToContainer(plainRecord(WYRTTYPE_TABLE_END, signature, memory, at, length));
        const WYRTObject table = Pop();
        // A table without cells keeps its counts of 0.
        const unsigned long status = static_cast<WYTableBody*>(wy::RTAccess::Body(table))->UpdateDimensions();
        return status == WYWARN_NOT_FOUND ? 0 : status;
    }
    case 0xAA:
    case 0xAE:
        return ParseHotspotEnd(signature, at, length);
    case 0xFFA9:
    case 0xFFAD:
        return ParseHotspotBegin(value, offset, signature, length);
    case 0xFF84:
    case 0xFF8A:
        return ParseField(value, signature, offset, length, fonts);
    case 0xFF85:
        return ParseTextRun(signature, at, length, fonts);
    case 0xFF91:
    case 0xFF92: {
        const WYRTObject link = wrap(new WYRTLinkBody(signature, memory, at, length, links));
        // Only the first link record in a link hotspot becomes that hotspot's link. A further one,
        // or a link outside such a hotspot, goes into the current container like other records.
        if (TopIs(WYRTTYPE_LINK_HOTSPOT) && !static_cast<WYLinkHotspotBody*>(Top())->HasLink())
            return static_cast<WYLinkHotspotBody*>(Top())->SetLink(&link);
        AddToContainer(link);
        return 0;
    }
    case 0xFFA7: {
        const WYRTObject ole = wrap(new WYRTOLEObjectBody(signature, memory, at, length));
        AddToContainer(ole);
        Push(ole);
        return 0;
    }
    case 0xFFA8:
        if (TopIs(WYRTTYPE_OLE_OBJECT)) {
            const WYRTObject end = wrap(new WYRTOLEObjectEndBody(signature, memory, at, length));
            const unsigned long status = static_cast<WYRTOLEObjectBody*>(Top())->SetOLEObjectEnd(end);
            // On a failure the OLE object stays on the stack; it is popped only when it has
            // accepted its end record.
            if (status) return status;
            Pop();
            return 0;
        }
        // An end without its OLE object stays in the stream as it is.
        AddCompositeData(signature, memory, at, length);
        return 0;
    case 0xFFAB:
        if (TopIs(WYRTTYPE_BUTTON))
            return static_cast<WYButtonBody*>(Top())->SetButtonRecord(
                plainRecord(WYRTTYPE_BUTTON_RECORD, signature, memory, at, length), fonts);
        AddCompositeData(signature, memory, at, length);
        return 0;
    case 0xFFB0:
        // The prefix is not in the tree yet. ParseField takes it if a field comes next; otherwise
        // SettleDanglingPrefix, or Finish at the end of the stream, adds it to the tree.
        Push(plainRecord(WYRTTYPE_FIELD_PREFIX, signature, memory, at, length));
        return 0;
    // An action record belongs to the action hotspot or button directly on top of the stack.
    // Anywhere else it is kept as composite data.
    case 0xFFB1: {
        const WYRTTYPE top = Top() ? Top()->GetType() : WYRTTYPE_NONE;
        if (top == WYRTTYPE_ACTION_HOTSPOT)
            return static_cast<WYActionHotspotBody*>(Top())->SetActionRecord(
                plainRecord(WYRTTYPE_ACTION_RECORD, signature, memory, at, length));
        if (top == WYRTTYPE_BUTTON)
            return static_cast<WYButtonBody*>(Top())->SetActionRecord(
                plainRecord(WYRTTYPE_ACTION_RECORD, signature, memory, at, length));
        AddCompositeData(signature, memory, at, length);
        return 0;
    }
    case 0xFFC3:
        // Inside an attachment, run prefixes are kept as composite data, and ParseTextRun does the
        // same with the runs, so no prefix is left waiting there.
        if (TopIs(WYRTTYPE_ATTACHMENT)) {
            AddCompositeData(signature, memory, at, length);
            return 0;
        }
        PushRunPrefix(at, length);
        return 0;
    case 0xFFCA:
        if (TopIs(WYRTTYPE_ACTIVE_OBJECT))
            return static_cast<WYActiveObjectBody*>(Top())->SetActiveObjectRecord(
                plainRecord(WYRTTYPE_OBJECT, signature, memory, at, length));
        AddCompositeData(signature, memory, at, length);
        return 0;
    case 0xFFCB: {
        auto* anchor = new WYRTElementBody(signature, memory, at, length);
        const WYRTObject handle = wrap(anchor);
        anchor->SetType(WYRTTYPE_ANCHOR_LOCATION);
        AddToContainer(handle);
        return 0;
    }
    default:
        AddCompositeData(signature, memory, at, length);
        return 0;
    }
}

// ---- Hotspots ----------------------------------------------------------------------------------------

unsigned long WYRTParser::ParseHotspotBegin(const BYTE* value, DWORD offset, WORD signature, DWORD length) {
    const DWORD memory = SourceBlock;
    const DWORD at = SourceOffset + offset;
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // A record too short for its fixed fields is kept as it is.
    if (length < fixed) {
        AddCompositeData(signature, memory, at, length);
        return 0;
    }
    wy::HotspotBegin begin{};
    // The cursor moves past each structure that is read, so the active-object case below can go on
    // reading right behind the fixed hotspot fields.
    void* cursor = const_cast<BYTE*>(value + offset);
    EngOdsRead(&cursor, _CDHOTSPOTBEGIN, &begin, 1);
    WYRTObject made;
    switch (begin.type) {
    case 1:
        if (begin.flags & 0x10)
            made = wrap(new WYFormulaPopupBody(signature, memory, at, length));
        else
            made = wrap(new WYTextPopupBody(signature, memory, at, length));
        break;
    case 2:
        made = wrap(new WYActionHotspotBody(signature, memory, at, length));
        break;
    case 3: {
        // A button can be opened by two begin records. A first 0xFFAD makes the button and clears
        // NewButton; a following type 3 record then finds the flag clear and a button on top, and
        // is stored in that button as its second hotspot record instead of opening another. The
        // test has to come before the flag is changed.
        const bool second = !NewButton && TopIs(WYRTTYPE_BUTTON);
        NewButton = signature == 0xFFAD ? FALSE : TRUE;
        if (second)
            return static_cast<WYButtonBody*>(Top())->SetSecondHotspotRecord(
                plainRecord(WYRTTYPE_BUTTON_HOTSPOT, signature, memory, at, length));
        made = wrap(new WYButtonBody(signature, memory, at, length));
        break;
    }
    case 4:
        made = wrap(new WYRTAttachmentBody(signature, memory, at, length));
        break;
    case 11:
        if (begin.flags & 0x1000)
            made = wrap(new WYURLLinkBody(signature, memory, at, length));
        else
            made = wrap(new WYLinkHotspotBody(signature, memory, at, length));
        break;
    case 14: {
        WYStylizedText leading;
        WYRTObject last;
        const unsigned long got = GetLastChild(&last);
        if (got && got != WYWARN_NOT_FOUND) return got;
        // An empty text run directly before a subform belongs to the subform as its leading text.
        // It is taken out of the container first and then handed over, so that it does not stand
        // in the tree twice. A run with any bytes stays where it is.
        if (!last.IsNull() && last.GetType() == WYRTTYPE_STYLIZED_TEXT &&
            static_cast<WYStylizedTextBody*>(wy::RTAccess::Body(last))->GetByteCount() == 0) {
            const unsigned long removed = last.RemoveThis(TRUE);
            if (removed) return removed;
            leading = last;
        }
        auto* subform = new WYRTSubformBody(signature, memory, at, length);
        made = wrap(subform);
        if (!leading.IsNull()) {
            const unsigned long status = subform->SetLeadingText(&leading);
            if (status) return status;
        }
        break;
    }
    case 15: {
        const unsigned long data = ODSLength(_CDACTIVEOBJECT);
        // Both fixed structures must fit in the record before the second one is read; a shorter
        // record is kept as composite data and opens no container.
        if (length < fixed + data) {
            AddCompositeData(signature, memory, at, length);
            return 0;
        }
        unsigned char active[52] = {};
        EngOdsRead(&cursor, _CDACTIVEOBJECT, active, 1);
        // The kind is put together low byte first: bytes 01 00 give 1, which makes a Java applet,
        // while any other value makes a general active object.
        const WORD kind = static_cast<WORD>(active[2] | (active[3] << 8));
        if (kind == 1)
            made = wrap(new WYRTJavaAppletBody(signature, memory, at, length));
        else
            made = wrap(new WYActiveObjectBody(signature, memory, at, length));
        break;
    }
    default:
        AddCompositeData(signature, memory, at, length);
        return 0;
    }
    AddToContainer(made);
    Push(made);
    return 0;
}

unsigned long WYRTParser::ParseHotspotEnd(WORD signature, DWORD at, DWORD length) {
    // The end of a hotspot also ends the wait for a button's second begin record, so the next type
    // 3 record opens a new button.
    NewButton = TRUE;
    // A graphic still on top would hide the hotspot it lies in, so it is closed before the top is
    // examined.
    if (TopIs(WYRTTYPE_GRAPHIC)) Pop();
    WYRTObjectBody* top = Top();
    const bool hotspotLike =
        top && (top->IsType(WYRTTYPE_ATTACHMENT) || top->IsType(WYRTTYPE_LINK_HOTSPOT) ||
                top->IsType(WYRTTYPE_URL_LINK) || top->IsType(WYRTTYPE_TEXT_POPUP) ||
                top->IsType(WYRTTYPE_FORMULA_POPUP) || top->IsType(WYRTTYPE_ACTION_HOTSPOT) ||
                top->IsType(WYRTTYPE_BUTTON) || top->IsType(WYRTTYPE_ACTIVE_OBJECT) ||
                top->IsType(WYRTTYPE_BASE_SUBFORM));
    // An end with no open hotspot on top of the stack closes nothing and is kept as composite
    // data.
    if (!hotspotLike) {
        AddCompositeData(signature, SourceBlock, at, length);
        return 0;
    }
    WYHotspotEnd end(plainRecord(WYRTTYPE_HOTSPOT_END, signature, SourceBlock, at, length));
    unsigned long status;
    if (top->IsType(WYRTTYPE_ATTACHMENT)) {
        // An attachment keeps its end record as an ordinary child, added while the attachment is
        // still the current container. The other kinds store it through their own SetHotspotEnd.
        AddToContainer(end);
        status = 0;
    } else if (top->IsType(WYRTTYPE_BASE_SUBFORM)) {
        status = static_cast<WYRTSubformBody*>(top)->SetHotspotEnd(end);
    } else if (top->IsType(WYRTTYPE_BUTTON)) {
        status = static_cast<WYButtonBody*>(top)->SetHotspotEnd(end);
    } else if (top->IsType(WYRTTYPE_ACTIVE_OBJECT)) {
        status = static_cast<WYActiveObjectBody*>(top)->SetHotspotEnd(end);
    } else {
        // The kinds with separate SetHotspotEnd calls have been handled above, so this cast is
        // reached only by link, URL, popup and action hotspots.
        status = static_cast<WYHotspotBody*>(top)->SetHotspotEnd(end);
    }
    if (status) return status;
    Pop();
    return 0;
}

// ---- Text runs and fields ------------------------------------------------------------------------------

unsigned long WYRTParser::ParseTextRun(WORD signature, DWORD at, DWORD length, WYFontTable* fonts) {
    // A graphic lying directly in an OLE object is closed here, so that the run reaches the OLE
    // object's AddParsedText below and not the graphic.
    if (StackPointer >= 2 && TopIs(WYRTTYPE_GRAPHIC) &&
        Stack[StackPointer - 2]->IsType(WYRTTYPE_OLE_OBJECT))
        Pop();
    if (TopIs(WYRTTYPE_ATTACHMENT)) {
        AddCompositeData(signature, SourceBlock, at, length);
        return 0;
    }
    // The prefix taken from the stack (with the stack's reference), held here until the run
    // holds it.
    wy::BodyRef<WYRTObjectBody> prefix;
    // The reference moves from the stack slot to the local holder without being dropped in
    // between. With the prefix off the stack, Top() below gives the object that is to receive the
    // run.
    if (TopType() == WYRTTYPE_TEXT_RUN_PREFIX) prefix.adopt(Stack[--StackPointer].release());
    WYRTObjectBody* top = Top();
    if (!top) {
        WYRTBaseContainerBody* container = Body->GetTopContainerBody();
        WYRTObjectBody* previous = container->LastChild();
        // A run after a subform takes the longer path, because an empty one becomes the subform's
        // trailing text instead of a child of the container.
        if (!(previous && previous->IsType(WYRTTYPE_BASE_SUBFORM))) {
            // The common case: a run at the top level of the item, after anything but a
            // subform. Nothing can fail between making the run and linking it.
            auto* body = Make<WYStylizedTextBody>(signature, SourceBlock, at, length, fonts);
            container->LinkChild(body);
            if (prefix) body->LinkChild(prefix.get());
            return 0;
        }
    }
    // From here on, handing over the run can fail or throw, so this reference keeps it alive until
    // its new holder has it.
    const wy::BodyRef<WYStylizedTextBody> held(Make<WYStylizedTextBody>(signature, SourceBlock, at, length, fonts));
    WYStylizedTextBody* body = held.get();
    unsigned long status = 0;
    WYStylizedText run;
    wy::RTAccess::Bind(run, body);
    if (top && top->IsType(WYRTTYPE_LINK_HOTSPOT)) {
        auto* hotspot = static_cast<WYLinkHotspotBody*>(top);
        // For the sequence run, link, run, the first run becomes the hotspot text and the second,
        // which finds the text and the link already set, is added as an ordinary child.
        if (!hotspot->HasHotspotText() && !hotspot->HasLink())
            status = hotspot->SetHotspotText(&run);
        else
            AddToContainer(run);
    } else if (top && top->IsType(WYRTTYPE_OLE_OBJECT)) {
        status = static_cast<WYRTOLEObjectBody*>(top)->AddParsedText(&run);
    } else if (top && top->IsType(WYRTTYPE_ACTIVE_OBJECT)) {
        status = static_cast<WYActiveObjectBody*>(top)->AddText(&run);
    } else {
        WYRTObject last;
        status = GetLastChild(&last);
        if (status && status != WYWARN_NOT_FOUND) return status;
        status = 0;
        // This mirrors the leading text in ParseHotspotBegin: only an empty run directly after the
        // subform is handed to it. A run with bytes is added to the container after the subform.
        if (!last.IsNull() && last.IsType(WYRTTYPE_BASE_SUBFORM) && body->GetByteCount() == 0)
            status = static_cast<WYRTSubformBody*>(wy::RTAccess::Body(last))->SetTrailingText(&run);
        else
            AddToContainer(run);
    }
    if (status) return status;
    if (prefix) body->LinkChild(prefix.get());
    return 0;
}

unsigned long WYRTParser::ParseField(const BYTE* value, WORD signature, DWORD offset, DWORD length,
                                     WYFontTable* fonts) {
    const DWORD at = SourceOffset + offset;
    WYRTObject prefix;
    // The prefix is popped before anything is added, so that the container below it is current for
    // both the field and the composite data.
    if (Top() && Top()->GetType() == WYRTTYPE_FIELD_PREFIX) prefix = Pop();
    WYRTTYPE type = WYRTTYPE_NONE;
    // The flags and the data type lie inside the record only when it is long enough.
    if (length >= 8) type = fieldType(WYReadODSWord(value + offset + 6), WYReadODSWord(value + offset + 4));
    if (type == WYRTTYPE_NONE) {
        if (!prefix.IsNull()) {
            // The prefix becomes composite data over the same record.
            WYRTObjectBody* record = wy::RTAccess::Body(prefix);
            // The prefix record is added before the field record, so the two keep their order in
            // the stream when no form field can be made from them.
            AddCompositeData(0xFFB0, record->SharedHandle, record->SharedOffset,
                             static_cast<DWORD>(record->HeaderLength()));
        }
        AddCompositeData(signature, SourceBlock, at, length);
        return 0;
    }
    const WYRichText richText(Body);
    // The form field receives its prefix through the constructor, so the prefix is not added to
    // the container as a child of its own.
    AddToContainer(wrap(new WYFormFieldBody(signature, SourceBlock, at, length, richText, fonts, type, prefix)));
    return 0;
}

// ---- End of the stream ---------------------------------------------------------------------------------

unsigned long WYRTParser::Finish() {
    for (;;) {
        if (TopIs(WYRTTYPE_GRAPHIC)) {
            Pop();
        } else if (Top() && (Top()->GetType() == WYRTTYPE_TEXT_RUN_PREFIX || Top()->GetType() == WYRTTYPE_FIELD_PREFIX)) {
            AddToContainer(Pop());
        } else {
            break;
        }
    }
    // Whatever is left, such as a table with its cell or a hotspot, never met its end record. An
    // input that ends inside a table cell leaves two entries and gives WYERR_RT_TRUNCATED, while
    // one that ends in a top-level graphic gives 0.
    return StackPointer ? WYERR_RT_TRUNCATED : 0;
}
