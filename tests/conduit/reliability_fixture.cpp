// The desktop and handheld of the reliability tests, their saving and restoring, and the end
// state of both sides written out line by line.
#include "reliability_fixture.h"

#include "mail/mailrecord.h"

#include "handheldmail.h"

#include "npendrel_test.h"
#include "build_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace conduittest {

namespace {

// MakeDesktop creates these folders and FolderMembers searches them. A document that is only in
// some other folder appears in State without a folder.
const char* const kFolders[] = {"($Inbox)", "($Drafts)", "($Trash)", "Projects"};

// The desktop's mail at the start: folder, subject, body.
const struct {
    // Has to be one of kFolders, because MakeDesktop files the message there by name.
    const char* folder;
    // Serves as the key of a message on both sides, so it must be unique: ChangeBothSides finds
    // documents and records by it.
    const char* subject;
    const char* body;
} kDesktopMail[] = {
    {"($Inbox)", "Inbox one", "First message."},
    {"($Inbox)", "Inbox two", "Second message."},
    {"($Inbox)", "Inbox three", "Third message."},
    {"($Inbox)", "Inbox five", "Fifth message."},
    {"Projects", "Budget", "Numbers for the year."},
    {"($Inbox)", "Inbox six", "Sixth message."},
    {"($Inbox)", "Inbox seven", "Seventh message."},
    {"($Drafts)", "Draft desk", "Half written."},
    {"($Drafts)", "Draft two", "Argued about."},
    {"($Drafts)", "Draft three", "Ready to go."},
    {"($Trash)", "Thrown away", "Old news."},
};

// Constructing a std::string from a null pointer is undefined, so a null field becomes an empty
// text.
std::string Text(const char* text) { return text ? text : ""; }

// A handheld record written by the handheld user: its bytes and category, marked changed.
void SetHandheldMail(wy::pdb::Record* record, std::int32_t category, const char* subject, const char* to,
                     const char* body)
{
    // The category goes to PackMail and into the record, so the two agree. The unique ID is left
    // alone, so an edited record stays the same record.
    record->data = PackMail(category, subject, to, body);
    record->category = static_cast<std::uint8_t>(category);
    // Assigned, not or-ed: earlier marks such as deleted or archived are dropped.
    record->flags = wy::pdb::kRecDirty;
}

// The handheld record with the subject (null when none).
wy::pdb::Record* RecordBySubject(wy::pdb::Database* db, const std::string& subject)
{
    // Walks by reference because the caller changes the record through the returned pointer. Use
    // that pointer only until a record is added, which may move the others. The first match wins.
    for (auto& r : db->records)
        if (Text(UnpackRecord(r)->m_Subject) == subject)
            return &r;
    return nullptr;
}

// The first part must not be empty, since a separator is written only once the line has text:
// {"a", "", "b"} gives "a||b", but {"", "b"} gives just "b". State therefore starts each line with
// a fixed word.
std::string Join(const std::vector<std::string>& parts)
{
    std::string line;
    for (const auto& p : parts)
        line += (line.empty() ? "" : "|") + p;
    return line;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    // Two digits and the terminating null; the byte 10 becomes "0A".
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        text += two;
    }
    return text;
}

// Every value of a text item, joined by ",".
std::string Values(WYDocument& doc, const char* name)
{
    // A missing item and an empty one both come out as "", so State does not tell them apart.
    if (!doc.HasItem(WYString(name)))
        return "";
    WYText list;
    doc.GetItem(WYString(name), &list);
    std::vector<std::string> values;
    for (unsigned long i = 0; i < list.GetCount(); ++i)
        values.push_back(Text(static_cast<const char*>(WYString(list[i]))));
    std::string joined;
    for (const auto& v : values)
        joined += (joined.empty() ? "" : ",") + v;
    return joined;
}

// The text of a body, rich or plain.
std::string Body(WYDocument& doc)
{
    if (!doc.HasItem(WYString("Body")))
        return "";
    WYItem item;
    doc.GetItem(WYString("Body"), &item);
    // Only a composite item can be read as rich text; another type goes through Values as a plain
    // text item.
    if (item.GetType() != WYITEMTYPE_COMPOSITE)
        return Values(doc, "Body");
    WYRichText rich(item);
    WYString text;
    rich.GetText(&text);
    return Text(static_cast<const char*>(text));
}

// Opens a database of the session for the call; false when it cannot be opened.
bool WithDatabase(WYPendrelSession& session, const std::string& path, const std::function<void(WYDatabase&)>& body)
{
    // An ASSERT inside `body` leaves only `body`: the database is still closed and the result is
    // still true. False speaks of the opening alone, so callers that need the database must check
    // it.
    WYDatabase db;
    GetDatabaseAt(session, path, &db);
    if (db.Open(0) != 0)
        return false;
    body(db);
    db.Close();
    return true;
}

// Calls `body` with each document of the database, open.
void EachDocument(WYDatabase& db, const std::function<void(WYDocument&)>& body)
{
    // The list of documents is taken before the first call of `body`. A document that does not
    // open ends the walk with a recorded failure, and the caller goes on.
    WYDocumentArray all;
    db.GetDocuments(&all);
    for (unsigned long i = 0; i < all.GetCount(); ++i) {
        WYDocument doc = all[i];
        ASSERT_EQ(doc.Open(0), 0UL);
        body(doc);
        doc.Close();
    }
}

// Note ID -> the names of the folders that hold the document.
std::map<unsigned long, std::set<std::string>> FolderMembers(WYDatabase& db)
{
    // The set keeps the names sorted and free of duplicates, so a document's folders are written
    // in the same order each time.
    std::map<unsigned long, std::set<std::string>> members;
    for (const char* name : kFolders) {
        WYViewFolder folder;
        // A folder that is missing or does not open counts as empty.
        if (db.GetViewFolder(name, &folder) != 0 || folder.Open(0) != 0)
            continue;
        // Brings the folder up to date before the walk, so that recent filing is seen.
        folder.Refresh();
        WYVFEntry entry;
        // An entry whose note ID is 0 stands for no document and is passed over.
        for (unsigned long status = folder.GotoFirst(&entry); status == 0; status = folder.GotoNext(&entry))
            if (entry.GetNoteID())
                members[entry.GetNoteID()].insert(name);
        folder.Close();
    }
    return members;
}

std::string FirstValue(WYDocument& doc, const char* name)
{
    const std::string all = Values(doc, name);
    // Without a comma find gives npos and substr returns the whole text. "a,b" gives "a", so a
    // subject looked up through this function must not contain a comma.
    return all.substr(0, all.find(','));
}

}  // namespace

void ReliabilityTest::SetUp()
{
    // Has to come first: env_ supplies the folder used in the lines below.
    ConduitTest::SetUp();
    // The registry lives in the data folder, so that saving the folder saves it too and the
    // HotSync program sees it.
    setenv("PENDREL_REGISTRY", (env_.dir() + "/registry").c_str(), 1);
    // Comes after the variable is set and before the first write, so that the template and keys
    // below go to the registry in the data folder.
    WyRegistryReset();
    WriteDefaultUserTemplate();
    MakeKey(kUsers);
    SetRegString(kCore, "Path", wytest::build::moduleDir);
    // Beside the data folder, not in it: "x" is saved to "x.saved". Inside, the copy would include
    // itself and Restore would delete it.
    saved_ = env_.dir() + ".saved";
}

void ReliabilityTest::TearDown()
{
    // With an error code remove_all does not throw, so a failed removal cannot stop the rest of
    // the clean-up.
    std::error_code ignored;
    fs::remove_all(saved_, ignored);
    // Cleared before the reset, so that the next test in this process does not inherit this test's
    // registry folder.
    unsetenv("PENDREL_REGISTRY");
    WyRegistryReset();
    ConduitTest::TearDown();
}

void ReliabilityTest::MakeDesktop(bool withForm)
{
    // The options go into the template, not into a user's key, so a user key made from it later
    // starts with them.
    const std::string mail = std::string(kDefaultUser) + "\\Mail";
    for (const char* name : {"EnableInboxOption", "EnablePendrelDraftsOption", "EnableCustomOption",
                             "EnablePendrelDeleteOption", "CustomOption", "EnableOutboxOption",
                             "EnablePilotDraftsOption", "EnablePilotDeleteOption"})
        SetRegDword(mail, name, 1);
    SetRegDword(mail, "InboxOption", 3);

    MakeMailRouting(withForm);
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    {
        ASSERT_TRUE(WithDatabase(session, MailPath(), [](WYDatabase& db) {
            // The folders must exist before the loop below files messages in them.
            for (const char* folder : kFolders)
                ASSERT_EQ(db.CreateFolder(WYString(folder)), 0UL);
            for (const auto& m : kDesktopMail) {
                WYDocument doc;
                ASSERT_EQ(db.CreateDocument(&doc), 0UL);
                WYText subject, from, to;
                subject << WYString(m.subject);
                from << WYString("Bob Stone");
                // Two values in one item; Values later shows them as "Ann Walker,Cid Ray".
                to << WYString("Ann Walker") << WYString("Cid Ray");
                doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                doc.CreateItem(WYString("From"), from, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                doc.CreateItem(WYString("SendTo"), to, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                WYText form;
                form << WYString("Memo");
                doc.CreateItem(WYString("Form"), form, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
                WYRichText body;
                ASSERT_EQ(doc.CreateItem(WYString("Body"), &body, 0x0003, WYITEMOPTION_REPLACE_EXISTING), 0UL);
                ASSERT_EQ(doc.GetItem(WYString("Body"), &body), 0UL);
                ASSERT_EQ(body.SetValue(WYString(m.body)), 0UL);
                ASSERT_EQ(doc.Save(0), 0UL);
                // Taken after Save and before Close, because the folder below is given the note ID
                // and not the document object.
                const unsigned long id = doc.GetNoteID();
                doc.Close();
                WYViewFolder folder;
                ASSERT_EQ(db.GetViewFolder(m.folder, &folder), 0UL);
                ASSERT_EQ(folder.FolderAddDocument(id), 0UL);
            }
            // Two Inbox messages are unread: the handheld reads one of them.
            WYNoteArray unread, earlier;
            ASSERT_EQ(db.GetUnreadList(&unread, 1), 0UL);
            // SetUnreadList gets the new list and the list as it was. The copy must be made before
            // the IDs are added, or both would be the same and show no change.
            unread.Copy(&earlier);
            EachDocument(db, [&](WYDocument& doc) {
                const std::string subject = FirstValue(doc, "Subject");
                if (subject == "Inbox one" || subject == "Inbox two")
                    unread.Add(doc.GetNoteID());
            });
            ASSERT_EQ(db.SetUnreadList(&unread, &earlier, 0), 0UL);
        }));
    }
    session.Term(0);
}

// Expects the state after a HotSync of MakeDesktop's mail: the handheld must already hold records
// with those subjects, or the check of the record pointers fails.
void ReliabilityTest::ChangeBothSides()
{
    // The desktop: new mail, a changed subject, a document moved to the Trash, one deleted.
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    ASSERT_TRUE(WithDatabase(session, MailPath(), [](WYDatabase& db) {
        std::map<std::string, unsigned long> ids;
        // The note IDs are collected before any subject changes, so the steps below can go on
        // using the old subjects. A subject that is not there makes ids.at throw.
        EachDocument(db, [&](WYDocument& doc) { ids[FirstValue(doc, "Subject")] = doc.GetNoteID(); });
        // "Draft two" is the conflict case: it becomes "Draft two desk" here and "Draft two hand"
        // on the handheld.
        for (const auto& [from, to] : {std::make_pair("Inbox two", "Inbox two changed"),
                                       std::make_pair("Draft two", "Draft two desk")}) {
            WYDocument doc;
            ASSERT_EQ(db.GetDocument(ids.at(from), &doc), 0UL);
            ASSERT_EQ(doc.Open(0), 0UL);
            WYText subject;
            subject << WYString(to);
            doc.CreateItem(WYString("Subject"), subject, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            ASSERT_EQ(doc.Save(0), 0UL);
            doc.Close();
        }

        WYDocument fresh;
        // This document gets a subject and nothing else, so it also covers mail without sender,
        // recipients or body.
        ASSERT_EQ(db.CreateDocument(&fresh), 0UL);
        WYText fourth;
        fourth << WYString("Inbox four");
        fresh.CreateItem(WYString("Subject"), fourth, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        ASSERT_EQ(fresh.Save(0), 0UL);
        const unsigned long freshId = fresh.GetNoteID();
        fresh.Close();

        WYViewFolder inbox, projects, trash;
        ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
        ASSERT_EQ(inbox.FolderAddDocument(freshId), 0UL);
        ASSERT_EQ(db.GetViewFolder("Projects", &projects), 0UL);
        // A move takes two steps. Without the removal "Budget" would be in Projects and in the
        // Trash at once.
        ASSERT_EQ(projects.FolderRemoveDocument(ids.at("Budget")), 0UL);
        ASSERT_EQ(db.GetViewFolder("($Trash)", &trash), 0UL);
        ASSERT_EQ(trash.FolderAddDocument(ids.at("Budget")), 0UL);

        // Unlike "Budget", this document is deleted outright and not put into the Trash.
        WYDocument doomed;
        ASSERT_EQ(db.GetDocument(ids.at("Inbox three"), &doomed), 0UL);
        ASSERT_EQ(db.DeleteDocument(&doomed), 0UL);
    }));
    session.Term(0);

    // The handheld: a new Outbox message to a group and a new draft, a read mark, a changed
    // draft, a draft changed on both sides, a paired draft moved to the Outbox, a deleted record,
    // an archived one and one moved to the Deleted category.
    wy::pdb::Database db = Handheld("MailDB");
    wy::pdb::Record* read = RecordBySubject(&db, "Inbox one");
    wy::pdb::Record* draft = RecordBySubject(&db, "Draft desk");
    wy::pdb::Record* both = RecordBySubject(&db, "Draft two");
    wy::pdb::Record* gone = RecordBySubject(&db, "Inbox five");
    wy::pdb::Record* archived = RecordBySubject(&db, "Inbox six");
    wy::pdb::Record* trashed = RecordBySubject(&db, "Inbox seven");
    wy::pdb::Record* outgoing = RecordBySubject(&db, "Draft three");
    ASSERT_TRUE(read && draft && both && gone && archived && trashed && outgoing);
    // Sets the read bit in the packed bytes themselves, so the rest of the message stays byte for
    // byte the same.
    read->data[4] |= MAILFLAG_READ;
    read->flags |= wy::pdb::kRecDirty;
    SetHandheldMail(draft, MAILCAT_DRAFT, "Draft desk edited", "Cid Ray", "Now finished.");
    SetHandheldMail(both, MAILCAT_DRAFT, "Draft two hand", "Cid Ray", "Argued about on the road.");
    gone->flags = wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
    gone->category = 0;
    // Differs from the deleted record above only in the archived mark.
    archived->flags = wy::pdb::kRecDeleted | wy::pdb::kRecArchived | wy::pdb::kRecDirty;
    archived->category = 0;
    // Only the category and the changed mark are touched; the packed message stays as it was.
    trashed->category = MAILCAT_DELETED;
    trashed->flags |= wy::pdb::kRecDirty;
    SetHandheldMail(outgoing, MAILCAT_OUTBOX, "Draft three", "Cid Ray", "Ready to go.");
    // New records are added last, after the final use of the pointers above, because growing the
    // list may move the records.
    for (const auto& m : {std::make_tuple(MAILCAT_OUTBOX, "Lunch", "Team", "See you at noon."),
                          std::make_tuple(MAILCAT_DRAFT, "Hand draft", "Bob Stone", "Written on the road.")})
        AddHandheldMail(&db, std::get<0>(m), std::get<1>(m), std::get<2>(m), std::get<3>(m));
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
}

wy::pdb::Record& ReliabilityTest::AddHandheldMail(wy::pdb::Database* db, std::int32_t category, const char* subject,
                                                  const char* to, const char* body)
{
    wy::pdb::Record record;
    // The ID is taken from the database the record will join, before the record is added.
    record.uniqueId = wy::pdb::NewUniqueId(db);
    SetHandheldMail(&record, category, subject, to, body);
    db->records.push_back(record);
    // Refers to the stored copy, not to the local record, and is good until the next record is
    // added.
    return db->records.back();
}

void ReliabilityTest::ShortenLongSubjects(const std::string& subject)
{
    wy::pdb::Database db = Handheld("MailDB");
    for (auto& r : db.records) {
        const auto image = UnpackRecord(r);
        // A record without a subject is passed over, and one of exactly 1000 characters is left
        // alone.
        if (image->m_Subject && std::strlen(image->m_Subject) > 1000) {
            image->SetText(&image->m_Subject, subject.c_str());
            r.data = demo::PackMailImage(image.get(), 24000);
            // Or-ed in, so that the record's other marks survive.
            r.flags |= wy::pdb::kRecDirty;
        }
    }
    ASSERT_TRUE(wy::pdb::Write(handheld_ + "/MailDB.pdb", db));
}

void ReliabilityTest::Save()
{
    // An older copy has to go first: fs::copy without an overwrite option fails on files that
    // exist, and files deleted since then would live on.
    fs::remove_all(saved_);
    fs::copy(env_.dir(), saved_, fs::copy_options::recursive);
}

void ReliabilityTest::Restore()
{
    // Empties the folder but keeps the folder itself, so files made since Save do not survive
    // beside the restored ones.
    for (const auto& entry : fs::directory_iterator(env_.dir()))
        fs::remove_all(entry.path());
    fs::copy(saved_, env_.dir(), fs::copy_options::recursive);
    // The registry's files were just replaced, so what is held in memory must be dropped.
    WyRegistryReset();
}

std::vector<wy::hslog::Entry> ReliabilityTest::Run(std::uint32_t failAt, SYNC_STATUS status, const char* function)
{
    // The conduit is loaded on the first call and kept for later runs of the same test.
    if (!driver_.Loaded()) {
        std::string error;
        EXPECT_TRUE(driver_.Load(wytest::build::conduitModule, &error)) << error;
    }
    driver_.SetHandheld(handheld_);
    // Calls are counted from 1: failAt 3 makes the third call of `function` return `status`, and 0
    // runs without a failure.
    if (failAt)
        WySyncFailCall(function, failAt, status);
    std::string error;
    EXPECT_TRUE(driver_.SetScript("", &error)) << error;
    auto settings = Settings(wy::hotsync::kFastSync);
    if (firstSync_)
        settings.firstSync = 2;
    driver_.Sync(settings);
    // Back to 0 after the run, because the fixture's own calls check returned status codes and do
    // not expect exceptions.
    WYSetThrowAllErrors(0);
    // Checked after each run, including those with an injected failure.
    ExpectHandheldFilesStandAlone(handheld_);
    return driver_.Log();
}

// Runs one HotSync in a child that is to die at the n-th point. False means that it ended normally
// before reaching that point, so a caller can count n upwards until false comes back.
bool ReliabilityTest::KilledAt(KillPoint point, std::uint32_t n)
{
    // Everything the program's child needs is made before the fork: it only execs.
    const int quiet = point == KillPoint::SyncCall ? open("/dev/null", O_WRONLY) : -1;
    // The variable passes through fork and exec to the hotsync program. The parent removes it
    // below, so that later HotSyncs are not killed.
    if (point == KillPoint::SyncCall)
        setenv("WY_SYNC_KILL_AT", std::to_string(n).c_str(), 1);
    const pid_t child = fork();
    if (child == 0) {
        if (point == KillPoint::SyncCall) {
            ExecHotSync(quiet);
        }
        // Set in the child after the fork, so the test process itself never has the kill armed.
        if (point == KillPoint::Commit)
            EngTestKillAtSql("COMMIT", n);
        else
            EngTestFailFile(FILE_OP_WRITE | FILE_OP_RENAME, n, 1, FILE_FAULT_KILL, "*.pdb*");
        Run();
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run twice.
        _exit(0);
    }
    if (point == KillPoint::SyncCall) {
        unsetenv("WY_SYNC_KILL_AT");
        close(quiet);
    }
    EXPECT_GT(child, 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return false;
    // A child that ended in another way, such as with 127 from a failed exec, did not die at the
    // chosen point and fails the test.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "point " << n << ": " << status;
    WyRegistryReset();  // what the killed HotSync wrote
    return true;
}

// In a forked child: the hotsync program on this fixture's folders, its output to `output`.
void ReliabilityTest::ExecHotSync(int output) const
{
    dup2(output, 1);
    // Without a first sync the null in that place already ends the argument list. The last null is
    // cast because a variadic call needs a real pointer there.
    execl(wytest::build::hotsyncProgram, "hotsync", "--conduit", wytest::build::conduitModule, "--handheld", handheld_.c_str(),
          "--user", user_.c_str(), "--folder", userFolder_.c_str(), firstSync_ ? "--first-sync" : nullptr,
          static_cast<char*>(nullptr));
    // Reached only when execl failed, since a successful exec does not return.
    _exit(127);
}

// One HotSync gives all the states: the child stops itself at each point, the parent takes the
// folder's state while nothing changes, then lets it go on. Returns the number of stops.
std::uint32_t ReliabilityTest::StopAtEachPoint(KillPoint point, FolderStates* states)
{
    const char* kind = point == KillPoint::SyncCall ? "Sync Manager call " : point == KillPoint::Commit
                                                                                ? "commit "
                                                                                : "handheld file write ";
    // Everything the program's child needs is made before the fork: it only execs.
    const int quiet = point == KillPoint::SyncCall ? open("/dev/null", O_WRONLY) : -1;
    if (point == KillPoint::SyncCall)
        setenv("WY_SYNC_STOP_AT", "1", 1);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // A stopped child must not outlive a test that ends early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, the death signal would never come. The
        // changed parent ID reveals that, and the child ends itself.
        if (getppid() != parent)
            _exit(126);
        if (point == KillPoint::SyncCall) {
            ExecHotSync(quiet);
        }
        if (point == KillPoint::Commit)
            EngTestStopAtSql("COMMIT");
        else
            EngTestFailFile(FILE_OP_WRITE | FILE_OP_RENAME, 1, 0, FILE_FAULT_STOP, "*.pdb*");
        Run();
        _exit(0);
    }
    if (point == KillPoint::SyncCall) {
        unsetenv("WY_SYNC_STOP_AT");
        close(quiet);
    }
    EXPECT_GT(child, 0);
    std::uint32_t stops = 0;
    for (;;) {
        int status = 0;
        // WUNTRACED also reports a stopped child. Without it this call would wait for an end that
        // cannot come while the child is stopped.
        if (waitpid(child, &status, WUNTRACED) != child) {
            ADD_FAILURE() << "waitpid: " << std::strerror(errno);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        if (WIFSTOPPED(status)) {
            ++stops;
            try {
                // Stops are named from 1, as in "commit 1", which is the name a failed check shows
                // later.
                states->Take(env_.dir(), kind + std::to_string(stops));
            } catch (...) {
                // SIGKILL also ends a stopped process. Without it and the waitpid the child would
                // stay behind, stopped, when the exception leaves.
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                throw;
            }
            // Only now may the child run on, as the folder's state has been taken.
            kill(child, SIGCONT);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kind << "HotSync ended with " << status;
        break;
    }
    WyRegistryReset();  // what the HotSync wrote
    return stops;
}

// Works in two rounds: first one HotSync for each kind collects the states, then `check` runs on
// each state. Save must have been called before. Returns the number of points for each kind, in
// the order of `kinds`, and fewer entries when collecting fails.
std::vector<std::uint32_t> ReliabilityTest::ForEachKill(const std::vector<KillPoint>& kinds,
                                                        const std::function<void()>& prepare,
                                                        const std::function<void()>& check)
{
    // Kept beside the data folder, so that neither Restore nor putting a state back touches the
    // collected states.
    FolderStates states(env_.dir() + ".kills");
    std::vector<std::uint32_t> points;
    for (const KillPoint point : kinds) {
        Restore();
        if (prepare)
            prepare();
        points.push_back(StopAtEachPoint(point, &states));
        // The checks then run ordinary HotSyncs. A `prepare` that wants a first sync has to set
        // this again for each kind.
        firstSync_ = false;
        if (HasFailure())
            return points;
    }
    for (const auto& state : states.states()) {
        FolderStates::Put(state, env_.dir());
        WyRegistryReset();
        SCOPED_TRACE("killed at " + FolderStates::Name(state));
        check();
        // Stops at the first state that fails, which leaves the data folder as that check left it.
        if (HasFailure())
            break;
    }
    return points;
}

// Gives the tests access to the helper in the unnamed namespace, which other source files cannot
// name.
std::string ReliabilityTest::ItemValues(WYDocument& doc, const char* name) { return Values(doc, name); }

std::string ReliabilityTest::BodyOf(WYDocument& doc) { return Body(doc); }

// When it returns false, *unid is unchanged, so callers must look at the result first.
bool ReliabilityTest::PairedDocument(WYDocument& pairing, UNIVERSALNOTEID* unid)
{
    if (!pairing.HasItem(WYString("PdaNoteRef")))
        return false;
    WYItem item;
    pairing.GetItem(WYString("PdaNoteRef"), &item);
    std::uint8_t reference[18] = {};
    // The ID begins 2 bytes into what is read, and reading begins at offset 2, so it sits at
    // offset 4 of the item. 18 bytes are those 2 plus 16 for the ID.
    item.Read(2, sizeof reference, reference);
    std::memcpy(unid, reference + 2, sizeof *unid);
    return true;
}

// Describes both sides so that two runs can be compared: records, documents and pairings are named
// by subject, because IDs may differ between runs, and the lines are sorted at the end.
std::vector<std::string> ReliabilityTest::State(bool withPairings)
{
    std::vector<std::string> lines;

    // The handheld: every record with its category, attributes and fields (not its time: a copy
    // made in the HotSync takes the clock's); the category table; the kinds of sync-state
    // records.
    std::map<std::uint32_t, std::string> recordSubjects;
    wy::pdb::Database hh = Handheld("MailDB");
    for (auto& r : hh.records) {
        const auto image = UnpackRecord(r);
        // Remembered so that a pairing, which holds only a record ID, can be shown with its
        // record's subject.
        recordSubjects[r.uniqueId] = Text(image->m_Subject);
        lines.push_back(Join({"record", std::to_string(r.category), std::to_string(r.flags),
                              std::to_string(image->m_MailCategory), std::to_string(image->m_Flags),
                              Text(image->m_Subject), Text(image->m_From),
                              Text(image->m_To), Text(image->m_Cc), Text(image->m_Bcc), Text(image->m_ReplyTo),
                              Text(image->m_SentTo), Text(image->m_Body)}));
    }
    // At most the first 274 bytes are compared; a shorter block is written out whole.
    lines.push_back("categories|" + Hex(hh.appInfo.data(), std::min<std::size_t>(hh.appInfo.size(), 274)));
    // Only the first byte, the kind, is shown, and "-" stands for an empty record.
    for (const auto& r : Handheld("MailDBSync").records)
        lines.push_back(std::string("sync-state|") + static_cast<char>(r.data.empty() ? '-' : r.data[0]));

    WYPendrelSession session;
    EXPECT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    {
        // The mail documents: fields, folders and read marks; then the routed mail.
        WYDatabase mail;
        GetDatabaseAt(session, MailPath(), &mail);
        EXPECT_EQ(mail.Open(0), 0UL);
        const auto members = FolderMembers(mail);
        WYNoteArray unread;
        mail.GetUnreadList(&unread, 0);
        EachDocument(mail, [&](WYDocument& doc) {
            std::string folders;
            // A document in none of the known folders gets an empty last field; otherwise each
            // name is followed by a blank.
            const auto it = members.find(doc.GetNoteID());
            if (it != members.end())
                for (const auto& f : it->second)
                    folders += f + " ";
            lines.push_back(Join({"document", Values(doc, "Subject"), Values(doc, "SendTo"), Body(doc),
                                  unread.Contains(doc.GetNoteID()) ? "unread" : "read", folders}));
        });
        AsMailServer([&] {
            WithDatabase(session, MailBoxPath(), [&](WYDatabase& box) {
                EachDocument(box, [&](WYDocument& doc) {
                    lines.push_back(Join({"routed", Values(doc, "Subject"), Values(doc, "SendTo"), Body(doc)}));
                });
            });
        });

        // The pairings: which record and which document each one joins, and its marks.
        if (withPairings)
            WithDatabase(session, userFolder_ + "PdaMap.qsf", [&](WYDatabase& map) {
                EachDocument(map, [&](WYDocument& pairing) {
                    if (pairing.HasItem(WYString("PdaStateValid")))
                        return;  // what the last Inbox pass saw, not a pairing
                    // A pairing without a record ID is looked up as 0. An ID that is not a number
                    // makes stoul throw.
                    const std::string id = FirstValue(pairing, "PdaRecordId");
                    const auto record =
                        recordSubjects.find(static_cast<std::uint32_t>(std::stoul(id.empty() ? "0" : id)));
                    std::string document = "(no document)";
                    UNIVERSALNOTEID unid;
                    if (PairedDocument(pairing, &unid)) {
                        WYDocument doc;
                        // A pairing may outlive its document. If the document cannot be found or
                        // opened, the line keeps "(no document)".
                        if (mail.GetDocument(&unid, &doc) == 0 && doc.Open(0) == 0) {
                            document = Values(doc, "Subject");
                            doc.Close();
                        }
                    }
                    lines.push_back(Join({"pairing", FirstValue(pairing, "PdaSyncSet"),
                                          record == recordSubjects.end() ? "(no record)" : record->second, document,
                                          FirstValue(pairing, "PdaRecordBackup")}));
                });
            });
        // Closed only here, because the pairings above look up their documents in this database.
        mail.Close();
    }
    session.Term(0);
    // Makes the order independent of how records and documents are stored, and Difference requires
    // sorted lists.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The subjects come back sorted with duplicates kept, so a message delivered twice shows up twice.
// A database that cannot be opened gives an empty list.
std::vector<std::string> ReliabilityTest::Subjects(const std::string& path)
{
    std::vector<std::string> subjects;
    WYPendrelSession session;
    EXPECT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    // What reached "mail.box" only its server reads.
    const auto read = [&] {
        WithDatabase(session, path, [&](WYDatabase& db) {
            EachDocument(db, [&](WYDocument& doc) { subjects.push_back(Values(doc, "Subject")); });
        });
    };
    if (path == MailBoxPath())
        AsMailServer(read);
    else
        read();
    session.Term(0);
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// Both lists must be sorted, as State and Subjects return them. Repeats count: a line expected
// twice and found once is reported as missing once. Equal lists give an empty text.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    std::vector<std::string> missing, added;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(added));
    std::string text;
    for (const auto& m : missing)
        text += "  missing: " + m + "\n";
    for (const auto& a : added)
        text += "  extra:   " + a + "\n";
    return text;
}

}  // namespace conduittest
