// Delivery dates removed from a mail document.
#include "deliverydates.h"

// Opens, deletes, saves and closes in that order; once a status comes back non-zero the remaining
// deletes and the save are skipped. A document opened here is still closed, and the close status
// counts only when nothing failed before.
unsigned long RemoveDeliveryDates(WYNote* document, int save)
{
    if (!document)
        return 0;
    bool opened = false;
    unsigned long status = 0;
    if (!document->IsOpen()) {
        status = document->Open(0);
        if (status != 0)
            return status;
        opened = true;
    }
    for (const char* name : {"DeliveredDate", "PostedDate"}) {
        const WYString item(name);
        if (status == 0 && document->HasItem(item))
            status = document->DeleteItem(item);
    }
    if (status == 0 && save)
        status = document->Save(0);
    if (opened) {
        const unsigned long closed = document->Close();
        if (status == 0)
            status = closed;
    }
    return status;
}
