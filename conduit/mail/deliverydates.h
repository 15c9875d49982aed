// Removing the delivery dates of a mail document, for documents the conduit duplicates.
#pragma once

#include "wyapi20.h"

// Deletes "DeliveredDate" and "PostedDate" when present and, with `save`, saves the document;
// a closed document is opened for it and closed again. Answers the first library status that
// failed (0 when none); in throw-all mode the library throws it instead.
unsigned long RemoveDeliveryDates(WYNote* document, int save);
