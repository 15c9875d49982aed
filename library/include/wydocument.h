// wydocument.h - documents: note records whose class has a bit of 0x0103 (documents, the
// about-database and using-database documents).
#ifndef WYDOCUMENT_H
#define WYDOCUMENT_H

#include "wynote.h"

// ---- New documents (used by the database's document creation) ----
// Mail-message type of a document body: how the document came into being.
enum WYMAILMSGTYPE : std::uint32_t {
    WYMAILMSGTYPE_FORWARD = 0,
    WYMAILMSGTYPE_REPLY = 1,
    WYMAILMSGTYPE_REPLY_WITH_HISTORY = 2,
    WYMAILMSGTYPE_REPLY_TO_ALL = 3,
    WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY = 4,
    WYMAILMSGTYPE_MEMO = 5,
    WYMAILMSGTYPE_DOCUMENT = 6,
    WYMAILMSGTYPE_INVITATION = 7,
};
// ---- end of new documents ----

// The body of an open document.
class WYAPI WYDocumentBody : public WYNoteBody {
public:
    // Over an engine note the caller opened; a class without a bit of 0x0103 reports
    // 0xC000003D.
    WYDocumentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    // ---- New documents ----
    // A new, unsaved document (class 0x0001) in the open database. Only the document and
    // memo types are accepted (else an assertion); a memo is not built yet (0xC0000004).
    WYDocumentBody(WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type);
    // ---- end of new documents ----
    ~WYDocumentBody() override;
    WYCLASSID GetClassID() const override;
    // A document whose database closes with it is kept by its handle when it closes.
    int IsKeptOnClose() const override { return CloseDatabase != 0; }

private:
    friend class WYDocument;
    std::int32_t CloseDatabase = 0;
    std::uint32_t FTScore = 0;
};

// The handle of a document. A WYDocument accepts only document classes (else 0xC000003D,
// always thrown).
class WYAPI WYDocument : public WYNote {
public:
    WYDocument();
    WYDocument(const WYDocument& other);
    WYDocument(const WYNote& note, unsigned long score);
    ~WYDocument();
    WYDocument& operator=(const WYDocument& other);
    WYDocument& operator=(const WYNote& note);
    WYCLASSID GetClassID() const override;

    // The score a full-text search gave the document (0 otherwise); 0xC000001E (thrown) for
    // a null handle.
    unsigned long GetFTSearchScore() const;

protected:
    friend class WYDatabase;
    friend class WYDatabaseBody;  // new documents and their "Form" (database's document creation)
    friend class WYDocumentArray;
    friend class WYPendrelSession;
    WYDocument(WYDatabaseBody* db, unsigned long noteID, unsigned long score);
    // Null empties the handle; a body of another class throws 0xC000003D.
    WYDocument& operator=(WYDocumentBody* body);
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
    void SetFTSearchScore(unsigned long score) { FTScore = static_cast<std::uint32_t>(score); }

private:
    // Sets the handle's close-database setting and its body's.
    void SetCloseDatabase(int on);
    // Writes the form name as the "Form" text item (summary, replacing it); status.
    unsigned long SetFormNote(const WYString& form);

    std::int32_t CloseDatabase = 0;
    std::uint32_t FTScore = 0;
};

#endif
