// The conduit's exceptions and the HotSync log entries they write.
#include "exceptions.h"

#include "resources.h"

#include "npendrel.h"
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

void CBriscaException::WriteLogEntry(std::string text)
{
    if (m_ShowContext) {
        if (!m_Context1.empty())
            text += ResourceText(res::kContext1Label) + m_Context1;
        if (!m_Context2.empty())
            text += ResourceText(res::kContext2Label) + m_Context2;
    }
    if (m_Fatal && m_ShowTrace)
        text += ResourceText(res::kTraceLabel) + m_Trace;
    LogLine(text, 22);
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

// The names of the Sync Manager's statuses 0x4000 to 0x4015, in code order.
const char* const kSyncErrorNames[] = {
    "SYNCERR_FIRST",         "SYNCERR_UNKNOWN",          "SYNCERR_MORE",          "SYNCERR_FILE_NOT_FOUND",
    "SYNCERR_FILE_NOT_OPEN", "SYNCERR_FILE_OPEN",        "SYNCERR_RECORD_BUSY",   "SYNCERR_RECORD_DELETED",
    "SYNCERR_ROM_BASED",     "SYNCERR_READ_ONLY",        "SYNCERR_COMM_NOT_INIT", "SYNCERR_FILE_ALREADY_EXIST",
    "SYNCERR_FILE_ALREADY_OPEN", "SYNCERR_NO_FILES_OPEN", "SYNCERR_BAD_OPERATION", "SYNCERR_REMOTE_BAD_ARG",
    "SYNCERR_BAD_ARG_WRAPPER", "SYNCERR_ARG_MISSING",    "SYNCERR_LOCAL_BUFF_TOO_SMALL", "SYNCERR_REMOTE_MEM",
    "SYNCERR_REMOTE_NO_SPACE", "SYNCERR_REMOTE_SYS",
};

}  // namespace

void CSyncManagerAPIException::ReportToLog()
{
    std::string text = ResourceText(res::kSyncManagerPrefix);
    if (strcasecmp(m_ApiName.c_str(), "SyncWriteRec") == 0) {
        text += ResourceText(res::kWriteRecordFunction);
        m_ShowTrace = 0;
    } else {
        text += m_ApiName;
    }
    text += "\n";
    if (!m_Detail.empty())
        text += m_Detail + "\n";
    const std::uint32_t cleared = m_Status & ~0x10000000u;
    if (m_Status == 0x10004403u) {
        text += "SYNCERR_TOO_MANY_FILES";
    } else if (m_Status == 0x10004405u || m_Status == 0x10004411u) {
        text = ResourceText(res::kConnectionLost);
        m_ShowContext = 0;
        m_ShowTrace = 0;
    } else if (m_Status == 0xFFFFFFFFu || m_Status == 0x10006410u || cleared == 0x400Au) {
        text = ResourceText(res::kHandheldCancelled);
        m_ShowContext = 0;
        m_ShowTrace = 0;
    } else if (cleared == 0x4013u || cleared == 0x4014u) {
        text += ResourceText(res::kSyncErrorOnRemoteMemory);
        m_ShowTrace = 0;
    } else if (m_Status >= 0x4001u && m_Status <= 0x4015u) {
        text += kSyncErrorNames[m_Status - 0x4000u];
    } else {
        text += ResourceText(res::kSyncErrorUnknown);
    }
    WriteLogEntry(text);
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

void CPendrelOBJKITException::ReportToLog()
{
    std::string text = ResourceText(res::kLibraryPrefix) + m_Detail + m_Message;
    const std::string* texts[] = {&m_Text1, &m_Text2, &m_Text3, &m_Text4};
    const UINT labels[] = {res::kText1Label, res::kText2Label, res::kText3Label, res::kText4Label};
    for (int i = 0; i < 4; ++i)
        if (!texts[i]->empty())
            text += ResourceText(labels[i]) + *texts[i];
    if (!m_Text6.empty())
        text += ResourceText(res::kText6Label) + m_Text6;
    const std::uint32_t code = m_Status & 0x3FFFu;
    if (code == 0x1728u || code == 0x1908u)
        m_ShowTrace = 0;
    WriteLogEntry(text);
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
    WriteLogEntry(text);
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
    std::string text = ResourceText(res::kInternalPrefix);
    if (m_Code == 4) {
        text += ResourceFormat(res::kRemoteTablesFormat, m_Detail);
        m_ShowTrace = 0;
    } else if (m_Code == 10) {
        text += ResourceText(res::kSameDeviceRefused);
        m_Fatal = 0;
        m_ShowTrace = 0;
    } else {
        text += m_Detail;
    }
    WriteLogEntry(text);
}

// ---- Registry errors --------------------------------------------------------------------

CRegistryError::CRegistryError(const char* /*name*/, const char* method, int position, const char* apiName,
                               std::int32_t status)
    : CBriscaException(kRegistry, 1, std::string(), std::string(), std::string(), method, position, 1, 1),
      m_Status(status), m_ApiName(apiName ? apiName : "")
{
}

void CRegistryError::ReportToLog() { WriteLogEntry(ResourceText(res::kSettingsError)); }
