// Status words: the throw-all switch, message texts, assertions and the fatal-exit handlers.
#include "wycoreint.h"
#include "wylibrary.h"
#include "npendrel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

// The throw-all switch is one for the whole process, read and written by any thread; it
// orders nothing else, so relaxed access is enough.
std::atomic<int> g_throwAll{0};
// The text of the last assertion that failed on this thread: the message function of the
// thread that caught 0xC0000001 gives that thread's text, never one another thread is writing.
thread_local char t_assertionText[512] = {0};
std::once_flag g_handlersInstalled;
// The library status last given a detail on this thread, and the detail (wy::SetStatusDetail).
thread_local std::uint32_t t_detailStatus = 0;
thread_local char t_detailText[512] = {0};
thread_local int t_forcedThrowDepth = 0;

// The engine's text of an engine status in the caller's buffer, or 0 when it has none. The
// message of the thread's last failure names the file it concerns ("Disk full: mail.box", the
// configuration file that was not found); it stands for the plain text when it is this status's.
unsigned long EngineMessage(unsigned code, char* buffer, unsigned long size) {
    char work[2048];
    WORD length = 0;
    if ((EngMiscGetLastError(work, sizeof work) & 0x3FFFu) == code)
        length = static_cast<WORD>(std::strlen(work));
    else
        length = EngMiscLoadString(0, static_cast<WORD>(code), work, sizeof work);
    if (length == 0) return 0;
    const WORD out = EngIntlTranslate(1, work, length, buffer, static_cast<WORD>(size));
    if (out == 0) {
        buffer[0] = 0;
        return 0;
    }
    const WORD end = out < size ? out : static_cast<WORD>(size - 1);
    buffer[end] = 0;
    return end;
}

}  // namespace

namespace wy {

ThrowAllScope::ThrowAllScope() { ++t_forcedThrowDepth; }
ThrowAllScope::~ThrowAllScope() { --t_forcedThrowDepth; }

bool ThrowingErrors() { return g_throwAll.load(std::memory_order_relaxed) != 0 || t_forcedThrowDepth > 0; }

void SetStatusDetail(unsigned long status, const std::string& detail) {
    t_detailStatus = detail.empty() ? 0 : static_cast<std::uint32_t>(status);
    std::snprintf(t_detailText, sizeof t_detailText, "%s", detail.c_str());
}

}  // namespace wy

int WYGetThrowAllErrors() { return g_throwAll.load(std::memory_order_relaxed); }

void WYSetThrowAllErrors(int on) { g_throwAll.store(on ? 1 : 0, std::memory_order_relaxed); }

unsigned long WYCheckStatus(unsigned long status) {
    if (WYIsError(status) && wy::ThrowingErrors()) wy::Throw(status);
    return status;
}

const char* WYGetLibraryMessage(unsigned long status) {
    if (static_cast<std::uint32_t>(status) == WYERR_ASSERTION_FAILED && t_assertionText[0]) return t_assertionText;
    unsigned index = static_cast<unsigned>(status & 0xFFFFu);
    if (index >= 276) return nullptr;
    return wy::kLibraryMessages[index];
}

unsigned long WYGetErrorMessageText(unsigned long status, char* buffer, unsigned long size, int) {
    if (!buffer) wy::Throw(WYERR_NULL_POINTER);
    if (size == 0 || size > 0xFFFF) wy::Throw(WYERR_OUT_OF_RANGE);
    buffer[0] = 0;
    std::uint32_t s = static_cast<std::uint32_t>(status);
    if (s == 0) return 0;
    if ((s >> 16) == 0) {
        // The engine's texts are there before any start, so that a start that failed (no
        // configuration file, a missing ID file) is told in words too.
        const unsigned long length = EngineMessage(s & 0x3FFFu, buffer, size);
        if (length != 0) return length;
        s = static_cast<std::uint32_t>((s & 0x3FFFu) == ERR_NO_INI ? WYERR_NO_INI_FILE : WYERR_NO_MESSAGE);
    }
    const char* text = WYGetLibraryMessage(s);
    if (!text || !*text) text = wy::kLibraryMessages[WYERR_NO_MESSAGE & 0xFFFF];
    const std::string whole = s == t_detailStatus && t_detailText[0] ? std::string(text) + ": " + t_detailText : text;
    unsigned long length = whole.size();
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, whole.data(), length);
    buffer[length] = 0;
    return length;
}

void WYAssert(int ok, const char* expression, const char* file, unsigned line) {
    if (ok) return;
    std::snprintf(t_assertionText, sizeof t_assertionText, "Assertion failed in file %s at line %u.\n\nExpression: %s\n\n",
                  file ? file : "", line, expression ? expression : "");
    wy::Throw(WYERR_ASSERTION_FAILED);
}

unsigned long WYInstallHandlers() {
    std::call_once(g_handlersInstalled, [] {
        std::set_terminate(WYTerminateHandler);
        // The language no longer has an unexpected() hook: WYUnexpectedHandler stays
        // callable but cannot be installed.
    });
    return 0;
}

// The handlers are in place from the moment the library is loaded, so that a status thrown
// before Init (a constructor of a session not yet started) is told too.
__attribute__((constructor)) static void InstallHandlersAtLoad() { WYInstallHandlers(); }

// A status or exception that nobody caught is told before the process ends: without it the
// program would end with a bare exit code.
void WYTerminateHandler() {
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (unsigned long status) {
            char message[512] = {};
            try {
                WYGetErrorMessageText(status, message, sizeof message);
            } catch (...) {
            }
            std::fprintf(stderr, "terminate: uncaught status 0x%08lX: %s\n", status, message);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "terminate: uncaught exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "terminate: uncaught exception\n");
        }
    }
    WYFatalExit(WYERR_TERMINATE_CALLED);
}

void WYUnexpectedHandler() { WYFatalExit(WYERR_UNEXPECTED_CALLED); }

void WYFatalExit(unsigned long code) {
    try {
        wy::StopLibrary();
    } catch (...) {
    }
    // The process exit status keeps only the low 8 bits of the code on this system.
    std::exit(static_cast<int>(code));
}
