// The rich-text "Body" of a mail message.
#include "rtitems.h"
#include "wymail.h"

unsigned long WYMailMessage::GetBody(WYRichText* body) {
    if (!body) return WYCheckStatus(WYERR_NULL_POINTER);
    const WYString name("Body");
    if (!HasItem(name)) {
        *body = WYRichText();
        return WYWARN_NOT_FOUND;
    }
    return GetItem(name, body);
}
