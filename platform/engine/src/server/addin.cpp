// Server add-ins: each thread that calls these is one task of the server, with a default
// status line and further lines; idle, elapsed-time and new-day tests on the engine's clock;
// the terminate request; log messages written to the server's log database.
#include "engine.h"
#include "eventlog.h"
#include "npendrel_admin.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <strings.h>
#include <thread>

namespace eng {
namespace {

constexpr size_t kMaxText = 255;

// The handle table owns the line. Tasks and the list of lines keep just its handle and look it up
// at each use, so a deleted line is noticed, not followed.
struct StatusLine : Object {
    std::string taskName;
    std::string text;
};

// One thread's state. It is dropped at the engine's stop, and with it a terminate request made by
// name, which nothing else here takes back.
struct Task {
    DHANDLE handle = NULLHANDLE;
    DHANDLE defaultLine = NULLHANDLE;
    bool terminate = false;
    std::map<DWORD, int64_t> marks;  // interval in seconds -> start of its current interval
    int64_t day = -1;                // day number of the last IsNewDay call
};

// Holds the thread's id, not a pointer to its Task, so a task handle used after the tasks were
// cleared leads to a failed lookup and not to freed memory.
struct TaskObject : Object {
    std::thread::id thread;
};

struct Addins {
    std::map<std::thread::id, Task> tasks;
    std::vector<DHANDLE> lines;  // every status line, in the order made
    // Covers tasks made after the request too, since shouldTerminate reads it at each call; the
    // stop hook resets it.
    bool terminateAll = false;
    std::condition_variable_any woken;  // IdleFor waits on it with the engine lock
};

Addins& addins() {
    static auto* a = new Addins();  // never destroyed
    return *a;
}

void registerStopHook() {
    static bool registered = false;
    if (registered) return;
    addShutdownHook([] {
        Addins& a = addins();
        // Cleared before the wake-up below: a thread in EngAddinIdleFor looks for its own entry
        // when it wakes, and finding none is what ends its wait.
        a.tasks.clear();
        a.lines.clear();  // the handles go with the handle table
        a.terminateAll = false;
        a.woken.notify_all();
    });
    registered = true;
}

// The calling thread's task, made on first use.
Task& currentTask() {
    registerStopHook();
    Addins& a = addins();
    std::thread::id self = std::this_thread::get_id();
    // The lookup makes an empty Task for a new thread. References to map elements stay valid while
    // other threads add theirs, but not past the stop hook's clear.
    Task& t = a.tasks[self];
    if (!t.handle) {
        auto object = std::make_unique<TaskObject>();
        object->thread = self;
        t.handle = addHandle(Kind::Other, std::move(object));
    }
    return t;
}

Task* taskOf(DHANDLE handle) {
    auto* object = find<TaskObject>(handle, Kind::Other);
    if (!object) return nullptr;
    auto it = addins().tasks.find(object->thread);
    // The handle must also match the one the task has now: after a stop and a new start the same
    // thread has a new task, and an older handle must not reach it.
    return it == addins().tasks.end() || it->second.handle != handle ? nullptr : &it->second;
}

std::string cut(std::string s) {
    if (s.size() <= kMaxText) return s;
    // Steps back while the first byte to be dropped continues a UTF-8 character. With a three-byte
    // character at bytes 254 to 256, s[255] is a continuation byte, n becomes 254, and the whole
    // character is left out.
    size_t n = kMaxText;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // at a character boundary
    s.resize(n);
    return s;
}

std::string formatText(const char* format, va_list args) {
    if (!format) return {};
    char buffer[kMaxText + 1];
    // The result is the length the full text would need, not what was stored: for 300 bytes n is
    // 300 while the buffer holds 255 and a NUL, hence the min below.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) return {};
    return cut(std::string(buffer, std::min<size_t>(static_cast<size_t>(n), kMaxText)));
}

// Gives a status line the formatted text; nothing for a line that is not one.
void setText(DHANDLE line, const char* format, va_list args) {
    auto* l = find<StatusLine>(line, Kind::StatusLine);
    if (l) l->text = formatText(format, args);
}

bool shouldTerminate(const Task& t) { return t.terminate || addins().terminateAll; }

}  // namespace
}  // namespace eng

using eng::addins;

extern "C" {

DHANDLE EngAddinCreateStatusLine(const char* taskName) try {
    ENG_ENTRY_NOFAIL("EngAddinCreateStatusLine");
    if (!eng::started()) return NULLHANDLE;
    // Called for its side effect: it registers the stop hook, so that the list this line joins is
    // cleared at the stop.
    eng::currentTask();
    auto line = std::make_unique<eng::StatusLine>();
    line->taskName = eng::cut(taskName ? taskName : "");
    DHANDLE h = eng::addHandle(eng::Kind::StatusLine, std::move(line));
    // The position in this list is the index that EngAddinGetStatusLine takes.
    if (h) addins().lines.push_back(h);
    return h;
} ENG_CATCH_RETURN(NULLHANDLE)

void EngAddinDeleteStatusLine(DHANDLE line) try {
    ENG_ENTRY_NOFAIL("EngAddinDeleteStatusLine");
    if (!eng::find<eng::StatusLine>(line, eng::Kind::StatusLine)) return;
    eng::removeHandle(line);
    auto& lines = addins().lines;
    // Later lines move down one index: after the first of three is deleted, the former index 1 is
    // index 0.
    lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
    // Every task is checked, not just the caller's, because EngAddinSetDefaultStatusLine lets one
    // thread set another task's default line.
    for (auto& t : addins().tasks)
        if (t.second.defaultLine == line) t.second.defaultLine = NULLHANDLE;
} ENG_CATCH_VOID

void EngAddinSetStatusText(DHANDLE line, const char* format, ...) try {
    ENG_ENTRY_NOFAIL("EngAddinSetStatusText");
    va_list args;
    va_start(args, format);
    eng::setText(line, format, args);
    va_end(args);
} ENG_CATCH_VOID

BOOL EngAddinGetDefaultStatusLine(DHANDLE* task, DHANDLE* line) try {
    ENG_ENTRY_NOFAIL("EngAddinGetDefaultStatusLine");
    if (task) *task = NULLHANDLE;
    if (line) *line = NULLHANDLE;
    if (!eng::started()) return FALSE;
    // Makes the task on a thread's first call, so the task handle is filled in even when the
    // result is FALSE for want of a default line.
    eng::Task& t = eng::currentTask();
    if (task) *task = t.handle;
    if (line) *line = t.defaultLine;
    return t.defaultLine ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

void EngAddinSetDefaultStatusLine(DHANDLE task, DHANDLE line) try {
    ENG_ENTRY_NOFAIL("EngAddinSetDefaultStatusLine");
    eng::Task* t = eng::taskOf(task);
    // A null line passes this test and takes the task's default line away; a line that is not null
    // must be a live status line.
    if (!t || (line && !eng::find<eng::StatusLine>(line, eng::Kind::StatusLine))) return;
    t->defaultLine = line;
} ENG_CATCH_VOID

void EngAddinSetDefaultStatusText(const char* format, ...) try {
    ENG_ENTRY_NOFAIL("EngAddinSetDefaultStatusText");
    if (!eng::started()) return;
    va_list args;
    va_start(args, format);
    eng::setText(eng::currentTask().defaultLine, format, args);
    va_end(args);
} ENG_CATCH_VOID

void EngAddinLogMessage(const char* format, DWORD additional, ...) try {
    ENG_ENTRY_NOFAIL("EngAddinLogMessage");
    if (!eng::started() || !format) return;
    va_list args;
    // The format's arguments follow additional, the last named parameter, which va_start therefore
    // has to be given.
    va_start(args, additional);
    char buffer[1024];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
    if (additional != NOERROR) {
        // The code's message is added after a colon, or its number when there is no message: "Copy
        // failed" with a code of 5 that has no text becomes "Copy failed: error 5".
        const char* more = eng::messageText(ERR(additional));
        text += ": ";
        text += more ? more : "error " + std::to_string(ERR(additional));
    }
    std::string task;
    // The task is known by the name of its default line at this moment; without such a line the
    // document gets no "Task" item.
    if (auto* l = eng::find<eng::StatusLine>(eng::currentTask().defaultLine, eng::Kind::StatusLine)) task = l->taskName;
    std::vector<eng::LogItem> items = {{"Text", TYPE_TEXT, text}};
    if (!task.empty()) items.push_back({"Task", TYPE_TEXT, task});
    // A log message has no status to report its own failure with.
    (void)eng::writeLogDocument(items);
} ENG_CATCH_VOID

BOOL EngAddinIdle(void) try {
    ENG_ENTRY_NOFAIL("EngAddinIdle");
    // TRUE means stop working, so an add-in that loops until this is TRUE also ends once the
    // engine is stopped.
    if (!eng::started()) return TRUE;
    return eng::shouldTerminate(eng::currentTask()) ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

BOOL EngAddinIdleFor(DWORD delay) try {
    ENG_ENTRY_NOFAIL("EngAddinIdleFor");
    if (!eng::started()) return TRUE;
    eng::Task& t = eng::currentTask();
    // With the test clock set there is no real sleep, whatever the delay; the call just reports
    // the terminate state.
    if (!eng::testClockSet() && delay > 0 && !eng::shouldTerminate(t)) {
        std::thread::id self = std::this_thread::get_id();
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        // The wait gives up the engine lock while it sleeps, so other threads can enter the engine
        // and even stop it. The reference t may be dead afterwards, which is why the task is
        // looked up again by thread id.
        addins().woken.wait_until(eng_scope_.lock(), until, [&] {
            // Checked again after each wake-up, as a request aimed at another task wakes this
            // thread too; it then sleeps on to the same deadline.
            auto it = addins().tasks.find(self);
            return !eng::started() || it == addins().tasks.end() || eng::shouldTerminate(it->second);
        });
        auto it = addins().tasks.find(self);
        return it == addins().tasks.end() || eng::shouldTerminate(it->second) ? TRUE : FALSE;
    }
    return eng::shouldTerminate(t) ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

BOOL EngAddinSecondsElapsed(DWORD seconds) try {
    ENG_ENTRY_NOFAIL("EngAddinSecondsElapsed");
    if (!eng::started()) return FALSE;
    eng::Task& t = eng::currentTask();
    int64_t now = eng::nowHundredths();
    // Marks are kept by interval length, so two places in one task that ask for the same number of
    // seconds share one mark, and the first to get TRUE restarts it for both.
    auto it = t.marks.find(seconds);
    if (it == t.marks.end()) {
        // The first call only starts the interval, except that an interval of 0 has always
        // elapsed.
        t.marks[seconds] = now;
        return seconds == 0 ? TRUE : FALSE;
    }
    if (now - it->second < static_cast<int64_t>(seconds) * 100) return FALSE;
    // The next interval runs from this call, not from when the last one fell due: with 60 seconds
    // and a mark at 1000, a call at 7500 returns TRUE and the next is due at 13500, not 13000.
    it->second = now;
    return TRUE;
} ENG_CATCH_RETURN(FALSE)

BOOL EngAddinIsNewDay(void) try {
    ENG_ENTRY_NOFAIL("EngAddinIsNewDay");
    if (!eng::started()) return FALSE;
    eng::Task& t = eng::currentTask();
    int64_t h = eng::nowHundredths();
    // Rounds down for times before day 0 as well: -1 gives day -1, where plain division would give
    // 0 and merge it with the day after.
    int64_t day = h >= 0 ? h / eng::kHundredthsPerDay : -((-h + eng::kHundredthsPerDay - 1) / eng::kHundredthsPerDay);
    // A task's first call only records the day and returns FALSE.
    bool isNew = t.day >= 0 && day != t.day;
    t.day = day;
    return isNew ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

BOOL EngAddinShouldTerminate(void) try {
    ENG_ENTRY_NOFAIL("EngAddinShouldTerminate");
    if (!eng::started()) return TRUE;
    return eng::shouldTerminate(eng::currentTask()) ? TRUE : FALSE;
} ENG_CATCH_RETURN(FALSE)

void EngAddinRequestTerminate(const char* taskName) try {
    ENG_ENTRY_NOFAIL("EngAddinRequestTerminate");
    if (!taskName) {
        // No name means every task, those without a default line included.
        addins().terminateAll = true;
    } else {
        for (auto& t : addins().tasks) {
            // A task is matched by its default line's name, ignoring case. One without a default
            // line cannot be reached by name, and several with the same name are all told to end.
            auto* l = eng::find<eng::StatusLine>(t.second.defaultLine, eng::Kind::StatusLine);
            if (l && strcasecmp(l->taskName.c_str(), taskName) == 0) t.second.terminate = true;
        }
    }
    addins().woken.notify_all();
} ENG_CATCH_VOID

STATUS EngAddinGetStatusLine(DWORD index, char* taskName, WORD taskSize, char* text, WORD textSize,
                             BOOL* isDefault) try {
    ENG_ENTRY("EngAddinGetStatusLine");
    if ((taskName && !taskSize) || (text && !textSize)) return ERR_BAD_PARAM;
    // Callers can list the lines by counting up from 0 until ERR_NOT_FOUND; a deletion in between
    // shifts the indexes.
    const auto& lines = addins().lines;
    if (index >= lines.size()) return ERR_NOT_FOUND;
    auto* l = eng::find<eng::StatusLine>(lines[index], eng::Kind::StatusLine);
    if (!l) return ERR_NOT_FOUND;
    if (taskName) eng::copyText(l->taskName, taskName, taskSize);
    if (text) eng::copyText(l->text, text, textSize);
    if (isDefault) {
        *isDefault = FALSE;
        // TRUE if the line is the default of any task, not just of the calling one.
        for (const auto& t : addins().tasks)
            if (t.second.defaultLine == lines[index]) *isDefault = TRUE;
    }
    return NOERROR;
} ENG_CATCH

}  // extern "C"
