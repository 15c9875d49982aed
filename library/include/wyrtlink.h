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
    std::uint16_t Signature;   // 0xFFCB.
    std::uint16_t Length;      // The record's bytes, the text included.
    std::uint16_t TextLength;  // The anchor text's bytes.
    std::uint32_t Flags;       // Kept as stored.
};
#pragma pack(pop)
static_assert(sizeof(CDANCHOR) == 10, "CDANCHOR is 10 bytes");

#define WYERR_ANCHOR_INCONSISTENT 0xC00000B8UL   // "Anchor link data is inconsistent"
#define WYERR_ANCHOR_NOT_IN_RICH_TEXT 0xC00000B9UL  // "Anchor location is not in a rich text item"
#define WYERR_NOT_ANCHOR_LINK 0xC00000BAUL       // "The link is not an anchor link"

class WYRTLinkBody;
class WYAnchorLocation;
class WYPendrelSession;
class WYViewFolder;

// Any link (RT type 34 and below): a link to a database, and the base of the links to a view, a
// document and an anchor. New links are free-standing until inserted (WYRTContainer::Insert) or
// made in place (WYRTContainer::CreateDatabaseLink and the like). The constructors throw
// WYERR_NOT_INITIALIZED (0xC000000B) before the library is started. Without a body the status
// operations report WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the value operations throw
// it.
class WYAPI WYDatabaseLink : public WYRTElement {
public:
    // A null handle.
    WYDatabaseLink();
    // A handle to the same link.
    WYDatabaseLink(const WYDatabaseLink& other);
    // A handle to the object, which must be a link of any kind (else WYERR_CONVERSION,
    // 0xC0000021, thrown).
    WYDatabaseLink(const WYRTObject& other);
    // A new inline link to the database: its title as the description, its server as the hint
    // (the database is opened for it, and closed again, when it is closed). A null database
    // throws WYERR_INVALID_PARAMETER (0xC0000019).
    WYDatabaseLink(const WYDatabase& database);
    // A new inline link to the database of the replica ID with the description, belonging to
    // the session; a zero replica ID or a null session throws WYERR_INVALID_PARAMETER.
    WYDatabaseLink(TIMEDATE replicaID, const WYString& description, const WYPendrelSession* session);
    // Lets go of the link.
    ~WYDatabaseLink() override;
    // Refers to the object, as the constructor from an object does.
    WYDatabaseLink& operator=(const WYRTObject& other);
    // Refers to the other's link.
    WYDatabaseLink& operator=(const WYDatabaseLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYDATABASELINK.

    // The text the link shows its reader; failures are thrown.
    WYString GetDescription() const;
    // Replaces the description (the hint and anchor text stay).
    unsigned long SetDescription(const WYString& description);
    // Sets database to the target database, looked up by replica ID through the link's
    // session, on the server of the hint (none: locally), and kept by the link (not opened).
    // A gone one gives WYERR_CORRUPT (0xC0000024), a null database WYERR_NULL_POINTER.
    unsigned long GetLinkedDatabase(WYDatabase* database) const;
    // The target's replica ID inside the link; valid while the link lives.
    TIMEDATE* GetLinkedDatabaseReplicaID() const;
    // Sets hint to the server the target is looked for on: WYWARN_NOT_FOUND (0xD00000FA) and an
    // empty hint when the link has none, WYERR_INVALID_PARAMETER for a null hint.
    unsigned long GetLinkedServerHint(WYString* hint) const;
    // Not provided: throws WYERR_NOT_IMPLEMENTED (0xC0000004).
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
// WYERR_INAPPROPRIATE (0xC0000006) on assignment.
class WYAPI WYViewLink : public WYDatabaseLink {
public:
    // A null handle.
    WYViewLink();
    // A handle to the same link.
    WYViewLink(const WYViewLink& other);
    // A handle to the object, which must be a view or document link (else WYERR_INAPPROPRIATE
    // thrown).
    WYViewLink(const WYRTObject& other);
    // A link to a view of the database (the view's own database when database is empty); the
    // view must show that database's documents, else WYERR_INVALID_PARAMETER is thrown, as for
    // a null view. The description names the database and the view.
    WYViewLink(const WYDatabase& database, const WYViewFolder& view);
    // A link by identifiers: the database's replica ID, the view's universal ID (not null or
    // zero, else WYERR_INVALID_PARAMETER thrown), the description and the session.
    WYViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
               const WYPendrelSession* session);
    // Lets go of the link.
    ~WYViewLink() override;
    // Refers to the object, as the constructor from an object does.
    WYViewLink& operator=(const WYRTObject& other);
    // Refers to the other's link.
    WYViewLink& operator=(const WYViewLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYVIEWLINK.

    // Sets view to the target view as a note record of its database (looked up by universal
    // ID, the database opened for it when closed). WYERR_NULL_POINTER for a null view, the
    // engine's status for a view that is gone.
    unsigned long GetLinkedView(WYNote* view) const;
    // The target view's universal ID inside the link; valid while the link lives.
    UNIVERSALNOTEID* GetLinkedViewUniversalID() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A link to a document (RT type 37).
class WYAPI WYDocumentLink : public WYViewLink {
public:
    // A null handle.
    WYDocumentLink();
    // A handle to the same link.
    WYDocumentLink(const WYDocumentLink& other);
    // A handle to the object, which must be a document link (else WYERR_CONVERSION thrown).
    WYDocumentLink(const WYRTObject& other);
    // A link to a document shown in the view (the link database is the document's); a null
    // view or document throws WYERR_INVALID_PARAMETER.
    WYDocumentLink(const WYViewFolder& view, const WYDocument& document);
    // A link by identifiers: replica ID, the view's and the document's universal IDs (not
    // null or zero, else WYERR_INVALID_PARAMETER thrown), the description and the session.
    WYDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                   const WYString& description, const WYPendrelSession* session);
    // Lets go of the link.
    ~WYDocumentLink() override;
    // Refers to the object, as the constructor from an object does.
    WYDocumentLink& operator=(const WYRTObject& other);
    // Refers to the other's link.
    WYDocumentLink& operator=(const WYDocumentLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYDOCUMENTLINK.

    // Sets document to the target document (looked up by universal ID, the database opened
    // for it when closed; a gone one gives WYWARN_NOT_FOUND). WYERR_NULL_POINTER for a null
    // document.
    unsigned long GetLinkedDocument(WYDocument* document) const;
    // The target document's universal ID inside the link; valid while the link lives.
    UNIVERSALNOTEID* GetLinkedDocumentUniversalID() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A link to an anchor location in a document (RT type 38), found by its anchor text.
class WYAPI WYAnchorLink : public WYDocumentLink {
public:
    // A null handle.
    WYAnchorLink();
    // A handle to the same link.
    WYAnchorLink(const WYAnchorLink& other);
    // A handle to the object, which must be an anchor link (else WYERR_CONVERSION thrown).
    WYAnchorLink(const WYRTObject& other);
    // A link to an anchor location in a document's rich text (one in no note's rich text
    // throws WYERR_ANCHOR_NOT_IN_RICH_TEXT, 0xC00000B9; a null one WYERR_INVALID_PARAMETER).
    WYAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location);
    // A link to the anchor of that text in the document (the location need not be there yet).
    WYAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorText);
    // A link by identifiers, as WYDocumentLink's, with the anchor text; a null anchor text
    // throws WYERR_ANCHOR_INCONSISTENT (0xC00000B8), a null view or document ID
    // WYERR_INVALID_PARAMETER.
    WYAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                 const WYString& description, const WYString& anchorText, const WYPendrelSession* session);
    // Lets go of the link.
    ~WYAnchorLink() override;
    // Refers to the object, as the constructor from an object does.
    WYAnchorLink& operator=(const WYRTObject& other);
    // Refers to the other's link.
    WYAnchorLink& operator=(const WYAnchorLink& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYANCHORLINK.

    // The anchor text the link looks for; failures are thrown.
    WYString GetAnchorText() const;
    // Replaces the anchor text (the description and hint stay).
    unsigned long SetAnchorText(const WYString& text);
    // Sets location to the location in the target document whose text matches: the last match
    // of the first rich-text item holding one; the link keeps the document open while it
    // lives. WYWARN_NOT_FOUND when there is none, WYERR_ANCHOR_INCONSISTENT for a link without
    // anchor text or a document that is gone, WYERR_NOT_ANCHOR_LINK (0xC00000BA).
    unsigned long GetAnchorLocation(WYAnchorLocation* location) const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// An anchor location (RT type 39): a named place in rich text that anchor links point at.
class WYAPI WYAnchorLocation : public WYRTElement {
public:
    // A null handle.
    WYAnchorLocation();
    // A handle to the same location.
    WYAnchorLocation(const WYAnchorLocation& other);
    // A handle to the object, which must be an anchor location (else WYERR_CONVERSION thrown).
    WYAnchorLocation(const WYRTObject& other);
    // A new free-standing location of the text; a null text throws WYERR_NULL_STRING
    // (0xC0000025), WYERR_NOT_INITIALIZED before the library is started.
    WYAnchorLocation(const WYString& text);
    // Lets go of the location.
    ~WYAnchorLocation() override;
    // Refers to the object, as the constructor from an object does.
    WYAnchorLocation& operator=(const WYRTObject& other);
    // Refers to the other's location.
    WYAnchorLocation& operator=(const WYAnchorLocation& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYANCHORLOCATION.

    // The location's name; failures are thrown (WYERR_CORRUPT for a record whose lengths lie).
    WYString GetAnchorText() const;
    // Renames the location (data after the text is kept); WYERR_NULL_STRING for a null text,
    // WYERR_INVALID_PARAMETER for a record that would be too long.
    unsigned long SetAnchorText(const WYString& text);
    // Copies the record's fixed part into anchor; WYERR_NULL_POINTER for a null anchor,
    // WYERR_CORRUPT for a record whose lengths lie.
    unsigned long GetCDAnchor(CDANCHOR* anchor) const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
