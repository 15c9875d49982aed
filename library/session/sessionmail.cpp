// The session's mail lookups: the current Location document of the user's address book, the
// user's mail database and mail server, the mail program, and new mail messages. The Location
// document comes first; the environment entries "MailFile" and "MailServer" are the fallback.
#include "wysessionint.h"
#include "wydatabase.h"
#include "wydocument.h"
#include "wymail.h"
#include "wytext.h"
#include "wyview.h"
#include "wyvfnav.h"
#include "wyvfpos.h"
#include "npendrel.h"

namespace {

constexpr WORD kBufferSize = 256;
constexpr unsigned long kMaxValueLength = kBufferSize - 1;

// An environment entry as engine text; empty when absent. found (when given) tells whether the
// engine has the entry.
WYString environmentText(const char* name, bool* found = nullptr) {
    char buffer[kBufferSize] = {};
    const bool present = EngEnvGetString(name, buffer, kBufferSize - 1) != FALSE;
    if (!present) buffer[0] = 0;
    buffer[kBufferSize - 1] = 0;
    if (found) *found = present;
    return WYString(reinterpret_cast<const int*>(buffer));
}

// The text up to the first comma (all of it when there is none).
WYString beforeComma(const WYString& text) {
    const char* bytes = text.GetBuf();
    const unsigned long length = text.GetBufLength();
    for (unsigned long i = 0; i < length; ++i)
        if (bytes[i] == ',') return WYString(reinterpret_cast<const int*>(std::string(bytes, i).c_str()));
    return text;
}

// Throws an error status (warnings pass).
void check(unsigned long status) {
    if (WYIsError(status)) wy::Throw(status);
}

// Reading an item: anything but 0 (a missing item, one of another type) is a failure.
void checkRead(unsigned long status) {
    if (status != 0) wy::Throw(status);
}

// The first element of a text item, or empty when it has none.
WYString firstElement(const WYText& text) { return text.GetCount() > 0 ? WYString(text[0]) : WYString(""); }

// A value taken from a Location item is used only with 1 to 255 bytes.
bool usable(const WYString& value) {
    const unsigned long length = value.GetBufLength();
    return length >= 1 && length <= kMaxValueLength;
}

// "MailType" "1": the mail database is local, no mail server is used.
bool isLocalMailType(const WYText& mailType) { return WYStringCompare(firstElement(mailType), WYString("1"), 0) == 0; }

// The "MailServer" item of the open Location document when it holds a usable value.
WYString locationServer(WYDocument& location) {
    if (!location.HasItem(WYString("MailServer"))) return WYString("");
    WYText server;
    checkRead(location.GetItem(WYString("MailServer"), &server));
    const WYString value = firstElement(server);
    return usable(value) ? value : WYString("");
}

// Runs read on the session's current Location document, opened, with every failure thrown; the
// document is closed again on every path. No Location document is no failure. The status of the
// first failure, or 0.
template <typename Read>
unsigned long readLocation(WYPendrelSession& session, Read read) {
    wy::ThrowAllScope throwing;
    WYDocument location;
    try {
        if (session.GetLocationDocument(&location) != 0) return 0;
        check(location.Open(1));
        read(location);
        location.Close();
    } catch (unsigned long thrown) {
        if (!location.IsNull()) wy::Unreported(location.Close());
        return thrown;
    }
    return 0;
}

}  // namespace

// ---- The current Location document -----------------------------------------------------------

// The database, view and entry handles are released on every path; the document found keeps
// the address book open and closes it when it is closed.
unsigned long WYPendrelSession::GetLocationDocument(WYDocument* doc) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!doc) return WYCheckStatus(WYERR_NULL_POINTER);
    *doc = static_cast<WYDocumentBody*>(nullptr);
    const WYString location = beforeComma(environmentText("Location"));
    if (location.GetBufLength() == 0) return WYWARN_NOT_FOUND;

    unsigned long found = WYWARN_NOT_FOUND;
    wy::ThrowAllScope throwing;
    try {
        WYString bookPath = beforeComma(environmentText("names"));
        if (bookPath.GetBufLength() == 0) bookPath = WYString("names.qsf");
        WYDatabase book;
        check(GetDatabase(bookPath, &book, WYString("")));
        check(book.Open());
        WYViewFolder view;
        check(book.GetViewFolder(WYString("($Locations)"), &view));
        check(view.Open(0));
        WYVFFindOptions options;
        options.SetMatchCase(FALSE);
        options.SetMatchWholeWord(TRUE);
        check(options.SetComparison(static_cast<WYVFCOMPARISON>(0)));
        WYVFEntry entry;
        // The user's own Location first, then one listed for every user ("*").
        for (const WYString& owner : {GetUserName(), WYString("*")}) {
            WYVFFindKeys keys;
            check(keys.Append(owner));
            check(keys.Append(location));
            found = wy::StatusOrThrown([&] { return view.Find(keys, options, &entry, nullptr, nullptr); });
            if (found == 0) break;
        }
        if (found == 0) {
            check(entry.GetDocument(doc));
            doc->SetCloseDatabase(TRUE);
        }
        check(view.Close());
    } catch (unsigned long) {
        // Every failure on the way (no address book, no view, an engine error) is "not found".
        *doc = static_cast<WYDocumentBody*>(nullptr);
        found = WYWARN_NOT_FOUND;
    }
    return found == 0 ? 0 : WYWARN_NOT_FOUND;
}

// ---- Mail database and server ----------------------------------------------------------------

unsigned long WYPendrelSession::GetMailDatabase(WYDatabase* database) {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!database) return WYCheckStatus(WYERR_NULL_POINTER);
    bool found = false;
    WYString file;
    WYString server;
    status = readLocation(*this, [&](WYDocument& location) {
        // Both items must be text items; a missing one throws, and the document is not used.
        WYText mailFile;
        WYText mailType;
        checkRead(location.GetItem(WYString("MailFile"), &mailFile));
        checkRead(location.GetItem(WYString("MailType"), &mailType));
        const WYString value = firstElement(mailFile);
        if (!usable(value)) return;
        found = true;
        file = value;
        server = WYString("");
        if (!isLocalMailType(mailType)) {
            server = locationServer(location);
            if (server.GetBufLength() == 0) server = environmentText("MailServer");
        }
    });
    // Once the mail file came from the document, a later failure is the result.
    if (found && status != 0) return WYCheckStatus(status);
    if (!found) {
        bool present = false;
        file = environmentText("MailFile", &present);
        if (!present || file.GetBufLength() == 0) return WYCheckStatus(WYERR_NO_MAIL_DATABASE);
        server = environmentText("MailServer");
    }
    return GetDatabase(file, database, server);
}

WYString WYPendrelSession::GetMailServer() {
    RequireInitialized();
    bool found = false;
    WYString server;
    // Every failure falls back to the environment.
    wy::Unreported(readLocation(*this, [&](WYDocument& location) {
        WYText mailType;
        checkRead(location.GetItem(WYString("MailType"), &mailType));
        if (isLocalMailType(mailType)) {
            found = true;
        } else {
            server = locationServer(location);
            found = server.GetBufLength() != 0;
        }
    }));
    if (!found) server = environmentText("MailServer");
    return server;
}

WYMAILPROGRAM WYPendrelSession::GetMailProgram() {
    RequireInitialized();
    if (MailProgram == kMailProgramUnknown) MailProgram = EngEnvGetInt("MailSystem");
    return static_cast<WYMAILPROGRAM>(MailProgram);
}

// ---- New mail ----------------------------------------------------------------------------------

unsigned long WYPendrelSession::CreateMailMessage(WYMailMessage* message) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!message) return WYCheckStatus(WYERR_NULL_POINTER);
    return WYDocumentBody::NewMailMessage(*this, nullptr, WYMAILMSGTYPE_MEMO, message);
}
