// wyrtlink.h - links in rich text to a database, a view or folder, a document or an anchor
// location inside a document's rich text, and the anchor locations themselves.
//
// A link is kept inline (the target's replica ID and universal IDs in the record) or as an
// index into the link table of the note that holds the rich text; either way it carries a
// description, a server hint and an anchor text. Targets are looked up by replica ID (on the
// server of the hint, else locally) and universal ID; a gone target is reported, never assumed.
#ifndef WYRTLINK_H
#define WYRTLINK_H

#include "wycommon.h"
#include "wydatabase.h"
#include "wydocument.h"
#include "wyrtobj.h"
#include "wystring.h"

#include <cstdint>

#pragma pack(push, 1)
// The fixed part of an anchor-location record 0xFFCB (stored structure 559), 10 bytes; the
// anchor text follows it without a terminator.
struct CDANCHOR {
    std::uint16_t Signature;
    std::uint16_t Length;
    std::uint16_t TextLength;
    std::uint32_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(CDANCHOR) == 10, "CDANCHOR is 10 bytes");

#define WYERR_ANCHOR_INCONSISTENT 0xC00000B8UL   // "Anchor link data is inconsistent"
#define WYERR_ANCHOR_NOT_IN_RICH_TEXT 0xC00000B9UL
#define WYERR_NOT_ANCHOR_LINK 0xC00000BAUL       // "The link is not an anchor link"

class WYRTLinkBody;
class WYAnchorLocation;
class WYPendrelSession;
class WYViewFolder;

// Any link (RT type 34 and below). Without a body the status operations report 0xC000001E and
// the value operations throw it.
class WYAPI WYDatabaseLink : public WYRTElement {
public:
    WYDatabaseLink();
    WYDatabaseLink(const WYDatabaseLink& other);
    WYDatabaseLink(const WYRTObject& other);
    // A new inline link to the database: its title as the description, its server as the hint.
    WYDatabaseLink(const WYDatabase& database);
    WYDatabaseLink(TIMEDATE replicaID, const WYString& description, const WYPendrelSession* session);
    ~WYDatabaseLink() override;
    WYDatabaseLink& operator=(const WYRTObject& other);
    WYDatabaseLink& operator=(const WYDatabaseLink& other);
    WYCLASSID GetClassID() const override;

    WYString GetDescription() const;
    unsigned long SetDescription(const WYString& description);
    // The target database, looked up by replica ID (not opened); a gone one gives 0xC0000024.
    unsigned long GetLinkedDatabase(WYDatabase* database) const;
    TIMEDATE* GetLinkedDatabaseReplicaID() const;
    // 0xD00000FA when the link has no hint.
    unsigned long GetLinkedServerHint(WYString* hint) const;
    // Not provided: throws 0xC0000004.
    int ValidateLink() const;

protected:
    WYDatabaseLink(WYRTLinkBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    WYRTLinkBody* GetRTLinkBody() const;
    unsigned long GetLinkID() const;
    unsigned long SetLinkID(unsigned long id);
};

// A link to a view or folder, or to a document (RT types 36 and 37); another link gives
// 0xC0000006.
class WYAPI WYViewLink : public WYDatabaseLink {
public:
    WYViewLink();
    WYViewLink(const WYViewLink& other);
    WYViewLink(const WYRTObject& other);
    // A link to a view of the database (the view's own database when database is empty); the
    // view must show that database's documents, else 0xC0000019 is thrown.
    WYViewLink(const WYDatabase& database, const WYViewFolder& view);
    WYViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
               const WYPendrelSession* session);
    ~WYViewLink() override;
    WYViewLink& operator=(const WYRTObject& other);
    WYViewLink& operator=(const WYViewLink& other);
    WYCLASSID GetClassID() const override;

    // The target view as a note record of its database (looked up by universal ID).
    unsigned long GetLinkedView(WYNote* view) const;
    UNIVERSALNOTEID* GetLinkedViewUniversalID() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A link to a document (RT type 37).
class WYAPI WYDocumentLink : public WYViewLink {
public:
    WYDocumentLink();
    WYDocumentLink(const WYDocumentLink& other);
    WYDocumentLink(const WYRTObject& other);
    // A link to a document shown in the view (the link database is the document's).
    WYDocumentLink(const WYViewFolder& view, const WYDocument& document);
    WYDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                   const WYString& description, const WYPendrelSession* session);
    ~WYDocumentLink() override;
    WYDocumentLink& operator=(const WYRTObject& other);
    WYDocumentLink& operator=(const WYDocumentLink& other);
    WYCLASSID GetClassID() const override;

    // The target document (looked up by universal ID; a gone one gives 0xD00000FA).
    unsigned long GetLinkedDocument(WYDocument* document) const;
    UNIVERSALNOTEID* GetLinkedDocumentUniversalID() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A link to an anchor location in a document (RT type 38).
class WYAPI WYAnchorLink : public WYDocumentLink {
public:
    WYAnchorLink();
    WYAnchorLink(const WYAnchorLink& other);
    WYAnchorLink(const WYRTObject& other);
    // A link to an anchor location in a document's rich text (not in rich text: 0xC00000B9),
    // or to a new anchor location of the text in the document.
    WYAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location);
    WYAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorText);
    WYAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                 const WYString& description, const WYString& anchorText, const WYPendrelSession* session);
    ~WYAnchorLink() override;
    WYAnchorLink& operator=(const WYRTObject& other);
    WYAnchorLink& operator=(const WYAnchorLink& other);
    WYCLASSID GetClassID() const override;

    WYString GetAnchorText() const;
    unsigned long SetAnchorText(const WYString& text);
    // The location in the target document whose text matches: the last match of the first
    // rich-text item holding one; none gives 0xD00000FA.
    unsigned long GetAnchorLocation(WYAnchorLocation* location) const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// An anchor location (RT type 39): a named place in rich text.
class WYAPI WYAnchorLocation : public WYRTElement {
public:
    WYAnchorLocation();
    WYAnchorLocation(const WYAnchorLocation& other);
    WYAnchorLocation(const WYRTObject& other);
    // A new location; a null text throws 0xC0000025.
    WYAnchorLocation(const WYString& text);
    ~WYAnchorLocation() override;
    WYAnchorLocation& operator=(const WYRTObject& other);
    WYAnchorLocation& operator=(const WYAnchorLocation& other);
    WYCLASSID GetClassID() const override;

    WYString GetAnchorText() const;
    unsigned long SetAnchorText(const WYString& text);
    unsigned long GetCDAnchor(CDANCHOR* anchor) const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
