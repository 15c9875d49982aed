// wyrichtx.h - rich-text items: the handle of one rich-text item of a note record (or of a
// rich text that belongs to no note record yet).
#ifndef WYRICHTX_H
#define WYRICHTX_H

#include "wycommon.h"
#include "wyitem.h"
#include "wyrtobj.h"

class WYRichTextBody;

// A rich-text item; copies share the body.
class WYAPI WYRichText : public WYItem {
public:
    WYRichText();
    WYRichText(const WYRichText& other);
    WYRichText(WYRichTextBody* body);
    ~WYRichText();
    WYRichText& operator=(const WYRichText& other);
    WYRichText& operator=(WYRichTextBody* body);
    WYCLASSID GetClassID() const override;

    WYRichTextBody* GetRichTextBody() const;
};

#endif
