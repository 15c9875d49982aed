// wymail.h - mail messages: a document seen through the items a mail document carries
// (subject, sender, posting date, addressees, delivery options).
#ifndef WYMAIL_H
#define WYMAIL_H

#include "wydocument.h"

class WYDatetime;
class WYRichText;

// Which addressee list: "SendTo", "CopyTo", "BlindCopyTo".
enum WYRECIPIENTTYPE { WYRECIPIENTTYPE_PRIMARY = 0, WYRECIPIENTTYPE_CC = 1, WYRECIPIENTTYPE_BCC = 2 };

// "DeliveryPriority": "H", "N", "L".
enum WYDELIVERYPRIORITY { WYDELIVERYPRIORITY_HIGH = 0, WYDELIVERYPRIORITY_NORMAL = 1, WYDELIVERYPRIORITY_LOW = 2 };

// "Importance": "1", "2", "3".
enum WYMAILIMPORTANCE { WYMAILIMPORTANCE_HIGH = 0, WYMAILIMPORTANCE_NORMAL = 1, WYMAILIMPORTANCE_LOW = 2 };

// "DeliveryReport": the position of the letter in "BCDTRN".
enum WYDELIVERYREPORT {
    WYDELIVERYREPORT_B = 0,
    WYDELIVERYREPORT_C = 1,
    WYDELIVERYREPORT_D = 2,
    WYDELIVERYREPORT_T = 3,
    WYDELIVERYREPORT_R = 4,
    WYDELIVERYREPORT_N = 5
};

// "SenderTag": the position of the letter in "NPCRTFGJYQM".
enum WYMOODSTAMP {
    WYMOODSTAMP_N = 0,
    WYMOODSTAMP_P = 1,
    WYMOODSTAMP_C = 2,
    WYMOODSTAMP_R = 3,
    WYMOODSTAMP_T = 4,
    WYMOODSTAMP_F = 5,
    WYMOODSTAMP_G = 6,
    WYMOODSTAMP_J = 7,
    WYMOODSTAMP_Y = 8,
    WYMOODSTAMP_Q = 9,
    WYMOODSTAMP_M = 10
};

// A document handle seen as a mail message; it shares the document's body. Every operation
// first checks the handle: without a body 0xC000001E (no note record) or 0xC000003B, with a
// closed body 0xC000003B; status operations return these, the others throw them.
class WYAPI WYMailMessage : public WYDocument {
public:
    // A null handle.
    WYMailMessage();
    // A handle to the other's object (the body is shared).
    WYMailMessage(const WYMailMessage& other);
    // A handle to the document seen as a message (the body is shared).
    WYMailMessage(const WYDocument& other);
    // Lets go of the body.
    ~WYMailMessage();
    // Refers to the other's object, letting go of its own.
    WYMailMessage& operator=(const WYMailMessage& other);
    // Refers to the document seen as a message.
    WYMailMessage& operator=(const WYDocument& other);
    // Refers to the note record seen as a message; a note of another class throws WYERR_NOTE_TYPE.
    WYMailMessage& operator=(const WYNote& note);
    // WYCLASSID_WYMAILMESSAGE.
    WYCLASSID GetClassID() const override;

    // "Body": the argument is bound to the rich-text item (0xD00000FA without one).
    unsigned long GetBody(WYRichText* body);
    using WYSmartPtr::GetBody;
    // "Subject": the argument is bound to the item (bound to nothing and 0xD00000FA without).
    unsigned long GetSubject(WYText* subject);
    // Writes "Subject" (summary, replacing it).
    unsigned long SetSubject(const WYString& subject);
    // Writes "Subject" as the list.
    unsigned long SetSubject(const WYText& subject);
    // Element 0 of "From" (empty and 0xD00000FA without).
    unsigned long GetSender(WYString* sender);
    // Element 0 of "PostedDate" (a default date/time and 0xD00000FA without).
    unsigned long GetDateSent(WYDatetime* date);
    // The primary addressees: the argument bound to "SendTo" (bound to nothing and 0xD00000FA
    // without).
    unsigned long GetRecipients(WYText* recipients) { return GetRecipients(WYRECIPIENTTYPE_PRIMARY, recipients); }
    // The copy addressees ("CopyTo"), as GetRecipients.
    unsigned long GetCC(WYText* recipients) { return GetRecipients(WYRECIPIENTTYPE_CC, recipients); }
    // The blind-copy addressees ("BlindCopyTo"), as GetRecipients.
    unsigned long GetBCC(WYText* recipients) { return GetRecipients(WYRECIPIENTTYPE_BCC, recipients); }
    // A string is cut at every comma (nothing trimmed); a list is written as it is.
    unsigned long SetRecipients(const WYString& recipients) { return SetRecipients(WYRECIPIENTTYPE_PRIMARY, recipients); }
    // Writes "SendTo" as the list.
    unsigned long SetRecipients(const WYText& recipients) { return SetRecipients(WYRECIPIENTTYPE_PRIMARY, recipients); }
    // Writes "CopyTo", the string cut at every comma.
    unsigned long SetCC(const WYString& recipients) { return SetRecipients(WYRECIPIENTTYPE_CC, recipients); }
    // Writes "CopyTo" as the list.
    unsigned long SetCC(const WYText& recipients) { return SetRecipients(WYRECIPIENTTYPE_CC, recipients); }
    // Writes "BlindCopyTo", the string cut at every comma.
    unsigned long SetBCC(const WYString& recipients) { return SetRecipients(WYRECIPIENTTYPE_BCC, recipients); }
    // Writes "BlindCopyTo" as the list.
    unsigned long SetBCC(const WYText& recipients) { return SetRecipients(WYRECIPIENTTYPE_BCC, recipients); }

    // The delivery priority ("DeliveryPriority" H, N, L); normal without the item.
    WYDELIVERYPRIORITY GetDeliveryPriority();
    // Writes the delivery priority.
    unsigned long SetDeliveryPriority(WYDELIVERYPRIORITY priority);
    // The delivery report asked for ("DeliveryReport").
    WYDELIVERYREPORT GetDeliveryReport();
    // Writes the delivery report asked for.
    unsigned long SetDeliveryReport(WYDELIVERYREPORT report);
    // The importance ("Importance" 1, 2, 3).
    WYMAILIMPORTANCE GetMailImportance();
    // Writes the importance.
    unsigned long SetMailImportance(WYMAILIMPORTANCE importance);
    // The mood stamp ("SenderTag").
    WYMOODSTAMP GetMoodStamp();
    // Writes the mood stamp.
    unsigned long SetMoodStamp(WYMOODSTAMP stamp);
    // 1 when a return receipt is asked for ("ReturnReceipt" 1), else 0.
    int GetReturnReceipt();
    // Asks for a return receipt (on nonzero) or not.
    unsigned long SetReturnReceipt(int on);
    // "$KeepPrivate" holding "1" or "2".
    int GetPreventCopying();
    // Keeps the message from being copied, forwarded or printed (on nonzero: "$KeepPrivate" 1) or
    // not.
    unsigned long SetPreventCopying(int on);
    // True when the message has "$AssistMail".
    int IsSentByAgent();

private:
    friend class WYDocument;
    friend class WYDocumentBody;
    WYMailMessage& operator=(WYDocumentBody* body);
    // Cuts the text at every comma into the elements of list (nothing trimmed); status.
    static unsigned long SplitAddresses(const WYString& text, WYText* list);
    // The mail handle check: 0, 0xC000001E or 0xC000003B.
    unsigned long CheckMessage() const;
    WYNoteBody* RequireMessage() const;
    unsigned long GetRecipients(WYRECIPIENTTYPE type, WYText* recipients);
    unsigned long SetRecipients(WYRECIPIENTTYPE type, const WYString& recipients);
    unsigned long SetRecipients(WYRECIPIENTTYPE type, const WYText& recipients);
    // The single byte of element 0 of the item (0 without the item or for another length).
    char GetCharValue(const WYString& name);
    unsigned long SetCharValue(const WYString& name, char value);
};

#endif
