// The desktop databases a HotSync of the mail conduit needs beside the mail database, for the
// benchmarks and fuzz targets that make a desktop: the mail router's box, a directory with a
// group, and the mapping database's template. Users link wyaddressbook and wypdamap.
#pragma once

#include "addressbook.h"
#include "demosupport.h"
#include "pdamap/pdamaptemplate.h"
#include "wyapi20.h"

namespace demo {

// Makes "mail.box" (into which the HotSync puts what the handheld sends), "names.qsf" (the
// directory in which it looks up the recipients' groups: "Team" of Bob Stone and Cid Ray) and
// "PdaMap.qtf" in the session's data directory. Throws the status of the step that failed.
inline void makeConduitDatabases(WYPendrelSession& s) {
    WYDatabase box;
    check("CreateDatabase", s.CreateDatabase(WYString("mail.box"), WYString(""), &box));
    box.Close();
    check("names.qsf", addressbook::make(s, "names.qsf", {addressbook::group("Team", {"Bob Stone", "Cid Ray"})}));
    check("PdaMap.qtf", pdamap::MakeTemplate(s, "PdaMap.qtf"));
}

}  // namespace demo
