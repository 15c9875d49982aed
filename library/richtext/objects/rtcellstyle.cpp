// The paragraph style a table cell takes: the cell keeps the margins and tabs of its own first
// paragraph and takes the rest (alignment, indentation, hide options, spacing, list style,
// units) from the style asked for. Rich text inserted into a cell and paragraph styles set in
// one go through it.
#include "rtobjects.h"
#include "rttables.h"

namespace {

constexpr const char* kModule = "wyrttabc";

// The alignment code that asks a cell to keep its own alignment.
constexpr unsigned short kKeepAlignment = 4;

// The style of the cell's first paragraph. It is looked up in the whole tree: a cell below the
// first row refers to the definition that its column's cell in the first row holds.
unsigned long firstParagraphStyle(WYTableCellBody* cell, WYParagraphStyle& style) {
    WYRTObject first;
    unsigned long status = cell->FindFirst(WYRTTYPE_ELEMENT, &first);
    if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_CORRUPT);
    if (status) return status;
    WYRTObject top;
    status = cell->GetTopContainer(&top, FALSE);
    if (status == WYWARN_NOT_FOUND) return cell->GetFirstParagraphStyle(style);
    if (status) return status;
    return static_cast<WYRTContainerBody*>(wy::RTAccess::Body(top))->FindParagraphStyle(first, style);
}

}  // namespace

unsigned long WYRTContainerBody::AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted) {
    if (!adjusted) return wy::Report(WYERR_INVALID_PARAMETER);
    *adjusted = style;
    return 0;
}

unsigned long WYTableCellBody::AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted) {
    WY_ASSERT_TEXT(adjusted != nullptr, "newstyle", kModule);
    if (style.IsNull()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYParagraphStyle cell;
        unsigned long status = firstParagraphStyle(this, cell);
        if (status) return status;
        if (style.GetAlignment() != kKeepAlignment) status = cell.SetAlignment(style.GetAlignment());
        if (!status) status = cell.SetFirstLineIndentation(style.GetFirstLineIndentation());
        if (!status) {
            WYFormula hideIf;
            status = style.GetHideIfFormula(&hideIf);
            if (status == WYWARN_NOT_FOUND) {
                hideIf = WYFormula();
                status = 0;
            }
            if (!status) status = cell.SetHideIfFormula(hideIf);
        }
        if (status) return status;
        cell.SetHideWhenCopying(style.GetHideWhenCopying());
        cell.SetHideWhenEditing(style.GetHideWhenEditing());
        cell.SetHideWhenEditingPreview(style.GetHideWhenEditingPreview());
        cell.SetHideWhenReading(style.GetHideWhenReading());
        cell.SetHideWhenReadingPreview(style.GetHideWhenReadingPreview());
        cell.SetHideWhenPrinting(style.GetHideWhenPrinting());
        status = cell.SetLineSpacing(style.GetLineSpacing());
        if (!status) status = cell.SetListStyle(style.GetListStyle());
        if (!status) status = cell.SetSpacingAbove(style.GetSpacingAbove());
        if (!status) status = cell.SetSpacingBelow(style.GetSpacingBelow());
        if (!status) status = cell.SetUnits(style.GetUnits());
        if (status) return status;
        *adjusted = cell;
        return 0;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
