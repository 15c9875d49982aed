// The conduit's exceptions: every failure during a HotSync travels as one of these, carrying
// what its HotSync log entry needs (a description, two context texts, the trace of the methods
// it passed through and whether the HotSync must stop). Raised by value, caught by reference
// to CBriscaException; ReportToLog writes the entry with activity 22.
#pragma once

#include <cstdint>
#include <string>

class CBriscaException {
public:
    enum Kind : std::int32_t { kEngine = 0, kLibrary = 1, kSyncManager = 2, kInternal = 4, kRegistry = 5 };

    CBriscaException(std::int32_t kind, std::int32_t fatal, const std::string& context1, const std::string& context2,
                     const std::string& detail, const char* method, int position, std::int32_t showTrace,
                     std::int32_t showContext);
    CBriscaException(const CBriscaException&) = default;
    CBriscaException& operator=(const CBriscaException&) = default;
    virtual ~CBriscaException();

    // Composes this kind's entry and writes it; the base writes nothing.
    virtual void ReportToLog();
    // Appends "method: position\n" to the trace.
    void AddTrace(const char* method, int position);
    // Adds the contexts and writes the entry as one line, followed by the advice (what the user
    // can do). The trace is kept for the developers' tests and not written.
    void WriteLogEntry(std::string text, const std::string& advice = std::string());
    // How many failures the process has written to the HotSync log so far: a HotSync compares
    // the count at its end with the one at its start.
    static std::uint32_t ReportedCount();

    std::int32_t m_Kind;
    std::int32_t m_Fatal;
    std::int32_t m_ShowTrace;
    std::int32_t m_ShowContext;
    std::string m_Context1;
    std::string m_Context2;
    std::string m_Detail;
    std::string m_Trace;
};

class CSyncManagerAPIException : public CBriscaException {
public:
    CSyncManagerAPIException(std::int32_t fatal, const std::string& detail, const char* method, int position,
                             std::uint32_t status, const char* apiName);
    CSyncManagerAPIException(std::int32_t fatal, const std::string& context1, const std::string& context2,
                             const std::string& detail, const char* method, int position, std::uint32_t status,
                             const char* apiName);
    void ReportToLog() override;

    std::uint32_t m_Status;
    std::string m_ApiName;
    // For a full handheld: how many messages the HotSync left out for want of room.
    std::int32_t m_LeftOut = 0;
};

class CPendrelOBJKITException : public CBriscaException {
public:
    // Status only.
    CPendrelOBJKITException(std::int32_t fatal, const char* method, int position, unsigned long status);
    // Status, text 2, text 6 and whether the trace is shown.
    CPendrelOBJKITException(std::int32_t fatal, const char* method, int position, unsigned long status,
                            const std::string& text2, const std::string& text6, std::int32_t showTrace);
    // Status and the six texts.
    CPendrelOBJKITException(std::int32_t fatal, const char* method, int position, unsigned long status,
                            const std::string& text1, const std::string& text2, const std::string& text3,
                            const std::string& text4, const std::string& text5, const std::string& text6);
    // Contexts, status and text 6.
    CPendrelOBJKITException(std::int32_t fatal, const std::string& context1, const std::string& context2,
                            const char* method, int position, unsigned long status, const std::string& text6);
    void ReportToLog() override;

    // The file at fault when the status's message may not name it (it is named then), and the
    // setting at fault: the advice names them. Advice of its own, when given, takes the place of
    // the status's.
    std::string m_File;
    std::string m_Setting;
    std::string m_Advice;

    std::uint32_t m_Status;
    std::string m_Message;  // the status's message when the exception was made
    std::string m_Text1, m_Text2, m_Text3, m_Text4, m_Text5, m_Text6;
};

class CPendrelCAPIException : public CBriscaException {
public:
    CPendrelCAPIException(std::int32_t fatal, const std::string& context1, const std::string& context2,
                          const char* method, int position, std::uint16_t status, const char* apiName,
                          const std::string& extra);
    void ReportToLog() override;

    std::uint16_t m_Status;
    std::string m_ApiName;
    std::string m_Extra;
    std::string m_Message;  // the status's message when the exception was made
};

// The code of an internal exception whose detail is the whole log line, in the user's words (no
// "Mail conduit error" before it).
constexpr std::uint32_t kInternalOwnLine = 11;

class CBriscaInternalException : public CBriscaException {
public:
    CBriscaInternalException(std::int32_t fatal, const std::string& detail, const char* method, int position,
                             std::uint32_t code);
    CBriscaInternalException(std::int32_t fatal, const std::string& context1, const std::string& context2,
                             const std::string& detail, const char* method, int position, std::uint32_t code);
    void ReportToLog() override;

    std::uint32_t m_Code;
};

class CRegistryError : public CBriscaException {
public:
    // A registry error is always fatal; the log names the key or value at fault.
    CRegistryError(const char* name, const char* method, int position, const char* apiName, std::int32_t status);
    void ReportToLog() override;

    std::int32_t m_Status;
    std::string m_ApiName;
    std::string m_Name;
};
