// A server's tasks through the session: message queues, the server add-in with its status lines
// and timing tests, and event-log entries written to the log database.
#include "wylibtest.h"
#include "npendrel.h"
#include "npendrel_test.h"

#include <thread>

namespace {

using wytest::bytesOf;
using wytest::thrown;

class ServerTasks : public wytest::SessionTest {
protected:
    void TearDown() override {
        WYSetThrowAllErrors(0);
        EngTestUseRealClock();
        SessionTest::TearDown();
    }
    // Every engine status line as "task: text", in the order made.
    std::vector<std::string> engineLines() {
        std::vector<std::string> out;
        char task[256], text[256];
        for (DWORD i = 0; EngAddinGetStatusLine(i, task, sizeof task, text, sizeof text, nullptr) == 0; ++i)
            out.push_back(std::string(task) + ": " + text);
        return out;
    }
};

TEST_F(ServerTasks, QueueMadeWithoutHandleIsOpenedByName) {
    ASSERT_EQ(session_.CreateMessageQueue("Mover", nullptr), 0UL);  // made, nothing kept
    EXPECT_EQ(session_.CreateMessageQueue("mover", nullptr), static_cast<unsigned long>(ERR_QUEUE_EXISTS));
    WYMessageQueue reader;
    ASSERT_EQ(session_.GetMessageQueue("Mover", &reader), 0UL);
    EXPECT_EQ(session_.GetMessageQueue("Mover", nullptr), WYERR_NULL_POINTER);
    // Not open yet: the count throws the warning even with throw-all off.
    EXPECT_EQ(thrown([&] { reader.GetMessageCount(); }), WYWARN_NOT_OPEN);
    char buffer[16];
    unsigned long length = 7;
    EXPECT_EQ(reader.GetNextMessage(sizeof buffer, buffer, &length, 0), WYWARN_NOT_OPEN);
    EXPECT_EQ(reader.Close(), WYWARN_NOT_OPEN);
    ASSERT_EQ(reader.Open(), 0UL);
    EXPECT_EQ(reader.Open(), WYWARN_ALREADY_OPEN);

    WYMessageQueue writer;
    EXPECT_EQ(writer.Open(), WYERR_OBJECT_NOT_INITIALIZED);  // no body
    ASSERT_EQ(session_.CreateMessageQueue("Replies", 2, &writer), 0UL);  // returned open
    ASSERT_EQ(session_.GetMessageQueue("Mover", &writer), 0UL);
    ASSERT_EQ(writer.Open(), 0UL);
    char empty[] = "", hello[] = "hello";
    ASSERT_EQ(writer.PutMessage(empty, 1), 0UL);
    ASSERT_EQ(writer.PutMessage(hello, 9), 0UL);
    EXPECT_EQ(writer.PutMessage(nullptr, 1), WYERR_NULL_POINTER);
    // A message longer than the engine's 16-bit length is refused, not sent cut short; one of
    // the longest length arrives whole in a buffer larger than 16 bits can say.
    std::string longest(0xFFFF, 'x'), tooLong(0x10001, 'y');
    EXPECT_EQ(writer.PutMessage(&tooLong[0], 1), static_cast<unsigned long>(ERR_TOO_BIG));
    ASSERT_EQ(writer.PutMessage(&longest[0], 20), 0UL);  // before the others
    std::vector<char> large(0x10010);
    ASSERT_EQ(reader.GetNextMessage(static_cast<unsigned long>(large.size()), large.data(), &length, 0), 0UL);
    EXPECT_EQ(length, longest.size());
    EXPECT_TRUE(std::string(large.data(), length) == longest);
    EXPECT_EQ(reader.GetMessageCount(), 2UL);
    ASSERT_EQ(reader.GetNextMessage(sizeof buffer, buffer, &length, 0), 0UL);
    EXPECT_EQ(std::string(buffer, length), "hello");  // the higher priority first
    ASSERT_EQ(reader.GetNextMessage(sizeof buffer, buffer, &length, 0), 0UL);
    EXPECT_EQ(length, 0UL);

    // An empty queue is a warning, returned and never thrown.
    WYSetThrowAllErrors(1);
    EXPECT_EQ(reader.GetNextMessage(sizeof buffer, buffer, &length, 0), WYWARN_QUEUE_EMPTY);
    EXPECT_EQ(reader.GetNextMessage(sizeof buffer, buffer, &length, 10), WYWARN_QUEUE_EMPTY);
    WYSetThrowAllErrors(0);

    // A quit request from another thread's handle is seen here.
    std::thread([] {
        DHANDLE q = NULLHANDLE;
        ASSERT_EQ(EngQueueOpen("Mover", 0, &q), 0);
        EngQueuePutQuit(q);
        EngQueueClose(q, 0);
    }).join();
    EXPECT_EQ(reader.IsQuitPending(), 1);
    ASSERT_EQ(reader.Close(), 0UL);
    EXPECT_EQ(thrown([&] { reader.Quit(); }), WYWARN_NOT_OPEN);
}

TEST_F(ServerTasks, AddinStatusLinesByID) {
    WYServerAddin addin;
    ASSERT_EQ(session_.GetServerAddin("Mover", "Starting", &addin), 0UL);
    WYServerAddin second;
    EXPECT_EQ(session_.GetServerAddin("Other", "", &second), WYERR_ADDIN_INITIALIZED);
    EXPECT_EQ(bytesOf(addin.GetDefaultStatusLineText()), "Starting");

    unsigned long a = 0, b = 0, c = 0;
    ASSERT_EQ(addin.CreateStatusLine("Copy", "idle", &a), 0UL);
    ASSERT_EQ(addin.CreateStatusLine("Scan", "100% done", &b), 0UL);
    EXPECT_EQ(b, a + 1);
    ASSERT_EQ(addin.DeleteStatusLine(b), 0UL);
    ASSERT_EQ(addin.CreateStatusLine("Scan", "again", &c), 0UL);
    EXPECT_EQ(c, b + 1);  // a deleted line's ID is not given again
    EXPECT_EQ(addin.DeleteStatusLine(b), WYERR_BAD_STATUS_LINE_ID);
    EXPECT_EQ(addin.DeleteStatusLine(WYADDIN_DEFAULT_LINE_ID), WYERR_DEFAULT_STATUS_LINE);
    EXPECT_EQ(engineLines(), (std::vector<std::string>{"Mover: Starting", "Copy: idle", "Scan: again"}));

    // A new task name gives the line a new engine line with the same text and ID.
    ASSERT_EQ(addin.SetStatusLineTaskName(a, "Copier"), 0UL);
    WYString text, task;
    ASSERT_EQ(addin.GetStatusLineText(a, &text), 0UL);
    ASSERT_EQ(addin.GetStatusLineTaskName(a, &task), 0UL);
    EXPECT_EQ(bytesOf(text), "idle");
    EXPECT_EQ(bytesOf(task), "Copier");
    ASSERT_EQ(addin.SetStatusLineText(a, "50% copied"), 0UL);  // '%' shown as it is
    EXPECT_EQ(engineLines(), (std::vector<std::string>{"Mover: Starting", "Scan: again", "Copier: 50% copied"}));

    // A listed line becomes the default line: its ID turns into the default line's.
    unsigned long id = c;
    ASSERT_EQ(addin.SetDefaultStatusLine(&id), 0UL);
    EXPECT_EQ(id, WYADDIN_DEFAULT_LINE_ID);
    EXPECT_EQ(addin.GetStatusLineText(c, &text), WYERR_BAD_STATUS_LINE_ID);
    EXPECT_EQ(bytesOf(addin.GetDefaultStatusLineTaskName()), "Scan");
    addin.SetDefaultStatusLineText("working");
    addin.SetDefaultStatusLineTaskName("Scanner");
    EXPECT_EQ(engineLines(), (std::vector<std::string>{"Copier: 50% copied", "Scanner: working"}));

    // Closing the add-in (here by Term) removes its lines and frees the session for another.
    EXPECT_EQ(session_.Term(0), 0UL);
    EXPECT_EQ(session_.Init(env_.iniPath().c_str()), 0UL);
    EXPECT_TRUE(engineLines().empty());
    ASSERT_EQ(session_.GetServerAddin("Other", "", &second), 0UL);
}

TEST_F(ServerTasks, AddinLoopOnTheTestClock) {
    EngTestSetClock(1709294400, 0);  // 2024-03-01 12:00 UTC
    {
        WYServerAddin addin;
        ASSERT_EQ(session_.GetServerAddin("Ticker", "", &addin), 0UL);
        int minutes = 0, days = 0, seconds = 0;
        for (int step = 0; step < 2 * 24 * 60 && !addin.Idle(100); ++step) {  // a step per minute
            if (addin.HaveMinutesElapsed(90)) ++minutes;
            if (addin.HaveSecondsElapsed(600)) ++seconds;
            if (addin.IsNewDay()) ++days;
            if (step == 24 * 60) std::thread([] { EngAddinRequestTerminate("ticker"); }).join();
            EngTestAdvanceClock(60 * 100);
        }
        EXPECT_EQ(minutes, 16);  // one day of 90-minute turns
        EXPECT_EQ(seconds, 144);
        EXPECT_EQ(days, 1);
        EXPECT_NE(addin.ShouldAddinTerminate(), 0);
        addin.AppendLogMessage("stopped at 100%");
    }
    // The add-in is gone: the session takes a new one.
    WYServerAddin next;
    EXPECT_EQ(session_.GetServerAddin("Next", "", &next), 0UL);
}

TEST_F(ServerTasks, LogEntriesAreWrittenOnceAndReadBack) {
    WYLogEntry entry;
    ASSERT_EQ(session_.CreateLogEntry(&entry, "Backup"), 0UL);
    EXPECT_EQ(session_.CreateLogEntry(&entry, "Again"), WYERR_LOGENTRY_INVALID);
    EXPECT_EQ(entry.Append(WYString("a.qsf"), "Files"), 0UL);
    entry.SetLockEntry(1);
    EXPECT_EQ(entry.Append(WYString("b.qsf"), "Files"), 0UL);  // passes the lock: the item is closed
    EXPECT_EQ(entry.Append(WYString("c.qsf"), "Files"), static_cast<unsigned long>(ERR_LOCKED));
    entry.SetLockEntry(0);
    EXPECT_EQ(entry.Append(12.5, "Size"), 0UL);
    EXPECT_EQ(entry.Append(WYDatetime(TIMEDATE{{100, 2460371}}), "Started"), 0UL);
    EXPECT_EQ(thrown([&] { entry.Append(WYDatetime(), "Null"); }), WYERR_OBJECT_NOT_INITIALIZED);
    entry.SetLockEntry(1);
    ASSERT_EQ(session_.CompleteLogEntry(&entry), 0UL);
    EXPECT_EQ(entry.GetLockEntry(), 0);
    EXPECT_EQ(session_.CompleteLogEntry(&entry), WYERR_LOGENTRY_INVALID);
    EXPECT_EQ(session_.DiscardLogEntry(&entry), WYERR_LOGENTRY_INVALID);

    WYLogEntry dropped;
    ASSERT_EQ(session_.CreateLogEntry(&dropped, "Dropped"), 0UL);
    ASSERT_EQ(session_.DiscardLogEntry(&dropped), 0UL);
    ASSERT_EQ(session_.CreateLogEntry(&dropped, "Kept"), 0UL);  // free for a new entry
    ASSERT_EQ(session_.CompleteLogEntry(&dropped), 0UL);

    DBHANDLE db = NULLHANDLE;
    ASSERT_EQ(EngDbOpen(EVENT_LOG_DATABASE, &db), 0);
    DHANDLE table = NULLHANDLE;
    TIMEDATE until{};
    ASSERT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table), 0);
    std::vector<std::string> names;
    DWORD id = 0;
    for (BOOL more = EngIdTableScan(table, TRUE, &id); more; more = EngIdTableScan(table, FALSE, &id)) {
        NOTEHANDLE note = NULLHANDLE;
        ASSERT_EQ(EngNoteOpen(db, id, 0, &note), 0);
        char name[64];
        names.emplace_back(name, EngItemGetText(note, "EventName", name, sizeof name));
        if (names.back() == "Backup") {
            EXPECT_EQ(EngItemGetTextListCount(note, "Files"), 2);
            EXPECT_EQ(EngItemFind(note, "Size", 4, nullptr, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(EngItemFind(note, "Started", 7, nullptr, nullptr, nullptr, nullptr), 0);
        }
        EngNoteClose(note);
    }
    EngIdTableDestroy(table);
    EngDbClose(db);
    EXPECT_EQ(names, (std::vector<std::string>{"Backup", "Kept"}));

    // Without a started session: create and complete return, discard always throws.
    WYPendrelSession idle;
    EXPECT_EQ(idle.CreateLogEntry(&dropped, "X"), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(idle.CompleteLogEntry(&dropped), WYERR_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { idle.DiscardLogEntry(&dropped); }), WYERR_NOT_INITIALIZED);
}

}  // namespace
