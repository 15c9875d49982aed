// Evaluation of formulas on a note: the context that reads and writes the note's items.
#include "formula.h"

namespace eng {
namespace formula {

// HOOK: the note storage plugs in here. It should make a FormulaContext over the open note behind
// the handle (items by name without ASCII case, values through valueFromItem, assignments as item
// writes, created and modified times, universal ID, response flag). Until then no note handle is
// valid for a formula.
STATUS makeNoteContext(NOTEHANDLE note, std::unique_ptr<FormulaContext>* out) {
    (void)note;
    out->reset();
    return ERR_BAD_HANDLE;
}

}  // namespace formula
}  // namespace eng
