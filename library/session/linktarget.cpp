// The database a rich-text link names, found through the session by its replica ID on the
// server of the link's hint (none: locally). Rich text lies below the session, so the link
// body's lookup is made here.
#include "rtlink.h"
#include "wysession.h"

unsigned long WYRTLinkBody::FindDatabase(WYDatabase* database) {
    WYPendrelSession* session = LinkSession();
    if (!session) return wy::Report(WYERR_CORRUPT);
    wy::LinkTexts texts;
    const unsigned long status = ReadTexts(&texts);
    if (status) return status;
    const WYString server = texts.hint.empty()
                                ? WYString("")
                                : WYString(reinterpret_cast<const int*>(texts.hint.data()),
                                           static_cast<unsigned long>(texts.hint.size()));
    return session->GetDatabase(ReplicaID, database, server);
}
