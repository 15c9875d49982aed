// wydocument.h - documents: note records whose class has a bit of 0x0103 (documents, the
// about-database and using-database documents), with their responses, forms, computing with
// the form and sending through "mail.box".
#ifndef WYDOCUMENT_H
#define WYDOCUMENT_H

#include "wynote.h"
#include "wytext.h"

class WYFontStyle;
class WYFontTable;
class WYForm;
class WYMailMessage;

#define WYERR_PARENT_DATABASE 0xC000004FUL  // "Can't make response document, parent's database doesn't match the doc's"
#define WYERR_INVALID_MAIL 0xC0000051UL     // "Invalid mail message"

// The kind of mail message a document body stands for.
enum WYMAILMSGTYPE {
    WYMAILMSGTYPE_FORWARD = 0,
    WYMAILMSGTYPE_REPLY = 1,
    WYMAILMSGTYPE_REPLY_WITH_HISTORY = 2,
    WYMAILMSGTYPE_REPLY_TO_ALL = 3,
    WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY = 4,
    WYMAILMSGTYPE_MEMO = 5,
    WYMAILMSGTYPE_DOCUMENT = 6,
    WYMAILMSGTYPE_INVITATION = 7
};

// The body of an open document, mail message or calendar entry. A kept document (a mail
// message, or a document whose database closes with it) keeps its body when closed; closing it
// closes its database when nothing else holds that, and opening it again opens the database
// with the session's open flags first.
class WYAPI WYDocumentBody : public WYNoteBody {
public:
    // Over an engine note the caller opened; a class without a bit of 0x0103 reports
    // 0xC000003D.
    WYDocumentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    // ---- New documents ----

    // A new, unsaved document (class 0x0001) in the open database. Only the document and
    // memo types are accepted (else an assertion); a memo gets the form "Memo" and an empty
    // rich-text "Body".
    WYDocumentBody(WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type);
    // A new, unsaved message composed from the open source document doc (forward, replies,
    // invitation; else an assertion): its subject, form and addressees from doc, and its body.
    WYDocumentBody(WYDocumentBody* doc, WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type);
    // ---- end of new documents ----

    // Closes the document (its database too when the body opened it).
    ~WYDocumentBody() override;
    // Closes the note record (a message body also its database when it opened it); status.
    unsigned long Close() override;
    // WYCLASSID_WYDOCUMENTBODY.
    WYCLASSID GetClassID() const override;
    // 1 when the body stays alive after its last close (messages, and documents whose database the
    // body opened), else 0.
    int IsKeptOnClose() const override;
    // Opens the note record (a kept document's body opens its database first).
    unsigned long Open(unsigned long flags) override;
    // Saves the note record.
    unsigned long Save(unsigned short flags) override;

    // The kind of message the body was made as.
    WYMAILMSGTYPE GetMailMessageType() const { return MailType; }

    // Sends the document: stamps "From" and "PostedDate" into it and writes a copy with
    // "Recipients" into "mail.box"; status. On failure the document is as it was before.
    unsigned long Send(int storeForm);
    // Copies the items of this document's form (and its subforms) into the target note body;
    // status.
    unsigned long StoreForm(WYNoteBody* target);

    // Makes message hold a new message body in the session's mail database, which is opened
    // first and stays open while the message is: a memo without source, else one composed from
    // source. A body that reports an error is deleted; status.
    static unsigned long NewMailMessage(WYPendrelSession& session, WYDocumentBody* source, WYMAILMSGTYPE type,
                                        WYMailMessage* message);

protected:
    friend class WYDocument;
    friend class WYMailMessage;
    friend struct WYDocumentTestAccess;

    // Fills the array with the direct responses; with a merge table their IDs also go into it.
    // Status (0xD00000FA when there are none).
    unsigned long ReadResponses(WYDocumentArray* responses, DHANDLE mergeTable);
    // Collects the IDs of every response below this document into the table; status.
    unsigned long CollectResponses(DHANDLE table);
    // Composes a message of the type from this open document in the mail database; status.
    unsigned long ComposeMessage(WYMAILMSGTYPE type, WYMailMessage* message);
    // Writes the subject, form and addressees taken from the source document; status.
    unsigned long SetMessageHeaders(WYDocumentBody* doc);
    // Writes the message's "Body" for the source document; status.
    unsigned long BuildMessageBody(WYDocumentBody* doc);
    // Writes an empty rich-text "Body"; status.
    unsigned long CreateEmptyBody();
    // Sends, first writing the addressees into "SendTo" when they are given; status.
    unsigned long SendWith(int storeForm, const WYText* sendTo);
    // Writes the copy into the outgoing mail database; status.
    unsigned long DepositInMailBox(int storeForm);
    // Copies the items of a form or subform note into the target note (number 0: the form
    // itself; otherwise the subform's number, appended to its script item names); status.
    static unsigned long CopyFormItems(NOTEHANDLE source, NOTEHANDLE target, const char* const* excluded,
                                       unsigned long number);
    unsigned long CopySubforms(NOTEHANDLE form, NOTEHANDLE target);
    // A copy of this document in another open database, bound to message, open and unsaved;
    // status.
    unsigned long CopyToDatabase(WYDatabaseBody* target, WYMailMessage* message);
    // Closes the note record, and a kept document's database when nothing but the document
    // holds it (while the body is destroyed, no handle refers to it any more); status.
    unsigned long CloseDocument(bool destroying);
    bool ClosesWhenUnreached() const override { return true; }
    unsigned long CloseUnreached() override { return CloseDocument(true); }
    // Opens a second engine handle of the stored note record with its response information;
    // status.
    unsigned long OpenResponseInfo(NOTEHANDLE* note);
    // Adds the current user to "$UpdatedBy" before a save (once while the same user saves;
    // the creator first and at most 50 names); status.
    unsigned long RecordAuthor();

    std::int32_t CloseDatabase = 0;
    std::uint32_t FTScore = 0;
    WYMAILMSGTYPE MailType = WYMAILMSGTYPE_DOCUMENT;
};

// The handle of a document. A WYDocument accepts only document classes (else 0xC000003D,
// always thrown). Operations first check the handle: 0xC000001E when it names no note record,
// 0xC000003B when it has no body (returned by status operations, thrown by the others).
class WYAPI WYDocument : public WYNote {
public:
    // A null handle; WYDatabase::CreateDocument, GetDocument and the document arrays bind one.
    WYDocument();
    // A handle to the other's document (the body is shared).
    WYDocument(const WYDocument& other);
    // A handle to the note's document with a full-text score; a note of another class throws
    // WYERR_NOTE_TYPE.
    WYDocument(const WYNote& note, unsigned long score);
    // Lets go of the body.
    ~WYDocument();
    // Refers to the other's document.
    WYDocument& operator=(const WYDocument& other);
    // Refers to the note's document; a note of another class throws WYERR_NOTE_TYPE.
    WYDocument& operator=(const WYNote& note);
    // WYCLASSID_WYDOCUMENT.
    WYCLASSID GetClassID() const override;
    // Opens the body (a kept document's body opens its database first); a new body takes the
    // handle's close-database setting and score.
    unsigned long Open(unsigned long openFlags) override;

    // Computes the document with its form (the engine's field formulas); status.
    unsigned long ComputeWithForm(int continueOnError);
    // The "Categories" item (a list bound to nothing when there is none); thrown failures.
    WYText GetCategories();
    // The form name (element 0 of "Form"), or the form itself; 0xD00000FA without "Form".
    unsigned long GetForm(WYString* name);
    // Binds the form handle to the document's form, by the name in "Form" (not opened); 0xD00000FA
    // without "Form", WYERR_NO_MATCH when the database has no such form.
    unsigned long GetForm(WYForm* form);
    // Writes "Form" (summary, replacing it); 0xC0000025 for an empty name or list.
    unsigned long SetForm(const WYString& name);
    // Writes "Form" as the list of names (summary, replacing it); an empty list: WYERR_NULL_STRING.
    unsigned long SetForm(const WYText& names);
    // The direct responses, and every response below the document; 0xD00000FA for none.
    unsigned long GetResponses(WYDocumentArray* responses);
    // Every response below the document, at any depth; 0xD00000FA for none.
    unsigned long GetAllResponses(WYDocumentArray* responses);
    // Number of direct responses (thrown failures).
    unsigned long GetResponseCount();
    // The parent document (not opened); 0xD00000FA when the document is no response.
    unsigned long GetParentDocument(WYDocument* parent);
    // 1 when the document is a response ("$REF"), else 0. Throws WYERR_DATABASE_NOT_OPEN.
    int IsResponse();
    // 1 when the document was abstracted (shortened for the database's size), else 0; throws its
    // failures.
    int IsAbstracted();
    // Makes the document a response to parent (a document of the same database body).
    unsigned long MakeResponse(const WYDocument& parent);
    // Sends the document through "mail.box" (with its form when storeForm is nonzero).
    unsigned long Send(int storeForm);
    // Writes the addressees into "SendTo" (a string is cut at commas), then sends.
    unsigned long SendTo(const WYString& recipients, int storeForm);
    // Writes the list into "SendTo", then sends as Send.
    unsigned long SendTo(const WYText& recipients, int storeForm);

    // Composes a forward of this document into message: a new, open, unsaved message of the
    // user's mail database with the document's subject, the form "Memo" and a "Body" of a
    // "Forwarded by" banner and the document rendered.
    unsigned long CreateForwardMessage(WYMailMessage* message);
    // Composes a reply (kind 0), a reply with history (1), a reply to all (2) or to all with
    // history (3); another kind is 0xC0000019 and leaves message as it was.
    unsigned long CreateReplyMessage(WYMailMessage* message, unsigned short kind);
    // Composes an invitation to this document into message: a new, open, unsaved message of the
    // user's mail database with the document's subject (after "Re: "), the form "Reply With
    // History", "SendTo" from its "From" (0xC0000051 without) and a "Body" of the document rendered.
    unsigned long CreateInvitationMessage(WYMailMessage* message);

    // The document's "$Fonts" table (0xD00000FA without one), and a face entered into it (a
    // face id above 4: the style is rebound to the id the face has there).
    unsigned long GetFontTable(WYFontTable* table);
    // Enters the style's face into the "$Fonts" table (a new table when there is none); a face id
    // above 4 rebinds the style to the id the face has there.
    unsigned long RegisterFontFace(WYFontStyle* style);

    // The score a full-text search gave the document (0 otherwise); 0xC000001E (thrown) for
    // a null handle.
    unsigned long GetFTSearchScore() const;

    // The note classes a document handle holds (documents, mail messages, calendar entries
    // and plain notes with a document body); anything else throws 0xC000003D.
    void ValidateNoteType(unsigned short noteClass) override;
    // Checks that the body is a document body; else throws WYERR_NOTE_TYPE.
    void ValidateNoteType(const WYNoteBody* body) override;
    // Checks that the note's class is one a document handle holds; else throws WYERR_NOTE_TYPE.
    void ValidateNoteType(const WYNote& note) override;

protected:
    friend class WYDatabase;
    friend class WYDatabaseBody;  // new documents and their "Form" (database's document creation)
    friend class WYDocumentArray;
    friend class WYDocumentBody;
    friend class WYPendrelSession;
    friend class WYVFEntryBody;  // binds the document of a view entry
    WYDocument(WYDatabaseBody* db, unsigned long noteID, unsigned long score);
    // Null empties the handle; a body of another class throws 0xC000003D.
    WYDocument& operator=(WYDocumentBody* body);
    void SetFTSearchScore(unsigned long score) { FTScore = static_cast<std::uint32_t>(score); }
    WYDocumentBody* GetDocumentBody() const { return static_cast<WYDocumentBody*>(GetNoteBody()); }
    // The handle check, then the body's open check: 0, 0xC000001E or 0xC000003B.
    unsigned long CheckOpenBody() const;

private:
    // Sets the handle's close-database setting and its body's.
    void SetCloseDatabase(int on);
    // Writes the form name as the "Form" text item (summary, replacing it); status.
    unsigned long SetFormNote(const WYString& form);
    unsigned long SetFormNote(const WYText& forms);
    // The form name of the open document; status.
    unsigned long GetFormNote(WYString* name);
    unsigned long GetFormNote(WYForm* form);

    std::int32_t CloseDatabase = 0;
    std::uint32_t FTScore = 0;
};

#endif
