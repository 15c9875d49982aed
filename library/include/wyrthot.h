// wyrthot.h - hotspots in rich text: the reader clicks their content to see a popup text, the
// result of a formula, to open a URL or to follow a link.
//
// A hotspot is a begin record, its content and an end record. The popups and URL links keep
// their payload in the data of the begin record; a link hotspot holds a link (wyrtlink.h) and
// writes its description there.
#ifndef WYRTHOT_H
#define WYRTHOT_H

#include "wycommon.h"
#include "wyformula.h"
#include "wyrichtx.h"
#include "wyrtlink.h"
#include "wyrtobj.h"
#include "wystring.h"

class WYGraphic;
class WYHotspotBody;

// Any hotspot (RT type 23 and below). Its operations never give an empty handle a body:
// without one they report (or throw) 0xC000001E.
class WYAPI WYHotspot : public WYRTContainer {
public:
    WYHotspot();
    WYHotspot(const WYHotspot& other);
    // Another kind of object throws 0xC0000021.
    WYHotspot(const WYRTObject& other);
    ~WYHotspot() override;
    WYHotspot& operator=(const WYRTObject& other);
    WYHotspot& operator=(const WYHotspot& other);
    WYCLASSID GetClassID() const override;

    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    unsigned long Append(const WYString& text, int newParagraphs) override;
    // The content as a new rich text, without the hotspot (0xC0000024 for an empty hotspot).
    unsigned long GetRichText(WYRichText* out) const;
    using WYRTContainer::GetRichText;
    // Replaces the content by the text (an empty text: 0xC0000017, nothing changed).
    unsigned long SetValue(const WYString& text, int newParagraphs) override;
    // Replaces the content by a copy of the graphic (the old content stays when that fails).
    unsigned long SetValue(const WYGraphic& graphic);
    int GetShowBorder() const;
    void SetShowBorder(int shown);

protected:
    WYHotspot(WYHotspotBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYHotspotBody* GetHotspotBody() const;
};

// A hotspot that shows a text (RT type 26).
class WYAPI WYTextPopup : public WYHotspot {
public:
    WYTextPopup();
    WYTextPopup(const WYTextPopup& other);
    WYTextPopup(const WYRTObject& other);
    // A new popup showing the popup text, with a text run of the content text.
    WYTextPopup(const WYString& popupText, const WYString& content);
    // The same with a copy of the graphic as the content.
    WYTextPopup(const WYString& popupText, const WYGraphic& content);
    ~WYTextPopup() override;
    WYTextPopup& operator=(const WYRTObject& other);
    WYTextPopup& operator=(const WYTextPopup& other);
    WYCLASSID GetClassID() const override;

    // A stored 0xFFA9 popup holds no text: 0xC0000021.
    WYString GetPopupText() const;
    unsigned long SetPopupText(const WYString& text);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that shows the result of a formula (RT type 27).
class WYAPI WYFormulaPopup : public WYHotspot {
public:
    WYFormulaPopup();
    WYFormulaPopup(const WYFormulaPopup& other);
    WYFormulaPopup(const WYRTObject& other);
    WYFormulaPopup(const WYFormula& formula, const WYString& content);
    WYFormulaPopup(const WYFormula& formula, const WYGraphic& content);
    ~WYFormulaPopup() override;
    WYFormulaPopup& operator=(const WYRTObject& other);
    WYFormulaPopup& operator=(const WYFormulaPopup& other);
    WYCLASSID GetClassID() const override;

    unsigned long GetFormula(WYFormula* formula) const;
    unsigned long SetFormula(const WYFormula& formula);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that opens a URL (RT type 25).
class WYAPI WYURLLink : public WYHotspot {
public:
    WYURLLink();
    WYURLLink(const WYURLLink& other);
    WYURLLink(const WYRTObject& other);
    // The content text is written in the link style (font ID 0x0A000001, attributes 5).
    WYURLLink(const WYString& url, const WYString& content);
    WYURLLink(const WYString& url, const WYGraphic& content);
    ~WYURLLink() override;
    WYURLLink& operator=(const WYRTObject& other);
    WYURLLink& operator=(const WYURLLink& other);
    WYCLASSID GetClassID() const override;

    WYString GetURL() const;
    unsigned long SetURL(const WYString& url);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that follows a link to a database, view, document or anchor (RT type 24).
class WYAPI WYLinkHotspot : public WYHotspot {
public:
    WYLinkHotspot();
    WYLinkHotspot(const WYLinkHotspot& other);
    WYLinkHotspot(const WYRTObject& other);
    WYLinkHotspot(const WYDatabaseLink& link, const WYString& content);
    WYLinkHotspot(const WYDatabaseLink& link, const WYGraphic& content);
    ~WYLinkHotspot() override;
    WYLinkHotspot& operator=(const WYRTObject& other);
    WYLinkHotspot& operator=(const WYLinkHotspot& other);
    WYCLASSID GetClassID() const override;

    // A copy of the link (0xD00000FA when the hotspot has none).
    unsigned long GetLink(WYDatabaseLink* link) const;
    // Replaces the link by a copy; an empty handle becomes a new hotspot with the content
    // "link hotspot".
    unsigned long SetLink(const WYDatabaseLink& link);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
