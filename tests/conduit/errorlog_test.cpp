// The HotSync log of a HotSync that meets a failure: one line in a user's words per failure,
// naming what it concerns and what to do, without developer traces, interface names or status
// names.
#include "reliability_fixture.h"

#include "npendrel_test.h"

#include <cstdio>
#include <fstream>
#include <functional>

using namespace conduittest;

namespace {

// Runs one HotSync for each failure in a table and checks the log it leaves. The two sides are
// prepared and saved once; each case then restores that state, brings about its failure, runs, and
// takes the failure away again before the log is examined. A case must give exactly one error
// entry, which holds the expected phrases in order and none of the developers' terms. Whether the
// HotSync ended early is checked separately, because a failure can be reported without stopping
// it.
class ErrorLogTest : public ReliabilityTest {};

// A case either has `arm`, with a null function and status 0 that go unused, or has no `arm` and
// names the call to fail and the status it returns. The table fills the fields by position, so
// their order matters.
struct Case {
    const char* name;
    std::function<void(ErrorLogTest*)> arm;  // null: the Sync Manager call below fails
    const char* function;
    SYNC_STATUS status;
    std::vector<const char*> says;  // parts of the one error line, in order
    bool fatal;                     // the HotSync ended (activity 21)
};

}  // namespace

TEST_F(ErrorLogTest, EachFailureIsOneLineInTheUsersWords)
{
    MakeDesktop();
    Run();
    // Changes made after a first HotSync give the failing one work in both directions; Save must
    // follow them, as every case starts from what it keeps.
    ChangeBothSides();
    Save();
    const std::vector<Case> cases = {
        {"full disk", [](ErrorLogTest*) { EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "PdaMap.qsf*"); },
         nullptr, 0, {"Disk full: user/PdaMap.qsf.", "Free some disk space, then HotSync again."}, true},
        {"a message that cannot be deposited",
         [](ErrorLogTest*) { EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "mail.box*"); }, nullptr, 0,
         {"Disk full", "Could not update desktop mail from the handheld.", "File: mail.box.", "Subject: Draft three.",
          "Free some disk space on the disk that holds mail.box"},
         true},
        {"a record that cannot be read", nullptr, "SyncReadNextModifiedRec", 0x4015,
         {"Failed to read a record from the handheld.", "cannot be read or written, or it is damaged.",
          "a damaged handheld database can be deleted"},
         true},
        {"a full handheld", nullptr, "SyncWriteRec", 0x4014,
         {"Writing a record to the handheld.", "ran out of memory or storage.", "Subject: Draft two desk.",
          "Make room on the handheld"},
         true},
        {"a damaged handheld database",
         [](ErrorLogTest* t) {
             // The temporary stream closes at the end of the statement, so the garbage is on disk
             // before the HotSync starts.
             std::ofstream(t->HandheldPath("MailDB.pdb"), std::ios::binary | std::ios::trunc) << "garbage";
         },
         nullptr, 0, {"Could not open the handheld database MailDB.", "damaged."}, true},
        {"a damaged mail database",
         [](ErrorLogTest* t) {
             std::ofstream(t->DataPath("mail.qsf"), std::ios::binary | std::ios::trunc) << "garbage garbage garbage";
         },
         nullptr, 0, {"File is not a database: mail.qsf.", "Restore the damaged database from a backup"}, true},
        {"a handheld record larger than a handheld holds",
         [](ErrorLogTest* t) {
             // The last record runs to the end of the file: made longer than any record can be.
             std::ofstream(t->HandheldPath("MailDB.pdb"), std::ios::binary | std::ios::app) << std::string(65505, 'x');
         },
         nullptr, 0,
         {"Could not open the handheld database MailDB.", "damaged.", "a damaged handheld database can be deleted"},
         true},
        {"no mapping template",
         [](ErrorLogTest* t) {
             // The mapping database goes together with its template, since the template is needed
             // only when that database has to be created. The result of remove is ignored, so a
             // side file that is not there does no harm.
             for (const char* file : {"PdaMap.qtf", "user/PdaMap.qsf", "user/PdaMap.qsf-wal", "user/PdaMap.qsf-shm"})
                 std::remove(t->DataPath(file).c_str());
         },
         nullptr, 0,
         {"File does not exist: PdaMap.qtf.", "Could not create the mapping database",
          "Put the mapping template PdaMap.qtf into the mail engine's data directory"},
         true},
        {"no configuration file", [](ErrorLogTest*) { unsetenv("PENDREL_INI"); }, nullptr, 0,
         {"Unable to find the configuration file PENDREL.INI", "Could not start the mail engine.",
          "Name the mail engine's configuration file PENDREL.INI in the variable PENDREL_INI"},
         true},
        {"a missing ID file",
         [this](ErrorLogTest*) {
             // Captures `this` to reach the fixture's env_. The new configuration names a key file
             // that this case does not create.
             env_.writeIni({{"MailFile", "mail.qsf"}, {"UserName", "CN=Ann Walker/O=Acme"}, {"KeyFileName", "ann.id"}});
         },
         nullptr, 0,
         {"The configured ID file does not exist", "ann.id", "Could not start the mail engine.",
          "Put the ID file named above back (from a backup), or name the user's ID file in the entry KeyFileName"},
         true},
        {"no conduit settings on this desktop", [](ErrorLogTest* t) {
             std::remove(t->DataPath("registry").c_str());
             WyRegistryReset();
         }, nullptr, 0,
         {"The mail conduit's settings could not be read or written.", "Setting: ",
          "set up the mail conduit for this user"},
         true},
        {"a custom folder that cannot be opened",
         [](ErrorLogTest*) { SetRegString(std::string(kUsers) + "\\Ann Walker\\Mail", "ViewFolderName", "Nowhere"); },
         nullptr, 0,
         {"Could not open the folder Nowhere in the mail database.", "file: mail.qsf.",
          "Check the custom folder \"Nowhere\" in the mail conduit's settings"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before arm: it undoes the files damaged by the previous case, and run later it
        // would undo this case's damage too.
        Restore();
        if (c.arm)
            c.arm(this);
        // Without arm, the named call is made to fail: "a full handheld" passes 0x4014 for
        // SyncWriteRec.
        const auto log = c.arm ? Run() : Run(1, c.status, c.function);
        // Cleared before the checks, since a failed ASSERT leaves the test at once and would
        // otherwise leave the write fault armed.
        EngTestClearFileFailures();
        // Set again after every case, though only "no configuration file" removes it; the cases
        // after that one need it.
        setenv("PENDREL_INI", env_.iniPath().c_str(), 1);
        std::vector<std::string> errors;
        bool ended = false;
        for (const auto& e : log) {
            if (e.activity == 22)
                errors.push_back(e.text);
            ended = ended || e.activity == 21;
        }
        EXPECT_EQ(ended, c.fatal);
        // An ASSERT, because errors[0] is read next and must exist. A failure here also skips the
        // remaining cases.
        ASSERT_EQ(errors.size(), 1u);
        const std::string& line = errors[0];
        std::size_t at = 0;
        for (const char* part : c.says) {
            // The search resumes at the start of the previous match, not its end, so parts may
            // overlap but may not come in reverse order. A missing part leaves the position alone,
            // and the later parts are still checked.
            const std::size_t found = line.find(part, at);
            EXPECT_NE(found, std::string::npos) << "\"" << part << "\" in: " << line;
            if (found != std::string::npos)
                at = found;
        }
        // The newline keeps the entry to a single line. The call names include the two that the
        // table makes fail, which must not reach the user.
        for (const char* developers : {"\n", "Trace", "SYNCERR", "::", "SyncOpenDB", "SyncWriteRec", "SyncReadNextModifiedRec", "Function:", "Call:", "reinstall"})
            EXPECT_EQ(line.find(developers), std::string::npos) << developers << " in: " << line;
    }
}
