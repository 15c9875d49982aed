// Java code of agents.
#include "wydesignint.h"
#include "wyagent.h"

WYAgentJava::WYAgentJava() = default;
WYAgentJava::WYAgentJava(const WYAgentJava& other) : WYSmartPtr(other) {}
WYAgentJava::~WYAgentJava() = default;
WYAgentJava& WYAgentJava::operator=(const WYAgentJava& other) {
    WYSmartPtr::operator=(other);
    return *this;
}
WYCLASSID WYAgentJava::GetClassID() const { return WYCLASSID_WYAGENTJAVA; }

unsigned long WYAgentBody::GetJavaCode(WYAgentJava* java, int) {
    if (!java) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    return WYCheckStatus(0xC0000094UL);
}

unsigned long WYAgentBody::CreateJavaCode(const WYAgentJava&, WYAgentJava*) { return 0; }

unsigned long WYAgentBody::CreateJavaCode(const WYString&, const WYString&, const WYText&, WYAgentJava*) {
    return WYCheckStatus(WYERR_NOT_IMPLEMENTED);
}
