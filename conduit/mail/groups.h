// Expansion of recipient groups: names of groups of the user's directory in a recipient list
// are replaced by their members, in passes, so that groups within groups are expanded too.
#pragma once

#include "wyapi20.h"

#include <string>
#include <vector>

class CBriscaRecord;

// The names of the text between separators, as they stand (not trimmed). A trailing separator
// gives no empty name; a leading one or two in a row give an empty name.
std::vector<std::string> SplitNameList(const std::string& names, const std::string& separator);

// Fills `result` (passed empty) with the names where every group is replaced by its members,
// for at most `maxPasses` passes: first the expansions of the last pass, then the names that
// were no groups in the order met, joined by the separator. The record describes the mail in a
// failure. A directory that cannot be looked up leaves the names as given (logged); other
// lookup failures are raised.
void ResolveGroupNames(const WYString& names, const WYString& separator, const char* server, int maxPasses,
                       WYString* result, CBriscaRecord* record);
