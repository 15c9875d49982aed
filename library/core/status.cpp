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
thread_local int t_forcedThrowDepth = 0;

}  // namespace

namespace wy {

ThrowAllScope::ThrowAllScope() { ++t_forcedThrowDepth; }
ThrowAllScope::~ThrowAllScope() { --t_forcedThrowDepth; }

bool ThrowingErrors() { return g_throwAll.load(std::memory_order_relaxed) != 0 || t_forcedThrowDepth > 0; }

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
        unsigned code = s & 0x3FFFu;
        if (code == ERR_NO_INI) {
            s = static_cast<std::uint32_t>(WYERR_NO_INI_FILE);
        } else {
            if (WYIsPendrelInitialized()) {
                char work[2048];
                // The engine's message of the thread's last failure names the file it concerns
                // ("Disk full: mail.box"); it stands for the plain text when it is this status's.
                WORD length = 0;
                if ((EngMiscGetLastError(work, sizeof work) & 0x3FFFu) == code)
                    length = static_cast<WORD>(std::strlen(work));
                else
                    length = EngMiscLoadString(0, static_cast<WORD>(code), work, sizeof work);
                if (length != 0) {
                    WORD out = EngIntlTranslate(1, work, length, buffer, static_cast<WORD>(size));
                    if (out != 0) {
                        WORD end = out < size ? out : static_cast<WORD>(size - 1);
                        buffer[end] = 0;
                        return end;
                    }
                    buffer[0] = 0;
                }
            }
            s = static_cast<std::uint32_t>(WYERR_NO_MESSAGE);
        }
    }
    const char* text = WYGetLibraryMessage(s);
    if (!text || !*text) text = wy::kLibraryMessages[WYERR_NO_MESSAGE & 0xFFFF];
    unsigned long length = std::strlen(text);
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, text, length);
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

void WYTerminateHandler() { WYFatalExit(WYERR_TERMINATE_CALLED); }

void WYUnexpectedHandler() { WYFatalExit(WYERR_UNEXPECTED_CALLED); }

void WYFatalExit(unsigned long code) {
    try {
        wy::StopLibrary();
    } catch (...) {
    }
    // The process exit status keeps only the low 8 bits of the code on this system.
    std::exit(static_cast<int>(code));
}
