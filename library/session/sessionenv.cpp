// The session's environment: configuration entries, name forms, the current user, the data
// directory and build number, the ports the configuration enables, and the servers.
#include "wysessionint.h"
#include "wydocument.h"
#include "wytext.h"
#include "npendrel.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Module name of the assertions of the session's operations.
constexpr const char* kModule = "session";
// Also the size of buffers handed to engine calls that take no size argument, such as
// EngNameGetUserName and EngFileBuildNetPath, so lowering it affects more than the calls that
// receive it.
constexpr WORD kBufferSize = 256;
constexpr const char* kNextPortsLine = "*NEXTPORTSLINE*";

// Engine text as a string.
WYString engineText(const char* text) { return WYString(reinterpret_cast<const int*>(text)); }
// This form takes the length from the caller, so the text needs no terminator; ExecuteServer uses
// it for a reply that may fill its block.
WYString engineText(const char* text, std::size_t length) {
    return WYString(reinterpret_cast<const int*>(text), static_cast<unsigned long>(length));
}

// A memory block that the engine handed over: locked while it is read, then freed by
// release(), which gives the engine's answer. A block still held when the object goes (an
// earlier failure is being reported) is freed then.
class EngineBlock {
public:
    explicit EngineBlock(MEMHANDLE handle) : handle_(handle) {
        if (handle_) {
            address_ = static_cast<const unsigned char*>(EngMemLock(handle_));
            // An unknown size becomes 0, so readers treat the block as empty: GetServerNames
            // refuses it as corrupt, and ExecuteServer gives an empty reply.
            if (address_ && EngMemGetSize(handle_, &size_) != NOERROR) size_ = 0;
        }
    }
    ~EngineBlock() { wy::Unreported(release()); }
    EngineBlock(const EngineBlock&) = delete;
    EngineBlock& operator=(const EngineBlock&) = delete;
    // Null when there was no handle, when the lock failed and after release(). A pointer taken
    // earlier must not be read once release() has run.
    const unsigned char* address() const { return address_; }
    std::uint32_t size() const { return address_ ? size_ : 0; }
    STATUS release() {
        if (!handle_) return NOERROR;
        // Only a block that was really locked is unlocked. The free follows even when the unlock
        // fails, and the first of the two failures is the one returned.
        const STATUS unlocked = address_ ? EngMemUnlock(handle_) : NOERROR;
        const STATUS freed = EngMemFree(handle_);
        // Clearing the handle makes a second call harmless: the destructor still calls release()
        // after an explicit one, and must not free the block twice.
        handle_ = NULLHANDLE;
        address_ = nullptr;
        return unlocked != NOERROR ? unlocked : freed;
    }

private:
    MEMHANDLE handle_;
    const unsigned char* address_ = nullptr;
    DWORD size_ = 0;
};

std::uint16_t readWord(const unsigned char* p) {
    std::uint16_t w;
    // The bytes are copied rather than read through a cast pointer, so p may have any alignment.
    std::memcpy(&w, p, sizeof w);
    return w;
}

// A copy of a text on the C heap; 0xC0000028 is thrown when there is no memory.
char* heapCopy(const char* text, std::size_t length) {
    // One byte more than length, for the terminator. The text itself need not be terminated at
    // length, and the caller owns the copy, which must go back through free().
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) wy::Throw(WYERR_NO_MEMORY);
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

using NameConversion = STATUS (*)(DWORD, const char*, const char*, char*, WORD, WORD*);

}  // namespace

// ---- Configuration entries ---------------------------------------------------------------------

WYString WYPendrelSession::GetEnvironmentString(const WYString& name) const {
    RequireInitialized();
    char buffer[kBufferSize];
    // A missing entry and an entry with empty text give the same empty result. GetPorts relies on
    // this to end its chain of entries.
    if (!EngEnvGetString(name.GetBuf(), buffer, kBufferSize - 1)) buffer[0] = 0;
    buffer[kBufferSize - 1] = 0;
    return engineText(buffer);
}

long WYPendrelSession::GetEnvironmentValue(const WYString& name) const {
    RequireInitialized();
    // Going through a signed 32-bit value gives the same result whether long has 32 or 64 bits:
    // the bits 0xFFFFFFFF become -1 in both cases.
    return static_cast<long>(static_cast<std::int32_t>(EngEnvGetInt(name.GetBuf())));
}

// A setting that the engine refuses (a name or value it cannot store, a file it cannot write)
// is reported: the entry has not changed.
unsigned long WYPendrelSession::SetEnvironmentString(const WYString& name, const WYString& value) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // Only the name has to be non-empty; an empty value is passed on to the engine as it is.
    return WYCheckStatus(EngEnvSetString(name.GetBuf(), value.GetBuf()));
}

unsigned long WYPendrelSession::SetEnvironmentValue(const WYString& name, long value) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    // The engine is given 32 bits, so value must lie in the signed 32-bit range to come back
    // unchanged from GetEnvironmentValue.
    return WYCheckStatus(EngEnvSetInt(name.GetBuf(), static_cast<std::int32_t>(value)));
}

// ---- Names -----------------------------------------------------------------------------------

namespace {

// The shared part of AbbreviateName and CanonicalizeName, which check first that the session has
// started. The result is assigned only after the engine has succeeded, so a refused name leaves
// the caller's string as it was.
unsigned long convertName(NameConversion convert, const WYString& name, WYString* result) {
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    if (!result) return WYCheckStatus(WYERR_NULL_POINTER);
    char buffer[kBufferSize];
    const STATUS status = convert(0, nullptr, name.GetBuf(), buffer, kBufferSize, nullptr);
    if (status != NOERROR) return WYCheckStatus(status);
    buffer[kBufferSize - 1] = 0;
    // Building the string can throw a status; it is caught here because the callers answer with a
    // status.
    try {
        *result = engineText(buffer);
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    return 0;
}

}  // namespace

unsigned long WYPendrelSession::AbbreviateName(const WYString& name, WYString* result) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    return convertName(EngNameAbbreviate, name, result);
}

unsigned long WYPendrelSession::CanonicalizeName(const WYString& name, WYString* result) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    return convertName(EngNameCanonicalize, name, result);
}

// Kept once the engine gives a name; while it has none, every call asks again.
WYString WYPendrelSession::GetUserNameText() {
    RequireInitialized();
    if (!UserName) {
        char buffer[kBufferSize];
        // A failure here is not reported: the caller gets an empty string, and UserName stays
        // null.
        if (EngNameGetUserName(buffer) == NOERROR) {
            buffer[kBufferSize - 1] = 0;
            const std::size_t length = std::strlen(buffer);
            if (length) UserName = heapCopy(buffer, length);
        }
    }
    return UserName ? engineText(UserName) : WYString();
}

// ---- Data directory and build number ---------------------------------------------------------

WYString WYPendrelSession::GetDataDirectory() {
    RequireInitialized();
    if (!DataDirectory) {
        char buffer[kBufferSize];
        const WORD length = EngFileGetDataDirectory(buffer);
        // A length of 0 leaves the directory unset, so the next call asks again. A length of 256
        // or more is cut to 255, which keeps the copy inside the buffer.
        if (length) DataDirectory = heapCopy(buffer, length < kBufferSize ? length : kBufferSize - 1);
    }
    return DataDirectory ? engineText(DataDirectory) : WYString();
}

unsigned long WYPendrelSession::GetPendrelVersion(unsigned short* version, const WYString& server) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!version) return WYCheckStatus(WYERR_NULL_POINTER);
    const bool local = server.GetBufLength() == 0;
    // Only the local build is kept, with 0 meaning not read yet. EngineVersion is a single field,
    // so the build of a named server is asked for on each call.
    if (local && EngineVersion != 0) {
        *version = EngineVersion;
        return 0;
    }
    char path[kBufferSize];
    STATUS engine;
    if (local) {
        WYString directory;
        try {
            // GetDataDirectory reports by throwing, while this method answers with a status, so
            // the throw is turned back into one.
            directory = GetDataDirectory();
        } catch (unsigned long thrown) {
            return WYCheckStatus(thrown);
        }
        engine = EngFileBuildNetPath(nullptr, "", directory.GetBuf(), path);
    } else {
        const char* port = PortName.GetBufLength() ? PortName.GetBuf() : nullptr;
        // With a server the path part stays empty, so the path built names the server alone; the
        // local case names the data directory instead, with no port.
        engine = EngFileBuildNetPath(port, server.GetBuf(), "", path);
    }
    if (engine != NOERROR) return WYCheckStatus(engine);
    DBHANDLE directoryHandle = NULLHANDLE;
    engine = EngDbOpen(path, &directoryHandle);
    if (engine != NOERROR) return WYCheckStatus(engine);
    WORD build = 0;
    engine = EngDbGetBuildVersion(directoryHandle, &build);
    // The handle is closed even when reading the build failed. The read's failure takes precedence
    // over one from the close, and version is written only when both succeeded.
    const STATUS closed = EngDbClose(directoryHandle);
    if (engine == NOERROR) engine = closed;
    if (engine != NOERROR) return WYCheckStatus(engine);
    *version = build;
    if (local) EngineVersion = build;
    return 0;
}

// ---- Network paths ---------------------------------------------------------------------------

unsigned long wy::BuildNetPath(const WYString& port, const WYString& path, const WYString& server, char* buffer) {
    WY_ASSERT_TEXT(buffer != nullptr, "buffer", kModule);
    if (path.GetBufLength() == 0) return WYERR_BAD_DATABASE_PATH;
    const bool remote = server.GetBufLength() != 0;
    // A port matters only on the way to another server. With a port chosen but an empty server
    // name, the engine gets a null port.
    const char* portName = remote && port.GetBufLength() ? port.GetBuf() : nullptr;
    return EngFileBuildNetPath(portName, server.GetBuf(), path.GetBuf(), buffer);
}

// The status goes back as it is, without passing through WYCheckStatus as in the other operations
// here. The buffer's size is not passed on, so the caller must provide room for the engine's path.
unsigned long WYPendrelSession::ConstructNetPathname(const WYString& path, const WYString& server,
                                                     char* buffer) const {
    const unsigned long status = CheckInitialized();
    if (status) return status;
    return wy::BuildNetPath(PortName, path, server, buffer);
}

// ---- Ports -----------------------------------------------------------------------------------

// Every failure is thrown, on this thread only.
WYText WYPendrelSession::GetPorts() {
    // Needed because appending with << below leaves no status to look at; a failure there has to
    // arrive as an exception.
    wy::ThrowAllScope throwing;
    WYText ports;
    const WYString separator(",");
    const WYString nextLine(kNextPortsLine);
    std::string entry = "Ports";
    // The list may span several entries. With "Ports" as "A,B,*NEXTPORTSLINE*" and "Ports1" as
    // "C", the first pass takes A and B and moves on to "Ports1"; the second takes C and stops, as
    // its last name is not the marker.
    for (std::uint32_t counter = 1;; ++counter) {
        const WYString line = GetEnvironmentString(engineText(entry.c_str()));
        // A continuation that leads to a missing or empty entry simply ends the list; the ports
        // gathered so far are kept.
        if (line.GetBufLength() == 0) break;
        WYText names;
        // A line without a comma is one name (a warning, not a failure).
        const unsigned long parsed = line.Parse(separator, &names, 1);
        if (WYIsError(parsed)) wy::Throw(parsed);
        const unsigned long count = names.GetCount();
        // The marker counts only as the last name of a line. It is then left out of the ports by
        // taking one name fewer.
        const bool continued = count > 0 && WYStringCompare(WYString(names[count - 1]), nextLine, 0) == 0;
        const unsigned long take = continued ? count - 1 : count;
        for (unsigned long i = 0; i < take; ++i) ports << WYString(names[i]);
        if (!continued) break;
        entry = "Ports" + std::to_string(counter);
    }
    // With no ports there is nothing to remove, which spares the search for the Location document
    // in the address book.
    if (ports.GetCount() > 0) RemoveDisabledPorts(&ports);
    return ports;
}

// Runs inside GetPorts: every failure is thrown. Each port that the Location's "DisabledPorts"
// lists goes (its first matching entry).
void WYPendrelSession::RemoveDisabledPorts(WYText* ports) {
    WYDocument location;
    // Without a Location document no port is disabled, so the list stays complete.
    if (GetLocationDocument(&location) != 0) return;
    const auto fail = [](unsigned long status) {
        if (WYIsError(status)) wy::Throw(status);
    };
    // Opened outside the try block, since the handler closes the document and a failed open leaves
    // nothing for it to close.
    fail(location.Open(0));
    try {
        if (location.HasItem(WYString("DisabledPorts"))) {
            WYText disabled;
            fail(location.GetItem(WYString("DisabledPorts"), &disabled));
            const unsigned long count = disabled.GetCount();
            for (unsigned long i = 0; i < count; ++i) {
                unsigned long index = 0;
                // The search runs afresh for each disabled name because each deletion shifts later
                // entries: once A is gone from A, B, C, the entry C stands one place earlier. A
                // disabled name that is not in the list is skipped.
                if (ports->FindEntry(WYString(disabled[i]), &index) == 0) fail(ports->Delete(index, 1));
            }
        }
    } catch (unsigned long) {
        // A failure of this close, returned or thrown, is set aside so that the rethrow below
        // carries the first failure to the caller.
        wy::Unreported(wy::StatusOrThrown([&] { return location.Close(); }));
        throw;
    }
    fail(location.Close());
}

unsigned long WYPendrelSession::SetPortName(const WYString& port) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    // An empty port clears the choice without reading the configuration.
    if (port.GetBufLength() == 0) {
        // A string without a body is replaced by a default one; either way PortName ends up with
        // no text, and later engine calls get a null port.
        PortName = port.GetBody() ? port : WYString();
        return 0;
    }
    try {
        // The configuration is read again on each call, so the choice is checked against the
        // entries and disabled ports of the moment.
        const WYText ports = GetPorts();
        const unsigned long count = ports.GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            if (WYStringCompare(WYString(ports[i]), port, 0) == 0) {
                PortName = port;
                return 0;
            }
        }
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    // Reached for a disabled port and for a name that the configuration does not list at all.
    // PortName keeps its earlier value.
    return WYCheckStatus(ERR_PORT_DISABLED);
}

// ---- Servers ---------------------------------------------------------------------------------

// The engine's list {WORD count, WORD lengths[count], texts} is checked against its block
// before it becomes a value: sizes are added in 32 bits, and a list that a value cannot hold
// (more than 0xFFFF bytes with its type word) is refused.
unsigned long WYPendrelSession::GetServerNames(WYText* names) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!names) return WYCheckStatus(WYERR_NULL_POINTER);
    MEMHANDLE handle = NULLHANDLE;
    const char* port = PortName.GetBufLength() ? PortName.GetBuf() : nullptr;
    const STATUS engine = EngNameListServers(port, &handle);
    if (engine != NOERROR) return WYCheckStatus(engine);
    // Takes over the handle at once, so that each early return below also frees the block.
    EngineBlock list(handle);
    const unsigned char* bytes = list.address();
    const std::uint32_t available = list.size();
    if (!bytes || available < 2) return WYCheckStatus(WYERR_CORRUPT);
    const std::uint32_t count = readWord(bytes);
    // The count word and the table of lengths come first and must fit before any length is read.
    // Two names of 3 and 5 bytes give 2 + 4 = 6 here and 14 after the loop.
    std::uint32_t size = 2 + 2 * count;
    if (size > available) return WYCheckStatus(WYERR_CORRUPT);
    for (std::uint32_t i = 0; i < count; ++i) size += readWord(bytes + 2 + 2 * i);
    if (size > available) return WYCheckStatus(WYERR_CORRUPT);
    // The limit leaves room for the type word: a list of 65533 bytes passes, one of 65534 is
    // refused. This also makes the narrowing to 16 bits below lossless.
    if (size + 2 > MAXWORD) return WYCheckStatus(ERR_TOO_BIG);
    WYText read;
    try {
        read.Assign(nullptr, new WYTextBody(bytes, WYQSF_TYPE_TEXT_LIST, static_cast<unsigned short>(size)));
    } catch (unsigned long thrown) {
        return WYCheckStatus(thrown);
    }
    // Released before the caller's list is assigned, so a failed unlock or free is reported and
    // leaves names unchanged.
    const STATUS released = list.release();
    if (released != NOERROR) return WYCheckStatus(released);
    *names = read;
    return 0;
}

int WYPendrelSession::IsServerAvailable(const WYString& server) const {
    RequireInitialized();
    if (server.GetBufLength() == 0) wy::Throw(WYERR_INVALID_PARAMETER);
    char canonical[kBufferSize];
    // A name that the engine cannot canonicalize counts as not available, like a failed ping; only
    // an empty name is thrown as an error.
    if (EngNameCanonicalize(0, nullptr, server.GetBuf(), canonical, kBufferSize, nullptr) != NOERROR) return 0;
    return EngMiscPingServer(canonical, nullptr, nullptr) == NOERROR ? 1 : 0;
}

unsigned long WYPendrelSession::ExecuteServer(const WYString& server, const WYString& command, WYString* reply) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (!reply) return WYCheckStatus(WYERR_NULL_POINTER);
    if (server.GetBufLength() == 0 || command.GetBufLength() == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    try {
        char canonical[kBufferSize];
        STATUS engine = EngNameCanonicalize(0, nullptr, server.GetBuf(), canonical, kBufferSize, nullptr);
        // Starts as null so that a command which hands over no block still works: EngineBlock then
        // has no address, and the reply is empty.
        MEMHANDLE handle = NULLHANDLE;
        if (engine == NOERROR) engine = EngMiscServerCommand(canonical, command.GetBuf(), &handle);
        if (engine != NOERROR) {
            *reply = WYString();
            return WYCheckStatus(engine);
        }
        EngineBlock answer(handle);
        const char* text = reinterpret_cast<const char*>(answer.address());
        // The reply's text ends at its terminator, and never past its block.
        const std::size_t length = text ? strnlen(text, answer.size()) : 0;
        const WYString read = text ? engineText(text, length) : WYString();
        // Released explicitly because the destructor would drop the status. The string is built
        // before this, while the block is still locked.
        const STATUS released = answer.release();
        if (released != NOERROR) {
            *reply = WYString();
            return WYCheckStatus(released);
        }
        *reply = read;
    } catch (unsigned long thrown) {
        *reply = WYString();
        return WYCheckStatus(thrown);
    }
    return 0;
}
