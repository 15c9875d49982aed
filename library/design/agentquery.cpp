// The agent's searches in memory and in the note's "$AssistQuery" item.
#include "wydesignint.h"
#include "wyagent.h"
#include "npendrel.h"

unsigned long WYAgentBody::GetSearches(WYSearches* searches, int noteMode) {
    if (!searches) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    (void)noteMode;
    *searches = Searches.IsNull() ? WYSearches(static_cast<const WYSearchesBody*>(nullptr)) : Searches;
    return 0;
}

unsigned long WYAgentBody::SetSearches(const WYSearches& searches, int noteMode) {
    MarkChanged();
    if (!noteMode) Searches = searches;
    return 0;
}
