// The mail conduit: the generic synchronisation object for the handheld's Mail database. The
// mail passes (records from the handheld, folders to the handheld), the options it reads and
// its summary are hooks here that do nothing yet.
#pragma once

#include "sync/conduit.h"

class CPendrelMailLink : public CAlmLink {
public:
    ~CPendrelMailLink() override;
};

class CPendrelMailConduit : public CPendrelConduit {
public:
    explicit CPendrelMailConduit(std::uint8_t* syncProperties);
    ~CPendrelMailConduit() override;

    std::string GetPalmDBName() override;
    void GetConduitDisplayName(char* buffer, int size) override;
    void PendrelToPalm() override;
};

// Creates the mail conduit of a HotSync; it becomes the current conduit.
CPendrelConduit* CreateMailConduit(std::uint8_t* syncProperties);
