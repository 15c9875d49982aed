// Several threads drive the library and the engine at once: sessions started on many threads
// together, each thread with its own session writing and reading documents in a database of
// its own and in one they share, formatting statuses and failing assertions, while another
// thread flips the throw-all switch. Run under ThreadSanitizer as well (a build with
// -fsanitize=thread) to find data races.
#include "wylibtest.h"
#include "npendrel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using wytest::bytesOf;

namespace {

constexpr int kWorkers = 4;
constexpr int kDocuments = 6;

// The status of an operation, whether it returned or threw it (another thread may have turned
// the throw-all switch on).
template <typename F>
unsigned long statusOf(F&& f) {
    try {
        return f();
    } catch (unsigned long status) {
        return status;
    }
}

// Everything a worker found wrong, reported on the main thread (gtest's assertions are
// not made for other threads).
struct Findings {
    std::vector<std::string> problems;
    void check(bool ok, const std::string& what) {
        if (!ok) problems.push_back(what);
    }
};

// A database handle of the file, created when missing, opened.
unsigned long openDatabase(WYPendrelSession& session, const std::string& file, WYDatabase* db) {
    const STATUS created = EngDbCreate(file.c_str(), 0, FALSE, 0, 0, 0);
    if (created != NOERROR && (created & ERR_MASK) != (ERR_DB_EXISTS & ERR_MASK)) return created;
    unsigned long status = statusOf([&] { return session.GetDatabase(file.c_str(), db, ""); });
    if (status == 0) status = statusOf([&] { return db->Open(); });
    return status;
}

// Writes documents into the database and reads each back by its note ID.
void writeAndRead(WYDatabase& db, const std::string& tag, Findings* findings) {
    std::vector<NOTEID> ids;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string subject = tag + "-" + std::to_string(i);
        WYDocument doc;
        WYText text;
        unsigned long status = statusOf([&] { return db.CreateDocument(&doc); });
        if (status == 0) status = statusOf([&] { return doc.SetForm(WYString("Memo")); });
        if (status == 0)
            status = statusOf([&] {
                return doc.CreateItem(WYString("Subject"), &text, 0, WYITEMOPTION_REPLACE_EXISTING);
            });
        if (status == 0) status = statusOf([&] { return text.Append(WYString(subject.c_str())); });
        if (status == 0) status = statusOf([&] { return doc.Save(0); });
        findings->check(status == 0, tag + ": writing a document gave " + std::to_string(status));
        if (status == 0) ids.push_back(doc.GetNoteID());
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        WYDocument doc;
        WYText text;
        unsigned long status = statusOf([&] { return db.GetDocument(ids[i], &doc); });
        if (status == 0) status = statusOf([&] { return doc.Open(0); });
        if (status == 0) status = statusOf([&] { return doc.GetItem(WYString("Subject"), &text); });
        const std::string expected = tag + "-" + std::to_string(i);
        findings->check(status == 0 && text.GetCount() == 1 && bytesOf(text[0]) == expected,
                        tag + ": reading back document " + std::to_string(i));
    }
}

// Status texts, and an assertion whose text the message function of this thread keeps.
void formatStatuses(int worker, Findings* findings) {
    char buffer[128];
    WYGetErrorMessageText(0xC0000028UL, buffer, sizeof buffer, 0);
    findings->check(std::string(buffer) == "Insufficient memory", "library message");
    WYGetErrorMessageText(ERR_ITEM_NOT_FOUND, buffer, sizeof buffer, 0);
    findings->check(buffer[0] != 0, "engine message");
    const std::string expression = "worker " + std::to_string(worker);
    unsigned long thrown = 0;
    try {
        WYAssert(0, expression.c_str(), "threads", static_cast<unsigned>(worker));
    } catch (unsigned long status) {
        thrown = status;
    }
    findings->check(thrown == 0xC0000001UL, "assertion thrown");
    char text[512];
    WYGetErrorMessageText(0xC0000001UL, text, sizeof text, 0);
    findings->check(std::strstr(text, ("Expression: " + expression + "\n").c_str()) != nullptr,
                    "this thread's assertion text: " + std::string(text));
}

}  // namespace

// Sessions started and stopped on several threads at once: every start prepares the process
// before another thread goes on, and each thread can use the library at once.
TEST(Threads, SessionsStartAndStopTogether) {
    wytest::TestEnv env;
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> ready{0};
        std::vector<Findings> findings(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                ++ready;
                while (ready.load() < kWorkers) std::this_thread::yield();
                WYPendrelSession session;
                const unsigned long started = session.Init(env.iniPath().c_str());
                findings[w].check(started == 0, "start gave " + std::to_string(started));
                if (started) return;
                {
                    const WYString text("ready");
                    findings[w].check(bytesOf(text) == "ready" && text.GetLength() == 5, "a string at once");
                }
                findings[w].check(session.Term(1) == 0, "stop");
            });
        }
        for (std::thread& t : workers) t.join();
        for (const Findings& f : findings)
            for (const std::string& p : f.problems) ADD_FAILURE() << p;
        EXPECT_EQ(WYIsPendrelInitialized(), 0);
    }
}

TEST(Threads, SessionsOnSeveralThreadsWorkAtOnce) {
    wytest::TestEnv env;
    WYPendrelSession main;
    ASSERT_EQ(main.Init(env.iniPath().c_str()), 0UL);
    {
        WYDatabase shared;
        ASSERT_EQ(openDatabase(main, "shared.qsf", &shared), 0UL);
    }

    std::atomic<bool> done{false};
    std::thread toggler([&] {
        for (int i = 0; !done.load(); ++i) {
            WYSetThrowAllErrors(i & 1);
            (void)WYGetThrowAllErrors();
            std::this_thread::yield();
        }
        WYSetThrowAllErrors(0);
    });

    std::vector<Findings> findings(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            Findings& found = findings[w];
            // Half the workers start sessions of their own, half thread sessions.
            WYPendrelSession session;
            const bool own = (w % 2) == 0;
            const unsigned long started =
                own ? statusOf([&] { return session.Init(env.iniPath().c_str()); })
                    : statusOf([&] { return session.InitThread(); });
            found.check(started == 0, "start gave " + std::to_string(started));
            if (started) return;
            {
                const std::string tag = "w" + std::to_string(w);
                WYDatabase mine;
                unsigned long status = openDatabase(session, tag + ".qsf", &mine);
                found.check(status == 0, tag + ": own database gave " + std::to_string(status));
                if (status == 0) writeAndRead(mine, tag, &found);
                WYDatabase shared;
                status = openDatabase(session, "shared.qsf", &shared);
                found.check(status == 0, tag + ": shared database gave " + std::to_string(status));
                if (status == 0) writeAndRead(shared, tag + "s", &found);
                formatStatuses(w, &found);
            }
            const unsigned long stopped = own ? session.Term(1) : statusOf([&] { return session.TermThread(); });
            found.check(stopped == 0, "stop gave " + std::to_string(stopped));
        });
    }
    for (std::thread& t : workers) t.join();
    done = true;
    toggler.join();
    for (int w = 0; w < kWorkers; ++w)
        for (const std::string& p : findings[w].problems) ADD_FAILURE() << "worker " << w << ": " << p;

    {
        WYDatabase shared;
        ASSERT_EQ(openDatabase(main, "shared.qsf", &shared), 0UL);
        WYDocumentArray documents;
        ASSERT_EQ(shared.GetDocuments(&documents), 0UL);
        EXPECT_EQ(documents.GetCount(), static_cast<unsigned long>(kWorkers * kDocuments));
    }
    EXPECT_EQ(main.Term(1), 0UL);
}
