// wyagent.h - agents: the design note records of class 0x0200.
#ifndef WYAGENT_H
#define WYAGENT_H

#include "wynote.h"

class WYAPI WYAgentBody : public WYNoteBody {
public:
    WYAgentBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror);
    ~WYAgentBody() override;
    WYCLASSID GetClassID() const override;
};

// The handle of an agent. Open gives its flags to the body; the engine opens the note record
// with flags 0.
class WYAPI WYAgent : public WYNote {
public:
    WYAgent();
    WYAgent(const WYAgent& other);
    ~WYAgent();
    WYAgent& operator=(const WYAgent& other);
    WYCLASSID GetClassID() const override;
    unsigned long Open(unsigned long flags) override;

protected:
    void ValidateNoteType(unsigned short noteClass) override;
    void ValidateNoteType(const WYNoteBody* body) override;
    void ValidateNoteType(const WYNote& note) override;
};

#endif
