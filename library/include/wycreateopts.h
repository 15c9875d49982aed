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
    WYCreateDatabaseOptions();
    WYCreateDatabaseOptions(const WYCreateDatabaseOptions& other);
    WYCreateDatabaseOptions& operator=(const WYCreateDatabaseOptions& other);
    ~WYCreateDatabaseOptions() override;
    WYCLASSID GetClassID() const override;

    int GetCopyACL() const;
    int GetCopyDesignOnly() const;
    int GetCreateFTIndex() const;
    int GetInheritDesign() const;
    int GetOverwriteExistingFile() const;
    int GetPreserveNoteModifiedTime() const;
    void SetCopyACL(int flag);
    void SetCopyDesignOnly(int flag);
    void SetCreateFTIndex(int flag);
    void SetInheritDesign(int flag);
    void SetOverwriteExistingFile(int flag);
    void SetPreserveNoteModifiedTime(int flag);

    WYLOCALENCRYPTION GetLocalEncryption() const;
    // 0 to 3; any other value is 0xC0000019 and changes nothing.
    unsigned long SetLocalEncryption(WYLOCALENCRYPTION encryption);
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
