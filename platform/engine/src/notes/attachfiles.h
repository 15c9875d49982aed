// What file attachments and OLE storages share: the "$FILE" value, a new attachment made from
// bytes in memory, and a file written from blocks through a new file renamed into place.
#pragma once

#include "files.h"
#include "objstream.h"

#include <sys/stat.h>

#include <functional>
#include <string>

namespace eng {

constexpr WORD kFileObjectSize = 36;
constexpr WORD kFileItemFlags = 0x0007;  // ITEM_SIGN | ITEM_SEAL | ITEM_SUMMARY

// The record and name of a "$FILE" value; false for a value that is not a file object whose
// name fits in it.
bool parseFileValue(const uint8_t* value, DWORD length, FILEOBJECT* record, std::string* name);
// The status of a failed file call, recorded with the path it is about.
STATUS fileFailure(int error, const std::string& path);
// Opens the regular file at path for reading into in and gives its status and size:
// ERR_DIRECTORY for a folder, ERR_BAD_PARAM for anything else that is not a regular file,
// ERR_TOO_BIG past 2 GiB.
STATUS openSourceFile(const char* path, fs::File* in, struct stat* sb, DWORD* size);
// The blocks that next gives (into a buffer of kObjectBlock bytes; 0 bytes at the end) into a
// new file beside target, flushed and renamed over it. secret: the buffer is wiped afterwards.
// A new file beside target that fill writes (returning 0 or the errno of a failed write; a
// failure that is not the file's goes to its status), flushed and renamed over target.
STATUS writeExtractedWith(const std::string& target, const std::function<int(fs::File&, STATUS*)>& fill);
STATUS writeExtracted(const std::string& target, const std::function<STATUS(uint8_t*, size_t*)>& next, bool secret);
// A new object holding the bytes, named by a "$FILE" item of the attachment name appended to
// the note (object and item both gone again on failure). *objectId receives the object.
STATUS attachBytes(Note& note, DbFile& file, const ObjectSeal& seal, const std::string& name, const uint8_t* bytes,
                   DWORD size, WORD hostType, WORD fileFlags, DWORD* objectId);
// The "$FILE" item whose attachment bears the name (compared exactly), or null.
Item* attachmentNamed(Note& note, const std::string& name, FILEOBJECT* record);

}  // namespace eng
