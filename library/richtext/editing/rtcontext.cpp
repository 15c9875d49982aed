// Plain text of containers: the whole text and the text between two cursors, gathered from the
// children in order (paragraph marks give a line feed, tables separate their cells by tab and
// line feed, a cell starts after its first paragraph mark), with the 64K cut of a text and the
// text-end cursor that tells the caller of the rich text's text where the cut fell.
#include "rtediting.h"
#include "rtkinds.h"

namespace {

constexpr unsigned long kMaxTextBytes = 0xFFFE;

WYRTObject handleOf(WYRTObjectBody* body) {
    WYRTObject object;
    wy::RTAccess::Bind(object, body);
    return object;
}

}  // namespace

// ---- Gathering ---------------------------------------------------------------------------------------------

// The text of the children from first on (a range when from and to are given), joined with
// the separators this container puts after them. An overflow stops before the child whose text
// did not fit and reports it through the text-end cursor; when that child is a paragraph break,
// it stops before the last run ahead of it instead, so that the break is read with the next part
// (a part read on from a cursor before a break would start after it) and the parts join to the
// whole text.
unsigned long WYRTContainerBody::GatherText(WYRTObjectBody* first, const WYRTCursor* from, const WYRTCursor* to,
                                            WYRTObjectBody* startObject, WYRTObjectBody* last, WYString* out) {
    wy::TextSink sink;
    std::string& text = sink.text;
    WYRTObjectBody* lastRun = nullptr;  // the last run whose text this part holds, and the length before it
    std::size_t beforeLastRun = 0;
    for (WYRTObjectBody* child = first; child; child = child->Next()) {
        const std::size_t before = text.size();
        // A child that lies wholly inside the range gives its whole text.
        const bool whole = !from || (child->IsLeftOf(last) && startObject && startObject->IsLeftOf(child));
        unsigned long status = 0;
        const WYRTTYPE type = child->GetType();
        if (whole && type == WYRTTYPE_STYLIZED_TEXT) {
            status = static_cast<WYStylizedTextBody*>(child)->AppendText(sink);
        } else if (whole && type == WYRTTYPE_NEW_PARAGRAPH) {
            text += '\n';
        } else if (!(whole && child->IsType(WYRTTYPE_PAB))) {
            // Paragraph records give no text; every other object says what it gives.
            WYString piece;
            status = whole ? child->GetText(&piece) : child->GetTextBetween(*from, *to, &piece);
            if (!status) text.append(piece.GetBuf(), piece.GetBufLength());
        }
        if (status) return status;
        text += TextSeparatorAfter(child);
        if (text.size() > kMaxTextBytes) {
            WYRTObjectBody* stop = child;
            std::size_t kept = before;
            if (type == WYRTTYPE_NEW_PARAGRAPH && lastRun && beforeLastRun > 0) {
                stop = lastRun;
                kept = beforeLastRun;
            }
            text.resize(kept);
            MarkTextEnd(stop);
            *out = wy::EngineString(text.data(), text.size());
            return WYWARN_RT_TEXT_64K;
        }
        if (type == WYRTTYPE_STYLIZED_TEXT && text.size() > before) {
            lastRun = child;
            beforeLastRun = before;
        }
        if (last && child->Next() && last->IsLeftOf(child->Next())) break;
    }
    *out = wy::EngineString(text.data(), text.size());
    return 0;
}

void WYRTContainerBody::MarkTextEnd(WYRTObjectBody* child) {
    WYRichText richText;
    const unsigned long status = GetRichText(&richText);
    WYRichTextBody* body = status ? nullptr : richText.GetRichTextBody();
    if (!body) return;
    WYRTCursor cursor;
    if (GetCursor(&cursor) != 0) return;
    if (cursor.GotoObject(handleOf(child)) != 0) return;
    body->SetTextEndCursor(cursor);
}

std::string WYRTContainerBody::TextSeparatorAfter(WYRTObjectBody*) { return std::string(); }

WYRTObjectBody* WYRTContainerBody::FirstTextChild() { return FirstChild(); }

// ---- The two queries ---------------------------------------------------------------------------------------

namespace {

// Tables and cells answer a null result with 0xC0000018, other containers with 0xC0000019.
unsigned long NullResult(const WYRTObjectBody* container) {
    const WYRTTYPE type = container->GetType();
    return type == WYRTTYPE_TABLE || type == WYRTTYPE_TABLE_CELL ? WYERR_NULL_ARGUMENT : WYERR_INVALID_PARAMETER;
}

}  // namespace

unsigned long WYRTContainerBody::GetText(WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(NullResult(this));
    try {
        if (!IsWritable()) return wy::Report(WYERR_RT_INVALID);
        return wy::Report(GatherText(FirstTextChild(), nullptr, nullptr, nullptr, nullptr, out));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

unsigned long WYRTContainerBody::GetTextBetween(const WYRTCursor& from, const WYRTCursor& to, WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(NullResult(this));
    try {
        *out = WYString("");
        if (from == to) return 0;
        WYRTObject startObject;
        WYRTObject endObject;
        unsigned long status = wy::RTAccess::GetNextObject(from, &startObject);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return wy::Report(status);
        status = wy::RTAccess::GetPreviousObject(to, &endObject);
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
        if (status) return wy::Report(status);
        WYRTObjectBody* start = wy::RTAccess::Body(startObject);
        WYRTObjectBody* end = wy::RTAccess::Body(endObject);
        // A table names its cursor faults; other containers answer 0xC0000019.
        const bool table = GetType() == WYRTTYPE_TABLE;
        if (end->IsLeftOf(start)) return wy::Report(table ? WYERR_RT_CURSOR_ORDER : WYERR_INVALID_PARAMETER);
        if (end->IsLeftOf(this)) return 0;
        if (IsLeftOf(start)) return 0;

        WYRTObjectBody* first = nullptr;
        if (start->IsLeftOf(this) || from.IsAtStart()) {
            first = FirstTextChild();
        } else {
            WYRTContainer around;
            status = from.GetParentContainer(WYRTTYPE_BASE_CONTAINER, &around);
            const unsigned long noParent = table ? WYERR_RT_CURSOR_NO_PARENT : WYERR_INVALID_PARAMETER;
            if (status) return wy::Report(status == WYWARN_NOT_FOUND ? noParent : status);
            WYRTObjectBody* passed = start;
            WYRTObjectBody* container = wy::RTAccess::Body(around);
            // A start inside a run: the run's own container holds it.
            if (container == start && start->IsType(WYRTTYPE_STYLIZED_TEXT)) container = start->Parent();
            while (container != this) {
                if (!container) return wy::Report(noParent);
                passed = container;
                container = container->Parent();
            }
            if (table && passed->GetType() != WYRTTYPE_TABLE_CELL) return wy::Report(WYERR_CURSOR_NOT_IN_CELL);
            first = passed;
        }
        WYString text;
        status = GatherText(first, &from, &to, start, end, &text);
        if (status && status != WYWARN_RT_TEXT_64K) return wy::Report(status);
        *out = text;
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Tables and cells -------------------------------------------------------------------------------------

std::string WYTableBody::TextSeparatorAfter(WYRTObjectBody* child) {
    if (child->GetType() != WYRTTYPE_TABLE_CELL) return std::string();
    UpdateDimensions();
    auto* cell = static_cast<WYTableCellBody*>(child);
    if (cell->GetColumn() + 1 < GetColumnCount()) return std::string("\t");
    if (cell->GetRow() + 1 < GetRowCount()) return std::string("\n");
    return std::string();
}

WYRTObjectBody* WYTableCellBody::FirstTextChild() {
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next())
        if (child->GetType() == WYRTTYPE_NEW_PARAGRAPH) return child->Next();
    return nullptr;
}
