// The names of the subforms a form places, kept in the form note's "$SubForms" text list: a
// name leaves the list when its subform leaves the form's rich text.
#include "wynoteint.h"
#include "wynote.h"
#include "wytext.h"

namespace {
constexpr unsigned long kFormNotOpen = 0xC000007BUL;  // "Unable to perform operation due to unopened form"
}

unsigned long wy::RemoveSubformName(WYNoteBody* form, const WYString& name) {
    if (!form || !form->IsOpen()) return WYCheckStatus(kFormNotOpen);
    if (name.IsNull()) return WYCheckStatus(WYERR_NULL_STRING);
    const WYString item("$SubForms");
    WYText names;
    unsigned long status = form->GetItem(item, &names);
    if (status) return status;
    unsigned long index = 0;
    status = names.FindEntry(name, &index);
    if (status) return status;
    if (names.GetCount() == 1) return form->DeleteItem(item);
    return names.Delete(index, 1);
}
