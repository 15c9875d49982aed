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

// Any hotspot (RT type 23 and below): a container whose content (text runs, a graphic) the
// reader clicks. Hotspots come from a rich text (a cursor, a search) or from the constructors of
// the derived classes, which make a free-standing hotspot to insert (WYRTContainer::Insert); the
// WYRTContainer::Create... operations make them in place around a range. A hotspot holds no
// table, section or other hotspot. Its operations never give an empty handle a body: without
// one they report (or throw) WYERR_OBJECT_NOT_INITIALIZED (0xC000001E).
class WYAPI WYHotspot : public WYRTContainer {
public:
    // A null handle.
    WYHotspot();
    // A handle to the same hotspot.
    WYHotspot(const WYHotspot& other);
    // A handle to the object, which must be a hotspot; another kind of object throws
    // WYERR_CONVERSION (0xC0000021), a null one gives a null handle.
    WYHotspot(const WYRTObject& other);
    // Lets go of the hotspot.
    ~WYHotspot() override;
    // Refers to the object, as the constructor from an object does.
    WYHotspot& operator=(const WYRTObject& other);
    // Refers to the other's hotspot.
    WYHotspot& operator=(const WYHotspot& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYHOTSPOT.

    // Appends a copy of the object to the content, as WYRTContainer::Append;
    // WYERR_RT_HOTSPOT_CONTENT (0xC000009F) for a table, section or hotspot.
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;
    // Appends the text to the content, as WYRTContainer::Append.
    unsigned long Append(const WYString& text, int newParagraphs) override;
    // The content as a new rich text, without the hotspot. WYERR_NULL_POINTER (0xC0000017)
    // for a null out, WYERR_CORRUPT (0xC0000024) for an empty hotspot.
    unsigned long GetRichText(WYRichText* out) const;
    using WYRTContainer::GetRichText;
    // Replaces the content by the text, newParagraphs as WYRTContainer::Append's; a null text
    // gives WYERR_NULL_POINTER, and the old content stays when the text cannot be appended.
    unsigned long SetValue(const WYString& text, int newParagraphs) override;
    // Replaces the content by a copy of the graphic (the old content stays when that fails);
    // WYERR_NULL_POINTER for a null graphic.
    unsigned long SetValue(const WYGraphic& graphic);
    // TRUE when the reader sees a border around the hotspot; failures are thrown.
    int GetShowBorder() const;
    // Shows (nonzero) or hides (0) the border; failures are thrown.
    void SetShowBorder(int shown);

protected:
    WYHotspot(WYHotspotBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYHotspotBody* GetHotspotBody() const;
};

// A hotspot that shows a text (RT type 26). The constructors throw WYERR_NOT_INITIALIZED
// (0xC000000B) before the library is started.
class WYAPI WYTextPopup : public WYHotspot {
public:
    // A null handle.
    WYTextPopup();
    // A handle to the same popup.
    WYTextPopup(const WYTextPopup& other);
    // A handle to the object, which must be a text popup (else WYERR_CONVERSION thrown).
    WYTextPopup(const WYRTObject& other);
    // A new free-standing popup showing the popup text, with a text run of the content text;
    // a null popup text throws WYERR_NULL_POINTER.
    WYTextPopup(const WYString& popupText, const WYString& content);
    // A new free-standing popup showing the popup text, with a copy of the graphic as the
    // content; a null popup text throws WYERR_NULL_POINTER, a null graphic too.
    WYTextPopup(const WYString& popupText, const WYGraphic& content);
    // Lets go of the popup.
    ~WYTextPopup() override;
    // Refers to the object, as the constructor from an object does.
    WYTextPopup& operator=(const WYRTObject& other);
    // Refers to the other's popup.
    WYTextPopup& operator=(const WYTextPopup& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTEXTPOPUP.

    // The text the popup shows. A stored 0xFFA9 popup (an older form) holds no text: throws
    // WYERR_CONVERSION.
    WYString GetPopupText() const;
    // Replaces the text the popup shows; WYERR_NULL_POINTER for a null text, WYERR_CONVERSION
    // for a stored 0xFFA9 popup.
    unsigned long SetPopupText(const WYString& text);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that shows the result of a formula (RT type 27). The constructors throw
// WYERR_NOT_INITIALIZED before the library is started.
class WYAPI WYFormulaPopup : public WYHotspot {
public:
    // A null handle.
    WYFormulaPopup();
    // A handle to the same popup.
    WYFormulaPopup(const WYFormulaPopup& other);
    // A handle to the object, which must be a formula popup (else WYERR_CONVERSION thrown).
    WYFormulaPopup(const WYRTObject& other);
    // A new free-standing popup showing the result of a copy of the compiled formula, with a
    // text run of the content text; a null formula throws WYERR_OBJECT_NOT_INITIALIZED.
    WYFormulaPopup(const WYFormula& formula, const WYString& content);
    // A new free-standing popup showing the result of a copy of the compiled formula, with a
    // copy of the graphic as the content; a null graphic throws WYERR_NULL_POINTER.
    WYFormulaPopup(const WYFormula& formula, const WYGraphic& content);
    // Lets go of the popup.
    ~WYFormulaPopup() override;
    // Refers to the object, as the constructor from an object does.
    WYFormulaPopup& operator=(const WYRTObject& other);
    // Refers to the other's popup.
    WYFormulaPopup& operator=(const WYFormulaPopup& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFORMULAPOPUP.

    // Gives formula a copy of the popup's compiled formula; WYERR_NULL_POINTER for a null
    // formula, WYERR_CONVERSION for a stored 0xFFA9 popup.
    unsigned long GetFormula(WYFormula* formula) const;
    // Replaces the popup's formula by a copy of the compiled formula; a null formula
    // throws WYERR_OBJECT_NOT_INITIALIZED, WYERR_CONVERSION for a stored 0xFFA9 popup.
    unsigned long SetFormula(const WYFormula& formula);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that opens a URL (RT type 25). The constructors throw WYERR_NOT_INITIALIZED before
// the library is started.
class WYAPI WYURLLink : public WYHotspot {
public:
    // A null handle.
    WYURLLink();
    // A handle to the same link.
    WYURLLink(const WYURLLink& other);
    // A handle to the object, which must be a URL link (else WYERR_CONVERSION thrown).
    WYURLLink(const WYRTObject& other);
    // A new free-standing link to url whose content text is written in the link style (font
    // ID 0x0A000001, attributes 5); a null url throws WYERR_NULL_POINTER.
    WYURLLink(const WYString& url, const WYString& content);
    // A new free-standing link to url with a copy of the graphic as the content; a null url or
    // graphic throws WYERR_NULL_POINTER.
    WYURLLink(const WYString& url, const WYGraphic& content);
    // Lets go of the link.
    ~WYURLLink() override;
    // Refers to the object, as the constructor from an object does.
    WYURLLink& operator=(const WYRTObject& other);
    // Refers to the other's link.
    WYURLLink& operator=(const WYURLLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYURLLINK.

    // The URL the link opens; throws WYERR_CONVERSION for a stored 0xFFA9 hotspot.
    WYString GetURL() const;
    // Replaces the URL; WYERR_NULL_POINTER for a null url.
    unsigned long SetURL(const WYString& url);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hotspot that follows a link to a database, view, document or anchor (RT type 24); the
// link's description is written into the hotspot. The constructors throw WYERR_NOT_INITIALIZED
// before the library is started.
class WYAPI WYLinkHotspot : public WYHotspot {
public:
    // A null handle.
    WYLinkHotspot();
    // A handle to the same hotspot.
    WYLinkHotspot(const WYLinkHotspot& other);
    // A handle to the object, which must be a link hotspot (else WYERR_CONVERSION thrown).
    WYLinkHotspot(const WYRTObject& other);
    // A new free-standing hotspot following a copy of the link, with a text run of the content
    // text; a null link throws WYERR_NULL_POINTER.
    WYLinkHotspot(const WYDatabaseLink& link, const WYString& content);
    // A new free-standing hotspot following a copy of the link, with a copy of the graphic as
    // the content; a null link or graphic throws WYERR_NULL_POINTER.
    WYLinkHotspot(const WYDatabaseLink& link, const WYGraphic& content);
    // Lets go of the hotspot.
    ~WYLinkHotspot() override;
    // Refers to the object, as the constructor from an object does.
    WYLinkHotspot& operator=(const WYRTObject& other);
    // Refers to the other's hotspot.
    WYLinkHotspot& operator=(const WYLinkHotspot& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYLINKHOTSPOT.

    // Sets link to a free copy of the hotspot's link: WYWARN_NOT_FOUND (0xD00000FA) when the
    // hotspot has none, WYERR_NULL_POINTER for a null link.
    unsigned long GetLink(WYDatabaseLink* link) const;
    // Replaces the link by a copy (its description becomes the hotspot's); an empty handle
    // becomes a new hotspot with the content "link hotspot". WYERR_NULL_POINTER for a null
    // link.
    unsigned long SetLink(const WYDatabaseLink& link);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
