// The conduit's exceptions and the HotSync log entries they write.
#include "exceptions.h"

#include "resources.h"

#include "npendrel.h"
#include "npendrel_status.h"
#include "wycommon.h"

#include <cstdio>
#include <strings.h>

CBriscaException::CBriscaException(std::int32_t kind, std::int32_t fatal, const std::string& context1,
                                   const std::string& context2, const std::string& detail, const char* method,
                                   int position, std::int32_t showTrace, std::int32_t showContext)
    : m_Kind(kind), m_Fatal(fatal), m_ShowTrace(showTrace), m_ShowContext(showContext), m_Context1(context1),
      m_Context2(context2), m_Detail(detail)
{
    AddTrace(method, position);
}

CBriscaException::~CBriscaException() = default;

void CBriscaException::ReportToLog() {}

void CBriscaException::AddTrace(const char* method, int position)
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", position);
    m_Trace += method ? method : "";
    m_Trace += ": ";
    m_Trace += number;
    m_Trace += "\n";
}

namespace {

// The entry as one line: each line of the composed text becomes a sentence of it (a line in
// brackets stays with the one before).
std::string OneLine(const std::string& text)
{
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        const auto first = part.find_first_not_of(" \t");
        const auto last = part.find_last_not_of(" \t");
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        if (!part.empty()) {
            if (!line.empty())
                line += std::string(".:;!?").find(line.back()) != std::string::npos || part[0] == '(' ? " " : ". ";
            line += part;
        }
        start = end + 1;
    }
    if (!line.empty() && std::string(".!?").find(line.back()) == std::string::npos)
        line += ".";
    return line;
}

}  // namespace

namespace {
std::uint32_t g_ReportedFailures = 0;
}  // namespace

std::uint32_t CBriscaException::ReportedCount() { return g_ReportedFailures; }

void CBriscaException::WriteLogEntry(std::string text, const std::string& advice)
{
    ++g_ReportedFailures;
    // The log is read by the user: the contexts name the message or file concerned; the trace of
    // methods is the developers' and stays out of it.
    if (m_ShowContext) {
        if (!m_Context1.empty())
            text += ResourceText(res::kContext1Label) + m_Context1;
        if (!m_Context2.empty())
            text += ResourceText(res::kContext2Label) + m_Context2;
    }
    std::string line = OneLine(text);
    if (!advice.empty())
        line += " " + advice;
    LogLine(line, 22);
}

// ---- Sync Manager errors ----------------------------------------------------------------

CSyncManagerAPIException::CSyncManagerAPIException(std::int32_t fatal, const std::string& detail, const char* method,
                                                   int position, std::uint32_t status, const char* apiName)
    : CBriscaException(kSyncManager, fatal, std::string(), std::string(), detail, method, position, 1, 1),
      m_Status(status), m_ApiName(apiName ? apiName : "")
{
}

CSyncManagerAPIException::CSyncManagerAPIException(std::int32_t fatal, const std::string& context1,
                                                   const std::string& context2, const std::string& detail,
                                                   const char* method, int position, std::uint32_t status,
                                                   const char* apiName)
    : CBriscaException(kSyncManager, fatal, context1, context2, detail, method, position, 1, 1), m_Status(status),
      m_ApiName(apiName ? apiName : "")
{
}

namespace {

// What a Sync Manager status means to the user, and what to do.
void SyncStatusWords(std::uint32_t status, std::string* what, std::string* advice)
{
    switch (status) {
    case 0x4003u: *what = ResourceText(res::kHandheldNotFound); break;
    case 0x4009u: *what = ResourceText(res::kHandheldReadOnly); break;
    case 0x400Fu:
    case 0x4011u:
    case 0x4012u: *what = ResourceText(res::kHandheldRefusedValue); break;
    case 0x4015u:
        *what = ResourceText(res::kHandheldFileDamaged);
        *advice = ResourceText(res::kAdviceHandheldFiles);
        return;
    default: *what = ResourceText(res::kSyncErrorUnknown); break;
    }
    *advice = ResourceText(res::kAdviceTryAgain);
}

}  // namespace

void CSyncManagerAPIException::ReportToLog()
{
    // What the conduit was doing (the detail; writing a record has its own words), then what
    // the handheld answered, in words; the interface's and the status's names are not shown.
    std::string text = ResourceText(res::kSyncManagerPrefix);
    if (strcasecmp(m_ApiName.c_str(), "SyncWriteRec") == 0)
        text += ResourceText(res::kWriteRecordFunction) + "\n";
    if (!m_Detail.empty())
        text += m_Detail + "\n";
    std::string advice = ResourceText(res::kAdviceTryAgain);
    const std::uint32_t cleared = m_Status & ~0x10000000u;
    if (m_Status == 0x10004403u) {
        text += ResourceText(res::kHandheldTooManyOpen);
    } else if (m_Status == 0x10004405u || m_Status == 0x10004411u) {
        text = ResourceText(res::kConnectionLost);
        m_ShowContext = 0;
    } else if (m_Status == 0xFFFFFFFFu || m_Status == 0x10006410u || cleared == 0x400Au) {
        text = ResourceText(res::kHandheldCancelled);
        m_ShowContext = 0;
        advice.clear();
    } else if (cleared == 0x4013u || cleared == 0x4014u) {
        text += ResourceText(res::kSyncErrorOnRemoteMemory);
        advice = ResourceText(res::kAdviceHandheldRoom);
        if (m_LeftOut > 0) {
            // The HotSync went on without them: how many, and what leaves fewer to send.
            m_Context1 += (m_LeftOut == 1 ? "\n" + ResourceText(res::kOneLeftOut)
                                          : "\n" + ResourceFormat(res::kLeftOut, std::to_string(m_LeftOut)));
            advice = ResourceText(res::kAdviceLeftOut);
        }
    } else if (m_Status >= 0x4001u && m_Status <= 0x4015u) {
        std::string what;
        SyncStatusWords(m_Status, &what, &advice);
        text += what;
    } else {
        text += ResourceText(res::kSyncErrorUnknown);
    }
    m_ShowTrace = 0;
    WriteLogEntry(text, advice);
}

// ---- Class-library errors ---------------------------------------------------------------

namespace {

// The status's message, taken when the exception is made: it names the file the failure
// concerns, which the engine forgets at its next call.
std::string StatusMessage(unsigned long status)
{
    char message[512] = {};
    WYGetErrorMessageText(status, message, sizeof message, 0);
    message[sizeof message - 1] = '\0';
    return message;
}

}  // namespace

CPendrelOBJKITException::CPendrelOBJKITException(std::int32_t fatal, const char* method, int position,
                                                 unsigned long status)
    : CBriscaException(kLibrary, fatal, std::string(), std::string(), std::string(), method, position, 1, 1),
      m_Status(static_cast<std::uint32_t>(status)), m_Message(StatusMessage(status))
{
}

CPendrelOBJKITException::CPendrelOBJKITException(std::int32_t fatal, const char* method, int position,
                                                 unsigned long status, const std::string& text2,
                                                 const std::string& text6, std::int32_t showTrace)
    : CBriscaException(kLibrary, fatal, std::string(), std::string(), std::string(), method, position, showTrace, 1),
      m_Status(static_cast<std::uint32_t>(status)), m_Message(StatusMessage(status)), m_Text2(text2), m_Text6(text6)
{
}

CPendrelOBJKITException::CPendrelOBJKITException(std::int32_t fatal, const char* method, int position,
                                                 unsigned long status, const std::string& text1,
                                                 const std::string& text2, const std::string& text3,
                                                 const std::string& text4, const std::string& text5,
                                                 const std::string& text6)
    : CBriscaException(kLibrary, fatal, std::string(), std::string(), std::string(), method, position, 1, 1),
      m_Status(static_cast<std::uint32_t>(status)), m_Message(StatusMessage(status)), m_Text1(text1), m_Text2(text2),
      m_Text3(text3), m_Text4(text4), m_Text5(text5), m_Text6(text6)
{
}

CPendrelOBJKITException::CPendrelOBJKITException(std::int32_t fatal, const std::string& context1,
                                                 const std::string& context2, const char* method, int position,
                                                 unsigned long status, const std::string& text6)
    : CBriscaException(kLibrary, fatal, context1, context2, std::string(), method, position, 1, 1),
      m_Status(static_cast<std::uint32_t>(status)), m_Message(StatusMessage(status)), m_Text6(text6)
{
}

namespace {

// What to do about a failure with this engine or library status, naming the file or the setting
// at fault when the conduit knows it; a setting is advised about only when one is at fault.
std::string StatusAdvice(unsigned long status, const std::string& file = std::string(),
                         const std::string& setting = std::string())
{
    if (!setting.empty())
        return ResourceFormat(res::kAdviceSetting, setting);
    switch (status & 0x3FFFu) {
    case ERR_DISK_FULL: return file.empty() ? ResourceText(res::kAdviceDiskFull) : ResourceFormat(res::kAdviceDiskFullFile, file);
    case ERR_CORRUPT:
    case ERR_NOT_A_DATABASE:
    case ERR_ACL_DAMAGED: return ResourceText(res::kAdviceDamaged);
    case ERR_READ_ONLY:
    case ERR_NO_PERMISSION:
        return file.empty() ? ResourceText(res::kAdviceWriteAccess) : ResourceFormat(res::kAdviceWriteAccessFile, file);
    case ERR_NO_FOLDER: return ResourceText(res::kAdviceFolder);
    default: return ResourceText(res::kAdviceTryAgain);
    }
}

}  // namespace

namespace {

// A library function's name ("WYSession::Init"): a text of its own without a blank, class and
// method joined by "::".
bool NamesFunction(const std::string& text)
{
    return text.find("::") != std::string::npos && text.find_first_of(" \t\n") == std::string::npos;
}

}  // namespace

void CPendrelOBJKITException::ReportToLog()
{
    // What went wrong (the status's message, which names the file), what the conduit was doing
    // (text 6), and the message, folder or database concerned; the functions called (text 1,
    // and text 2 where it names the library function that failed) are the developers' and are
    // not shown.
    std::string text = ResourceText(res::kLibraryPrefix) + m_Detail + m_Message;
    if (!m_Text6.empty())
        text += ResourceText(res::kText6Label) + m_Text6;
    const std::string* texts[] = {&m_Text2, &m_Text3, &m_Text4};
    const UINT labels[] = {res::kText2Label, res::kText3Label, res::kText4Label};
    for (int i = 0; i < 3; ++i)
        if (!texts[i]->empty() && !(i == 0 && NamesFunction(*texts[i])))
            text += ResourceText(labels[i]) + *texts[i];
    if (!m_File.empty() && m_Message.find(m_File) == std::string::npos)
        text += ResourceText(res::kFileLabel) + m_File;
    m_ShowTrace = 0;
    WriteLogEntry(text, m_Advice.empty() ? StatusAdvice(m_Status, m_File, m_Setting) : m_Advice);
}

// ---- Engine errors ----------------------------------------------------------------------

CPendrelCAPIException::CPendrelCAPIException(std::int32_t fatal, const std::string& context1,
                                             const std::string& context2, const char* method, int position,
                                             std::uint16_t status, const char* apiName, const std::string& extra)
    : CBriscaException(kEngine, fatal, context1, context2, std::string(), method, position, 1, 1), m_Status(status),
      m_ApiName(apiName ? apiName : ""), m_Extra(extra), m_Message(StatusMessage(status))
{
}

void CPendrelCAPIException::ReportToLog()
{
    m_Detail = m_Message;
    std::string text = ResourceText(res::kEnginePrefix) + m_Detail;
    if (!m_Extra.empty())
        text += ResourceText(res::kText6Label) + m_Extra;
    m_ShowTrace = 0;
    WriteLogEntry(text, StatusAdvice(m_Status));
}

// ---- Internal errors --------------------------------------------------------------------

CBriscaInternalException::CBriscaInternalException(std::int32_t fatal, const std::string& detail, const char* method,
                                                   int position, std::uint32_t code)
    : CBriscaException(kInternal, fatal, std::string(), std::string(), detail, method, position, 1, 1), m_Code(code)
{
}

CBriscaInternalException::CBriscaInternalException(std::int32_t fatal, const std::string& context1,
                                                   const std::string& context2, const std::string& detail,
                                                   const char* method, int position, std::uint32_t code)
    : CBriscaException(kInternal, fatal, context1, context2, detail, method, position, 1, 1), m_Code(code)
{
}

void CBriscaInternalException::ReportToLog()
{
    std::string text = m_Code == kInternalOwnLine ? std::string() : ResourceText(res::kInternalPrefix);
    if (m_Code == 4) {
        text += ResourceFormat(res::kRemoteTablesFormat, m_Detail);
        m_ShowTrace = 0;
    } else if (m_Code == 10) {
        // Refused for the user last seen on this desktop (the detail): both users are named (the
        // HotSync's, context 1, in the text alone).
        text += m_Detail.empty()
                    ? ResourceText(res::kSameDeviceRefused)
                    : ResourceFormat(res::kSameDeviceRefusedUsers, std::vector<std::string>{m_Detail, m_Context1});
        m_ShowContext = 0;
        m_Fatal = 0;
        m_ShowTrace = 0;
    } else {
        text += m_Detail;
    }
    m_ShowTrace = 0;
    WriteLogEntry(text);
}

// ---- Registry errors --------------------------------------------------------------------

CRegistryError::CRegistryError(const char* name, const char* method, int position, const char* apiName,
                               std::int32_t status)
    : CBriscaException(kRegistry, 1, std::string(), std::string(), std::string(), method, position, 1, 1),
      m_Status(status), m_ApiName(apiName ? apiName : ""), m_Name(name ? name : "")
{
}

void CRegistryError::ReportToLog()
{
    m_ShowTrace = 0;
    // What to do by what the registry answered: settings never set up are set up, not reinstalled.
    std::string advice;
    switch (m_Status) {
    case ERROR_FILE_NOT_FOUND: advice = ResourceText(res::kAdviceSettingsMissing); break;
    case ERROR_CANTREAD: advice = ResourceText(res::kAdviceSettingsUnreadable); break;
    case ERROR_CANTWRITE:
    case ERROR_ACCESS_DENIED: advice = ResourceText(res::kAdviceWriteAccess); break;
    default:
        // A value of the wrong type or size: the setting named is to be checked.
        advice = m_Name.empty() ? ResourceText(res::kAdviceTryAgain) : ResourceFormat(res::kAdviceSetting, m_Name);
        break;
    }
    WriteLogEntry(ResourceText(res::kSettingsError) + (m_Name.empty() ? std::string() : ResourceText(res::kSettingLabel) + m_Name),
                  advice);
}
