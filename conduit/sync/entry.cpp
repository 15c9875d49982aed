// The conduit's exported entry points, as the HotSync driver finds them by name, and the run of
// one HotSync around the conduit object. No exception leaves an entry point: every failure
// reaches the HotSync driver only as HotSync log entries.
#include "syncint.h"

#include "exceptions.h"
#include "resources.h"
#include "mail/mailconduit.h"
#include "settings/registrykey.h"
#include "settings/samedevice.h"

#include "hslog.h"

#include <memory>

namespace {

// Writes the conduit's name after a HotSync that an exception ended.
void LogConduitNameAfterFailure()
{
    char name[260] = {};
    LoadConduitName(name, sizeof name);
    LogLine(name, 21);
}

void OpenConduitOfType(std::uint8_t* properties, int /*conduitType*/)
{
    g_CurrentConduit = nullptr;
    CPendrelConduit* conduit = nullptr;
    try {
        try {
            const std::string userName = ReadPropertyText(properties, kPropUserName, kPropCreator - kPropUserName);
            std::string lastUser;
            if (!DoSameDeviceCheck(userName.c_str(), &lastUser) &&
                ReadProperty32(properties, kPropSyncType) != kSyncDoNothing)
                throw CBriscaInternalException(1, userName, std::string(), lastUser, "DoSameDeviceCheck", 1, 10);
            std::unique_ptr<CUserKey> key(new CUserKey(userName.c_str(), nullptr));
            conduit = CreateMailConduit(properties);
            conduit->Engage();
            key.reset();
        } catch (unsigned long status) {
            // A library error outside Engage (the conduit's construction) is reported like one
            // inside it.
            throw CPendrelOBJKITException(1, "OpenConduit", 10, status);
        }
    } catch (CBriscaException& e) {
        e.AddTrace("OpenConduit", 10);
        e.ReportToLog();
        LogConduitNameAfterFailure();
    } catch (...) {
        CBriscaInternalException e(1, ResourceText(res::kUnexpectedException), "OpenConduit", 10, 7);
        e.ReportToLog();
        LogConduitNameAfterFailure();
    }
    try {
        delete conduit;
    } catch (...) {
    }
    g_CurrentConduit = nullptr;
}

}  // namespace

extern "C" {

long OpenConduit(void* /*progress*/, void* syncProperties)
{
    try {
        AttachConduitResources();
    } catch (CBriscaException& e) {
        // Without the resource library the error's own detail is the only text there is.
        LogLine(e.m_Detail, 22);
        return 0;
    } catch (...) {
        return 0;
    }
    if (syncProperties)
        OpenConduitOfType(static_cast<std::uint8_t*>(syncProperties), 4);
    DetachConduitResources();
    return 0;
}

long GetConduitName(char* buffer, std::uint16_t size)
{
    try {
        AttachConduitResources();
    } catch (...) {
        if (buffer && size)
            buffer[0] = '\0';
        return -1;
    }
    const std::int32_t result = LoadConduitName(buffer, size);
    DetachConduitResources();
    return result;
}

std::uint32_t GetConduitVersion() { return 0x101; }

// The library's start and stop. The conduit reaches its dialogs and texts through the resource
// library's own handle (AttachConduitResources), so there is no framework state to set up or to
// end: every start and stop succeeds.
std::int32_t ConduitDllMain(void* /*module*/, std::uint32_t /*reason*/, void* /*reserved*/) { return 1; }

std::uint16_t _SignalBusy(std::uint16_t state)
{
    SyncYieldCycles(1);
    if (PreviousBusyHandler)
        return static_cast<std::uint16_t>(PreviousBusyHandler(state));
    return 0;
}
}
