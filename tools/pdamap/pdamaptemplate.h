// Makes the mapping database template "PdaMap.qtf" through the library: a database whose two
// sorted views find a mapping document by its handheld record ID ("($PdaRecordMap)", keyed by
// "PdaRecordId") and by the universal ID of the desktop document it names ("($PdaNoteMap)",
// keyed by the text of "PdaNoteRef"). The conduit creates each user's "PdaMap.qsf" from it.
#pragma once

#include "wyapi20.h"

#include <string>

namespace pdamap {

// Creates the template at path (relative to the data directory, or absolute); an existing file
// is replaced. Answers the first failing status, else 0.
unsigned long MakeTemplate(WYPendrelSession& session, const std::string& path);

}  // namespace pdamap
