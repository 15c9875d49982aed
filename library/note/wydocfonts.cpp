// A document's font table: the "$Fonts" item as a table, and a face entered into it.
#include "wynoteint.h"
#include "wydocument.h"

unsigned long WYDocument::GetFontTable(WYFontTable* table) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetDocumentBody()->GetFontTable(table);
}

unsigned long WYDocument::RegisterFontFace(WYFontStyle* style) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetDocumentBody()->RegisterFontFace(style);
}
