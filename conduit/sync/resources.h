// The outside resource library that holds the conduit's texts and dialog templates, and the
// HotSync log writers every part of the conduit shares.
#pragma once

#include "win32base.h"

#include <cstdint>
#include <string>
#include <vector>

// The loaded resource library (null when it is not loaded).
extern HMODULE g_ResourceModule;

// Texts of the resource library by number, used by the conduit's log entries and dialogs.
namespace res {
enum : UINT {
    kSyncErrorOnRemoteMemory = 3312,
    kReadRecordFailed = 3322,
    kOpenMailDbFormat = 3443,
    kReplicaChangedQuestion = 3445,
    kNoSyncRecordForDatabase = 3446,
    kServerEnvEntryName = 3464,
    kSameDeviceRefused = 3477,
    kSameDeviceRegistryFailure = 3478,
    kSettingsErrorCaption = 3500,
    kWriteRecordFunction = 3502,
    kQuestionSeconds = 3526,
    kQuestionCaption = 3527,
    kSyncErrorUnknown = 3535,
    kRegisterFailed = 3538,
    kRemoteTablesFormat = 3545,
    kConduitName = 4000,
    kSettingsError = 4002,
    kContext1Label = 4077,
    kContext2Label = 4078,
    kTraceLabel = 4079,
    kInternalPrefix = 4080,
    kSyncManagerPrefix = 4081,
    kConnectionLost = 4082,
    kHandheldCancelled = 4083,
    kLibraryPrefix = 4084,
    kText1Label = 4085,
    kText2Label = 4086,
    kText3Label = 4087,
    kText4Label = 4088,
    kText6Label = 4089,
    kEnginePrefix = 4090,
    kCopyValueTypeRefused = 4091,
    kSyncTypeNotHandled = 4099,
    kUnexpectedException = 4100,
    kCreateDbFailed = 4101,
    kOpenDbFailed = 4102,
    kWriteReplicaRecordFailed = 4103,
    kWriteDatabaseRecordFailed = 4104,
    kHandheldOverwritesRefused = 4105,
    kCleanUpMapFailed = 4106,
    kMapGetDatabaseFailed = 4107,
    kMapOpenFailed = 4108,
    kMapReopenFailed = 4109,
    kMapCreateFailed = 4110,
    kMapViewFailed = 4111,
    kMailDbNotFound = 4112,
    kMailDbOpenFailed = 4113,
    kSessionStartFailed = 4114,
    kPurgeAllFailed = 4116,
    kCloseDbFailed = 4117,
    kMapRefreshFailed = 4118,
    kDatabaseTitleLabel = 4120,
    kDatabasePathLabel = 4121,
    kReadCategoriesFailed = 4126,
    kOutOfMemory = 4127,
    kHandheldDbMadeAgain = 4141,
    kAdviceDiskFull = 4150,
    kAdviceDamaged = 4151,
    kAdviceWriteAccess = 4152,
    kAdviceFolder = 4153,
    kAdviceHandheldRoom = 4154,
    kAdviceHandheldFiles = 4155,
    kAdviceTryAgain = 4156,
    kAdviceSettings = 4157,
    kAdviceDiskFullFile = 4158,
    kAdviceWriteAccessFile = 4159,
    kHandheldNotFound = 4160,
    kHandheldReadOnly = 4161,
    kHandheldRefusedValue = 4162,
    kHandheldFileDamaged = 4163,
    kHandheldTooManyOpen = 4164,
    kAdviceSetting = 4165,
    kFileLabel = 4166,
    kSettingLabel = 4167,
    kCustomFolderSetting = 4168,
    kOneLeftOut = 4169,
    kLeftOut = 4170,
    kAdviceLeftOut = 4171,
    kNoMailFolder = 4172,
    kAdviceMailFolder = 4173,
    kNoMailForm = 4174,
    kAdviceMailFormDrafts = 4175,
    kAdviceMailForm = 4176,
    kNotPreparedNoDrafts = 4177,
    kNotSignedNoDrafts = 4178,
    kAdviceSendFromDrafts = 4179,
    kMessageLeftOut = 4180,
    kUserFolderOutside = 4181,
    kAdviceUserFolder = 4182,
    kHandheldMessageLeftOut = 4190,
    kAdviceNoConfiguration = 4191,
    kAdviceConfigurationFile = 4192,
    kAdviceMapTemplate = 4193,
    kDamagedRecordPaired = 4195,
    kDamagedRecordNew = 4196,
    kNamesCannotBeTold = 4210,
    kAdviceSettingsMissing = 4211,
    kAdviceSettingsUnreadable = 4212,
    kPendingRemovalNotText = 4213,
    kPendingFolderNotText = 4218,
    kDepositNotText = 4219,
    kConflictCopyNotText = 4220,
    kSubjectCannotBeTold = 4231,
    kBodyCannotBeTold = 4232,
    kNoMailBox = 4240,
    kAdviceNoMailBox = 4241,
    kAdviceMailBoxRefused = 4242,
    kNewHandheld = 4243,
    kAdviceIdFileMissing = 4244,
    kSameDeviceRefusedUsers = 4245,
    kOutboxSentMeanwhile = 4250,
};
}  // namespace res

// A text of the resource library; empty when it cannot be loaded.
std::string ResourceText(UINT id);
// A text of the resource library used as a printf format with one text argument.
std::string ResourceFormat(UINT id, const std::string& argument);
// The same with several text arguments, taken by the text's "%s" in order.
std::string ResourceFormat(UINT id, const std::vector<std::string>& arguments);
// A countdown dialog's title: `title`, a space, and the seconds-left text (string 3526, whose
// one "%d" takes `seconds`; a text without it is shown as it stands).
std::string CountdownTitle(const std::string& title, std::int32_t seconds);

// Loads "Qrpk10EN" by name and makes it the process's resource library; a failure raises
// internal error 6.
void AlmLoadResourceDll();
void AttachConduitResources();
void DetachConduitResources();
// The conduit's name (resource string 4000) into the buffer, at most size - 1 bytes; 0, or -1
// when the string cannot be loaded.
std::int32_t LoadConduitName(char* buffer, std::uint16_t size);

// Writes one line to the HotSync log.
void LogLine(const std::string& text, std::int32_t activity);
