// wycreateopts.h - the options of creating a database, a copy, a replica or a database from a
// template through the session.
#ifndef WYCREATEOPTS_H
#define WYCREATEOPTS_H

#include "wycommon.h"

// Strength of the local encryption of a new database.
enum WYLOCALENCRYPTION {
    WYLOCALENCRYPTION_NONE = 0,
    WYLOCALENCRYPTION_SIMPLE = 1,
    WYLOCALENCRYPTION_MEDIUM = 2,
    WYLOCALENCRYPTION_STRONG = 3
};

// The choices of a program that creates a database, kept in the flag words and values that the
// engine's create and copy calls take. Defaults: copy the access control list, build no full-text
// index, inherit the design, do not overwrite, copy documents as well, do not preserve note
// modification times, no encryption, no size limit.
class WYAPI WYCreateDatabaseOptions : public WYPendrelClass {
public:
    // The default options (see the class).
    WYCreateDatabaseOptions();
    // A copy of the other's options.
    WYCreateDatabaseOptions(const WYCreateDatabaseOptions& other);
    // Takes the other's options.
    WYCreateDatabaseOptions& operator=(const WYCreateDatabaseOptions& other);
    // Frees nothing of its own.
    ~WYCreateDatabaseOptions() override;
    // WYCLASSID_WYCREATEDATABASEOPTIONS.
    WYCLASSID GetClassID() const override;

    // 1 when the access control list is copied to the new database, else 0.
    int GetCopyACL() const;
    // 1 when only the design is copied (no documents), else 0.
    int GetCopyDesignOnly() const;
    // 1 when the new database gets a full-text index, else 0.
    int GetCreateFTIndex() const;
    // 1 when the new database inherits its design from the template, else 0.
    int GetInheritDesign() const;
    // 1 when an existing file of the name is overwritten, else 0.
    int GetOverwriteExistingFile() const;
    // 1 when copied notes keep their modification times, else 0.
    int GetPreserveNoteModifiedTime() const;
    // Copies the access control list (flag nonzero) or not.
    void SetCopyACL(int flag);
    // Copies the design only (flag nonzero) or the documents as well.
    void SetCopyDesignOnly(int flag);
    // Builds a full-text index for the new database (flag nonzero) or not.
    void SetCreateFTIndex(int flag);
    // Inherits the design from the template (flag nonzero) or not.
    void SetInheritDesign(int flag);
    // Overwrites an existing file of the name (flag nonzero) or not.
    void SetOverwriteExistingFile(int flag);
    // Keeps the notes' modification times in the copy (flag nonzero) or not.
    void SetPreserveNoteModifiedTime(int flag);

    // The local encryption of the new database.
    WYLOCALENCRYPTION GetLocalEncryption() const;
    // 0 to 3; any other value is 0xC0000019 and changes nothing.
    unsigned long SetLocalEncryption(WYLOCALENCRYPTION encryption);
    // The size limit in megabytes (0: none).
    unsigned long GetSizeLimitInMB() const;
    // 0 (no limit) to 4096 megabytes; more is 0xC000001A and changes nothing.
    unsigned long SetSizeLimitInMB(unsigned long megabytes);

private:
    friend class WYPendrelSession;
    friend struct WYOptionsTestAccess;

    void Copy(const WYCreateDatabaseOptions& other);
    // What the session passes to the engine.
    unsigned long GetCopyFlags() const { return CopyFlags; }
    unsigned short GetCreateFlags() const { return CreateFlags; }
    unsigned short GetOptionFlags() const { return OptionFlags; }
    unsigned char GetEncryptionByte() const { return Encryption; }
    // The limit in bytes; 4096 megabytes do not fit 32 bits and give the largest count.
    unsigned long GetSizeLimitInBytes() const;

    std::uint32_t CopyFlags;
    std::uint16_t CreateFlags;
    std::uint16_t OptionFlags;
    std::uint8_t Encryption;
    std::uint32_t SizeLimit;  // megabytes
};

#endif
