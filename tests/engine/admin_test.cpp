// Message queues between threads, server add-ins (status lines, timing on the test clock, the
// terminate request, log messages) and event-log entries read back from the log database.
#include "storage.h"
#include "storage_fixture.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace {

// Exercises message queues, the status lines and clock of add-ins, and event-log entries, some of
// them across threads. Queue handles opened through the fixture are collected and closed before
// the storage underneath is torn down. Log tests write through the engine, read the stored
// documents back as raw bytes, and compare these with values built by the helpers below the class.
class Admin : public EngineStorage {
protected:
    void TearDown() override {
        for (DHANDLE q : queues_) EngQueueClose(q, 0);
        EngineStorage::TearDown();
    }
    // Records the handle so that TearDown closes it. A test that closes such a handle itself must
    // also take it out of queues_.
    DHANDLE openQueue(const char* name) {
        DHANDLE q = NULLHANDLE;
        EXPECT_EQ(EngQueueOpen(name, 0, &q), 0);
        if (q) queues_.push_back(q);
        return q;
    }
    // The documents of the log database, each as its items' raw values by name.
    std::vector<std::map<std::string, std::string>> logDocuments() {
        std::vector<std::map<std::string, std::string>> out;
        DBHANDLE db = openDb(EVENT_LOG_DATABASE);
        if (!db) return out;
        DHANDLE table = NULLHANDLE;
        TIMEDATE until{};
        // A zero start time asks for every document, whenever it was modified.
        EXPECT_EQ(EngDbGetModifiedNoteIds(db, NOTE_CLASS_DOCUMENT, TIMEDATE{{0, 0}}, &until, &table), 0);
        for (DWORD id : ids(table)) {
            NOTEHANDLE n = open(db, id);
            std::map<std::string, std::string> items;
            // Each value keeps its leading type word. Items of the same name would overwrite each
            // other here, so a list has to be stored as one item to compare equal.
            for (const eng::Item& item : eng::findNote(n)->items)
                items[item.name] = std::string(reinterpret_cast<const char*>(eng::itemValue(item)), item.length);
            out.push_back(std::move(items));
        }
        EngIdTableDestroy(table);
        return out;
    }
    std::vector<DHANDLE> queues_;
};

std::string typed(WORD type, const void* bytes, size_t size) {
    // The type word goes low byte first: 0x0500 becomes the bytes 00 05. The braces make a string
    // of exactly two characters, even where one is zero.
    std::string v = {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8)};
    return v + std::string(static_cast<const char*>(bytes), size);
}
std::string textOf(const std::string& s) { return typed(TYPE_TEXT, s.data(), s.size()); }

TEST_F(Admin, QueueOrdersByPriorityIsBoundedAndReportsEmpty) {
    ASSERT_EQ(EngQueueCreate("Jobs", 3, 0), 0);
    EXPECT_EQ(EngQueueCreate("jobs", 0, 0), ERR_QUEUE_EXISTS);  // names compare without case
    DHANDLE none = NULLHANDLE;
    EXPECT_EQ(EngQueueOpen("Other", 0, &none), ERR_QUEUE_NOT_FOUND);
    DHANDLE q = openQueue("JOBS");
    ASSERT_EQ(EngQueuePut(q, 1, "low", 3, 0), 0);
    ASSERT_EQ(EngQueuePut(q, 5, "high", 4, 0), 0);
    // An empty message is a real one: it takes the third and last place, so the next put finds the
    // queue full despite its higher priority.
    ASSERT_EQ(EngQueuePut(q, 1, "", 0, 0), 0);
    EXPECT_EQ(EngQueuePut(q, 9, "over", 4, 0), ERR_QUEUE_FULL);
    EXPECT_EQ(EngQueueGetCount(q), 3);

    char buf[8];
    WORD len = 99;
    EXPECT_EQ(EngQueueGet(q, buf, 2, 0, 0, &len), ERR_RESULT_TOO_LONG);  // kept for a bigger buffer
    EXPECT_EQ(len, 4);
    std::vector<std::string> got;
    while (EngQueueGet(q, buf, sizeof buf, 0, 0, &len) == 0) got.emplace_back(buf, len);
    // "high" has priority 5 and comes first; the two of priority 1 keep the order in which they
    // were put.
    EXPECT_EQ(got, (std::vector<std::string>{"high", "low", ""}));
    EXPECT_EQ(EngQueueGet(q, buf, sizeof buf, QUEUE_WAIT, 20, &len), ERR_QUEUE_EMPTY);
    EXPECT_EQ(len, 0);

    // The queue outlives its handles.
    ASSERT_EQ(EngQueuePut(q, 0, "kept", 4, 0), 0);
    ASSERT_EQ(EngQueueClose(q, 0), 0);
    // The handle is already closed, so TearDown must not close it again.
    queues_.clear();
    EXPECT_EQ(EngQueueGetCount(q), 0);  // a closed handle counts nothing
    EXPECT_EQ(EngQueueGetCount(openQueue("Jobs")), 1);
}

TEST_F(Admin, QueueCarriesMessagesBetweenThreadsAndQuitWakesTheReader) {
    ASSERT_EQ(EngQueueCreate("work", 4, 0), 0);
    DHANDLE reader = openQueue("work");
    constexpr int kProducers = 3, kEach = 50;
    std::vector<std::thread> producers;
    std::atomic<int> fullSeen{0};
    for (int p = 0; p < kProducers; ++p) {
        // p is captured by value because the loop changes it while the threads run. Each producer
        // opens its own handle to the same queue.
        producers.emplace_back([&, p] {
            DHANDLE q = NULLHANDLE;
            ASSERT_EQ(EngQueueOpen("work", 0, &q), 0);
            for (int i = 0; i < kEach; ++i) {
                std::string m = std::to_string(p) + ":" + std::to_string(i);
                STATUS st;
                // A full queue refuses the message, so the same one is put again until the reader
                // has made room. With 150 messages and 4 places, producers depend on the reader
                // running alongside.
                while ((st = EngQueuePut(q, 0, m.data(), static_cast<WORD>(m.size()), 0)) == ERR_QUEUE_FULL) {
                    ++fullSeen;
                    std::this_thread::yield();
                }
                ASSERT_EQ(st, 0);
            }
            EngQueueClose(q, 0);
        });
    }
    std::set<std::string> received;
    char buf[32];
    WORD len = 0;
    // Texts such as "2:49" are unique, so the set reaches 150 only once all have arrived. A lost
    // message would let the wait run out and fail the assertion below.
    while (received.size() < kProducers * kEach) {
        STATUS st = EngQueueGet(reader, buf, sizeof buf, QUEUE_WAIT, 5000, &len);
        ASSERT_EQ(st, 0);
        received.emplace(buf, len);
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(received.size(), static_cast<size_t>(kProducers * kEach));  // each once, none lost

    // A reader waiting on the empty queue wakes at a quit request.
    std::atomic<STATUS> woke{0};
    std::thread waiter([&] {
        DHANDLE q = NULLHANDLE;
        EngQueueOpen("work", 0, &q);
        woke = EngQueueGet(q, buf, sizeof buf, QUEUE_WAIT, 60000, &len);
        EngQueueClose(q, 0);
    });
    // Gives the waiter time to block first, so that the quit request has to wake it. buf and len
    // are shared with that thread and must not be touched here before the join.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(EngQueueIsQuitPending(reader));
    // Sent through the reader's handle, yet it wakes a thread waiting on another handle: the quit
    // state belongs to the queue.
    EngQueuePutQuit(reader);
    waiter.join();
    EXPECT_EQ(woke.load(), ERR_QUEUE_QUIT);
    EXPECT_TRUE(EngQueueIsQuitPending(reader));
}

TEST_F(Admin, AddinLoopRunsOnTheTestClock) {
    DHANDLE task = NULLHANDLE, current = NULLHANDLE;
    EXPECT_FALSE(EngAddinGetDefaultStatusLine(&task, &current));
    DHANDLE line = EngAddinCreateStatusLine("Counter");
    ASSERT_NE(line, NULLHANDLE);
    EngAddinSetDefaultStatusLine(task, line);
    EXPECT_TRUE(EngAddinGetDefaultStatusLine(&task, &current));
    EXPECT_EQ(current, line);

    // The loop of an add-in: work once every 60 seconds, notice the new day, stop when told.
    int runs = 0, newDays = 0;
    for (int tick = 0; tick < 48 * 60; ++tick) {  // two days in minutes
        if (EngAddinIdleFor(1000)) break;
        // True once per hour of clock time, which is every 60 ticks.
        if (EngAddinSecondsElapsed(60 * 60)) {
            ++runs;
            EngAddinSetDefaultStatusText("%s %d", "Runs:", runs);
        }
        if (EngAddinIsNewDay()) ++newDays;
        // One minute in hundredths of a second; 2,880 such steps make the two days.
        EngTestAdvanceClock(60 * 100);
    }
    // Hours complete at ticks 60, 120 and so on up to 2,820, which makes 47. The 48th would fall
    // on tick 2,880, after the loop has ended.
    EXPECT_EQ(runs, 47);     // the first hour starts at the first call
    EXPECT_EQ(newDays, 2);   // 12:00 on day 1 to 12:00 on day 3
    char name[256], text[256];
    BOOL isDefault = FALSE;
    ASSERT_EQ(EngAddinGetStatusLine(0, name, sizeof name, text, sizeof text, &isDefault), 0);
    EXPECT_STREQ(name, "Counter");
    EXPECT_STREQ(text, "Runs: 47");
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(EngAddinGetStatusLine(1, name, sizeof name, text, sizeof text, nullptr), ERR_NOT_FOUND);

    // The terminate request reaches the task by its name, also from another thread.
    EXPECT_FALSE(EngAddinShouldTerminate());
    // Joining at once ensures the request has been made before the check. This name matches no
    // status line of the task, so nothing stops; the next one matches without regard to case.
    std::thread([] { EngAddinRequestTerminate("other"); }).join();
    EXPECT_FALSE(EngAddinIdle());
    std::thread([] { EngAddinRequestTerminate("COUNTER"); }).join();
    EXPECT_TRUE(EngAddinIdle());
    EXPECT_TRUE(EngAddinShouldTerminate());

    // Deleting the line also ends its role as the default and empties the list of lines.
    EngAddinDeleteStatusLine(line);
    EXPECT_FALSE(EngAddinGetDefaultStatusLine(&task, &current));
    EXPECT_EQ(EngAddinGetStatusLine(0, name, sizeof name, text, sizeof text, nullptr), ERR_NOT_FOUND);
}

TEST_F(Admin, IdleForWaitsOnTheRealClockUntilTerminated) {
    EngTestUseRealClock();
    DHANDLE task = NULLHANDLE;
    EngAddinGetDefaultStatusLine(&task, nullptr);
    EngAddinSetDefaultStatusLine(task, EngAddinCreateStatusLine("Sleeper"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(EngAddinIdleFor(30));
    // The bound is 5 ms below the requested 30 to leave room for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // With a null name the request still reaches the task sleeping in the other thread.
        EngAddinRequestTerminate(nullptr);
    });
    EXPECT_TRUE(EngAddinIdleFor(60000));  // woken long before the delay
    stopper.join();
}

TEST_F(Admin, LogEntriesAndMessagesAreDocumentsOfTheLogDatabase) {
    WORD entry = 0;
    ASSERT_EQ(EngEventLogCreate("Backup", &entry), 0);
    ASSERT_NE(entry, 0);
    const double size = 42.5, more = 7;
    // An hour before the test clock, so that "Started" can't be confused with the entry's own
    // "Time".
    const TIMEDATE when = engineTime(kClock - 3600);
    ASSERT_EQ(EngEventLogAppendText(entry, 0, "Files", "a.qsf"), 0);
    ASSERT_EQ(EngEventLogAppendText(entry, 1, "Files", "b.qsf"), 0);
    EXPECT_EQ(EngEventLogAppendText(entry, 0, "files", "c.qsf"), ERR_LOCKED);  // locked by the last append
    ASSERT_EQ(EngEventLogAppendNumber(entry, 0, "Size", &size), 0);
    ASSERT_EQ(EngEventLogAppendNumber(entry, 0, "Size", &more), 0);
    EXPECT_EQ(EngEventLogAppendText(entry, 0, "Size", "big"), ERR_ODS_TYPE);  // one type per item
    ASSERT_EQ(EngEventLogAppendTime(entry, 0, "Started", &when), 0);
    EXPECT_EQ(EngEventLogAppendText(0, 0, "X", "y"), ERR_BAD_HANDLE);

    // A failed write keeps the entry begun: it is written on the next try.
    EngTestFailCall("EngNoteUpdate", 1, ERR_DISK_FULL);
    EXPECT_EQ(EngEventLogComplete(entry), ERR_DISK_FULL);
    ASSERT_EQ(EngEventLogComplete(entry), 0);
    EXPECT_EQ(EngEventLogComplete(entry), ERR_BAD_HANDLE);

    WORD dropped = 0;
    ASSERT_EQ(EngEventLogCreate("Dropped", &dropped), 0);
    // A discarded entry leaves no document, hence three in the log: the backup and the two
    // messages.
    ASSERT_EQ(EngEventLogDiscard(dropped), 0);
    EXPECT_EQ(EngEventLogDiscard(dropped), ERR_BAD_HANDLE);

    DHANDLE task = NULLHANDLE;
    EngAddinGetDefaultStatusLine(&task, nullptr);
    EngAddinSetDefaultStatusLine(task, EngAddinCreateStatusLine("Mover"));
    // The percent sign is in the argument, not in the format, and must come through unchanged.
    EngAddinLogMessage("%s", NOERROR, "100% done");
    EngAddinLogMessage("%s", ERR_DISK_FULL, "stopped");

    auto docs = logDocuments();
    ASSERT_EQ(docs.size(), 3u);
    // Nothing advances the test clock in this test, so all three documents carry the same time.
    const TIMEDATE now = engineTime(kClock);
    for (auto& d : docs) {
        EXPECT_EQ(d["Form"], textOf("Event"));
        EXPECT_EQ(d["Time"], typed(TYPE_TIME, &now, sizeof now));
    }
    auto& e = docs[0];
    EXPECT_EQ(e["EventName"], textOf("Backup"));
    // After the type word come the count 2, the lengths 5 and 5, and then the texts with no
    // terminators between them.
    std::string files = typed(TYPE_TEXT_LIST, "\x02\x00\x05\x00\x05\x00", 6) + "a.qsfb.qsf";
    EXPECT_EQ(e["Files"], files);
    // The count 2 and a zero word precede the two doubles, 42.5 and 7, in the order they were
    // appended.
    std::string sizes = typed(TYPE_NUMBER_RANGE, "\x02\x00\x00\x00", 4);
    sizes += std::string(reinterpret_cast<const char*>(&size), 8) + std::string(reinterpret_cast<const char*>(&more), 8);
    EXPECT_EQ(e["Size"], sizes);
    EXPECT_EQ(e["Started"], typed(TYPE_TIME, &when, sizeof when));
    EXPECT_EQ(docs[1]["Text"], textOf("100% done"));
    EXPECT_EQ(docs[1]["Task"], textOf("Mover"));
    // Eleven bytes are the type word's 2 plus the 9 characters of "stopped: ".
    EXPECT_EQ(docs[2]["Text"].substr(0, 11), textOf("stopped: "));
    EXPECT_GT(docs[2]["Text"].size(), 11u);  // with the status's text
}

}  // namespace
