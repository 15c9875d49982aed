// Attachments of note records: attaching disk files under the file-name part of a name,
// several attachments of one name, copies and renames, listing, writing back and deleting,
// attachments kept through document copies and encryption, database objects allocated and
// filled, and failures of the file system leaving the document as it was.
#include "notefixture.h"
#include "sqlfile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// Bytes shown short in a comparison: their size and hash.
std::string digest(const std::string& bytes) {
    return std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
}

std::string pattern(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xFF);
    return s;
}

class Attachments : public DiskFileTest {
protected:
    // A stored document with two attachments, encrypted for the key "Sales"; its note ID.
    NOTEID sealedDocument(const std::string& first, const std::string& second) {
        EXPECT_EQ(EngSecAddSecretKey("Sales"), 0);
        TestNote note = create();
        EXPECT_EQ(note.CreateAttachment(file("one.bin", first), nullptr), 0UL);
        EXPECT_EQ(note.CreateAttachment(file("two.bin", second), nullptr), 0UL);
        EXPECT_EQ(note.Save(0), 0UL);
        EXPECT_EQ(note.Encrypt(WYString("Sales")), 0UL);
        EXPECT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        note.Close();
        return id;
    }
    // The bytes of each attachment of a stored note, decrypted, as digests ("error <status>" for
    // one that does not extract).
    std::vector<std::string> decryptedFiles(WYDatabase& db, NOTEID id) {
        TestNote note;
        note.Assign(db.GetDatabaseBody(), static_cast<unsigned long>(id));
        EXPECT_EQ(note.Open(0), 0UL);
        EXPECT_EQ(note.Decrypt(), 0UL);
        std::vector<std::string> files;
        for (const char* name : {"one.bin", "two.bin"}) {
            std::remove(env_.file("out.bin").c_str());
            const unsigned long st = note.Detach(WYString(name), out("out.bin"));
            files.push_back(st ? "error " + std::to_string(st) : digest(read("out.bin")));
        }
        return files;
    }
    std::vector<std::string> names(WYNote& note) {
        WYAttachmentArray list;
        note.GetAttachments(&list);
        std::vector<std::string> out;
        for (unsigned long i = 0; i < (list.IsNull() ? 0 : list.GetCount()); ++i)
            out.push_back(bytesOf(list[i].GetAttachmentName()));
        return out;
    }
};

}  // namespace

TEST_F(Attachments, AttachListWriteBackAndDeleteByTheFileNamePart) {
    TestNote note = create();
    WYAttachment a;
    ASSERT_EQ(note.CreateAttachment(file("report.txt", "first file"), WYString("docs/Q1\\report.txt"), 1, &a), 0UL);
    EXPECT_EQ(bytesOf(a.GetAttachmentName()), "report.txt");
    EXPECT_EQ(bytesOf(a.GetFilepath()), env_.file("report.txt"));
    EXPECT_EQ(a.GetFileSize(), 10UL);
    EXPECT_FALSE(a.IsCompressed());  // the engine stores files as they are
    EXPECT_FALSE(a.IsInRichText());
    ASSERT_EQ(note.CreateAttachment(file("b.bin", pattern(100000, 1)), &a), 0UL);

    // Names: the file-name part keys them; what reduces to nothing is refused before the engine.
    EngTestResetCounts();
    const struct {
        const char* name;
        unsigned long status;
    } refused[] = {{"other/report.txt", 0xC0000041UL}, {"C:report.txt", 0xC0000041UL}, {"dir/", 0xC0000019UL},
                   {"x:..", 0xC0000019UL},             {"a\\.", 0xC0000019UL},
                   {".", 0xC0000019UL},                {"..", 0xC0000019UL},          {"...", 0xC0000019UL}};
    for (const auto& r : refused)
        EXPECT_EQ(note.CreateAttachment(file("c", "c"), WYString(r.name), 0, nullptr), r.status) << r.name;
    EXPECT_EQ(EngTestCallCount("EngNoteAttachFile"), 0u);
    EXPECT_EQ(note.CreateAttachment(WYString(""), nullptr), 0xC0000025UL);
    const WYString dots("..");
    EXPECT_EQ(note.CreateAttachment(a, dots, nullptr), 0xC0000019UL);

    EXPECT_EQ(names(note), (std::vector<std::string>{"report.txt", "b.bin"}));
    EXPECT_TRUE(note.HasAttachment(WYString("C:\\anywhere\\b.bin")));
    EXPECT_FALSE(note.HasAttachment(WYString("c")));
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    note.Close();

    TestNote again = open(id);
    WYAttachment b;
    ASSERT_EQ(again.GetAttachment(WYString("b.bin"), &b), 0UL);
    EXPECT_EQ(bytesOf(b.GetFilepath()), "");  // known only in the session that attached it
    ASSERT_EQ(b.Detach(out("b.out")), 0UL);
    EXPECT_EQ(read("b.out"), pattern(100000, 1));
    WYDocument doc;
    doc = again;
    ASSERT_EQ(doc.Detach(WYString("report.txt"), out("r.out")), 0UL);
    EXPECT_EQ(read("r.out"), "first file");
    EXPECT_EQ(doc.Detach(WYString("nothing"), out("n.out")), 0xC0000003UL);
    EXPECT_EQ(doc.Detach(WYString("report.txt"), WYString("")), 0xC0000025UL);

    ASSERT_EQ(again.DeleteAttachment(WYString("report.txt"), 0), 0UL);
    EXPECT_EQ(again.DeleteAttachment(WYString("report.txt"), 0), 0xC0000003UL);
    ASSERT_EQ(again.DeleteAttachment(&b, 0), 0UL);
    EXPECT_TRUE(b.IsNull());
    EXPECT_FALSE(again.HasAttachments());
    WYAttachmentArray none;
    EXPECT_EQ(again.GetAttachments(&none), 0xD00000FAUL);
    EXPECT_EQ(none.GetCount(), 0UL);
    ASSERT_EQ(again.Save(0), 0UL);
    EXPECT_TRUE(storedValue(id, "$FILE").empty());
}

// Names are read back as the engine text they were stored as, whatever the platform's text is.
TEST_F(Attachments, NamesReadBackAsStored) {
    ::setenv("PENDREL_PLATFORM_CHARSET", "latin1", 1);
    TestNote note = create();
    const WYString name("caf\xE9.txt");  // café in Latin-1
    ASSERT_EQ(note.CreateAttachment(file("cafe.txt", "coffee"), name, 1, nullptr), 0UL);
    EXPECT_EQ(note.CreateAttachment(file("cafe.txt", "coffee"), name, 1, nullptr), 0xC0000041UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    note.Close();
    TestNote again = open(id);
    EXPECT_EQ(names(again), std::vector<std::string>{"caf\xC3\xA9.txt"});
    WYAttachment found;
    EXPECT_EQ(again.GetAttachment(name, &found), 0UL);
    EXPECT_EQ(again.CreateAttachment(file("cafe.txt", "coffee"), name, 1, nullptr), 0xC0000041UL);
    ::unsetenv("PENDREL_PLATFORM_CHARSET");
}

TEST_F(Attachments, SeveralAttachmentsOfOneName) {
    // The engine accepts several "$FILE" items of one name; the library lists each, finds the
    // first, and deleting one leaves the others.
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(dbHandle(), &n), 0);
    for (unsigned i = 0; i < 3; ++i) {
        const WYString path = file("f" + std::to_string(i), pattern(1000 + i, i));
        ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, path.GetBuf(), "same.dat", 0), 0);
    }
    ASSERT_EQ(EngNoteUpdate(n, 0), 0);
    NOTEID id = 0;
    EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
    EngNoteClose(n);

    TestNote note = open(id);
    WYAttachmentArray list;
    ASSERT_EQ(note.GetAttachments(&list), 0UL);
    ASSERT_EQ(list.GetCount(), 3UL);
    for (unsigned long i = 0; i < 3; ++i) {
        EXPECT_EQ(bytesOf(list[i].GetAttachmentName()), "same.dat");
        ASSERT_EQ(list[i].Detach(out("o" + std::to_string(i))), 0UL);
        EXPECT_EQ(read("o" + std::to_string(i)), pattern(1000 + i, static_cast<unsigned>(i)));
    }
    WYAttachment first;
    ASSERT_EQ(note.GetAttachment(WYString("same.dat"), &first), 0UL);
    EXPECT_EQ(first.GetFileSize(), 1000UL);
    WYAttachment middle = list[1];
    ASSERT_EQ(note.DeleteAttachment(&middle, 0), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    note.Close();
    TestNote after = open(id);
    WYAttachmentArray left;
    ASSERT_EQ(after.GetAttachments(&left), 0UL);
    ASSERT_EQ(left.GetCount(), 2UL);
    ASSERT_EQ(left[1].Detach(out("last")), 0UL);
    EXPECT_EQ(read("last"), pattern(1002, 2));
}

TEST_F(Attachments, CopiesRenamesAndCopiedDocumentsKeepTheBytes) {
    TestNote note = create();
    WYAttachment a;
    ASSERT_EQ(note.CreateAttachment(file("a.txt", "alpha bytes"), &a), 0UL);
    // Within one note record a copy needs a new name.
    WYAttachment copy;
    EXPECT_EQ(note.CreateAttachment(a, &copy), 0xC0000041UL);
    for (const char* name : {"a-much-longer-name.txt", "b.txt", "c"}) {
        ASSERT_EQ(note.CreateAttachment(a, WYString(name), &copy), 0UL) << name;
        EXPECT_EQ(bytesOf(copy.GetAttachmentName()), name);
        EXPECT_EQ(copy.GetFileSize(), 11UL);
    }
    EXPECT_EQ(names(note), (std::vector<std::string>{"a.txt", "a-much-longer-name.txt", "b.txt", "c"}));
    EXPECT_EQ(note.CreateAttachment(WYAttachment(), WYString("z"), &copy), 0xC000001FUL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();

    // Into another note record under its own name; then the document copied in the database.
    TestNote other = create();
    ASSERT_EQ(other.CreateAttachment(a, &copy), 0UL);
    ASSERT_EQ(other.Save(0), 0UL);
    WYNote duplicate;
    ASSERT_EQ(db_.CreateNote(note, &duplicate), 0UL);
    ASSERT_EQ(duplicate.Save(0), 0UL);
    note.Close();
    other.Close();
    // The original loses an attachment; the copies keep theirs.
    TestNote original = open(id);
    ASSERT_EQ(original.DeleteAttachment(WYString("c"), 0), 0UL);
    ASSERT_EQ(original.Save(0), 0UL);
    EXPECT_EQ(names(duplicate), (std::vector<std::string>{"a.txt", "a-much-longer-name.txt", "b.txt", "c"}));
    ASSERT_EQ(duplicate.Detach(WYString("c"), out("dup-c")), 0UL);
    EXPECT_EQ(read("dup-c"), "alpha bytes");
    ASSERT_EQ(open(other.GetNoteID()).Detach(WYString("a.txt"), out("other-a")), 0UL);
    EXPECT_EQ(read("other-a"), "alpha bytes");
}

TEST_F(Attachments, EncryptionSealsTheBytesAndDecryptionGivesThemBack) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const std::string secret = "CLASSIFIED-" + pattern(90000, 3);
    TestNote note = create();
    ASSERT_EQ(note.CreateAttachment(file("plan.doc", secret), nullptr), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    ASSERT_EQ(note.Encrypt(WYString("Sales")), 0UL);
    EXPECT_FALSE(note.HasAttachments());  // the copy's items are sealed in memory too
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    note.Close();
    EXPECT_EQ(storedBytesAcrossReopen().find("CLASSIFIED-"), std::string::npos);

    TestNote locked = open(id);
    EXPECT_FALSE(locked.HasAttachments());  // sealed until decrypted
    ASSERT_EQ(locked.Decrypt(), 0UL);
    EXPECT_TRUE(locked.HasAttachment(WYString("plan.doc")));
    ASSERT_EQ(locked.Detach(WYString("plan.doc"), out("plan.out")), 0UL);
    EXPECT_EQ(read("plan.out"), secret);
}

TEST_F(Attachments, FailuresLeaveTheDocumentAsItWas) {
    TestNote note = create();
    ASSERT_EQ(note.CreateAttachment(file("keep.txt", "kept"), nullptr), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    const auto before = storedItems(id);
    const unsigned long items = note.GetItemCount();

    // Reading the source, writing the database, writing the extracted file: each fails once.
    const WYString big = file("big.bin", pattern(300000, 4));
    EngTestFailFile(FILE_OP_READ, 3, 1, FILE_FAULT_IO, "big.bin");
    EXPECT_EQ(note.CreateAttachment(big, nullptr), static_cast<unsigned long>(ERR_IO));
    EngTestClearFileFailures();
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "notes.qsf*");
    EXPECT_EQ(note.CreateAttachment(big, nullptr), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestClearFileFailures();
    EXPECT_EQ(note.GetItemCount(), items);
    EXPECT_EQ(names(note), std::vector<std::string>{"keep.txt"});

    wytest::writeFile(env_.file("keep.out"), "old");
    EngTestFailFile(FILE_OP_SYNC, 1, 1, FILE_FAULT_DISK_FULL, "keep.out*");
    EXPECT_EQ(note.Detach(WYString("keep.txt"), out("keep.out")), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestClearFileFailures();
    EXPECT_EQ(read("keep.out"), "old");

    // A "$FILE" whose object is gone (freed after the note was stored), or whose name runs past
    // its value, changes nothing else.
    DWORD gone = 0;
    ASSERT_EQ(EngObjectAlloc(dbHandle(), 4, 0, 0, &gone), 0);
    FILEOBJECT record = {};
    record.ObjectId = gone;
    record.FileNameLength = 4;
    record.FileSize = 4;
    const std::string value = word(TYPE_OBJECT) + std::string(reinterpret_cast<const char*>(&record), sizeof record);
    FILEOBJECT lying = record;
    lying.FileNameLength = 40;
    const std::string lie = word(TYPE_OBJECT) + std::string(reinterpret_cast<const char*>(&lying), sizeof lying);
    const NOTEID bad = store(NOTE_CLASS_DOCUMENT, {{"$FILE", 7, value + "gone"}, {"$FILE", 7, lie + "x"}});
    ASSERT_EQ(EngObjectFree(dbHandle(), gone), 0);
    TestNote damaged = open(bad);
    EXPECT_EQ(names(damaged), std::vector<std::string>{"gone"});
    EXPECT_EQ(damaged.Detach(WYString("gone"), out("gone.out")), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
    EXPECT_EQ(damaged.GetItemCount(), 2UL);
    EXPECT_EQ(storedItems(id), before);
}

// Two handles of one document: the second replaces the attachment and saves, or deletes the
// document. The first, now stale, neither saves a change nor copies the document (into this
// database or another) with values naming objects that are gone; another database's document,
// whose object has the ID of the one gone, keeps its bytes.
TEST_F(Attachments, AStaleHandleNeitherSavesNorCopiesObjectsThatAreGone) {
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    WYDocument theirs;
    ASSERT_EQ(other.CreateDocument(&theirs), 0UL);
    const std::string theirBytes = "THEIRS" + pattern(994, 1);
    ASSERT_EQ(theirs.CreateAttachment(file("t.bin", theirBytes), nullptr), 0UL);
    ASSERT_EQ(theirs.Save(0), 0UL);
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "document deleted" : "attachment replaced");
        TestNote note = create();
        ASSERT_EQ(note.CreateAttachment(file("m.bin", "MINE--" + pattern(994, 2)), nullptr), 0UL);
        ASSERT_EQ(note.Save(0), 0UL);
        const NOTEID id = note.GetNoteID();
        WYDocument stale, second;
        stale = open(id);
        second = open(id);
        if (deleted) {
            ASSERT_EQ(db_.DeleteDocument(&second), 0UL);
        } else {
            ASSERT_EQ(second.DeleteAttachment(WYString("m.bin"), 0), 0UL);
            ASSERT_EQ(second.CreateAttachment(file("n.bin", "NEW"), nullptr), 0UL);
            ASSERT_EQ(second.Save(0), 0UL);
        }
        WYDocument here, there;
        EXPECT_EQ(db_.CreateDocument(stale, nullptr), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
        EXPECT_EQ(other.CreateDocument(stale, &there), static_cast<unsigned long>(ERR_OBJECT_NOT_FOUND));
        EXPECT_TRUE(there.IsNull());
        ASSERT_EQ(stale.SetForm(WYString("Memo")), 0UL);
        EXPECT_EQ(stale.Save(0), static_cast<unsigned long>(deleted ? ERR_NOTE_DELETED : ERR_NOTE_CHANGED));
        if (!deleted) {
            TestNote stored = open(id);
            EXPECT_EQ(names(stored), std::vector<std::string>{"n.bin"});
            EXPECT_EQ(stored.Detach(WYString("n.bin"), out("n.out")), 0UL);
            EXPECT_EQ(read("n.out"), "NEW");
        }
    }
    EXPECT_EQ(theirs.Detach(WYString("t.bin"), out("t.out")), 0UL);
    EXPECT_EQ(read("t.out"), theirBytes);
}

TEST_F(Attachments, AllocatedObjectsAreWrittenAndReadThroughTheAttachment) {
    TestNote note = create();
    WYNoteBody* body = note.GetNoteBody();
    WYItem item;
    ASSERT_EQ(body->AllocateAttachment(WYString("pages/EXT00001"), 64, 0x0700, &item, WYString(""), 1, 1, 0, 1, 0),
              0UL);
    WYAttachment page(item);
    EXPECT_EQ(bytesOf(page.GetAttachmentName()), "EXT00001");
    EXPECT_EQ(page.GetAttachmentType(), 0x0700);
    EXPECT_TRUE(page.IsInRichText());
    EXPECT_TRUE(page.IsFileReadOnly());
    EXPECT_FALSE(page.IsFilePrivate());
    EXPECT_EQ(page.GetFileSize(), 64UL);
    WYAttachmentBody* pb = static_cast<WYAttachmentBody*>(page.GetBody());
    ASSERT_EQ(pb->WriteObjectBytes(10, 5, "hello"), 0UL);
    char back[8] = {};
    ASSERT_EQ(pb->ReadObjectBytes(8, 8, back), 0UL);
    EXPECT_EQ(std::string(back, 8), std::string("\0\0hello\0", 8));
    EXPECT_EQ(pb->ReadObjectBytes(60, 8, back), static_cast<unsigned long>(ERR_BAD_PARAM));

    // A second allocation under the name frees the object it made.
    DWORD before = 0;
    ASSERT_EQ(EngObjectAlloc(dbHandle(), 1, 0, 0, &before), 0);
    EXPECT_EQ(body->AllocateAttachment(WYString("EXT00001"), 64, 0x0700, &item, WYString(""), 1, 0, 0, 1, 0),
              0xC0000041UL);
    EXPECT_EQ(EngObjectGetSize(dbHandle(), before + 1, OBJECT_ANY_CLASS, nullptr, nullptr, nullptr),
              ERR_OBJECT_NOT_FOUND);
    // Renamed shorter and longer in place; the object stays the same.
    ASSERT_EQ(pb->SetAttachmentName(WYString("T")), 0UL);
    ASSERT_EQ(pb->SetAttachmentName(WYString("TABLE-OF-PAGES")), 0UL);
    EXPECT_TRUE(note.HasAttachment(WYString("TABLE-OF-PAGES")));
    ASSERT_EQ(note.Save(0), 0UL);
    TestNote again = open(note.GetNoteID());
    WYAttachment table;
    ASSERT_EQ(again.GetAttachment(WYString("TABLE-OF-PAGES"), &table), 0UL);
    ASSERT_EQ(static_cast<WYAttachmentBody*>(table.GetBody())->ReadObjectBytes(10, 5, back), 0UL);
    EXPECT_EQ(std::string(back, 5), "hello");
    const WYText notAnAttachment;
    EXPECT_EQ(thrown([&] { WYAttachment wrong{notAnAttachment}; }), 0xC0000042UL);
}

// A copy of an encrypted document opened without decrypting it, into its own database or
// another: each gets copies of the sealed files, extracts them once decrypted, is stored again,
// and keeps them when the source is deleted.
TEST_F(Attachments, ACopyOfAnEncryptedDocumentNotDecryptedHasFilesOfItsOwn) {
    const std::string first = pattern(70000, 5), second = "second file";
    const std::vector<std::string> expected{digest(first), digest(second)};
    const NOTEID id = sealedDocument(first, second);
    ASSERT_EQ(EngDbCreate("other.qsf", 0, FALSE, 0, 0, 0), 0);
    WYDatabase other;
    ASSERT_EQ(session_.GetDatabase("other.qsf", &other, ""), 0UL);
    ASSERT_EQ(other.Open(0), 0UL);
    std::vector<std::pair<WYDatabase*, NOTEID>> copies;
    for (WYDatabase* into : {&db_, &other}) {
        TestNote source = open(id);
        WYNote copy;
        ASSERT_EQ(into->CreateNote(source, &copy), 0UL);
        ASSERT_EQ(copy.Save(0), 0UL);
        copies.emplace_back(into, copy.GetNoteID());
        copy.Close();
    }
    for (auto& c : copies) {
        EXPECT_EQ(decryptedFiles(*c.first, c.second), expected);
        TestNote again;
        again.Assign(c.first->GetDatabaseBody(), static_cast<unsigned long>(c.second));
        ASSERT_EQ(again.Open(0), 0UL);
        ASSERT_EQ(again.Decrypt(), 0UL);
        ASSERT_EQ(again.CreateItem(WYString("Subject"), TYPE_TEXT, const_cast<char*>("copied"), 6, 0,
                                   WYITEMOPTION_REPLACE_EXISTING, nullptr),
                  0UL);
        EXPECT_EQ(again.Save(0), 0UL);
    }
    ASSERT_EQ(db_.DeleteNote(static_cast<unsigned long>(id)), 0UL);
    for (auto& c : copies) EXPECT_EQ(decryptedFiles(*c.first, c.second), expected);
}

// A same-database copy that an earlier version made of an encrypted document it did not decrypt
// names its source's sealed objects and lists none of its own: the upgrade gives it copies, and
// it reads its files again.
TEST_F(Attachments, AnEarlierVersionsCopyOfAnEncryptedDocumentReadsItsFilesAfterTheUpgrade) {
    const std::string first = pattern(70000, 6), second = "second file";
    const std::vector<std::string> expected{digest(first), digest(second)};
    const NOTEID id = sealedDocument(first, second);
    NOTEID copied = 0;
    {
        TestNote source = open(id);
        WYNote copy;
        ASSERT_EQ(db_.CreateNote(source, &copy), 0UL);
        ASSERT_EQ(copy.Save(0), 0UL);
        copied = copy.GetNoteID();
    }
    db_ = WYDatabase();
    // As the earlier version left it: the copy owns and lists nothing.
    const std::string path = env_.file("notes.qsf");
    const std::string unid = "(SELECT unid FROM notes WHERE id = " + std::to_string(copied) + ")";
    sqlExec(path, "DELETE FROM objects WHERE id IN (SELECT object FROM object_names WHERE unid = " + unid +
                      "); DELETE FROM object_names WHERE unid = " + unid +
                      "; UPDATE meta SET value = 13 WHERE key = 'schema_version'");
    ASSERT_EQ(session_.GetDatabase("notes.qsf", &db_, ""), 0UL);
    ASSERT_EQ(db_.Open(0), 0UL);
    EXPECT_EQ(decryptedFiles(db_, copied), expected);
    ASSERT_EQ(db_.DeleteNote(static_cast<unsigned long>(id)), 0UL);
    EXPECT_EQ(decryptedFiles(db_, copied), expected);
}

// A process made by fork() that closes the document it inherited (or ends its session) leaves
// the objects its parent made for the unsaved document: the parent stores every one of them.
TEST_F(Attachments, AForkedProcessThatClosesAnInheritedDocumentLeavesItsObjects) {
    for (const bool term : {false, true}) {
        SCOPED_TRACE(term ? "Term" : "Close");
        TestNote note = create();
        ASSERT_EQ(note.CreateAttachment(file("kept.bin", pattern(3000, 7)), nullptr), 0UL);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (term) {
                note = TestNote();
                db_ = WYDatabase();
                session_.Term(0);
            } else {
                note.Close();
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(note.Save(0), 0UL);
        ASSERT_EQ(note.Detach(WYString("kept.bin"), out("kept.out")), 0UL);
        EXPECT_EQ(read("kept.out"), pattern(3000, 7));
        note.Close();
    }
}
