// The desktop databases of the conduit tests.
#include "conduit_fixture.h"

#include "pdamap/pdamaptemplate.h"

namespace conduittest {

void ConduitTest::MakeDesktopDatabases()
{
    WYPendrelSession session;
    ASSERT_EQ(session.Init(env_.iniPath().c_str()), 0UL);
    WYDatabase mail;
    ASSERT_EQ(session.CreateDatabase(WYString("mail.qsf"), WYString(""), &mail), 0UL);
    mail.SetTitle(WYString("Ann's mail"));
    mail.Close();
    ASSERT_EQ(pdamap::MakeTemplate(session, "PdaMap.qtf"), 0UL);
    session.Term(0);
}

}  // namespace conduittest
