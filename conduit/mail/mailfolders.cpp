// The folders of the user's mail database that the HotSync needs ("($Inbox)", "($Drafts)",
// "($Trash)"): whether the database has one, and the failure that names one it lacks, with what
// to do about it.
#include "mailconduit.h"

#include "sync/exceptions.h"
#include "sync/resources.h"

#include "npendrel_status.h"

bool IsNotFoundStatus(unsigned long status) { return (status & 0x3FFFu) == ERR_NOT_FOUND; }

unsigned long MailFolderStatus(WYDatabase* database, const char* name)
{
    WYViewFolder folder;
    try {
        database->GetViewFolder(name, &folder);
    } catch (unsigned long status) {
        return status;
    }
    return 0;
}

CPendrelOBJKITException MailFolderFailure(std::int32_t fatal, const char* method, int position, unsigned long status,
                                          const std::string& folder, const std::string& database,
                                          const std::string& text6)
{
    CPendrelOBJKITException failure(fatal, method, position, status, "WYDatabase::GetViewFolder, WYViewFolder::Open",
                                    database, std::string(), std::string(), std::string(), text6);
    if (IsNotFoundStatus(status)) {
        failure.m_Message = ResourceFormat(res::kNoMailFolder, folder);
        failure.m_Advice = ResourceFormat(res::kAdviceMailFolder, folder);
    }
    return failure;
}

std::vector<unsigned long> CPendrelMailConduit::ReadMailFolder(const char* folder, FolderReader read,
                                                               const char* method, int position,
                                                               const std::string& text6)
{
    try {
        return read(m_MailDatabase, folder);
    } catch (unsigned long status) {
        throw MailFolderFailure(IsNotFoundStatus(status) ? 0 : 1, method, position, status, folder,
                                DescribeDatabase(m_MailDatabase), text6);
    }
}
