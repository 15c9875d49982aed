// Agents in the older macro form.
#include "wydesignint.h"
#include "wyagent.h"

unsigned long WYAgentBody::LoadR3Macro() { return WYCheckStatus(WYERR_CORRUPT); }
int WYAgentBody::FitsR3Macro() { return 1; }
unsigned long WYAgentBody::WriteR3Macro() { return WYCheckStatus(WYERR_CORRUPT); }
unsigned long WYAgentBody::ConvertR3MacroToAgent() {
    ChangeFlags |= kChanged | kNewForm;
    return 0;
}
