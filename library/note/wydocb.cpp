// The document body: kept documents and their database, response information read from the
// stored note record, the form copied into a note, and sending through "mail.box".
#include "wynoteint.h"
#include "wydatetimes.h"
#include "wydocument.h"
#include "wydtime.h"
#include "wyidtable.h"
#include "wymail.h"
#include "wytext.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kModule = "wydocb";
constexpr WORD kOpenResponseInfo = 0x1001;
constexpr std::size_t kMaxAuthors = 50;  // names kept in "$UpdatedBy"

// Script items of a subform that receive the subform's number: rows 0 to 3 get the number
// appended, rows 4 and 5 get it in front of their "_O".
const char* const kFormScriptItemNames[] = {"$$FormScript", "$Script",    "$$ScriptName", "$$FormAction",
                                            "$$$FormScript_O", "$$Script_O", nullptr};
constexpr int kFirstScriptWithSuffix = 4;
// Items of a form, and of a subform, that are not copied.
const char* const kFormExcludedItems[] = {"$$XMB", "$ACTIONS", "$Class", "$Flags", "$UpdatedBy", "$Fonts", nullptr};
const char* const kSubformExcludedItems[] = {"$Class", "$Flags", "$UpdatedBy", "$Body", "$TITLE", "$Info", nullptr};

bool sameBytes(const char* name, WORD length, const char* row) {
    const std::size_t n = std::strlen(row);
    return length == n && std::memcmp(name, row, n) == 0;
}

int rowOf(const char* const* table, const char* name, WORD length) {
    for (int i = 0; table[i]; ++i)
        if (sameBytes(name, length, table[i])) return i;
    return -1;
}

// An engine note opened for reading: close() closes it and gives the engine's answer; one
// still open when the object goes (an earlier failure is being reported) is closed then.
class NoteCloser {
public:
    explicit NoteCloser(NOTEHANDLE note = NULLHANDLE) : note_(note) {}
    ~NoteCloser() {
        if (note_) wy::Unreported(EngNoteClose(note_));
    }
    NoteCloser(const NoteCloser&) = delete;
    NoteCloser& operator=(const NoteCloser&) = delete;
    NOTEHANDLE* out() { return &note_; }
    NOTEHANDLE get() const { return note_; }
    STATUS close() {
        const NOTEHANDLE note = note_;
        note_ = NULLHANDLE;
        return note ? EngNoteClose(note) : NOERROR;
    }

private:
    NOTEHANDLE note_;
};

// Calls visit for every ID of an engine ID table in ascending order; the first failure of
// visit, or 0xC0000024 when the scan ends before the table's count.
template <typename Visit>
unsigned long scanTable(DHANDLE table, Visit visit) {
    DWORD id = 0;
    DWORD scanned = 0;
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id)) {
        ++scanned;
        const unsigned long status = visit(id);
        if (status) return status;
    }
    return scanned == IDEntries(table) ? 0 : WYERR_CORRUPT;
}

// The items that sending writes into the document, as they were before, so that a send that
// fails can put the document back as it was.
class SavedItems {
public:
    // Reads the first item of each name from the note (its item bodies flushed first); status.
    unsigned long Capture(WYNoteBody* note, std::initializer_list<const char*> names) {
        note_ = note;
        modified_ = note->IsModified();
        const unsigned long flushed = note->FlushItemBodies();
        if (flushed) return flushed;
        const NOTEHANDLE handle = note->GetNoteHandle();
        for (const char* name : names) {
            Saved saved;
            saved.name = name;
            BLOCKID item = {0, 0};
            BLOCKID value = {0, 0};
            DWORD length = 0;
            const STATUS found = EngItemFind(handle, name, static_cast<WORD>(std::strlen(name)), &item, nullptr, &value,
                                             &length);
            if (found == NOERROR) {
                STATUS status = EngItemQuery(handle, item, nullptr, 0, nullptr, &saved.flags, nullptr, nullptr, nullptr);
                if (status != NOERROR) return status;
                const wy::MemLock lock(value.pool);
                if (!lock.get() || length < 2) return WYERR_CORRUPT;
                saved.value.assign(reinterpret_cast<const char*>(lock.get()) + value.block, length);
                saved.present = true;
            } else if ((found & ERR_MASK) != ERR_ITEM_NOT_FOUND) {
                return found;
            }
            saved_.push_back(std::move(saved));
        }
        return 0;
    }

    // Whether the note counted as modified before the capture.
    bool WasModified() const { return modified_ != 0; }

    // Puts every captured item back as it was (its value and flags), or removes it when the
    // note had none.
    void Restore() {
        wy::ThrowAllScope throwing;
        for (const Saved& saved : saved_) {
            try {
                const WYString name(saved.name.c_str());
                if (!saved.present) {
                    note_->DeleteItem(name, 1);
                    continue;
                }
                const WORD type = wy::ReadWord(saved.value.data());
                note_->CreateItem(name, type, saved.value.data() + 2, saved.value.size() - 2, saved.flags,
                                  WYITEMOPTION_REPLACE_EXISTING, nullptr);
            } catch (unsigned long) {
                // The others are still put back.
            }
        }
    }

private:
    struct Saved {
        std::string name;
        bool present = false;
        WORD flags = 0;
        std::string value;  // type word first
    };
    WYNoteBody* note_ = nullptr;
    int modified_ = 0;
    std::vector<Saved> saved_;
};

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

WYDocumentBody::WYDocumentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror)
    : WYNoteBody(note, db, wyerror) {
    if (*wyerror != 0) return;
    WY_ASSERT_TEXT(GetSession() != nullptr, "Session", kModule);
    if (!(Class & 0x103)) *wyerror = WYERR_NOTE_TYPE;
}

// A new, unsaved document (class 0x0001) in the open database. Only the document and memo types
// are accepted (else an assertion); a memo gets the form "Memo" and an empty rich-text "Body".
WYDocumentBody::WYDocumentBody(WYDatabaseBody* db, unsigned long* wyerror, WYMAILMSGTYPE type)
    : WYNoteBody(db, NOTE_CLASS_DOCUMENT, wyerror), MailType(type) {
    WY_ASSERT_TEXT(type == WYMAILMSGTYPE_DOCUMENT || type == WYMAILMSGTYPE_MEMO,
                   "type == WYMAILMSGTYPE_DOCUMENT || type == WYMAILMSGTYPE_MEMO", kModule);
    if (*wyerror != 0 || type != WYMAILMSGTYPE_MEMO) return;
    *wyerror = wy::StatusOrThrown([&] {
        WYText form;
        unsigned long status = form.SetValue(WYString("Memo"));
        if (status == 0)
            status = CreateItem(WYString("Form"), form, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        if (status == 0) status = CreateEmptyBody();
        return status;
    });
}

WYDocumentBody::~WYDocumentBody() {
    // The reference keeps the body from being deleted again when closing it closes its
    // database, whose objects it is one of.
    ++RefCount;
    try {
        CloseDocument(true);
    } catch (...) {
        // A destructor cannot report a failed close.
    }
    --RefCount;
}

WYCLASSID WYDocumentBody::GetClassID() const { return WYCLASSID_WYDOCUMENTBODY; }

int WYDocumentBody::IsKeptOnClose() const { return MailType != WYMAILMSGTYPE_DOCUMENT || CloseDatabase != 0; }

// ---- Open, close, save ----------------------------------------------------------------------

unsigned long WYDocumentBody::Open(unsigned long flags) {
    if (IsOpen()) return WYWARN_ALREADY_OPEN;
    WYDatabaseBody* db = GetDatabaseBody();
    if (IsKeptOnClose() && db) {
        const unsigned long opened = db->Open(WYDBOPEN_SESSION_FLAGS);
        if (opened != 0 && opened != WYWARN_ALREADY_OPEN) return opened;
    }
    const unsigned long status = WYNoteBody::Open(flags);
    if (status) return status;
    // A body that left its database's objects when the database closed joins them again, so
    // that the next close of the database closes the note record first.
    unsigned long added;
    try {
        added = db ? db->AddChildObject(this) : 0;
    } catch (unsigned long thrown) {
        added = thrown;
    }
    if (added != 0 && added != WYERR_ALREADY_IN_LIST) {
        WYNoteBody::Close();
        return WYCheckStatus(added);
    }
    return 0;
}

unsigned long WYDocumentBody::Close() { return CloseDocument(false); }

unsigned long WYDocumentBody::CloseDocument(bool destroying) {
    if (!IsOpen()) return WYWARN_NOT_OPEN;
    const unsigned long status = WYNoteBody::Close();
    WYDatabaseBody* db = GetDatabaseBody();
    // A kept document closes its database when nothing but the document holds it: the body
    // and the handles that refer to it (counted once the item bodies have let the body go).
    const std::uint32_t handles = destroying ? 0 : RefCount;
    if (IsKeptOnClose() && db && db->IsOpen() && db->RefCount <= handles + 1) {
        try {
            db->Close();
        } catch (unsigned long) {
            // The document's own close is what is reported.
        }
    }
    return status;
}

unsigned long WYDocumentBody::Save(unsigned short flags) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    const unsigned long status = RecordAuthor();
    if (status) return WYCheckStatus(status);
    return WYNoteBody::Save(flags);
}

unsigned long WYDocumentBody::RecordAuthor() {
    char user[MAXUSERNAME + 1] = {};
    const STATUS read = EngSecGetIdUserName(SEC_ID_USER_NAME, user, 0);
    if (read != NOERROR) return read & ERR_MASK;
    if (!user[0]) return 0;
    const WYString author(reinterpret_cast<const int*>(user));
    const WYString name("$UpdatedBy");
    std::vector<WYString> authors;
    try {
        if (HasItem(name)) {
            WYText listed;
            const unsigned long status = GetItem(name, &listed);
            // An item of another type is left as it is.
            if (status == WYERR_ITEM_TYPE) return 0;
            if (status) return status;
            for (unsigned long i = 0; i < listed.GetCount(); ++i) authors.emplace_back(listed[i]);
        }
        if (!authors.empty() && WYStringCompare(authors.back(), author, 0) == 0) return 0;
        authors.push_back(author);
        // The creator stays first; the oldest of the others go when the list is full.
        if (authors.size() > kMaxAuthors) authors.erase(authors.begin() + 1, authors.end() - (kMaxAuthors - 1));
        WYText list;
        for (const WYString& each : authors) list << each;
        return CreateItem(name, list, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr);
    } catch (unsigned long thrown) {
        return thrown == WYERR_ITEM_TYPE ? 0 : thrown;
    }
}

// ---- Responses --------------------------------------------------------------------------------

unsigned long WYDocumentBody::OpenResponseInfo(NOTEHANDLE* note) {
    WYDatabaseBody* db = GetDatabaseBody();
    const STATUS status = EngNoteOpen(db->GetDatabaseHandle(), NoteID, kOpenResponseInfo, note);
    return status == NOERROR ? 0 : (status & 0xFFFFu);
}

unsigned long WYDocumentBody::ReadResponses(WYDocumentArray* responses, DHANDLE mergeTable) {
    WY_ASSERT_TEXT(responses != nullptr, "responses", kModule);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    if (!NoteHandle || NoteID == 0) return WYERR_NOTE_NOT_OPEN;
    DHANDLE copy = NULLHANDLE;
    {
        NoteCloser second;
        unsigned long status = OpenResponseInfo(second.out());
        if (status) return status;
        DHANDLE table = NULLHANDLE;
        const STATUS read = EngNoteReadHeader(second.get(), NOTE_MEMBER_RESPONSES, &table);
        if (read != NOERROR) return read;
        if (table == NULLHANDLE) {
            responses->Assign(nullptr, nullptr, 0);
            return WYWARN_NOT_FOUND;
        }
        const STATUS copied = EngIdTableCopy(table, &copy);
        if (copied != NOERROR) return copied;
        const STATUS closed = second.close();
        if (closed != NOERROR) {
            wy::Unreported(EngIdTableDestroy(copy));
            return closed;
        }
    }
    if (mergeTable) {
        const unsigned long merged =
            scanTable(copy, [&](DWORD id) -> unsigned long { return EngIdTableInsert(mergeTable, id, nullptr); });
        if (merged) {
            wy::Unreported(EngIdTableDestroy(copy));
            return merged;
        }
    }
    return db->HandOutIDTable(copy, responses, NOTE_CLASS_DOCUMENT);
}

// The walk keeps its own list of notes to visit, so that a deep tree needs no deep recursion,
// and visits each note once, so that "$REF" items naming each other in a circle end it.
unsigned long WYDocumentBody::CollectResponses(DHANDLE collected) {
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    if (!NoteHandle || NoteID == 0) return WYERR_NOTE_NOT_OPEN;
    const DBHANDLE dbHandle = db->GetDatabaseHandle();
    std::vector<NOTEID> toVisit(1, NoteID);
    while (!toVisit.empty()) {
        const NOTEID id = toVisit.back();
        toVisit.pop_back();
        NoteCloser note;
        const STATUS opened = EngNoteOpen(dbHandle, id, kOpenResponseInfo, note.out());
        if (opened != NOERROR) return opened & 0xFFFFu;
        DHANDLE table = NULLHANDLE;
        const STATUS read = EngNoteReadHeader(note.get(), NOTE_MEMBER_RESPONSES, &table);
        if (read != NOERROR) return read;
        if (table != NULLHANDLE) {
            const unsigned long status = scanTable(table, [&](DWORD response) -> unsigned long {
                if (response == NoteID) return 0;
                BOOL inserted = FALSE;
                const STATUS added = EngIdTableInsert(collected, response, &inserted);
                if (added == NOERROR && inserted) toVisit.push_back(response);
                return added;
            });
            if (status) return status;
        }
        const STATUS closed = note.close();
        if (closed != NOERROR) return closed;
    }
    return 0;
}

// ---- The form stored in a note ----------------------------------------------------------------

unsigned long WYDocumentBody::CopyFormItems(NOTEHANDLE source, NOTEHANDLE target, const char* const* excluded,
                                            unsigned long number) {
    BLOCKID item = {0, 0};
    STATUS status = EngItemFind(source, nullptr, 0, &item, nullptr, nullptr, nullptr);
    while (status == NOERROR) {
        char name[ITEM_NAME_SIZE];
        WORD length = 0;
        WORD flags = 0;
        BLOCKID value = {0, 0};
        DWORD size = 0;
        STATUS step = EngItemQuery(source, item, name, sizeof name, &length, &flags, nullptr, &value, &size);
        if (step != NOERROR) return step;
        const int script = number != 0 ? rowOf(kFormScriptItemNames, name, length) : -1;
        if (length == 0 || name[0] != '$' || rowOf(excluded, name, length) >= 0) {
            // Not a design item of the form, or one that stays with the form.
        } else if (script >= 0) {
            std::string renamed(name, length);
            const std::string digits = std::to_string(number);
            if (script >= kFirstScriptWithSuffix)
                renamed.insert(renamed.size() - 2, digits);
            else
                renamed += digits;
            step = EngItemAppendByBlock(target, flags, renamed.data(), static_cast<WORD>(renamed.size()), value, size,
                                        nullptr);
        } else {
            step = EngItemCopy(target, item);
        }
        if (step != NOERROR) return step;
        status = EngItemFindNext(source, item, nullptr, 0, &item, nullptr, nullptr, nullptr);
    }
    return (status & ERR_MASK) == ERR_ITEM_NOT_FOUND ? 0 : status;
}

// Subforms that cannot be found or opened are passed over, wherever they stand in the list.
unsigned long WYDocumentBody::CopySubforms(NOTEHANDLE form, NOTEHANDLE target) {
    WORD type = 0;
    BLOCKID value = {0, 0};
    DWORD size = 0;
    const STATUS found = EngItemFind(form, "$SubForms", 9, nullptr, &type, &value, &size);
    if ((found & ERR_MASK) == ERR_ITEM_NOT_FOUND) return 0;
    if (found != NOERROR) return found;
    if (type != TYPE_TEXT_LIST) return 0;
    std::vector<std::string> names;
    {
        const wy::MemLock lock(value.pool);
        if (!lock.get() || size < 2) return 0;
        void* list = lock.get() + value.block + 2;
        const WORD count = EngListGetCount(list, FALSE);
        for (WORD i = 0; i < count; ++i) {
            char* text = nullptr;
            WORD length = 0;
            const STATUS status = EngListGetEntry(list, FALSE, i, &text, &length);
            if (status != NOERROR) return status;
            names.emplace_back(text, length);
        }
    }
    const DBHANDLE db = GetDatabaseBody()->GetDatabaseHandle();
    for (std::size_t i = 0; i < names.size(); ++i) {
        NOTEID id = 0;
        if (names[i].find('\0') != std::string::npos) continue;
        if (EngDesignFindShared(db, names[i].c_str(), NOTE_CLASS_FORM, &id) != NOERROR) continue;
        NoteCloser subform;
        if (EngNoteOpen(db, id, 0, subform.out()) != NOERROR) continue;
        const unsigned long status =
            CopyFormItems(subform.get(), target, kSubformExcludedItems, static_cast<unsigned long>(i + 2));
        if (status) return status;
        const STATUS closed = subform.close();
        if (closed != NOERROR) return closed;
    }
    return 0;
}

unsigned long WYDocumentBody::StoreForm(WYNoteBody* target) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    if (!target || !target->IsOpen()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYDatabaseBody* db = GetDatabaseBody();
    if (!db || !db->IsOpen()) return WYCheckStatus(WYERR_DATABASE_NOT_OPEN);
    const NOTEHANDLE targetNote = target->GetNoteHandle();
    NoteCloser form;
    try {
        if (HasItem(WYString("Form"))) {
            WYText forms;
            unsigned long status = GetItem(WYString("Form"), &forms);
            if (status) return status;
            if (forms.GetCount() > 0) {
                const WYString name = forms[0];
                NOTEID id = 0;
                STATUS engine = EngDesignFindShared(db->GetDatabaseHandle(), name.GetBuf(), NOTE_CLASS_FORM, &id);
                if (engine == NOERROR) engine = EngNoteOpen(db->GetDatabaseHandle(), id, 0, form.out());
                if (engine != NOERROR) return WYCheckStatus(engine);
            }
        }
        if (form.get()) {
            unsigned long status = CopyFormItems(form.get(), targetNote, kFormExcludedItems, 0);
            if (status == 0) status = CopySubforms(form.get(), targetNote);
            if (status) return WYCheckStatus(status);
        }
        if (target->HasItem(WYString("Form"))) {
            const unsigned long status = target->DeleteItem(WYString("Form"));
            if (status) return status;
        }
        // A note without a font table gets the form's.
        if (form.get()) {
            STATUS engine = EngItemFind(targetNote, "$Fonts", 6, nullptr, nullptr, nullptr, nullptr);
            if ((engine & ERR_MASK) == ERR_ITEM_NOT_FOUND) {
                BLOCKID fonts = {0, 0};
                engine = EngItemFind(form.get(), "$Fonts", 6, &fonts, nullptr, nullptr, nullptr);
                if (engine == NOERROR)
                    engine = EngItemCopy(targetNote, fonts);
                else if ((engine & ERR_MASK) == ERR_ITEM_NOT_FOUND)
                    engine = NOERROR;
            }
            if (engine != NOERROR) return WYCheckStatus(engine);
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return WYCheckStatus(form.close());
}

// ---- Sending ----------------------------------------------------------------------------------

unsigned long WYDocumentBody::CopyToDatabase(WYDatabaseBody* target, WYMailMessage* message) {
    if (!target || !target->IsOpen()) return WYERR_DATABASE_NOT_OPEN;
    unsigned long status = FlushItemBodies();
    if (status) return status;
    NOTEHANDLE copy = NULLHANDLE;
    STATUS engine = EngNoteDuplicate(NoteHandle, &copy);
    if (engine != NOERROR) return engine;
    const DBHANDLE dbHandle = target->GetDatabaseHandle();
    ORIGINATORID oid = {};
    engine = EngDbNewOriginatorId(dbHandle, &oid);
    if (engine == NOERROR) engine = EngNoteWriteHeader(copy, NOTE_MEMBER_OID, &oid);
    if (engine == NOERROR) engine = EngNoteWriteHeader(copy, NOTE_MEMBER_ID, nullptr);
    if (engine == NOERROR) engine = EngNoteWriteHeader(copy, NOTE_MEMBER_DB, &dbHandle);
    if (engine != NOERROR) {
        wy::Unreported(EngNoteClose(copy));
        return engine;
    }
    WYDocumentBody* body = nullptr;
    try {
        body = new WYDocumentBody(target, copy, &status);
    } catch (unsigned long thrown) {
        // No body took the note over (the allocation failed).
        wy::Unreported(EngNoteClose(copy));
        return thrown;
    }
    if (status) {
        delete body;
        return status;
    }
    *message = body;
    return 0;
}

unsigned long WYDocumentBody::DepositInMailBox(int storeForm) {
    WYPendrelSession* session = GetSession();
    WY_ASSERT_TEXT(session != nullptr, "Session", kModule);
    WYDatabase mailBox;
    WYMailMessage copy;
    unsigned long status;
    try {
        const WYString server =
            MailType == WYMAILMSGTYPE_DOCUMENT ? wy::Sessions().GetMailServer(*session)
                                               : GetDatabaseBody()->GetServer();
        status = wy::Sessions().GetDatabase(*session, WYString("mail.box"), &mailBox, server);
        // The open's status, also when every error is thrown: a missing file is looked at here.
        const auto open = [&mailBox]() -> unsigned long {
            try {
                return mailBox.Open();
            } catch (unsigned long thrown) {
                return thrown;
            }
        };
        if (status == 0) status = open();
        // "mail.box" is an ordinary database: where there is none yet, one is made (on a
        // server only by the server itself: the engine refuses anyone else, ERR_NO_ACCESS).
        if (status < 0x10000 && (status & 0x3FFF) == ERR_NOEXIST) {
            status = EngDbCreate(mailBox.GetDatabaseBody()->GetNetworkPath(), 0, FALSE, 0, 0, 0);
            if (status == 0) status = open();
        }
        if (status == 0) status = CopyToDatabase(mailBox.GetDatabaseBody(), &copy);
        // "Recipients": the primary addressees, then the copies and the blind copies. A message
        // addressed by copies alone is a message too; one without any list has no addressee.
        WYText recipients;
        bool addressed = false;
        for (int type = WYRECIPIENTTYPE_PRIMARY; status == 0 && type <= WYRECIPIENTTYPE_BCC; ++type) {
            static const char* const kLists[] = {"SendTo", "CopyTo", "BlindCopyTo"};
            if (!copy.HasItem(WYString(kLists[type]))) continue;
            WYText list;
            status = copy.GetRecipients(static_cast<WYRECIPIENTTYPE>(type), &list);
            if (status) break;
            status = addressed ? recipients.Append(list)
                               : copy.CreateItem(WYString("Recipients"), list, WYITEMFLAG_SUMMARY,
                                                 WYITEMOPTION_REPLACE_EXISTING, &recipients);
            addressed = true;
        }
        if (status == 0 && !addressed) status = WYERR_INVALID_MAIL;
        if (status == 0 && storeForm) status = StoreForm(copy.GetNoteBody());
        if (status == 0) status = copy.Save(0);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    // An unsaved copy goes with its close: nothing is left half-written in "mail.box".
    try {
        copy.Close();
    } catch (unsigned long) {
    }
    try {
        mailBox.Close();
    } catch (unsigned long) {
    }
    return status;
}

unsigned long WYDocumentBody::Send(int storeForm) { return SendWith(storeForm, nullptr); }

unsigned long WYDocumentBody::SendWith(int storeForm, const WYText* sendTo) {
    if (!NoteHandle) return WYCheckStatus(WYERR_NOTE_NOT_OPEN);
    WYPendrelSession* session = GetSession();
    WY_ASSERT_TEXT(session != nullptr, "Session", kModule);
    SavedItems saved;
    unsigned long status;
    try {
        status = sendTo ? saved.Capture(this, {"SendTo", "From", "PostedDate"})
                        : saved.Capture(this, {"From", "PostedDate"});
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) return WYCheckStatus(status);
    try {
        if (sendTo) {
            WYMailMessage message;
            message = this;
            status = message.SetRecipients(*sendTo);
        }
        if (status == 0) {
            WYText from;
            status = from.SetValue(wy::Sessions().GetUserName(*session));
            if (status == 0)
                status = CreateItem(WYString("From"), from, 0x0045, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        }
        if (status == 0) {
            // The engine's clock, as the session's current date and time gives it.
            TIMEDATE now;
            EngTimeNow(&now);
            WYDatetimes posted;
            status = posted.SetValue(WYDatetime(now));
            if (status == 0)
                status = CreateItem(WYString("PostedDate"), posted, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING,
                                    nullptr);
        }
        if (status == 0) status = DepositInMailBox(storeForm);
    } catch (unsigned long thrown) {
        status = thrown;
    }
    if (status) {
        saved.Restore();
        if (!saved.WasModified()) Modified = 0;
    }
    return WYCheckStatus(status);
}
