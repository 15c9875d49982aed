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
    TIMEDATE RunTime;  // When the agent last ran.
    DWORD ProcessedDocuments;  // Documents the last run processed.
    TIMEDATE AgentModified;  // When the agent was changed, as the run saw it.
    TIMEDATE DatabaseID;  // The ID of the database the run was in.
    DWORD ExitCode;  // The run's exit code.
    DWORD Reserved[2];  // Not used (0).
};

// What the engine recorded of an agent's last run: a plain value.
class WYAPI WYAgentRunData : public WYPendrelClass {
public:
    // Empty run data: no run.
    WYAgentRunData();
    // A copy of the other's values.
    WYAgentRunData(const WYAgentRunData& other);
    // Frees the values.
    ~WYAgentRunData() override;
    // Takes the other's values.
    WYAgentRunData& operator=(const WYAgentRunData& other);
    // WYCLASSID_WYAGENTRUNDATA.
    WYCLASSID GetClassID() const override;

    // When the agent last ran.
    WYDatetime GetRunDatetime() const { return RunTime; }
    // How many documents the last run processed.
    unsigned long GetProcessedDocumentsCount() const { return Processed; }
    // When the agent was last changed, as its last run recorded.
    WYDatetime GetAgentModificationDatetime() const { return AgentModified; }
    // The ID of the database the last run was in.
    TIMEDATE GetRunDatabaseID() const { return DatabaseID; }
    // The last run's exit code (0: success).
    unsigned long GetRunExitCode() const { return ExitCode; }
    // The log text of the last run.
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
    // Empty code, bound to no agent.
    WYAgentJavaBody() = default;
    // Frees the values.
    ~WYAgentJavaBody() override;
    // WYCLASSID_WYAGENTJAVABODY.
    WYCLASSID GetClassID() const override;

    WYString BaseClassName;  // The base class's name.
    WYString CodePath;  // The folder the class files are imported from and exported to.
    WYText Filenames;  // The class files, by file name.
    WYAgentBody* Agent = nullptr;  // The agent whose note holds the files; null when none.
};

// The Java code of an agent: base class name, code path and the class files, stored as
// attachments of the agent note. Copies share one body; a handle bound to an agent changes the
// agent note at once.
class WYAPI WYAgentJava : public WYSmartPtr {
public:
    // A null handle; WYAgent::GetJavaCode and CreateJavaCode give one a body.
    WYAgentJava();
    // A handle to the other's code (the body is shared).
    WYAgentJava(const WYAgentJava& other);
    // Lets go of the body.
    ~WYAgentJava();
    // Refers to the other's code.
    WYAgentJava& operator=(const WYAgentJava& other);
    // WYCLASSID_WYAGENTJAVA.
    WYCLASSID GetClassID() const override;

    // The name of the class the agent runs.
    WYString GetBaseClassName() const;
    // The folder the class files are imported from and exported to.
    WYString GetCodePath() const;
    // Shares the body's list: changes made through it are what later operations store.
    WYText GetFilenames() const;
    // Sets the base class's name (stored in the agent note at once when the handle is bound to
    // one).
    unsigned long SetBaseClassName(const WYString& name);
    // Sets the code path.
    unsigned long SetCodePath(const WYString& path);
    // An empty directory means the code path. A file name is used by its file-name part.
    unsigned long ImportFile(const WYString& name, const WYString& directory);
    // Imports every file of the list from the directory (empty: the code path) as attachments of
    // the agent note.
    unsigned long ImportFiles(const WYText& names, const WYString& directory);
    // Imports the file again, replacing its attachment.
    unsigned long ReimportFile(const WYString& name, const WYString& directory);
    // Imports every file of the code again.
    unsigned long ReimportAllFiles(const WYString& directory);
    // Writes the file's attachment into the directory (empty: the code path).
    unsigned long ExportFile(const WYString& name, const WYString& directory) const;
    // Writes every file's attachment into the directory.
    unsigned long ExportAllFiles(const WYString& directory) const;
    // Removes the file (its attachment and its name).
    unsigned long RemoveFile(const WYString& name);
    // Removes every file of the code.
    unsigned long RemoveAllFiles();
    // Moves the file's name to the position (from 0) in the list.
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

// The body of an agent note: every attribute, the schedule, the code and the searches, cached (the
// library's; programs use WYAgent).
class WYAPI WYAgentBody : public WYNoteBody {
public:
    // A new agent in the open database (status: 0 or the failure; the caller deletes a body
    // whose status is not 0).
    WYAgentBody(WYDatabaseBody* db, const WYString& name, int isShared, unsigned long* wyerror);
    // The body over an opened agent note, loaded.
    WYAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    // Frees the cached attributes and ends the agent's run handles.
    ~WYAgentBody() override;
    // WYCLASSID_WYAGENTBODY.
    WYCLASSID GetClassID() const override;
    // Closes the note and ends the agent's run handles.
    unsigned long Close() override;
    // The alias (the part of the title after "|"); empty when none.
    WYString GetAlias() override;
    // The name (the title's first part).
    WYString GetName() override;
    // Opens the agent note and loads the attributes.
    unsigned long Open(unsigned long flags) override;
    // Writes every changed attribute (WriteAttributes), then saves the note.
    unsigned long Save(unsigned short flags) override;
    // Writes the attributes into the note before it is copied.
    unsigned long WriteForCopy() override;
    // Marks the body as a copy of another agent (storeNow: save at once).
    unsigned long MarkAsCopy(int storeNow) override;
    // Writes every changed attribute into the open note (Save calls it).
    virtual unsigned long WriteAttributes();

    // Sets every attribute to a new agent's values.
    unsigned long ResetAttributes();
    // Reads every attribute from the open note.
    unsigned long Load();
    // Builds the stored title from the name and alias text (addParentheses: in parentheses).
    static unsigned long FormatTitle(const WYString& source, WYString* title, int addParentheses);
    // Splits a stored title into its name and alias.
    static unsigned long SplitTitle(const WYString& title, WYString* name, WYString* alias);

    // ---- Attributes ----------------------------------------------------------------------

    // As WYAgent::SetName.
    unsigned long SetName(const WYString& name);
    // As WYAgent::SetAlias.
    unsigned long SetAlias(const WYString& alias);
    // The comment (noteMode nonzero: read from the note's "$Comment", else the cached value).
    WYString GetComment(int noteMode);
    // As WYAgent::SetComment.
    unsigned long SetComment(const WYString& comment);
    // The template name (noteMode nonzero: read from the note's "$Class", else the cached value).
    WYString GetInheritsFromTemplateName(int noteMode);
    // As WYAgent::SetInheritsFromTemplateName.
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // As WYAgent::GetServerName.
    WYString GetServerName() const { return ServerName; }
    // As WYAgent::SetServerName.
    unsigned long SetServerName(const WYString& name);
    // Reads the server name from the note's "$MachineName"; status.
    unsigned long ReadServerName();
    // As WYAgent::GetIsEnabled.
    int GetIsEnabled() const;
    // As WYAgent::SetIsEnabled.
    unsigned long SetIsEnabled(int on);
    // As WYAgent::GetIsShared.
    int GetIsShared() const;
    // As WYAgent::GetHideFromBrowsers.
    int GetHideFromBrowsers() const;
    // As WYAgent::SetHideFromBrowsers.
    unsigned long SetHideFromBrowsers(int on);
    // As WYAgent::GetHideFromClients.
    int GetHideFromClients() const;
    // As WYAgent::SetHideFromClients.
    unsigned long SetHideFromClients(int on);
    // As WYAgent::GetHideFromR4Clients.
    int GetHideFromR4Clients() const;
    // As WYAgent::SetHideFromR4Clients.
    unsigned long SetHideFromR4Clients(int on);
    // As WYAgent::GetRunAsWebUser.
    int GetRunAsWebUser() const;
    // As WYAgent::SetRunAsWebUser.
    unsigned long SetRunAsWebUser(int on);
    // As WYAgent::GetShowSearchInSearchBarMenu.
    int GetShowSearchInSearchBarMenu() const;
    // As WYAgent::SetShowSearchInSearchBarMenu.
    unsigned long SetShowSearchInSearchBarMenu(int on);
    // As WYAgent::GetStoreHighlightsInDocuments.
    int GetStoreHighlightsInDocuments() const;
    // As WYAgent::SetStoreHighlightsInDocuments.
    unsigned long SetStoreHighlightsInDocuments(int on);
    // As WYAgent::GetChooseServerWhenEnabled.
    int GetChooseServerWhenEnabled() const;
    // As WYAgent::SetChooseServerWhenEnabled.
    unsigned long SetChooseServerWhenEnabled(int on);
    // As WYAgent::GetAllowPublicAccessUsers (noteMode nonzero: read from the note's
    // "$PublicAccess").
    int GetAllowPublicAccessUsers(int noteMode);
    // As WYAgent::SetAllowPublicAccessUsers.
    unsigned long SetAllowPublicAccessUsers(int on);
    // As WYAgent::GetAllowDesignRefreshToModify.
    int GetAllowDesignRefreshToModify() const;
    // As WYAgent::SetAllowDesignRefreshToModify.
    unsigned long SetAllowDesignRefreshToModify(int on);
    // As WYAgent::GetAgentDocumentsOption.
    WYAGENTDOCUMENTSOPTION GetAgentDocumentsOption() const;
    // As WYAgent::SetAgentDocumentsOption.
    unsigned long SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option);
    // As WYAgent::IsR3Macro.
    int IsR3Macro() const;
    // As WYAgent::GetAgentOutputFromMemory.
    WYText GetAgentOutputFromMemory() const { return OutputText; }
    // As WYAgent::GetAgentRunData.
    WYAgentRunData GetAgentRunData() const { return RunData; }

    // ---- Schedule ------------------------------------------------------------------------

    // As WYAgent::GetAgentSchedule.
    WYAGENTSCHEDULE GetAgentSchedule() const;
    // As WYAgent::SetAgentSchedule.
    unsigned long SetAgentSchedule(WYAGENTSCHEDULE schedule);
    // As WYAgent::GetStartHour.
    unsigned long GetStartHour() const;
    // As WYAgent::SetStartHour.
    unsigned long SetStartHour(unsigned long hour);
    // As WYAgent::GetEndHour.
    unsigned long GetEndHour() const;
    // As WYAgent::SetEndHour.
    unsigned long SetEndHour(unsigned long hour);
    // As WYAgent::GetDayOfMonth.
    unsigned long GetDayOfMonth() const;
    // As WYAgent::SetDayOfMonth.
    unsigned long SetDayOfMonth(unsigned long day);
    // As WYAgent::GetStartDate.
    WYDatetime GetStartDate() const;
    // As WYAgent::SetStartDate.
    unsigned long SetStartDate(const WYDatetime& date);
    // As WYAgent::GetEndDate.
    WYDatetime GetEndDate() const;
    // As WYAgent::SetEndDate.
    unsigned long SetEndDate(const WYDatetime& date);
    // As WYAgent::GetRunOnWeekends.
    int GetRunOnWeekends() const;
    // As WYAgent::SetRunOnWeekends.
    unsigned long SetRunOnWeekends(int on);

    // ---- Code (mode 0: the cached code; nonzero: the note's items) --------------------------

    // As WYAgent::GetActionType (noteMode nonzero: from the note's items).
    WYACTIONTYPE GetActionType(int noteMode);
    // As WYAgent::GetFormula (noteMode nonzero: from the note's items).
    unsigned long GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type, int noteMode);
    // As WYAgent::GetMivoraScript (noteMode nonzero: from the note's items).
    unsigned long GetMivoraScript(WYMivoraScript* script, int noteMode);
    // As WYAgent::GetSimpleActions (noteMode nonzero: from the note's items).
    unsigned long GetSimpleActions(WYSimpleActions* actions, int noteMode);
    // As WYAgent::SetFormula (noteMode nonzero: written into the note's items at once).
    unsigned long SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type, int noteMode);
    // As WYAgent::SetMivoraScript (noteMode nonzero: written into the note's items at once).
    unsigned long SetMivoraScript(const WYMivoraScript& script, int noteMode);
    // As WYAgent::SetSimpleActions (noteMode nonzero: written into the note's items at once).
    unsigned long SetSimpleActions(const WYSimpleActions& actions, int noteMode);
    // Drops the cached code (the action type becomes 0).
    unsigned long ClearCode();
    // Writes the action type (and the simple actions of that type) into the note.
    unsigned long WriteActionType(WYACTIONTYPE type, const WYSimpleActions* actions);
    // 1 when the item is an action record of the type, else 0.
    int CheckActionRecord(const WYItem& item, WYACTIONTYPE type);

    // ---- Java code ---------------------------------------------------------------------------

    // As WYAgent::GetJavaCode.
    unsigned long GetJavaCode(WYAgentJava* java, int noteMode);
    // As WYAgent::CreateJavaCode.
    unsigned long CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                 WYAgentJava* result);
    // As WYAgent::CreateJavaCode.
    unsigned long CreateJavaCode(const WYAgentJava& source, WYAgentJava* result);
    // Removes the Java class files' attachments from the note.
    unsigned long DeleteJavaFiles();

    // ---- Searches ("$AssistQuery") ---------------------------------------------------------

    // As WYAgent::GetSearches (noteMode nonzero: from the note's "$AssistQuery").
    unsigned long GetSearches(WYSearches* searches, int noteMode);
    // As WYAgent::SetSearches (noteMode nonzero: written into "$AssistQuery" at once).
    unsigned long SetSearches(const WYSearches& searches, int noteMode);

    // ---- Older macro form -----------------------------------------------------------------

    // Reads an agent stored in the older macro form.
    unsigned long LoadR3Macro();
    // Reads the older form's query.
    unsigned long ReadR3Query();
    // Reads an older form's formula item into the searches or the code.
    unsigned long ReadR3Formula(const WYString& item, int operation1, int operation2, int append);
    // 1 when the agent still fits the older macro form.
    int FitsR3Macro();
    // Writes the agent in the older macro form.
    unsigned long WriteR3Macro();
    // As WYAgent::ConvertR3MacroToAgent.
    unsigned long ConvertR3MacroToAgent();

    // ---- Runs and run information --------------------------------------------------------------

    // Writes the run information of a new agent ("$AssistRunInfo").
    unsigned long CreateRunInfo();
    // Runs the agent through the engine: on its own, on one open document, on each document of
    // an array (the last two for script agents only).
    unsigned long Execute(unsigned short flags, WYAGENTOUTPUTOPTION option);
    // As WYAgent::Execute on the document.
    unsigned long Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option);
    // As WYAgent::Execute on the documents.
    unsigned long Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option);
    // Reads what the engine stored of the last run ("$AssistRunInfo") into the run data.
    unsigned long ReadRunData();

    // Change flags.
    static constexpr unsigned long kLoaded = 0x01;
    static constexpr unsigned long kNew = 0x02;  // Never saved.
    static constexpr unsigned long kQueryFromMacro = 0x04;  // The searches came from the older form.
    static constexpr unsigned long kChanged = 0x08;  // An attribute changed: Save rewrites every item.
    static constexpr unsigned long kNewForm = 0x10;  // Written in the new form.
    static constexpr unsigned long kServerChanged = 0x20;  // The server name changed.
    static constexpr unsigned long kEnabledChanged = 0x40;  // The enabled flag changed.
    // A copy of another agent: its next save gives it run information of its own.
    static constexpr unsigned long kRunInfoDue = 0x80;
    // The change flags (kLoaded ...).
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
    // A null handle; WYDatabase::GetAgent and CreateAgent bind one.
    WYAgent();
    // A handle to the other's agent (the body is shared).
    WYAgent(const WYAgent& other);
    // A handle to the other note's agent; a note of another class throws WYERR_NOTE_TYPE.
    WYAgent(const WYNote& other);
    // Lets go of the body.
    ~WYAgent();
    // Refers to the other's agent.
    WYAgent& operator=(const WYAgent& other);
    // Refers to the other note's agent; a note of another class throws WYERR_NOTE_TYPE.
    WYAgent& operator=(const WYNote& other);
    // WYCLASSID_WYAGENT.
    WYCLASSID GetClassID() const override;
    // Opens the agent note (flags of WYNote::Open) and loads its attributes.
    unsigned long Open(unsigned long flags) override;

    // Renames the agent: text "name | alias" (or "name; alias") gives both, a name alone keeps the
    // alias. At most 129 bytes (else 0xC0000096 "Agent name is too long"); empty:
    // WYERR_NULL_STRING; the name of another agent of the database: 0xC000009A. Setters change the
    // cached attributes; Save writes them.
    unsigned long SetName(const WYString& name);
    // Sets the alias (empty allowed); name and alias of 130 bytes or more: 0xC0000096.
    unsigned long SetAlias(const WYString& alias);
    // The comment; empty when none.
    WYString GetComment();
    // Sets the comment (no limit).
    unsigned long SetComment(const WYString& comment);
    // The name of the template the agent inherits its design from; empty when none.
    WYString GetInheritsFromTemplateName();
    // Sets that template name.
    unsigned long SetInheritsFromTemplateName(const WYString& name);
    // The server the scheduled agent runs on; empty when none.
    WYString GetServerName();
    // Sets the server name; more than 256 characters: WYERR_OUT_OF_RANGE.
    unsigned long SetServerName(const WYString& name);
    // 1 when the agent is enabled, else 0.
    int GetIsEnabled();
    // Enables (on exactly 1) or disables (any other value) the agent.
    unsigned long SetIsEnabled(int on);
    // 1 when the agent is shared, 0 when it is private (set when it is created).
    int GetIsShared();
    // 1 when the agent is hidden from web browsers, else 0.
    int GetHideFromBrowsers();
    // Hides the agent from web browsers (on exactly 1) or not.
    unsigned long SetHideFromBrowsers(int on);
    // 1 when the agent is hidden from desktop clients, else 0.
    int GetHideFromClients();
    // Hides the agent from desktop clients (on exactly 1) or not.
    unsigned long SetHideFromClients(int on);
    // 1 when the agent is hidden from clients of the fourth release, else 0.
    int GetHideFromR4Clients();
    // Hides the agent from clients of the fourth release (on exactly 1) or not.
    unsigned long SetHideFromR4Clients(int on);
    // 1 when the agent runs as the web user, else 0.
    int GetRunAsWebUser();
    // Runs the agent as the web user (on exactly 1) or not.
    unsigned long SetRunAsWebUser(int on);
    // 1 when the agent's search shows in the search bar menu, else 0.
    int GetShowSearchInSearchBarMenu();
    // Shows the search in the search bar menu (on exactly 1) or not.
    unsigned long SetShowSearchInSearchBarMenu(int on);
    // 1 when the agent stores search highlights in the documents, else 0.
    int GetStoreHighlightsInDocuments();
    // Stores search highlights (on exactly 1) or not.
    unsigned long SetStoreHighlightsInDocuments(int on);
    // 1 when the server is chosen when the agent is enabled, else 0.
    int GetChooseServerWhenEnabled();
    // Chooses the server when the agent is enabled (on exactly 1) or not.
    unsigned long SetChooseServerWhenEnabled(int on);
    // 1 when public-access users may use the agent, else 0.
    int GetAllowPublicAccessUsers();
    // Allows public-access users (the lowest bit of on) or not.
    unsigned long SetAllowPublicAccessUsers(int on);
    // 1 when a design refresh or replace may change the agent, else 0.
    int GetAllowDesignRefreshToModify();
    // Allows a design refresh to change the agent (on nonzero) or prohibits it (0).
    unsigned long SetAllowDesignRefreshToModify(int on);
    // The documents the agent works on (0, 1, 3, 4, 5, 6 or 8; the engine gives them their
    // meaning); a stored value outside them throws WYERR_INVALID_PARAMETER.
    WYAGENTDOCUMENTSOPTION GetAgentDocumentsOption();
    // Sets the documents option; a value outside 0, 1, 3, 4, 5, 6, 8: WYERR_INVALID_PARAMETER.
    unsigned long SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION option);
    // 1 when the agent was stored in the older macro form, else 0.
    int IsR3Macro();
    // Converts an agent of the older macro form to the new form (written at the next Save).
    unsigned long ConvertR3MacroToAgent();
    // The output of the last run kept in memory (option WYAGENTOUTPUTOPTION_TO_MEMORY), a line an
    // entry.
    WYText GetAgentOutputFromMemory();
    // What the engine recorded of the agent's last run.
    WYAgentRunData GetAgentRunData();
    // Runs the agent through the engine on the documents it selects; flags go to the engine, option
    // says what becomes of a script agent's output. The agent must be open (0xC0000093); the
    // engine's status.
    unsigned long Execute(unsigned short flags, WYAGENTOUTPUTOPTION option);
    // Runs a script agent on the one open document: a closed document is WYERR_NOTE_NOT_OPEN, an
    // agent of another kind 0xC0000094.
    unsigned long Execute(const WYDocument& document, unsigned short flags, WYAGENTOUTPUTOPTION option);
    // Runs a script agent on each document of the array in turn, opening and closing each; stops at
    // the first failure.
    unsigned long Execute(const WYDocumentArray& documents, unsigned short flags, WYAGENTOUTPUTOPTION option);

    // When the agent runs (trigger and interval); a stored schedule that maps to none throws
    // WYERR_INVALID_PARAMETER or WYERR_OUT_OF_RANGE.
    WYAGENTSCHEDULE GetAgentSchedule();
    // Sets the schedule with the defaults of its kind (run window, hours, day of the month, no
    // dates); a value above 19: WYERR_INVALID_PARAMETER (returned, not thrown), nothing changes.
    unsigned long SetAgentSchedule(WYAGENTSCHEDULE schedule);
    // The hour (0 to 24) the run window starts, or of a daily, weekly or monthly run.
    unsigned long GetStartHour();
    // Sets the start hour (0 to 24, else WYERR_OUT_OF_RANGE).
    unsigned long SetStartHour(unsigned long hour);
    // The hour (0 to 24) the run window ends.
    unsigned long GetEndHour();
    // Sets the end hour (0 to 24, else WYERR_OUT_OF_RANGE).
    unsigned long SetEndHour(unsigned long hour);
    // The day of a monthly run (0 to 31).
    unsigned long GetDayOfMonth();
    // Sets the day of a monthly run (0 to 31, else WYERR_OUT_OF_RANGE).
    unsigned long SetDayOfMonth(unsigned long day);
    // The date the schedule starts; the minimum value when none.
    WYDatetime GetStartDate();
    // Sets the date the schedule starts.
    unsigned long SetStartDate(const WYDatetime& date);
    // The date the schedule ends; the minimum value when none.
    WYDatetime GetEndDate();
    // Sets the date the schedule ends.
    unsigned long SetEndDate(const WYDatetime& date);
    // 1 when the agent also runs on weekends, else 0.
    int GetRunOnWeekends();
    // Runs the agent on weekends too (on nonzero) or not.
    unsigned long SetRunOnWeekends(int on);

    // The kind of the agent's code (formula, script, simple actions, Java).
    WYACTIONTYPE GetActionType();
    // The code of a formula agent and the formula's kind; another kind gives 0xC0000094.
    unsigned long GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type);
    // Makes the agent a formula agent with the formula of that kind.
    unsigned long SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type);
    // The code of a script agent; another kind gives 0xC0000094.
    unsigned long GetMivoraScript(WYMivoraScript* script);
    // Makes the agent a script agent with the script.
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    // The code of a simple-action agent, as a list of its own; another kind gives 0xC0000094.
    unsigned long GetSimpleActions(WYSimpleActions* actions);
    // Makes the agent a simple-action agent with the list.
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    // The Java code of a Java agent, bound to the agent; another kind gives 0xC0000094.
    unsigned long GetJavaCode(WYAgentJava* java);
    // Makes the agent a Java agent of the class, code path and class files (imported from the code
    // path); result (may be null) receives the code.
    unsigned long CreateJavaCode(const WYString& className, const WYString& codePath, const WYText& files,
                                 WYAgentJava* result = nullptr);
    // Makes the agent a Java agent with a copy of the source's code; result (may be null) receives
    // it.
    unsigned long CreateJavaCode(const WYAgentJava& source, WYAgentJava* result = nullptr);

    // The status form, whose checks are those of the value methods (thrown).
    unsigned long GetSearches(WYSearches* searches);
    // Sets the document searches of the agent ("$AssistQuery", wyagentsearch.h).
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
