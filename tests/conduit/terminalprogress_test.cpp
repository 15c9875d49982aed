// What `hotsync` prints while a HotSync runs: at a terminal each pass of the conduit is a line
// with its counter, brought up to date as the pass goes on; written to a file or a pipe, the
// output holds the HotSync log alone.
#include "reliability_fixture.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace conduittest;

namespace {

class TerminalProgressTest : public ReliabilityTest {
protected:
    void AddInboxMessage(const std::string& subject)
    {
        UseDatabase("mail.qsf", [&](WYDatabase& db) {
            WYDocument doc;
            ASSERT_EQ(db.CreateDocument(&doc), 0UL);
            WYText text;
            text << WYString(subject.c_str());
            doc.CreateItem(WYString("Subject"), text, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            ASSERT_EQ(doc.Save(0), 0UL);
            WYViewFolder inbox;
            ASSERT_EQ(db.GetViewFolder("($Inbox)", &inbox), 0UL);
            ASSERT_EQ(inbox.FolderAddDocument(doc.GetNoteID()), 0UL);
            doc.Close();
        });
    }

    // Everything the hotsync program prints, at a terminal or into a pipe; its exit status in *status.
    std::string RunProgram(bool terminal, int* status)
    {
        int fd = -1;
        pid_t child = -1;
        if (terminal) {
            child = forkpty(&fd, nullptr, nullptr, nullptr);
        } else {
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0)
                return std::string();
            child = fork();
            if (child == 0) {
                dup2(pipeEnds[1], 1);
                close(pipeEnds[0]);
            }
            close(pipeEnds[1]);
            fd = pipeEnds[0];
        }
        if (child == 0) {
            execl(wytest::build::hotsyncProgram, "hotsync", "--conduit", wytest::build::conduitModule, "--handheld",
                  handheld_.c_str(), "--user", user_.c_str(), "--folder", userFolder_.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string printed;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got > 0)
                printed.append(buffer, static_cast<std::size_t>(got));
            else if (!(got < 0 && errno == EINTR))
                break;  // the end, or EIO once the terminal's other side has gone
        }
        close(fd);
        waitpid(child, status, 0);
        return printed;
    }
};

}  // namespace

TEST_F(TerminalProgressTest, EachPassShowsItsCounterAtATerminalAndNothingElsewhere)
{
    MakeDesktop();
    for (int n = 0; n < 12; ++n)
        AddInboxMessage("Bulk " + std::to_string(n));
    int status = -1;
    const std::string shown = RunProgram(true, &status);
    EXPECT_EQ(status, 0) << shown;
    // The pass's line, its counter written over in place as it goes (the first item shows 2),
    // up to the last message.
    EXPECT_EQ(shown.find("... Sending Inbox to the handheld\r... Sending Inbox to the handheld: Message 2 of 18\033[K"),
              0u)
        << shown;
    EXPECT_NE(shown.find("\r... Sending Inbox to the handheld: Message 18 of 18\033[K\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("20\tPendrel Mail"), std::string::npos) << shown;

    for (int n = 12; n < 24; ++n)
        AddInboxMessage("Bulk " + std::to_string(n));
    const std::string written = RunProgram(false, &status);
    EXPECT_EQ(status, 0) << written;
    EXPECT_EQ(written.find("..."), std::string::npos) << written;
    EXPECT_EQ(written.find("Message"), std::string::npos) << written;
    EXPECT_NE(written.find("20\tPendrel Mail\n"), std::string::npos) << written;
}
