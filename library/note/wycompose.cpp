// Composing mail messages: new bodies in the user's mail database, a message's headers taken from
// a source document (subject, form, addressees), its rich-text body written by the engine from
// the source document, and the forward, replies and invitation of a document.
#include "wynoteint.h"
#include "wydocument.h"
#include "wydtime.h"
#include "wymail.h"
#include "wytext.h"

namespace {

constexpr const char* kModule = "wycompose";
constexpr WYITEMOPTION kReplace = WYITEMOPTION_REPLACE_EXISTING;

bool composedType(WYMAILMSGTYPE type) {
    return type == WYMAILMSGTYPE_FORWARD || type == WYMAILMSGTYPE_REPLY || type == WYMAILMSGTYPE_REPLY_WITH_HISTORY ||
           type == WYMAILMSGTYPE_REPLY_TO_ALL || type == WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY ||
           type == WYMAILMSGTYPE_INVITATION;
}

const char* formOf(WYMAILMSGTYPE type) {
    switch (type) {
        case WYMAILMSGTYPE_FORWARD:
            return "Memo";
        case WYMAILMSGTYPE_REPLY:
        case WYMAILMSGTYPE_REPLY_TO_ALL:
            return "Reply";
        default:
            return "Reply With History";
    }
}

// Throws a nonzero status; the constructor turns it into its out-parameter.
void check(unsigned long status) {
    if (status) wy::Throw(status);
}

// A text list of one element.
WYText oneText(const WYString& value) {
    WYText text;
    check(text.SetValue(value));
    return text;
}

}  // namespace

// ---- New bodies in the mail database ------------------------------------------------------------

unsigned long WYDocumentBody::NewMailMessage(WYPendrelSession& session, WYDocumentBody* source, WYMAILMSGTYPE type,
                                             WYMailMessage* message) {
    WYDatabase database;
    unsigned long status = wy::Sessions().GetMailDatabase(session, &database);
    if (status) return WYCheckStatus(status);
    status = database.Open();
    if (status && status != WYWARN_ALREADY_OPEN) return WYCheckStatus(status);
    WYDatabaseBody* db = database.GetDatabaseBody();
    WYDocumentBody* body = nullptr;
    status = 0;
    try {
        body = source ? new WYDocumentBody(source, db, &status, type) : new WYDocumentBody(db, &status, type);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        delete body;
        return WYCheckStatus(status);
    }
    // The message, a kept document, holds the database open until it is closed.
    static_cast<WYDocument&>(*message) = body;
    return 0;
}

WYDocumentBody::WYDocumentBody(WYDocumentBody* doc, WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type)
    : WYNoteBody(db, NOTE_CLASS_DOCUMENT, wyerror), MailType(type) {
    WY_ASSERT_TEXT(composedType(type) && doc,
                   "(type == WYMAILMSGTYPE_FORWARD || type == WYMAILMSGTYPE_REPLY || "
                   "type == WYMAILMSGTYPE_REPLY_WITH_HISTORY || type == WYMAILMSGTYPE_REPLY_TO_ALL || "
                   "type == WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY || type == WYMAILMSGTYPE_INVITATION) && doc",
                   kModule);
    if (*wyerror != 0) return;
    WY_ASSERT_TEXT(GetSession() != nullptr, "Session", kModule);
    *wyerror = wy::StatusOrThrown([&] {
        const unsigned long status = SetMessageHeaders(doc);
        if (status) return status;
        if (type == WYMAILMSGTYPE_REPLY || type == WYMAILMSGTYPE_REPLY_TO_ALL) return CreateEmptyBody();
        return BuildMessageBody(doc);
    });
}

unsigned long WYDocumentBody::CreateEmptyBody() {
    return CreateItem(WYString("Body"), TYPE_COMPOSITE, nullptr, 0, 0x0003, kReplace, nullptr);
}

// ---- Headers ----------------------------------------------------------------------------------------

unsigned long WYDocumentBody::SetMessageHeaders(WYDocumentBody* doc) {
    WY_ASSERT_TEXT(doc && MailType != WYMAILMSGTYPE_MEMO && MailType != WYMAILMSGTYPE_DOCUMENT,
                   "doc && MailType != WYMAILMSGTYPE_MEMO && MailType != WYMAILMSGTYPE_DOCUMENT", kModule);
    try {
        const WYString subjectName("Subject");
        if (doc->HasItem(subjectName)) {
            WYText source;
            check(doc->GetItem(subjectName, &source));
            check(CreateItem(source, kReplace, nullptr));
        } else {
            check(CreateItem(subjectName, oneText(WYString("")), 0x0005, kReplace, nullptr));
        }
        check(CreateItem(WYString("Form"), oneText(WYString(formOf(MailType))), WYITEMFLAG_SUMMARY, kReplace, nullptr));
        if (MailType == WYMAILMSGTYPE_FORWARD) return 0;

        WYText subject;
        check(GetItem(subjectName, &subject));
        static const char kPrefix[] = "Re: ";
        const WORD prefixLength = sizeof kPrefix - 1;
        const WYString first = subject.GetCount() > 0 ? WYString(subject[0]) : WYString("");
        if (first.GetBufLength() < prefixLength ||
            EngTextCompare(first.GetBuf(), prefixLength, kPrefix, prefixLength, 0) != 0) {
            WYString prefixed(kPrefix);
            prefixed += first;
            // A subject of one empty text may read back as a list without elements.
            if (subject.GetCount() > 0)
                subject[0] = prefixed;
            else
                check(subject.Append(prefixed));
        }

        const WYString fromName("From");
        if (!doc->HasItem(fromName)) return WYERR_INVALID_MAIL;
        WYText from;
        check(doc->GetItem(fromName, &from));
        WYText sendTo;
        check(CreateItem(WYString("SendTo"), from, from.GetFlags(), kReplace, &sendTo));

        const WYString domainName("FromDomain");
        if (doc->HasItem(domainName)) {
            WYText domain;
            check(doc->GetItem(domainName, &domain));
            const WYString firstDomain = domain.GetCount() > 0 ? WYString(domain[0]) : WYString("");
            if (firstDomain.GetBufLength() > 0 && sendTo.GetCount() > 0) {
                WYString address = sendTo[0];
                address += WYString(" @ ");
                address += firstDomain;
                sendTo[0] = address;
            }
        }

        if (MailType == WYMAILMSGTYPE_REPLY_TO_ALL || MailType == WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY) {
            WYText copyTo;
            check(CreateItem(WYString("CopyTo"), &copyTo, 0x0045, kReplace));
            for (const char* name : {"SendTo", "CopyTo"}) {
                if (!doc->HasItem(WYString(name))) continue;
                WYText names;
                check(doc->GetItem(WYString(name), &names));
                check(copyTo.Append(names));
            }
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

// ---- Body --------------------------------------------------------------------------------------------

namespace {

// Adds one run of the forward banner.
STATUS addBannerRun(DHANDLE context, DWORD style, DWORD fontID, const std::string& text, DWORD flags) {
    return EngCompoundAddText(context, style, fontID, text.data(), static_cast<DWORD>(text.size()), "\r\n", flags,
                              nullptr);
}

// "Forwarded by " + the user's abbreviated name + " on " + the current date and time.
std::string forwardedBy(WYPendrelSession* session) {
    const WYString user = wy::Sessions().GetUserName(*session);
    std::string name(user.GetBuf(), user.GetBufLength());
    char abbreviated[256] = {};
    WORD length = 0;
    if (EngNameAbbreviate(0, nullptr, name.c_str(), abbreviated, sizeof abbreviated, &length) == NOERROR)
        name.assign(abbreviated, length);
    TIMEDATE time;
    EngTimeNow(&time);
    const WYString now = WYDatetime(time);
    return "Forwarded by " + name + " on " + std::string(now.GetBuf(), now.GetBufLength());
}

}  // namespace

// The engine writes "Body": the forward banner (forwards only) and the source document rendered
// with its own form; the rich text is then loaded with the source's font and link tables, so
// that the faces and links the rendered text names exist in the message. A source marked to
// prevent copying gives no "Body" at all.
unsigned long WYDocumentBody::BuildMessageBody(WYDocumentBody* doc) {
    WYMailMessage source;
    source = doc;
    if (source.GetPreventCopying()) return 0;
    DHANDLE context = 0;
    STATUS engine = EngCompoundCreate(GetNoteHandle(), "Body", &context);
    if (engine != NOERROR) return WYCheckStatus(engine);
    const auto steps = [&]() -> STATUS {
        COMPOUNDSTYLE style;
        EngCompoundInitStyle(&style);
        DWORD styleID = 0;
        STATUS status = EngCompoundDefineStyle(context, "Normal", &style, &styleID);
        if (status == NOERROR) status = EngCompoundAddParagraph(context, styleID, 0x0A000001, "", 0, 0);
        if (status == NOERROR && MailType == WYMAILMSGTYPE_FORWARD) {
            status = addBannerRun(context, styleID, 0x0A0B0001, "---------------------- ", 0);
            if (status == NOERROR) status = addBannerRun(context, styleID, 0x080B0001, forwardedBy(GetSession()), 0);
            if (status == NOERROR)
                status = addBannerRun(context, styleID, 0x0A0B0001, " ---------------------------\n", 0x000A);
        }
        if (status == NOERROR) status = EngCompoundAddRenderedNote(context, doc->GetNoteHandle(), NULLHANDLE, 0);
        return status;
    };
    engine = steps();
    if (engine != NOERROR) {
        EngCompoundDiscard(context);
        return WYCheckStatus(engine);
    }
    // Closing writes the item, or drops the context and writes nothing.
    engine = EngCompoundClose(context, nullptr, nullptr, nullptr, nullptr);
    if (engine != NOERROR) return WYCheckStatus(engine);
    unsigned long status = ResyncItemBodies();
    if (status) return status;
    WYItemBody* body = FindTypedItemBody("Body", 4, TYPE_COMPOSITE);
    WY_ASSERT_TEXT(body != nullptr, "rtbody", kModule);
    const wy::ComposedBodyLoader load = wy::GetComposedBodyLoader();
    if (!load) return 0;
    // A source without a font table of its own was rendered with its form's faces: the form
    // note's table is merged then (none when the form cannot be found or opened).
    WYItemBody* fonts = doc->GetFontTableBody();
    WYNote form;
    bool openedForm = false;
    if (!fonts) {
        try {
            WYString formName;
            WYDatabaseBody* db = doc->GetDatabaseBody();
            if (db && source.GetForm(&formName) == 0 && formName.GetBufLength() &&
                db->GetForm(formName, &form) == 0 && (form.IsOpen() || (openedForm = form.Open(0) == 0)))
                fonts = static_cast<WYNoteBody*>(form.GetBody())->GetFontTableBody();
        } catch (unsigned long) {
            // Not finding the form leaves the message without its faces, as without a form.
        }
    }
    status = load(body, fonts, doc->FindNoteLinkItemBody(), doc);
    if (openedForm) wy::Unreported(form.Close());
    return status;
}

// ---- Composing from a document ------------------------------------------------------------------

unsigned long WYDocumentBody::ComposeMessage(WYMAILMSGTYPE type, WYMailMessage* message) {
    if (!IsOpen()) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WY_ASSERT_TEXT(composedType(type),
                   "type == WYMAILMSGTYPE_FORWARD || type == WYMAILMSGTYPE_REPLY || "
                   "type == WYMAILMSGTYPE_REPLY_WITH_HISTORY || type == WYMAILMSGTYPE_REPLY_TO_ALL || "
                   "type == WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY || type == WYMAILMSGTYPE_INVITATION",
                   kModule);
    if (!message) return WYCheckStatus(WYERR_NULL_POINTER);
    WYPendrelSession* session = GetSession();
    WY_ASSERT_TEXT(session != nullptr, "Session", kModule);
    return NewMailMessage(*session, this, type, message);
}

unsigned long WYDocument::CreateForwardMessage(WYMailMessage* message) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetDocumentBody()->ComposeMessage(WYMAILMSGTYPE_FORWARD, message);
}

// Kind: bit 0 the history, bit 1 all addressees.
unsigned long WYDocument::CreateReplyMessage(WYMailMessage* message, unsigned short kind) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    static const WYMAILMSGTYPE kTypes[] = {WYMAILMSGTYPE_REPLY, WYMAILMSGTYPE_REPLY_WITH_HISTORY,
                                           WYMAILMSGTYPE_REPLY_TO_ALL, WYMAILMSGTYPE_REPLY_TO_ALL_WITH_HISTORY};
    if (kind > 3) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return GetDocumentBody()->ComposeMessage(kTypes[kind], message);
}

unsigned long WYDocument::CreateInvitationMessage(WYMailMessage* message) {
    const unsigned long checked = CheckOpenBody();
    if (checked) return WYCheckStatus(checked);
    return GetDocumentBody()->ComposeMessage(WYMAILMSGTYPE_INVITATION, message);
}
