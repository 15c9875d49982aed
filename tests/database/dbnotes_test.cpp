// Note records and documents of a database: creating them by class, copying and encrypting
// them into a database, deleting them, listing them as arrays, the body class chosen for a
// note record, and the handle classes that may hold a note class.
#include "dbfixture.h"
#include "wylibtest.h"
#include "wyobjects.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The cast makes overload resolution pick the WYString constructor that takes a const int*, not
// the one for plain characters that the tests use for file paths and attachment names. The bytes
// themselves are not converted; the argument stays ordinary nul-terminated text.
WYString text(const char* s) { return WYString(reinterpret_cast<const int*>(s)); }

// The downcast is unchecked and callers use the result at once, so pass only a handle that already
// refers to a note record.
WYNoteBody* bodyOf(const WYNote& note) { return static_cast<WYNoteBody*>(note.GetBody()); }

// Asks the engine's note header rather than the library, so a test sees the class bits actually
// written, such as 0x8002 for a note record created with 0x0002. The note must be open, because
// the read goes through its engine handle.
WORD headerClass(const WYNote& note) {
    WORD cls = 0;
    EngNoteReadHeader(bodyOf(note)->GetNoteHandle(), NOTE_MEMBER_CLASS, &cls);
    return cls;
}

class DbNotesTest : public DatabaseTest {
protected:
    // The ini file is written before the base SetUp runs, so the settings are already in place for
    // whatever that starts. Each test then begins with db_ open; the tests of a closed database
    // close it themselves.
    void SetUp() override {
        env_.writeIni({{"ServersDirectory", servers_.path()}, {"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"},
                      {"CreateKeyFile", "1"}});
        DatabaseTest::SetUp();
        db_ = makeDatabase("notes.qsf");
        ASSERT_EQ(db_.Open(0), 0UL);
    }
    // Injected failures are cleared first, because one that a test armed but never used up would
    // otherwise strike a call made while cleaning up. Both database handles are emptied before the
    // base TearDown, so they let go of their databases while the base fixture is still whole.
    void TearDown() override {
        EngTestClearFailures();
        db_ = WYDatabase();
        other_ = WYDatabase();
        DatabaseTest::TearDown();
    }

    WYDatabaseBody* body() const { return db_.GetDatabaseBody(); }
    // Goes through the body, so the database handle must not be empty. The engine calls made with
    // the result also need the database to be open.
    DBHANDLE handle(const WYDatabase& db) const { return db.GetDatabaseBody()->GetDatabaseHandle(); }

    // A second open database.
    WYDatabase& other() {
        // Created on first use, so tests of a single database never make a second file. A closed
        // database still has its body, so IsNull stays false and a later other() returns it
        // closed; the tests of WYERR_DATABASE_NOT_OPEN depend on that, and reopening takes an
        // explicit Open.
        if (other_.IsNull()) {
            other_ = makeDatabase("other.qsf");
            EXPECT_EQ(other_.Open(0), 0UL);
        }
        return other_;
    }

    // Writes a summary text item through the library.
    static void setText(WYNote& note, const char* name, const char* value) {
        // A failed ASSERT here leaves only this helper, not the test that called it. The replace
        // option makes a second call with the same name change the value, as the tests that edit
        // "Subject" need.
        WYText t;
        ASSERT_EQ(t.SetValue(text(value)), 0UL);
        ASSERT_EQ(note.CreateItem(text(name), t, WYITEMFLAG_SUMMARY, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    }
    // A missing item gives a visible marker instead of an empty string, so a failed comparison
    // shows which of the two it was. Only the first entry of the text list is returned.
    static std::string getText(WYNote& note, const char* name) {
        WYText t;
        if (note.GetItem(text(name), &t) != 0) return "<none>";
        return wytest::bytesOf(WYString(t[0]));
    }

    // Saves a new document with a subject through the library; its note ID.
    NOTEID storeDocument(WYDatabase& db, const char* subject) {
        // The ID is read after Save because an unsaved note record has the ID 0. The checks are
        // EXPECTs because ASSERT cannot be used in a function that returns a value. The document
        // handle ends with the helper, so a test fetches the document again by its ID.
        WYDocument doc;
        EXPECT_EQ(db.CreateDocument(&doc), 0UL);
        setText(doc, "Subject", subject);
        EXPECT_EQ(doc.Save(0), 0UL);
        return doc.GetNoteID();
    }
    NOTEID storeDocument(const char* subject) { return storeDocument(db_, subject); }

    // Stores a note record of the class through the engine, with "$Flags" when given.
    NOTEID storeNote(DBHANDLE db, WORD cls, const char* flags = nullptr) {
        // Goes past the library because CreateNote refuses some of the classes the tests need,
        // such as 0x0004. Class and flags are set before the update, which stores the record; only
        // then is the ID read from the header.
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &cls), 0);
        if (flags) {
            EXPECT_EQ(EngItemSetText(n, "$Flags", flags, TEXT_NUL_TERMINATED), 0);
        }
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);
        return id;
    }

    // Note IDs of the live note records of the class mask, and of the deletion stubs.
    static std::vector<NOTEID> listed(DBHANDLE db, WORD mask) {
        // The zero start time keeps the list from being limited to recent changes. A nonzero
        // engine status gives an empty vector, so callers cannot tell a failed listing from one
        // that found nothing.
        std::vector<NOTEID> ids;
        TIMEDATE until{};
        DHANDLE table = NULLHANDLE;
        if (EngDbGetModifiedNoteIds(db, mask, TIMEDATE{{0, 0}}, &until, &table) != 0) return ids;
        DWORD id = 0;
        // The scan starts over when its flag is TRUE and goes on when it is FALSE, so the loop
        // step clears the flag after the first ID. An empty table ends the loop before anything is
        // added.
        for (BOOL first = TRUE; EngIdTableScan(table, first, &id); first = FALSE) ids.push_back(id);
        EngIdTableDestroy(table);
        return ids;
    }
    std::vector<NOTEID> documents(const WYDatabase& db) const { return listed(handle(db), NOTE_CLASS_DOCUMENT); }
    std::vector<NOTEID> stubs(const WYDatabase& db) const {
        // Stubs come back from the listing with the NOTEID_DELETED_MASK bit set in their IDs. The
        // filter keeps those and strips the bit, so the result compares equal to the ID the note
        // record had while it was alive.
        std::vector<NOTEID> out;
        for (NOTEID id : listed(handle(db), NOTE_CLASS_DEFAULT | NOTE_CLASS_ALL))
            if (id & NOTEID_DELETED_MASK) out.push_back(id & ~NOTEID_DELETED_MASK);
        return out;
    }

    std::vector<DWORD> liveObjects(const WYDatabase& db) const { return wytest::liveObjects(handle(db)); }
    // The length of a database's side file of object bytes.
    std::uint64_t sideFileSize(const char* database) const {
        // A side file that does not exist counts as 0 bytes, the same as an empty one.
        struct stat sb {};
        return ::stat(env_.file(std::string(database) + "-objects").c_str(), &sb) == 0 ? sb.st_size : 0;
    }
    // A stored document of the database with two attachments, one of several 64 KiB blocks.
    NOTEID storeWithAttachments(WYDatabase& db) {
        WYDocument doc;
        EXPECT_EQ(db.CreateDocument(&doc), 0UL);
        setText(doc, "Subject", "files");
        for (const auto& [name, bytes] : kAttached) {
            // CreateAttachment takes a path, so the file has to be on disk first. The attachment
            // is later found under the bare file name, which is what expectAttached passes to
            // Detach.
            wytest::writeFile(env_.file(name), bytes);
            WYAttachment made;
            EXPECT_EQ(doc.CreateAttachment(WYString(env_.file(name).c_str()), &made), 0UL) << name;
        }
        EXPECT_EQ(doc.Save(0), 0UL);
        return doc.GetNoteID();
    }
    // The note's attachments hold the bytes they were made with (an encrypted note decrypted).
    void expectAttached(WYNote& note) {
        ASSERT_EQ(note.Open(0), 0UL);
        // Decryption has to come before Detach, since the attachments of a sealed note are
        // encrypted too. The "$Seal" item tells the two kinds apart, so one helper serves plain
        // and encrypted copies. The note is left open.
        if (note.HasItem(text("$Seal"))) {
            ASSERT_EQ(note.Decrypt(), 0UL);
        }
        for (const auto& [name, bytes] : kAttached) {
            // The "out-" prefix keeps the detached file apart from the one the attachment was made
            // from, so the comparison cannot succeed by reading the original file.
            const std::string out = env_.file("out-" + name);
            ASSERT_EQ(note.Detach(WYString(name.c_str()), WYString(out.c_str())), 0UL) << name;
            EXPECT_EQ(wytest::readFile(out), bytes) << name;
        }
    }
    // At 65536 bytes a block, 150000 bytes take two full blocks (131072) and 18928 bytes of a
    // third, while the small file fits in one. Each attachment is one stored object whatever its
    // size, which is why the tests count two objects for each full document.
    const std::vector<std::pair<std::string, std::string>> kAttached = {{"big.bin", std::string(150000, 'b')},
                                                                        {"small.txt", "small bytes"}};

    WYDatabase db_;
    WYDatabase other_;
};

}  // namespace

// ---- Handle and body classes ----------------------------------------------------------------------

TEST(HandleAcceptsNoteClass, Table) {
    // The function under test needs no database, so this is a plain TEST without the fixture. It
    // answers only whether a handle class may hold a note class; a handle can still refuse a
    // particular body, as a form handle does with a subform.
    struct Case {
        WYCLASSID handle;
        unsigned short noteClass;
        bool accepted;
    };
    // The 0x8000 bit does not shut a class out: a document handle takes 0x8002 and a form handle
    // takes 0x8004. A plain note handle accepts even class 0, while a database or array handle
    // accepts nothing here, not even the wide mask 0x7FFF.
    const Case cases[] = {
        {WYCLASSID_WYNOTE, 0x0400, true},          {WYCLASSID_WYNOTE, 0x0000, true},
        {WYCLASSID_WYDOCUMENT, 0x0001, true},      {WYCLASSID_WYDOCUMENT, 0x8002, true},
        {WYCLASSID_WYDOCUMENT, 0x0100, true},      {WYCLASSID_WYDOCUMENT, 0x0004, false},
        {WYCLASSID_WYMAILMESSAGE, 0x0002, true},   {WYCLASSID_WYMAILMESSAGE, 0x0008, false},
        {WYCLASSID_WYCALENDARENTRY, 0x0001, true}, {WYCLASSID_WYCALENDARENTRY, 0x0002, false},
        {WYCLASSID_WYFORM, 0x8004, true},          {WYCLASSID_WYSUBFORM, 0x0004, true},
        {WYCLASSID_WYFORM, 0x0001, false},         {WYCLASSID_WYSHAREDFIELD, 0x0400, true},
        {WYCLASSID_WYSHAREDFIELD, 0x0004, false},  {WYCLASSID_WYVIEWFOLDER, 0x1008, true},
        {WYCLASSID_WYVIEWFOLDER, 0x0200, false},   {WYCLASSID_WYAGENT, 0x0200, true},
        {WYCLASSID_WYAGENT, 0x1000, false},        {WYCLASSID_WYDATABASE, 0x0001, false},
        {WYCLASSID_WYDOCUMENTARRAY, 0x7FFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WYHandleAcceptsNoteClass(c.handle, c.noteClass), c.accepted)
            << "handle " << c.handle << " class " << std::hex << c.noteClass;
}

// CreateNoteBody is called directly with an open engine note, so the choice of body is seen
// without any handle's own type check in the way. The class decides first; for class 0x0004 the
// "$Flags" letter then separates forms from subforms.
TEST_F(DbNotesTest, CreateNoteBodyChoosesTheBodyByClassAndFlags) {
    struct Case {
        WORD cls;
        const char* flags;
        WYCLASSID body;
    };
    // Class 0x0004 gives a subform body with "U" but a form body with "a" or with no flags at all.
    // Classes without a body of their own, such as 0x1000 and 0x8010, fall back to the plain note
    // body.
    const Case cases[] = {
        {0x0001, nullptr, WYCLASSID_WYDOCUMENTBODY},  {0x8002, nullptr, WYCLASSID_WYDOCUMENTBODY},
        {0x0100, nullptr, WYCLASSID_WYDOCUMENTBODY},  {0x1008, nullptr, WYCLASSID_WYVIEWFOLDERBODY},
        {0x0008, "G", WYCLASSID_WYVIEWFOLDERBODY},    {0x0200, "X", WYCLASSID_WYAGENTBODY},
        {0x0004, nullptr, WYCLASSID_WYFORMBODY},      {0x0004, "U", WYCLASSID_WYSUBFORMBODY},
        {0x8004, "a", WYCLASSID_WYFORMBODY},
        {0x1000, nullptr, WYCLASSID_WYNOTEBODY},      {0x8010, nullptr, WYCLASSID_WYNOTEBODY},
    };
    for (const Case& c : cases) {
        const NOTEID id = storeNote(handle(db_), c.cls, c.flags);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(handle(db_), id, 0, &n), 0);
        if (c.cls == NOTE_CLASS_AGENT) {
            // An agent body loads its note: a title, letters and a schedule record.
            ASSERT_EQ(EngItemSetText(n, "$TITLE", "Agent", TEXT_NUL_TERMINATED), 0);
            ASSERT_EQ(EngItemSetText(n, "$AssistFlags", "E", TEXT_NUL_TERMINATED), 0);
            // The engine takes the lengths apart from the pointers: 11 is the length of the name
            // "$AssistInfo" and 102 that of the zero-filled value. These items are set only on the
            // open note, not stored, and that is enough because the body is built from this very
            // handle.
            const std::string info(102, '\0');
            ASSERT_EQ(EngItemAppend(n, 0, "$AssistInfo", 11, 17, info.data(), 102), 0);
        }
        // Starts at a nonzero value so that the 0 expected below proves the call wrote it. The
        // shared-field case further down does the reverse and starts at 0 before expecting an
        // error.
        unsigned long status = 1;
        WYNoteBody* made = body()->CreateNoteBody(c.cls, n, &status);
        ASSERT_NE(made, nullptr) << std::hex << c.cls;
        EXPECT_EQ(status, 0UL);
        EXPECT_EQ(made->GetClassID(), c.body) << std::hex << c.cls;
        EXPECT_EQ(made->GetNoteID(), id);
        // No handle has taken this body, so the test owns it. Deleting it also closes the engine
        // note it was given, which is why n is not closed here.
        delete made;
    }
    // A shared-field body loads the field of its "$Body": without one there is no body.
    const NOTEID shared = storeNote(handle(db_), NOTE_CLASS_SHARED_FIELD, nullptr);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(handle(db_), shared, 0, &n), 0);
    unsigned long status = 0;
    EXPECT_EQ(body()->CreateNoteBody(NOTE_CLASS_SHARED_FIELD, n, &status), nullptr);
    EXPECT_EQ(status, WYERR_OBJECT_NOT_INITIALIZED);
}

// Once CreateNoteBody has been given an open note, it is responsible for closing it even when it
// returns no body. The caller must therefore not close n after a failure.
TEST_F(DbNotesTest, CreateNoteBodyFailuresCloseTheNote) {
    // A form whose "$Flags" is not text cannot be told apart: no body, the note closed.
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(handle(db_), &n), 0);
    WORD cls = NOTE_CLASS_FORM;
    EngNoteWriteHeader(n, NOTE_MEMBER_CLASS, &cls);
    const double number = 1;
    ASSERT_EQ(EngItemAppend(n, 0, "$Flags", 6, TYPE_NUMBER, reinterpret_cast<const char*>(&number), 8), 0);
    // Counted while the note is open, so a lower count after the call shows that the note was
    // closed. The check asks for fewer handles rather than exactly one fewer, which leaves room
    // for a note that holds more than one.
    const uint32_t before = EngTestLiveHandles();
    unsigned long status = 0;
    EXPECT_EQ(body()->CreateNoteBody(cls, n, &status), nullptr);
    EXPECT_EQ(status, WYERR_CORRUPT);
    EXPECT_LT(EngTestLiveHandles(), before);

    // A body whose constructor fails is deleted, which closes the note: a document body over
    // a note record that is no document.
    const NOTEID id = storeNote(handle(db_), NOTE_CLASS_SHARED_FIELD);
    ASSERT_EQ(EngNoteOpen(handle(db_), id, 0, &n), 0);
    const uint32_t open = EngTestLiveHandles();
    EXPECT_EQ(body()->CreateNoteBody(NOTE_CLASS_DOCUMENT, n, &status), nullptr);
    EXPECT_EQ(status, WYERR_NOTE_TYPE);
    EXPECT_LT(EngTestLiveHandles(), open);

    // A null note handle is a broken precondition, not an ordinary failure: the error is thrown
    // although throw-all is off in this test.
    EXPECT_EQ(thrownBy([&] { body()->CreateNoteBody(NOTE_CLASS_DOCUMENT, NULLHANDLE, &status); }), WYERR_ASSERTION_FAILED);
}

// ---- New note records and documents ---------------------------------------------------------------

TEST_F(DbNotesTest, CreateNoteByClassAndHandle) {
    // Two checks are told apart here: whether the class may be created at all
    // (WYERR_INVALID_PARAMETER) and whether the given handle may hold it (WYERR_NOTE_TYPE). On
    // either refusal the target handle stays empty.
    enum Kind { Note, Document, Form };
    struct Case {
        unsigned short cls;
        Kind kind;
        unsigned long status;
        WORD stored;  // the class in the new note's header
        WYCLASSID body;
    };
    // Callers pass the class without the 0x8000 bit and CreateNote adds it where needed: 0x0002,
    // 0x0100 and 0x0010 are stored as 0x8002, 0x8100 and 0x8010, while 0x0400, 0x0080, 0x0800 and
    // 0x1000 stay as given. Passing 0x8002 directly is refused.
    const Case cases[] = {
        {0x0001, Note, WYERR_INVALID_PARAMETER, 0, WYCLASSID(0)},
        {0x0004, Note, WYERR_INVALID_PARAMETER, 0, WYCLASSID(0)},
        {0x0008, Note, WYERR_INVALID_PARAMETER, 0, WYCLASSID(0)},
        {0x0200, Note, WYERR_INVALID_PARAMETER, 0, WYCLASSID(0)},
        {0x8002, Document, WYERR_INVALID_PARAMETER, 0, WYCLASSID(0)},
        {0x0002, Document, 0, 0x8002, WYCLASSID_WYDOCUMENTBODY},
        {0x0100, Note, 0, 0x8100, WYCLASSID_WYDOCUMENTBODY},
        {0x0002, Form, WYERR_NOTE_TYPE, 0, WYCLASSID(0)},
        {0x0010, Document, WYERR_NOTE_TYPE, 0, WYCLASSID(0)},
        {0x0010, Note, 0, 0x8010, WYCLASSID_WYNOTEBODY},
        {0x0400, Form, WYERR_NOTE_TYPE, 0, WYCLASSID(0)},
        {0x0400, Note, 0, 0x0400, WYCLASSID_WYNOTEBODY},
        {0x0080, Note, 0, 0x0080, WYCLASSID_WYNOTEBODY},
        {0x0800, Note, 0, 0x0800, WYCLASSID_WYNOTEBODY},
        {0x1000, Note, 0, 0x1000, WYCLASSID_WYNOTEBODY},
    };
    // Compared with the count after the loop instead of with zero, because a new database already
    // holds a note record, its icon.
    const size_t storedBefore = listed(handle(db_), NOTE_CLASS_ALL).size();
    for (const Case& c : cases) {
        WYNote note;
        WYDocument document;
        WYForm form;
        // The cast gives the inner conditional a common type, since WYDocument* and WYForm* do not
        // convert to each other. All three handles are made anew for each case, so the chosen one
        // starts out empty.
        WYNote* target = c.kind == Note ? &note : c.kind == Document ? static_cast<WYNote*>(&document) : &form;
        EXPECT_EQ(db_.CreateNote(c.cls, target), c.status) << std::hex << c.cls << " kind " << c.kind;
        if (c.status != 0) {
            EXPECT_TRUE(target->IsNull());
            continue;
        }
        ASSERT_TRUE(target->IsOpen());
        EXPECT_EQ(bodyOf(*target)->GetClassID(), c.body);
        EXPECT_EQ(headerClass(*target), c.stored);
        EXPECT_EQ(target->GetNoteID(), 0UL);
    }
    // Nothing reaches the database until a handle saves.
    EXPECT_EQ(listed(handle(db_), NOTE_CLASS_ALL).size(), storedBefore);

    WYDocument about;
    ASSERT_EQ(db_.CreateNote(NOTE_CLASS_ABOUT, &about), 0UL);
    ASSERT_EQ(about.Save(0), 0UL);
    // The engine's lookup of special note records must find the saved document, which ties the
    // class CreateNote wrote in the header to the way the database later looks it up.
    NOTEID special = 0;
    EXPECT_EQ(EngDbGetSpecialNoteId(handle(db_), NOTE_CLASS_DEFAULT | NOTE_CLASS_ABOUT, &special), 0);
    EXPECT_EQ(special, about.GetNoteID());

    EXPECT_EQ(db_.CreateNote(0x0400, nullptr), WYERR_NULL_POINTER);
    db_.Close();
    WYNote note;
    EXPECT_EQ(db_.CreateNote(0x0400, &note), WYERR_DATABASE_NOT_OPEN);
    // With the database open, class 0x0001 gave WYERR_INVALID_PARAMETER; now the closed database
    // is reported instead, so the open check comes before the class check.
    EXPECT_EQ(db_.CreateNote(0x0001, &note), WYERR_DATABASE_NOT_OPEN);
}

// CreateDocument exists on the database handle and on its body, each with and without a form name.
// The forms differ in which handles they take and in the order of their checks, and both are fixed
// here.
TEST_F(DbNotesTest, CreateDocumentForms) {
    WYDocument doc;
    ASSERT_EQ(db_.CreateDocument(&doc), 0UL);
    EXPECT_EQ(bodyOf(doc)->GetClassID(), WYCLASSID_WYDOCUMENTBODY);
    EXPECT_EQ(headerClass(doc), NOTE_CLASS_DOCUMENT);
    EXPECT_TRUE(documents(db_).empty()) << "not saved yet";

    // The body form takes a plain note handle; the form with a form name refuses it.
    WYNote plain;
    EXPECT_EQ(body()->CreateDocument(&plain), 0UL);
    EXPECT_EQ(bodyOf(plain)->GetClassID(), WYCLASSID_WYDOCUMENTBODY);
    WYNote plain2;
    EXPECT_EQ(body()->CreateDocument(&plain2, text("Memo")), WYERR_NOTE_TYPE);
    EXPECT_TRUE(plain2.IsNull());
    WYForm form;
    EXPECT_EQ(body()->CreateDocument(&form), WYERR_NOTE_TYPE);

    WYDocument memo;
    ASSERT_EQ(db_.CreateDocument(&memo, text("Memo")), 0UL);
    EXPECT_EQ(getText(memo, "Form"), "Memo");
    EXPECT_EQ(memo.Save(0), 0UL);
    // The value is read through a fresh engine note, so it comes from what Save stored and not
    // from the memory of the open handle. The zeroed buffer leaves an empty string if nothing is
    // read.
    char stored[16] = {};
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(handle(db_), memo.GetNoteID(), 0, &n), 0);
    EngItemGetText(n, "Form", stored, sizeof stored);
    EngNoteClose(n);
    EXPECT_STREQ(stored, "Memo");
    EXPECT_EQ(documents(db_), std::vector<NOTEID>{memo.GetNoteID()});

    // The argument checks of the form-name form come before the open check.
    db_.Close();
    WYDocument other;
    EXPECT_EQ(db_.CreateDocument(nullptr, text("Memo")), WYERR_NULL_POINTER);
    EXPECT_EQ(db_.CreateDocument(&other, WYString()), WYERR_NULL_STRING);
    EXPECT_EQ(db_.CreateDocument(&other, text("Memo")), WYERR_DATABASE_NOT_OPEN);
    EXPECT_EQ(db_.CreateDocument(&other), WYERR_DATABASE_NOT_OPEN);
    {
        // The same failure that was returned just above is thrown while throw-all is on. The block
        // limits the setting to this one check.
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { db_.CreateDocument(&other); }), WYERR_DATABASE_NOT_OPEN);
    }
}

// ---- Copies ---------------------------------------------------------------------------------------

TEST_F(DbNotesTest, CopyIntoAnotherDatabaseWithAHandleStaysUnsavedUntilSaved) {
    // GetDocument gives a handle to a note record that is not open, so the copy has to open the
    // source itself and must then close it again. A source the caller had opened stays open, as
    // the next test checks.
    const NOTEID id = storeDocument("hello");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_FALSE(source.IsOpen());

    WYDocument copy;
    ASSERT_EQ(other().CreateDocument(source, &copy), 0UL);
    EXPECT_FALSE(source.IsOpen()) << "the source the copy opened is closed again";
    ASSERT_TRUE(copy.IsOpen());
    EXPECT_EQ(copy.GetNoteID(), 0UL);
    EXPECT_EQ(copy.GetDatabase().GetDatabaseBody(), other().GetDatabaseBody());
    EXPECT_EQ(getText(copy, "Subject"), "hello");
    EXPECT_TRUE(documents(other()).empty());

    ASSERT_EQ(copy.Save(0), 0UL);
    EXPECT_EQ(documents(other()), std::vector<NOTEID>{copy.GetNoteID()});
    // A nonzero memcmp means the two universal IDs differ. With equal IDs the copy would pass for
    // the same document as its source.
    EXPECT_NE(std::memcmp(copy.GetUniversalID(), source.GetUniversalID(), sizeof(UNIVERSALNOTEID)), 0)
        << "a copy gets a fresh originator ID";
    EXPECT_EQ(documents(db_), std::vector<NOTEID>{id}) << "the source stays where it was";
}

TEST_F(DbNotesTest, CopyWithoutAHandleIsStoredAtOnceWithTheSourcesPendingChanges) {
    const NOTEID id = storeDocument("stored");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_EQ(source.Open(0), 0UL);
    setText(source, "Subject", "changed in memory");

    // Called only to create and open the second database before the handles are counted; otherwise
    // its own handles would upset the comparison after the copy.
    other();
    const uint32_t handles = EngTestLiveHandles();
    ASSERT_EQ(other().CreateNote(source, nullptr), 0UL);
    EXPECT_TRUE(source.IsOpen()) << "an open source stays open";
    EXPECT_EQ(EngTestLiveHandles(), handles) << "the copy is closed";
    const std::vector<NOTEID> copies = documents(other());
    ASSERT_EQ(copies.size(), 1u);
    // The copy is fetched anew from the database, so the subject read here was stored with it,
    // although the source still held the change only in memory.
    WYDocument copy;
    ASSERT_EQ(other().GetDocument(copies[0], &copy), 0UL);
    ASSERT_EQ(copy.Open(0), 0UL);
    EXPECT_EQ(getText(copy, "Subject"), "changed in memory");

    // A copy into the same database is a new note record beside the source.
    ASSERT_EQ(db_.CreateNote(source, nullptr), 0UL);
    EXPECT_EQ(documents(db_).size(), 2u);
}

// Each refusal or failure must leave things as they were: the source closed again, the target
// handle empty, the same number of engine handles and no document in the target database.
TEST_F(DbNotesTest, CopyRefusals) {
    const NOTEID id = storeDocument("x");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);

    WYNote unbound;
    EXPECT_EQ(other().CreateNote(unbound, nullptr), WYERR_UNINITIALIZED_ARGUMENT);

    // A document cannot go into a form handle: refused, and the source closed again.
    const uint32_t handles = EngTestLiveHandles();
    WYForm form;
    EXPECT_EQ(other().CreateNote(source, &form), WYERR_NOTE_TYPE);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_TRUE(form.IsNull());
    EXPECT_EQ(EngTestLiveHandles(), handles);

    // An originator-ID failure closes the copy and stores nothing.
    EngTestFailCall("EngDbNewOriginatorId", 1, ERR_MEMORY);
    EXPECT_EQ(other().CreateNote(source, nullptr), static_cast<unsigned long>(ERR_MEMORY));
    EngTestFailCall("EngNoteDuplicate", 1, ERR_MEMORY);
    WYDocument copy;
    EXPECT_EQ(other().CreateNote(source, &copy), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(EngTestLiveHandles(), handles);
    EXPECT_TRUE(documents(other()).empty());
    {
        ThrowAll on;
        EngTestFailCall("EngNoteUpdate", 1, ERR_IO);
        // The source is closed and the handles are released on the throwing path too, so a caller
        // who catches the error has nothing to clean up.
        EXPECT_EQ(thrownBy([&] { other().CreateNote(source, nullptr); }), static_cast<unsigned long>(ERR_IO));
        EXPECT_FALSE(source.IsOpen());
        EXPECT_EQ(EngTestLiveHandles(), handles);
    }

    // Either database closed.
    other().Close();
    EXPECT_EQ(other().CreateNote(source, nullptr), WYERR_DATABASE_NOT_OPEN);
    // The closed second database plays no part in a copy within db_, so this one succeeds. After
    // db_ closes, the copy into the reopened second database fails, because the source's own
    // database must be open as well.
    EXPECT_EQ(db_.CreateNote(source, nullptr), 0UL);
    db_.Close();
    ASSERT_EQ(other().Open(0), 0UL);
    EXPECT_EQ(other().CreateNote(source, nullptr), WYERR_DATABASE_NOT_OPEN);
}

TEST_F(DbNotesTest, CopiesKeepTheBodyClassOfTheSource) {
    // The "U" flag makes this form-class record a subform. Class 0x0004 alone does not tell, so
    // the copy's body has to be chosen from its flags as well.
    const NOTEID subform = storeNote(handle(db_), NOTE_CLASS_FORM, "U");
    WYNote source;
    ASSERT_EQ(db_.GetNote(subform, &source), 0UL);
    WYNote copy;
    ASSERT_EQ(other().CreateNote(source, &copy), 0UL);
    EXPECT_EQ(bodyOf(copy)->GetClassID(), WYCLASSID_WYSUBFORMBODY);
    // A form handle accepts the class but cannot hold a subform body.
    WYForm form;
    EXPECT_EQ(other().CreateNote(source, &form), WYERR_NOTE_TYPE);
    EXPECT_TRUE(form.IsNull());
}

// Every way of copying a note into another database reads the source's objects and writes one
// set into the target for each copy stored: nothing for a copy let go unsaved.
TEST_F(DbNotesTest, CopiesIntoAnotherDatabaseLeaveTheSourceAsItWasAndStoreOneSetOfObjects) {
    const NOTEID id = storeWithAttachments(db_);
    const std::vector<DWORD> sourceObjects = liveObjects(db_);
    ASSERT_EQ(sourceObjects.size(), 2u);
    // The live objects alone would not show bytes written to the source's side file and freed
    // again, so its length is compared too.
    const std::uint64_t sourceSide = sideFileSize("notes.qsf");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);

    // Each entry runs one complete way of copying and returns its first error, or 0. The stored
    // flag tells the loop below whether the way should add a document to the target.
    struct Case {
        const char* way;
        bool stored;  // the copy is stored in the target
        std::function<unsigned long(WYDocument&)> copy;
    } cases[] = {
        {"without a handle", true, [&](WYDocument& from) { return other().CreateNote(from, nullptr); }},
        {"with a handle, saved", true,
         [&](WYDocument& from) {
             WYDocument copy;
             const unsigned long status = other().CreateDocument(from, &copy);
             return status ? status : copy.Save(0);
         }},
        {"with a handle, let go", false,
         [&](WYDocument& from) {
             WYDocument copy;
             return other().CreateDocument(from, &copy);
         }},
        {"from an open source with a handle, closed", false,
         [&](WYDocument& from) {
             WYDocument copy;
             unsigned long status = from.Open(0);
             if (!status) status = other().CreateDocument(from, &copy);
             if (!status) status = copy.Close();
             // Runs whatever happened before, so the next round starts with a closed source again.
             // The steps above are each skipped once one has failed, and that first status is
             // returned.
             from.Close();
             return status;
         }},
        {"encrypted, without a handle", true, [&](WYDocument& from) { return other().CreateEncryptedNote(from, 1UL, nullptr); }},
        {"encrypted, with a handle, let go", false,
         [&](WYDocument& from) {
             WYDocument copy;
             return other().CreateEncryptedNote(from, 1UL, &copy);
         }},
    };
    // Runs on through all the cases, since the target database is never emptied between them.
    // Three of the six ways store a copy, four rounds each, so the totals go 4, 8, 8, 8, 12, 12
    // documents, with twice as many objects.
    size_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        for (int round = 0; round < 4; ++round) {
            ASSERT_EQ(c.copy(source), 0UL);
            if (c.stored) ++stored;
        }
        EXPECT_EQ(liveObjects(db_), sourceObjects);
        EXPECT_EQ(sideFileSize("notes.qsf"), sourceSide);
        EXPECT_EQ(documents(other()).size(), stored);
        EXPECT_EQ(liveObjects(other()).size(), 2 * stored);
    }
    // The objects of all copies are in place by now, so reading the source's attachments shows
    // that none of the copying damaged them. The encrypted copies are decrypted inside
    // expectAttached before their bytes are compared.
    expectAttached(source);
    for (NOTEID copyId : documents(other())) {
        WYDocument copy;
        ASSERT_EQ(other().GetDocument(copyId, &copy), 0UL);
        expectAttached(copy);
    }
    // Each stored copy names its own objects: deleting the copies frees them all.
    for (NOTEID copyId : documents(other())) ASSERT_EQ(other().DeleteNote(copyId), 0UL);
    EXPECT_TRUE(liveObjects(other()).empty());
}

// Within one database each stored copy owns its objects: deleting the source or any copy keeps
// the others' bytes. A copy let go unsaved, or whose attachment goes before its first save,
// leaves no object behind.
TEST_F(DbNotesTest, CopiesWithinOneDatabaseOwnTheirObjects) {
    // Objects must not be shared between note records of one database, or deleting one record
    // would take the bytes away from another. The counts follow the objects through copying,
    // trimming and deleting.
    const NOTEID id = storeWithAttachments(db_);
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_EQ(db_.CreateNote(source, nullptr), 0UL);
    WYDocument kept;
    ASSERT_EQ(db_.CreateDocument(source, &kept), 0UL);
    ASSERT_EQ(kept.Save(0), 0UL);
    {
        WYDocument dropped;
        ASSERT_EQ(db_.CreateDocument(source, &dropped), 0UL);
    }
    WYDocument trimmed;
    ASSERT_EQ(db_.CreateDocument(source, &trimmed), 0UL);
    ASSERT_EQ(trimmed.DeleteAttachment(WYString("big.bin"), 0), 0UL);
    ASSERT_EQ(trimmed.Save(0), 0UL);
    // The source, the copy stored without a handle and "kept" have two objects each, which makes
    // six; "trimmed" keeps only small.txt, and "dropped" leaves none, so seven are alive.
    EXPECT_EQ(liveObjects(db_).size(), 2u * 3 + 1);

    ASSERT_EQ(db_.DeleteNote(id), 0UL);
    ASSERT_EQ(db_.DeleteNote(&kept), 0UL);
    // Two objects remain for the copy stored without a handle and one for "trimmed". The first ID
    // left must be that full copy, since "trimmed" has no big.bin and could not pass
    // expectAttached.
    EXPECT_EQ(liveObjects(db_).size(), 2u + 1);
    const std::vector<NOTEID> left = documents(db_);
    ASSERT_EQ(left.size(), 2u);
    WYDocument first;
    ASSERT_EQ(db_.GetDocument(left[0], &first), 0UL);
    expectAttached(first);
    for (NOTEID copyId : left) ASSERT_EQ(db_.DeleteNote(copyId), 0UL);
    EXPECT_TRUE(liveObjects(db_).empty());
}

// ---- The update option ----------------------------------------------------------------------------

TEST_F(DbNotesTest, TheUpdateOptionReachesNoteUpdatesAndDeletionsButNotArrayDeletion) {
    // The option is given when the database is opened, so each pass closes and reopens it. The
    // flags of the engine's last call then show whether it was handed on.
    for (const unsigned long flags : {0UL, WYDBOPEN_UPDATE_OPTION}) {
        const WORD expected = flags ? UPDATE_OPTION : 0;
        db_.Close();
        ASSERT_EQ(db_.Open(flags), 0UL);
        const NOTEID id = storeDocument("x");
        WYDocument source;
        ASSERT_EQ(db_.GetDocument(id, &source), 0UL);

        // Clears the update made by storeDocument, so the count of one below belongs to the copy
        // alone.
        EngTestResetCounts();
        ASSERT_EQ(db_.CreateNote(source, nullptr), 0UL);
        EXPECT_EQ(EngTestCallCount("EngNoteUpdate"), 1u);
        EXPECT_EQ(EngTestLastFlags("EngNoteUpdate"), expected);

        ASSERT_EQ(db_.DeleteNote(&source), 0UL);
        EXPECT_EQ(EngTestLastFlags("EngNoteDelete"), expected);
        const NOTEID second = storeDocument("y");
        ASSERT_EQ(db_.DeleteNote(static_cast<unsigned long>(second)), 0UL);
        EXPECT_EQ(EngTestLastFlags("EngNoteDelete"), expected);

        // Only the copy is left at this point, since its source and "y" are deleted. Deleting the
        // array also leaves the next pass without old documents.
        WYDocumentArray all;
        ASSERT_EQ(db_.GetDocuments(&all), 0UL);
        ASSERT_EQ(db_.DeletePendrel(all), 0UL);
        EXPECT_EQ(EngTestLastFlags("EngDbDeleteByIdTable"), 0u);
    }
}

// ---- Encrypted copies -----------------------------------------------------------------------------

TEST_F(DbNotesTest, EncryptedCopyForTheUser) {
    // The option form encrypts for the user's own key with 1 and for the key names in the note
    // with 0. In both the source is only read, and a source that was closed is closed again
    // afterwards, on failure too.
    const NOTEID id = storeDocument("secret");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);

    WYDocument copy;
    ASSERT_EQ(db_.CreateEncryptedNote(source, &copy), 0UL);  // option 1: for the user
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(copy.GetNoteID(), 0UL);
    EXPECT_TRUE(copy.HasItem(text("$Seal")));
    ASSERT_EQ(copy.Save(0), 0UL);
    EXPECT_EQ(documents(db_).size(), 2u);

    // Without a handle the copy is stored at once; from another database it is copied first.
    ASSERT_EQ(other().CreateEncryptedNote(source, 1UL, nullptr), 0UL);
    const std::vector<NOTEID> copies = documents(other());
    ASSERT_EQ(copies.size(), 1u);
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(handle(other()), copies[0], 0, &n), 0);
    // The engine call fills in both answers, but only the encrypted one is checked. It is asked of
    // the stored record, so the encryption must have reached the database and not just memory.
    BOOL isSigned = FALSE, encrypted = FALSE;
    EngNoteQuerySecurity(n, &isSigned, &encrypted);
    EngNoteClose(n);
    EXPECT_TRUE(encrypted);
    EXPECT_FALSE(source.IsOpen());

    // Option 0 without any key names: the engine finds no recipient.
    EXPECT_EQ(db_.CreateEncryptedNote(source, 0UL, nullptr), static_cast<unsigned long>(ERR_SEC_NO_RECIPIENTS));
    // Only the options 0 and 1 are exercised as valid; 2 is refused as a bad parameter before any
    // copy is stored.
    EXPECT_EQ(db_.CreateEncryptedNote(source, 2UL, nullptr), WYERR_INVALID_PARAMETER);
    WYForm form;
    EXPECT_EQ(db_.CreateEncryptedNote(source, 1UL, &form), WYERR_NOTE_TYPE);
    EXPECT_EQ(other().CreateEncryptedNote(source, 1UL, &form), WYERR_NOTE_TYPE);
    WYNote unbound;
    EXPECT_EQ(db_.CreateEncryptedNote(unbound, 1UL, nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    other().Close();
    EXPECT_EQ(other().CreateEncryptedNote(source, 1UL, nullptr), WYERR_DATABASE_NOT_OPEN);
    EXPECT_FALSE(source.IsOpen());
}

// The key names are written into the source's "SecretEncryptionKeys" item for the time of the
// call, so the copy carries them, and the former value is then put back. The modified flag is
// restored as well, so the caller sees no change to the source.
TEST_F(DbNotesTest, EncryptedCopyForKeyNamesPutsTheSourcesKeysBack) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = storeDocument("secret");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_EQ(source.Open(0), 0UL);
    // A former value has to exist and be saved first: the test can then see it come back, and
    // IsModified starts out false.
    setText(source, "SecretEncryptionKeys", "Former");
    ASSERT_EQ(source.Save(0), 0UL);
    ASSERT_FALSE(source.IsModified());

    WYDocument copy;
    ASSERT_EQ(db_.CreateEncryptedNote(source, text("Sales"), &copy), 0UL);
    EXPECT_TRUE(source.IsOpen());
    EXPECT_EQ(getText(source, "SecretEncryptionKeys"), "Former");
    EXPECT_FALSE(source.IsModified()) << "the temporary keys leave no trace";
    EXPECT_EQ(getText(copy, "SecretEncryptionKeys"), "Sales");
    EXPECT_TRUE(copy.HasItem(text("$Seal")));

    // A modified source stays modified; a key the user does not hold fails and still puts
    // the keys back; the error is thrown only when throw-all is on.
    setText(source, "Subject", "edited");
    EXPECT_EQ(db_.CreateEncryptedNote(source, text("Nobody"), nullptr), static_cast<unsigned long>(ERR_SEC_KEY_NOT_FOUND));
    EXPECT_EQ(getText(source, "SecretEncryptionKeys"), "Former");
    EXPECT_TRUE(source.IsModified());
    {
        ThrowAll on;
        EXPECT_EQ(thrownBy([&] { db_.CreateEncryptedNote(source, text("Nobody"), nullptr); }),
                  static_cast<unsigned long>(ERR_SEC_KEY_NOT_FOUND));
        // Checked after the throw but inside the block: putting the keys back must not leave the
        // throw-all setting changed. It returns to 0 only when the block ends.
        EXPECT_EQ(WYGetThrowAllErrors(), 1);
    }
    EXPECT_EQ(WYGetThrowAllErrors(), 0);

    // Without a former value the temporary item goes away again.
    ASSERT_EQ(source.DeleteItem(text("SecretEncryptionKeys")), 0UL);
    // Only "Sales" was added as a key, so success with both spellings shows that a name repeated
    // in another case does no harm. The former item was deleted first, which makes this the case
    // where the temporary item has to be removed, not replaced.
    WYText keys;
    keys << text("Sales") << text("sales");
    ASSERT_EQ(db_.CreateEncryptedNote(source, keys, nullptr), 0UL);
    EXPECT_FALSE(source.HasItem(text("SecretEncryptionKeys")));
    // The first encrypted copy was held by a handle and never saved, and the failed calls stored
    // nothing, so just the source and this last copy are counted.
    EXPECT_EQ(documents(db_).size(), 2u) << "the source and the copy stored without a handle";
}

TEST_F(DbNotesTest, AFailureToPutTheKeysBackIsReportedAndLeavesTheNoteModified) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = storeDocument("secret");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_EQ(source.Open(0), 0UL);
    setText(source, "SecretEncryptionKeys", "Former");
    ASSERT_EQ(source.Save(0), 0UL);

    // The first append writes the key names, the second would put the former keys back.
    EngTestResetCounts();
    EngTestFailCall("EngItemAppendEx", 2, ERR_MEMORY);
    EXPECT_EQ(db_.CreateEncryptedNote(source, text("Sales"), nullptr), static_cast<unsigned long>(ERR_MEMORY));
    EXPECT_EQ(EngTestCallCount("EngItemAppendEx"), 2u);
    // An error status does not mean that nothing was stored: the copy was written before the
    // former keys were put back, and that last step is the one that failed.
    EXPECT_EQ(documents(db_).size(), 2u) << "the copy itself was stored";
    EXPECT_TRUE(source.IsModified()) << "the note no longer matches the stored one";
}

TEST_F(DbNotesTest, EncryptedCopyForKeyNamesOfAClosedSourceLeavesItClosedAndUnchanged) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const NOTEID id = storeDocument("secret");
    WYDocument source;
    ASSERT_EQ(db_.GetDocument(id, &source), 0UL);
    ASSERT_EQ(other().CreateEncryptedNote(source, text("Sales"), nullptr), 0UL);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(documents(other()).size(), 1u);
    // Opening the note again reads the stored record, so the missing item shows that the temporary
    // key names were never saved with it.
    ASSERT_EQ(source.Open(0), 0UL);
    EXPECT_FALSE(source.HasItem(text("SecretEncryptionKeys")));
    source.Close();

    // The two ways of giving no key name have different errors: a null string gives
    // WYERR_NULL_STRING, a text list that was never filled gives WYERR_UNINITIALIZED_ARGUMENT.
    WYText none;
    EXPECT_EQ(db_.CreateEncryptedNote(source, WYString(), nullptr), WYERR_NULL_STRING);
    EXPECT_EQ(db_.CreateEncryptedNote(source, none, nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    WYText blankFirst;
    blankFirst << text("Sales");
    // The bad entry is put in front of "Sales", giving two entries, so the list is refused even
    // though a usable name follows.
    ASSERT_EQ(blankFirst.Insert(0, WYString("")), 0UL);
    ASSERT_EQ(blankFirst.GetCount(), 2UL);
    EXPECT_EQ(db_.CreateEncryptedNote(source, blankFirst, nullptr), WYERR_NULL_STRING);
    WYDocument empty;
    EXPECT_EQ(db_.CreateEncryptedNote(empty, text("Sales"), nullptr), WYERR_UNINITIALIZED_ARGUMENT);
    other().Close();
    EXPECT_EQ(other().CreateEncryptedNote(source, text("Sales"), nullptr), WYERR_DATABASE_NOT_OPEN);
}

// ---- Deletion -------------------------------------------------------------------------------------

TEST_F(DbNotesTest, DeleteNoteByHandleLeavesAStubAndAnEmptyHandle) {
    const NOTEID id = storeDocument("x");
    WYDocument doc;
    ASSERT_EQ(db_.GetDocument(id, &doc), 0UL);
    ASSERT_EQ(doc.Open(0), 0UL);
    ASSERT_EQ(db_.DeleteDocument(&doc), 0UL);
    EXPECT_TRUE(doc.IsNull());
    EXPECT_FALSE(doc.IsOpen());
    EXPECT_EQ(stubs(db_), std::vector<NOTEID>{id});
    EXPECT_TRUE(documents(db_).empty());

    // A note record never saved: refused, the handle unchanged.
    WYDocument fresh;
    ASSERT_EQ(db_.CreateDocument(&fresh), 0UL);
    // An unsaved note record has the ID 0, so there is nothing in the database to delete. The
    // handle keeps its open note, and the caller can still save it.
    EXPECT_EQ(db_.DeleteNote(&fresh), WYERR_INVALID_PARAMETER);
    EXPECT_TRUE(fresh.IsOpen());

    // A failing engine delete still empties the handle.
    const NOTEID second = storeDocument("y");
    WYDocument doomed;
    ASSERT_EQ(db_.GetDocument(second, &doomed), 0UL);
    // After this failure the handle is empty but the document is still in the database, so a
    // caller who wants to try again must use the note ID, as the lines below do.
    EngTestFailCall("EngNoteDelete", 1, ERR_IO);
    EXPECT_EQ(db_.DeleteNote(&doomed), static_cast<unsigned long>(ERR_IO));
    EXPECT_TRUE(doomed.IsNull());
    EXPECT_EQ(documents(db_), std::vector<NOTEID>{second});

    // By note ID; a stub again is the engine's answer.
    EXPECT_EQ(db_.DeleteNote(static_cast<unsigned long>(second)), 0UL);
    EXPECT_EQ(db_.DeleteNote(static_cast<unsigned long>(second)), static_cast<unsigned long>(ERR_NOTE_DELETED));
    WYNote none;
    EXPECT_EQ(db_.DeleteNote(&none), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(db_.DeleteNote(static_cast<WYNote*>(nullptr)), WYERR_NULL_POINTER);
    db_.Close();
    EXPECT_EQ(db_.DeleteNote(static_cast<unsigned long>(second)), WYERR_DATABASE_NOT_OPEN);
}

TEST_F(DbNotesTest, DeleteNoteRefusesANoteRecordOfAnotherDatabase) {
    // Both databases hold a note record with the same ID; deleting one through the other
    // database must not delete the stranger.
    const NOTEID mine = storeDocument("mine");
    const NOTEID theirs = storeDocument(other(), "theirs");
    // The test means something only if the IDs are equal: with different IDs, a mistaken delete
    // through db_ would miss "mine" and could pass unnoticed.
    ASSERT_EQ(mine, theirs);
    WYDocument doc;
    ASSERT_EQ(other().GetDocument(theirs, &doc), 0UL);
    EXPECT_EQ(db_.DeleteNote(&doc), WYERR_DIFFERENT_DATABASE);
    EXPECT_EQ(documents(db_), std::vector<NOTEID>{mine});
    EXPECT_FALSE(doc.IsNull());

    // The same file opened through a second database handle holds the very note record.
    WYDatabase again;
    ASSERT_EQ(session_.GetDatabase("notes.qsf", &again, ""), 0UL);
    ASSERT_EQ(again.Open(0), 0UL);
    WYDocument same;
    ASSERT_EQ(again.GetDocument(mine, &same), 0UL);
    EXPECT_EQ(db_.DeleteNote(&same), 0UL);
    EXPECT_TRUE(documents(db_).empty());
}

TEST_F(DbNotesTest, DeletePendrelDeletesTheArrayInOneCall) {
    storeDocument("a");
    storeDocument("b");
    // The form is not in the array of documents, so it must survive the deletion; a call that
    // emptied the database would be caught here.
    const NOTEID form = storeNote(handle(db_), NOTE_CLASS_FORM);
    WYDocumentArray docs;
    ASSERT_EQ(db_.GetDocuments(&docs), 0UL);
    ASSERT_EQ(docs.GetCount(), 2UL);
    EngTestResetCounts();
    ASSERT_EQ(db_.DeletePendrel(docs), 0UL);
    EXPECT_EQ(EngTestCallCount("EngDbDeleteByIdTable"), 1u);
    EXPECT_TRUE(documents(db_).empty());
    EXPECT_EQ(stubs(db_).size(), 2u);
    EXPECT_EQ(listed(handle(db_), NOTE_CLASS_FORM), std::vector<NOTEID>{form});

    WYNoteArray unset;
    // An array that was never bound to a database is an uninitialized argument, while one bound to
    // db_ without members is an empty collection. Each has its own error.
    EXPECT_EQ(db_.DeletePendrel(unset), WYERR_UNINITIALIZED_ARGUMENT);
    WYNoteArray empty(db_);
    EXPECT_EQ(db_.DeletePendrel(empty), WYERR_EMPTY_COLLECTION);
    storeDocument(other(), "c");
    WYNoteArray foreign;
    ASSERT_EQ(other().GetPendrel(&foreign), 0UL);
    EXPECT_EQ(db_.DeletePendrel(foreign), WYERR_DIFFERENT_DATABASE);
    EngTestFailCall("EngDbDeleteByIdTable", 1, ERR_IO);
    EXPECT_EQ(other().DeletePendrel(foreign), static_cast<unsigned long>(ERR_IO));
    db_.Close();
    // The same foreign array gave WYERR_DIFFERENT_DATABASE while db_ was open, so the open check
    // comes first.
    EXPECT_EQ(db_.DeletePendrel(foreign), WYERR_DATABASE_NOT_OPEN);
}

// ---- Arrays ---------------------------------------------------------------------------------------

TEST_F(DbNotesTest, GetDocumentsAndGetPendrel) {
    const NOTEID a = storeDocument("a");
    const NOTEID b = storeDocument("b");
    const NOTEID form = storeNote(handle(db_), NOTE_CLASS_FORM);
    // Clears the counts left by storing the records, so any EngNoteOpen counted below would come
    // from GetDocuments.
    EngTestResetCounts();
    WYDocumentArray docs;
    ASSERT_EQ(db_.GetDocuments(&docs), 0UL);
    EXPECT_EQ(EngTestCallCount("EngNoteOpen"), 0u) << "listing opens no note record";
    EXPECT_EQ(docs.GetDatabase().GetDatabaseBody(), body());
    ASSERT_EQ(docs.GetCount(), 2UL);
    EXPECT_EQ(docs.GetNoteID(0), a);
    EXPECT_EQ(docs.GetNoteID(1), b);
    EXPECT_EQ(docs[1].GetNoteID(), b);

    WYNoteArray all;
    ASSERT_EQ(db_.GetPendrel(&all), 0UL);
    EXPECT_EQ(all.GetCount(), 4UL) << "the icon, two documents and the form";
    EXPECT_TRUE(all.Contains(static_cast<unsigned long>(form)));

    // The tables belong to the database: closing it closes them.
    db_.Close();
    // The array handle outlives the close but its table does not. GetNoteID returns an ID and has
    // no status to return, so the error is thrown even with throw-all off.
    EXPECT_EQ(thrownBy([&] { docs.GetNoteID(0); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(db_.GetDocuments(&docs), WYERR_DATABASE_NOT_OPEN);
    ASSERT_EQ(db_.Open(0), 0UL);
    EXPECT_EQ(db_.GetPendrel(nullptr), WYERR_NULL_POINTER);
    EngTestFailCall("EngDbGetModifiedNoteIds", 1, ERR_IO);
    EXPECT_EQ(db_.GetPendrel(&all), static_cast<unsigned long>(ERR_IO));
}

TEST_F(DbNotesTest, NoDocumentsGiveAnEmptyArrayOfThisDatabaseAndAWarningNeverThrown) {
    // Throw-all is on for the whole test, so the warning arriving as a return value shows that
    // warnings are exempt from it. The array is still bound to the database, which is why Add
    // works on it later.
    ThrowAll on;
    WYDocumentArray docs;
    EXPECT_EQ(db_.GetDocuments(&docs), WYWARN_NOT_FOUND);
    EXPECT_FALSE(docs.IsNull());
    EXPECT_EQ(docs.GetCount(), 0UL);
    EXPECT_EQ(docs.GetDatabase().GetDatabaseBody(), body());
    // The empty array takes members like any other.
    const NOTEID id = storeDocument("later");
    EXPECT_EQ(docs.Add(static_cast<unsigned long>(id)), 0UL);
    EXPECT_EQ(docs.GetCount(), 1UL);
}

// ---- The handle's own forms ---------------------------------------------------------------------

TEST_F(DbNotesTest, NoteGettersOfTheHandle) {
    const NOTEID doc = storeDocument("x");
    const NOTEID form = storeNote(handle(db_), NOTE_CLASS_FORM);
    WYNote note;
    ASSERT_EQ(db_.GetNote(static_cast<unsigned long>(form), &note), 0UL);
    EXPECT_EQ(note.GetNoteType(), NOTE_CLASS_FORM);
    EXPECT_FALSE(note.IsOpen());
    WYDocument document;
    // Looking up a note by ID for a handle that cannot hold its class throws although throw-all is
    // off. The closed database at the end of this test is reported in the same way.
    EXPECT_EQ(thrownBy([&] { db_.GetDocument(static_cast<unsigned long>(form), &document); }), WYERR_NOTE_TYPE);
    // The universal ID comes from the same handle the call fills again, so the lookup must be done
    // with it before the old body is let go.
    ASSERT_EQ(db_.GetNote(note.GetUniversalID(), &note), 0UL);
    EXPECT_EQ(note.GetNoteID(), form);
    // The cast chooses among the GetNote overloads, since a bare nullptr would fit more than one
    // pointer type.
    EXPECT_EQ(db_.GetNote(static_cast<const UNIVERSALNOTEID*>(nullptr), &note), WYERR_NULL_POINTER);
    EXPECT_EQ(db_.GetNote(static_cast<unsigned long>(doc), nullptr), WYERR_NULL_POINTER);

    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(handle(db_), doc, 0, &n), 0);
    // The open engine note is handed over: the document is open from the start, and the test does
    // not close n itself.
    ASSERT_EQ(db_.GetNoteByHandle(n, &document), 0UL);
    EXPECT_TRUE(document.IsOpen());
    EXPECT_EQ(document.GetNoteID(), doc);
    EXPECT_EQ(db_.GetNoteByHandle(NULLHANDLE, &document), WYERR_INVALID_PARAMETER);
    // The forms that carry the engine handle in a pointer, as the header declares them.
    const auto asPointer = [](NOTEHANDLE h) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)); };
    NOTEHANDLE again = NULLHANDLE;
    ASSERT_EQ(EngNoteOpen(handle(db_), doc, 0, &again), 0);
    WYDocument byPointer;
    ASSERT_EQ(db_.GetDocument(asPointer(again), &byPointer), 0UL);
    EXPECT_TRUE(byPointer.IsOpen());
    EXPECT_EQ(byPointer.GetNoteID(), doc);
    EXPECT_EQ(db_.GetNote(static_cast<void*>(nullptr), &note), WYERR_INVALID_PARAMETER);
    // The value has only bit 40 set, so its low 32 bits are zero. It must be refused as too large
    // for a handle, not cut down to fit.
    EXPECT_EQ(db_.GetNote(reinterpret_cast<void*>(std::uintptr_t{1} << 40), &note), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(db_.GetNote(asPointer(again), nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(WYDatabase().GetNote(asPointer(again), &note), WYERR_OBJECT_NOT_INITIALIZED);

    db_.Close();
    EXPECT_EQ(thrownBy([&] { db_.GetNote(static_cast<unsigned long>(doc), &note); }), WYERR_DATABASE_NOT_OPEN);
}

// Each call is refused for the missing body before its arguments are looked at: the empty note and
// the unset array would otherwise give WYERR_UNINITIALIZED_ARGUMENT. The status is returned by
// default and thrown once throw-all is on.
TEST_F(DbNotesTest, AHandleWithoutBodyGivesObjectNotInitialized) {
    WYDatabase none;
    WYDocument doc;
    WYNote note;
    WYDocumentArray docs;
    EXPECT_EQ(none.CreateDocument(&doc), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateNote(0x0400, &note), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.CreateEncryptedNote(note, &note), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.DeleteNote(1UL), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.DeletePendrel(docs), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.GetDocuments(&docs), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(none.GetNote(1UL, &note), WYERR_OBJECT_NOT_INITIALIZED);
    ThrowAll on;
    EXPECT_EQ(thrownBy([&] { none.GetPendrel(&docs); }), WYERR_OBJECT_NOT_INITIALIZED);
}
