// The action bars of forms and view designs: each hands its open design note to the bar, which
// reads "$ACTIONS" from it and writes itself back into it.
#include "wydesignint.h"
#include "wyactbar.h"
#include "wyform.h"
#include "wyview.h"

// A handle that names no form gives 0xC000001E; a form that is not open 0xC000007B.
unsigned long WYForm::GetActions(WYActions* actions) const {
    const unsigned long checked = CheckBody();
    if (checked == WYERR_OBJECT_NOT_INITIALIZED) return WYCheckStatus(checked);
    if (checked || !GetNoteBody()->IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    if (!actions) return WYCheckStatus(WYERR_NULL_POINTER);
    return actions->Load(GetNoteBody());
}

unsigned long WYForm::SetActions(const WYActions& actions) {
    const unsigned long checked = CheckBody();
    if (checked == WYERR_OBJECT_NOT_INITIALIZED) return WYCheckStatus(checked);
    if (checked || !GetNoteBody()->IsOpen()) return WYCheckStatus(WYERR_FORM_NOT_OPEN);
    return actions.Save(GetNoteBody());
}

unsigned long WYViewFolder::GetActions(WYActions* actions) {
    const unsigned long checked = CheckViewBody();
    if (checked) return WYCheckStatus(checked);
    WYViewFolderBody* view = GetViewFolderBody();
    if (!(view->GetState() & WYViewFolderBody::kOpened)) return WYCheckStatus(view->GetOpenStatus());
    if (!actions) return WYCheckStatus(WYERR_NULL_POINTER);
    return actions->Load(view);
}

unsigned long WYViewFolder::SetActions(const WYActions& actions) {
    const unsigned long checked = CheckViewBody();
    if (checked) return WYCheckStatus(checked);
    WYViewFolderBody* view = GetViewFolderBody();
    if (!(view->GetState() & WYViewFolderBody::kOpened)) return WYCheckStatus(view->GetOpenStatus());
    const unsigned long status = actions.Save(view);
    if (!status) view->SetState(WYViewFolderBody::kDesignChanged, true);
    return status;
}
