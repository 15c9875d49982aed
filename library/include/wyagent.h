// wyagent.h - agents: the design note records of class 0x0200. The body caches every attribute
// (names, flags, schedule, code, searches); setters change the cache, Save writes the items.
#ifndef WYAGENT_H
#define WYAGENT_H

#include "wyaction.h"
#include "wyagentsearch.h"
#include "wydtime.h"
#include "wynote.h"
#include "wytext.h"

// When the agent runs: trigger and interval together.
enum WYAGENTSCHEDULE {
    WYAGENTSCHEDULE_EVERY_30_MINUTES = 0,
    WYAGENTSCHEDULE_EVERY_HOUR = 1,
    WYAGENTSCHEDULE_EVERY_2_HOURS = 2,
    WYAGENTSCHEDULE_EVERY_4_HOURS = 3,
    WYAGENTSCHEDULE_EVERY_8_HOURS = 4,
    WYAGENTSCHEDULE_DAILY = 5,
    WYAGENTSCHEDULE_WEEKLY_DAY_1 = 6,
    WYAGENTSCHEDULE_WEEKLY_DAY_2 = 7,
    WYAGENTSCHEDULE_WEEKLY_DAY_3 = 8,
    WYAGENTSCHEDULE_WEEKLY_DAY_4 = 9,
    WYAGENTSCHEDULE_WEEKLY_DAY_5 = 10,
    WYAGENTSCHEDULE_WEEKLY_DAY_6 = 11,
    WYAGENTSCHEDULE_WEEKLY_DAY_7 = 12,
    WYAGENTSCHEDULE_MONTHLY = 13,
    WYAGENTSCHEDULE_NO_INTERVAL = 14,
    WYAGENTSCHEDULE_TRIGGER_4 = 15,
    WYAGENTSCHEDULE_TRIGGER_4_HIDDEN = 16,
    WYAGENTSCHEDULE_TRIGGER_2 = 17,
    WYAGENTSCHEDULE_TRIGGER_5 = 18,
    WYAGENTSCHEDULE_TRIGGER_3 = 19
};

// The documents an agent works on, stored as they are; the engine gives them their meaning.
enum WYAGENTDOCUMENTSOPTION {
    WYAGENTDOCUMENTSOPTION_0 = 0,
    WYAGENTDOCUMENTSOPTION_1 = 1,
    WYAGENTDOCUMENTSOPTION_3 = 3,
    WYAGENTDOCUMENTSOPTION_4 = 4,
    WYAGENTDOCUMENTSOPTION_5 = 5,
    WYAGENTDOCUMENTSOPTION_6 = 6,
    WYAGENTDOCUMENTSOPTION_8 = 8
};

// The kind of a formula agent's formula (stored as the formula record's flags: 3 as 1, 2 as 2,
// 1 as 0).
enum WYAGENTFORMULATYPE {
    WYAGENTFORMULATYPE_NONE = 0,
    WYAGENTFORMULATYPE_1 = 1,
    WYAGENTFORMULATYPE_2 = 2,
    WYAGENTFORMULATYPE_3 = 3
};

// What a run does with a script agent's output.
enum WYAGENTOUTPUTOPTION {
    WYAGENTOUTPUTOPTION_KIND_0 = 0,
    WYAGENTOUTPUTOPTION_KIND_1 = 1,
    WYAGENTOUTPUTOPTION_TO_MEMORY = 2,
    WYAGENTOUTPUTOPTION_TO_MEMORY_APPEND = 3
};

class WYAgent;
class WYAgentBody;
class WYDocument;

// The run-information record of an agent (memory form of structure 326).
struct ODS_ASSISTRUNINFO {
    TIMEDATE RunTime;
    DWORD ProcessedDocuments;
    TIMEDATE AgentModified;
    TIMEDATE DatabaseID;
    DWORD ExitCode;
    DWORD Reserved[2];
};

// What the engine recorded of an agent's last run: a plain value.
class WYAPI WYAgentRunData : public WYPendrelClass {
public:
    WYAgentRunData();
    WYAgentRunData(const WYAgentRunData& other);
    ~WYAgentRunData() override;
    WYAgentRunData& operator=(const WYAgentRunData& other);
    WYCLASSID GetClassID() const override;

    WYDatetime GetRunDatetime() const { return RunTime; }
    unsigned long GetProcessedDocumentsCount() const { return Processed; }
    WYDatetime GetAgentModificationDatetime() const { return AgentModified; }
    TIMEDATE GetRunDatabaseID() const { return DatabaseID; }
    unsigned long GetRunExitCode() const { return ExitCode; }
    WYString GetRunLog() const { return Log; }

private:
    friend class WYAgentBody;
    // From the run-information record and the log text.
    WYAgentRunData(const ODS_ASSISTRUNINFO& record, const char* log);

    WYDatetime RunTime;
    unsigned long Processed = 0;
    WYDatetime AgentModified;
    TIMEDATE DatabaseID = {};
    unsigned long ExitCode = 0;
    WYString Log;
};

// The Java code's values and the agent it is bound to (null once that agent let it go).
class WYAPI WYAgentJavaBody : public WYBody {
public:
    WYAgentJavaBody() = default;
    ~WYAgentJavaBody() override;
    WYCLASSID GetClassID() const override;

    WYString BaseClassName;
    WYString CodePath;
    WYText Filenames;
    WYAgentBody* Agent = nullptr;
};

// The Java code of an agent: base class name, code path and the class files, stored as
// attachments of the agent note. Copies share one body; a handle bound to an agent changes the
// agent note at once.
class WYAPI WYAgentJava : public WYSmartPtr {
public:
    WYAgentJava();
    WYAgentJava(const WYAgentJava& other);
    ~WYAgentJava();
    WYAgentJava& operator=(const WYAgentJava& other);
    WYCLASSID GetClassID() const override;

    WYString GetBaseClassName() const;
    WYString GetCodePath() const;
    // Shares the body's list: changes made through it are what later operations store.
    WYText GetFilenames() const;
    unsigned long SetBaseClassName(const WYString& name);
    unsigned long SetCodePath(const WYString& path);
    // An empty directory means the code path. A file name is used by its file-name part.
    unsigned long ImportFile(const WYString& name, const WYString& directory);
    unsigned long ImportFiles(const WYText& names, const WYString& directory);
    unsigned long ReimportFile(const WYString& name, const WYString& directory);
    unsigned long ReimportAllFiles(const WYString& directory);
    unsigned long ExportFile(const WYString& name, const WYString& directory) const;
    unsigned long ExportAllFiles(const WYString& directory) const;
    unsigned long RemoveFile(const WYString& name);
    unsigned long RemoveAllFiles();
    unsigned long ReorderFilename(const WYString& name, unsigned long position);

protected:
    friend class WYAgentBody;
    WYAgentJava(const WYString& className, const WYString& codePath, const WYText& files, WYAgentBody* agent);
    explicit WYAgentJava(WYAgentBody* agent);
    WYAgent GetAgent() const;
    unsigned long LoadJavaCodeInfo();
    unsigned long SaveJavaCodeInfo();
    WYAgentJavaBody* GetAgentJavaBody() const { return static_cast<WYAgentJavaBody*>(Body); }

private:
    WYAgentJavaBody* RequireJavaBody() const;
};

class WYAPI WYAgentBody : public WYNoteBody {
public:
    // A new agent in the open database (status: 0 or the failure; the caller deletes a body
    // whose status is not 0).
    WYAgentBody(WYDatabaseBody* db, const WYString& name, int isShared, unsigned long* wyerror);
    // The body over an opened agent note, loaded.
    WYAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYAgentBody() override;
    WYCLASSID GetClassID() const override;
    unsigned long Close() override;
    WYString GetAlias() override;
    WYString GetName() override;
    unsigned long Open(unsigned long flags) override;
    unsigned long Save(unsigned short flags) override;
    unsigned long WriteForCopy() override;
    unsigned long MarkAsCopy(int storeNow) override;
    // Writes every changed attribute into the open note (Save calls it).
    virtual unsigned long WriteAttributes();

    unsigned long ResetAttributes();
    unsigned long Load();
    static unsigned long FormatTitle(const WYString& source, WYString* title, int addParentheses);
    static unsigned long SplitTitle(const WYString& title, WYString* name, WYString* alias);

    // ---- Attributes ----------------------------------------------------------------------
    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    WYString GetComment(int noteMode);
    unsigned long SetComment(const WYString& comment);
    WYString GetInheritsFromTemplateName(int noteMode);
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    WYString GetServerName() const { return ServerName; }
    unsigned long SetServerName(const WYString& name);
    unsigned long ReadServerName();
    int GetIsEnabled() const;
    unsigned long SetIsEnabled(int on);
    int GetIsShared() const;
    int GetHideFromBrowsers() const;
    unsigned long SetHideFromBrowsers(int on);
    int GetHideFromClients() const;
    unsigned long SetHideFromClients(int on);
    int GetHideFromR4Clients() const;
    unsigned long SetHideFromR4Clients(int on);
    int GetRunAsWebUser() const;
    unsigned long SetRunAsWebUser(int on);
    int GetShowSearchInSearchBarMenu() const;
    unsigned long SetShowSearchInSearchBarMenu(int on);
    int GetStoreHighlightsInDocuments() const;
    unsigned long SetStoreHighlightsInDocuments(int on);
    int GetChooseServerWhenEnabled() const;
    unsigned long SetChooseServerWhenEnabled(int on);
    int GetAllowPublicAccessUsers(int noteMode);
    unsigned long SetAllowPublicAccessUsers(int on);
    int GetAllowDesignRefreshToModify() const;
    unsigned long SetAllowDesignRefreshToModify(int on);
    WYAGENTDOCUMENTSOPTION GetAgentDocumentsOption() const;
    unsigned long SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option);
    int IsR3Macro() const;
    WYText GetAgentOutputFromMemory() const { return OutputText; }
    WYAgentRunData GetAgentRunData() const { return RunData; }

    // ---- Schedule ------------------------------------------------------------------------
    WYAGENTSCHEDULE GetAgentSchedule() const;
    unsigned long SetAgentSchedule(WYAGENTSCHEDULE schedule);
    unsigned long GetStartHour() const;
    unsigned long SetStartHour(unsigned long hour);
    unsigned long GetEndHour() const;
    unsigned long SetEndHour(unsigned long hour);
    unsigned long GetDayOfMonth() const;
    unsigned long SetDayOfMonth(unsigned long day);
    WYDatetime GetStartDate() const;
    unsigned long SetStartDate(const WYDatetime& date);
    WYDatetime GetEndDate() const;
    unsigned long SetEndDate(const WYDatetime& date);
    int GetRunOnWeekends() const;
    unsigned long SetRunOnWeekends(int on);

    // ---- Code (mode 0: the cached code; nonzero: the note's items) --------------------------
    WYACTIONTYPE GetActionType(int noteMode);
    unsigned long GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type, int noteMode);
    unsigned long GetMivoraScript(WYMivoraScript* script, int noteMode);
    unsigned long GetSimpleActions(WYSimpleActions* actions, int noteMode);
    unsigned long SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type, int noteMode);
    unsigned long SetMivoraScript(const WYMivoraScript& script, int noteMode);
    unsigned long SetSimpleActions(const WYSimpleActions& actions, int noteMode);
    unsigned long ClearCode();
    unsigned long WriteActionType(WYACTIONTYPE type, const WYSimpleActions* actions);
    int CheckActionRecord(const WYItem& item, WYACTIONTYPE type);

    // ---- Java code ---------------------------------------------------------------------------
    unsigned long GetJavaCode(WYAgentJava* java, int noteMode);
    unsigned long CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                 WYAgentJava* result);
    unsigned long CreateJavaCode(const WYAgentJava& source, WYAgentJava* result);
    unsigned long DeleteJavaFiles();

    // ---- Searches ("$AssistQuery") ---------------------------------------------------------
    unsigned long GetSearches(WYSearches* searches, int noteMode);
    unsigned long SetSearches(const WYSearches& searches, int noteMode);

    // ---- Older macro form -----------------------------------------------------------------
    unsigned long LoadR3Macro();
    unsigned long ReadR3Query();
    unsigned long ReadR3Formula(const WYString& item, int operation1, int operation2, int append);
    int FitsR3Macro();
    unsigned long WriteR3Macro();
    unsigned long ConvertR3MacroToAgent();

    // ---- Runs and run information --------------------------------------------------------------
    unsigned long CreateRunInfo();
    // Runs the agent through the engine: on its own, on one open document, on each document of
    // an array (the last two for script agents only).
    unsigned long Execute(unsigned short flags, WYAGENTOUTPUTOPTION option);
    unsigned long Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option);
    unsigned long Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option);
    // Reads what the engine stored of the last run ("$AssistRunInfo") into the run data.
    unsigned long ReadRunData();

    // Change flags.
    static constexpr unsigned long kLoaded = 0x01;
    static constexpr unsigned long kNew = 0x02;
    static constexpr unsigned long kQueryFromMacro = 0x04;
    static constexpr unsigned long kChanged = 0x08;
    static constexpr unsigned long kNewForm = 0x10;
    static constexpr unsigned long kServerChanged = 0x20;
    static constexpr unsigned long kEnabledChanged = 0x40;
    // A copy of another agent: its next save gives it run information of its own.
    static constexpr unsigned long kRunInfoDue = 0x80;
    unsigned long GetChangeFlags() const { return ChangeFlags; }
    // A copy made by CreateAgent: its next save writes every attribute group.
    unsigned long MarkCopied();

private:
    friend class WYAgentJavaBody;
    void InitFields();
    void MarkChanged() { ChangeFlags |= kChanged; }
    unsigned long SetFlag(unsigned long bit, bool on);
    unsigned long ReadLetters();
    unsigned long WriteNewForm();
    unsigned long WriteTextItem(const char* name, const WYString& text, unsigned short flags);
    unsigned long DeleteItemIfPresent(const char* name);
    unsigned long ReadScheduleRecord();
    unsigned long WriteScheduleRecord();
    unsigned long WriteServerName();
    unsigned long CheckJavaBuild();
    // The agent's run handles ended and forgotten.
    void EndRunHandles();
    // The run sequence after the checks: the document's note handle for a run on a document
    // (its own statuses differ), else null.
    unsigned long RunAgent(const NOTEHANDLE* document, unsigned short flags, WYAGENTOUTPUTOPTION option);
    // The captured output of the run context, split into lines, into the output text.
    unsigned long CaptureOutput(bool onDocument, WYAGENTOUTPUTOPTION option);
    // Lets the cached Java code go: a body bound to this agent is unbound.
    void ReleaseJava();

    WYText OutputText;
    unsigned long ActionType = 0;
    WYSimpleActions Actions;
    WYMivoraScript Script;
    WYFormula Formula;
    unsigned long FormulaType = 0;
    WYAgentJava Java;
    unsigned long AgentFlags = 0;
    unsigned long Trigger = 0;
    unsigned long DocumentsOption = 0;
    unsigned long IntervalType = 0;
    unsigned long Interval = 0;
    unsigned long Time1 = 0;
    unsigned long Time2 = 0;
    TIMEDATE StartDate = {};
    TIMEDATE EndDate = {};
    unsigned long ScheduleFlags = 0;
    WYSearches Searches;
    WYAgentRunData RunData;
    WYString Comment;
    WYString Name;
    WYString Alias;
    WYString Title;
    WYString TemplateName;
    WYString ServerName;
    DHANDLE AgentHandle = NULLHANDLE;
    DHANDLE RunContext = NULLHANDLE;
    unsigned long ChangeFlags = 0;
};

// The handle of an agent. Status methods return 0xC000001E for a handle never initialised and
// 0xC000003B for one without a body; value methods throw them.
class WYAPI WYAgent : public WYNote {
public:
    WYAgent();
    WYAgent(const WYAgent& other);
    WYAgent(const WYNote& other);
    ~WYAgent();
    WYAgent& operator=(const WYAgent& other);
    WYAgent& operator=(const WYNote& other);
    WYCLASSID GetClassID() const override;
    unsigned long Open(unsigned long flags) override;

    unsigned long SetName(const WYString& name);
    unsigned long SetAlias(const WYString& alias);
    WYString GetComment();
    unsigned long SetComment(const WYString& comment);
    WYString GetInheritsFromTemplateName();
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    WYString GetServerName();
    unsigned long SetServerName(const WYString& name);
    int GetIsEnabled();
    unsigned long SetIsEnabled(int on);
    int GetIsShared();
    int GetHideFromBrowsers();
    unsigned long SetHideFromBrowsers(int on);
    int GetHideFromClients();
    unsigned long SetHideFromClients(int on);
    int GetHideFromR4Clients();
    unsigned long SetHideFromR4Clients(int on);
    int GetRunAsWebUser();
    unsigned long SetRunAsWebUser(int on);
    int GetShowSearchInSearchBarMenu();
    unsigned long SetShowSearchInSearchBarMenu(int on);
    int GetStoreHighlightsInDocuments();
    unsigned long SetStoreHighlightsInDocuments(int on);
    int GetChooseServerWhenEnabled();
    unsigned long SetChooseServerWhenEnabled(int on);
    int GetAllowPublicAccessUsers();
    unsigned long SetAllowPublicAccessUsers(int on);
    int GetAllowDesignRefreshToModify();
    unsigned long SetAllowDesignRefreshToModify(int on);
    WYAGENTDOCUMENTSOPTION GetAgentDocumentsOption();
    unsigned long SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option);
    int IsR3Macro();
    unsigned long ConvertR3MacroToAgent();
    WYText GetAgentOutputFromMemory();
    WYAgentRunData GetAgentRunData();
    unsigned long Execute(unsigned short flags, WYAGENTOUTPUTOPTION option);
    unsigned long Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option);
    unsigned long Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option);

    WYAGENTSCHEDULE GetAgentSchedule();
    unsigned long SetAgentSchedule(WYAGENTSCHEDULE schedule);
    unsigned long GetStartHour();
    unsigned long SetStartHour(unsigned long hour);
    unsigned long GetEndHour();
    unsigned long SetEndHour(unsigned long hour);
    unsigned long GetDayOfMonth();
    unsigned long SetDayOfMonth(unsigned long day);
    WYDatetime GetStartDate();
    unsigned long SetStartDate(const WYDatetime& date);
    WYDatetime GetEndDate();
    unsigned long SetEndDate(const WYDatetime& date);
    int GetRunOnWeekends();
    unsigned long SetRunOnWeekends(int on);

    WYACTIONTYPE GetActionType();
    unsigned long GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type);
    unsigned long SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type);
    unsigned long GetMivoraScript(WYMivoraScript* script);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long GetSimpleActions(WYSimpleActions* actions);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    unsigned long GetJavaCode(WYAgentJava* java);
    unsigned long CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                 WYAgentJava* result = nullptr);
    unsigned long CreateJavaCode(const WYAgentJava& source, WYAgentJava* result = nullptr);

    // The status form, whose checks are those of the value methods (thrown).
    unsigned long GetSearches(WYSearches* searches);
    unsigned long SetSearches(const WYSearches& searches);

protected:
    friend class WYDatabaseBody;
    friend class WYAgentJava;
    WYAgent(WYDatabaseBody* db, unsigned long noteID);
    WYAgent& operator=(WYAgentBody* body);
    WYAgentBody* GetAgentBody() const;
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;

private:
    // The body after the status methods' checks: null with *status set.
    WYAgentBody* StatusBody(unsigned long* status) const;
    // The body after the value methods' checks (thrown).
    WYAgentBody* ValueBody() const;
};

#endif
