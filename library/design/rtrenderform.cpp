// A document rendered into rich text through a form object: the rich-text handle's overload
// that takes a form lives here, above rich text, where the form class is known; it hands the
// form's note to the rich-text item's rendering.
#include "wydesignint.h"
#include "rtitems.h"
#include "wydocument.h"
#include "wyform.h"

unsigned long WYRichText::AppendRenderedDocument(const WYDocument& document, const WYForm& form) {
    try {
        return MakeBody()->AppendRenderedDocument(document, static_cast<const WYNote*>(&form));
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}
