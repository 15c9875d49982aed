// wyapi20.h - the whole public interface of the library.
#ifndef WYAPI20_H
#define WYAPI20_H

#include "wycommon.h"
#include "wylibrary.h"
#include "wystring.h"
#include "wyutil.h"
#include "wyinter.h"
#include "wydtime.h"
#include "wyformula.h"
#include "wynumber.h"
#include "wyitem.h"
#include "wytext.h"
#include "wynumbers.h"
#include "wydatetimes.h"
#include "wylinks.h"
#include "wysession.h"
#include "wydatabase.h"
#include "wysearch.h"
#include "wyidtable.h"
#include "wydesflags.h"
#include "wystorage.h"
#include "wyattach.h"
#include "wynote.h"
#include "wydocument.h"
#include "wymail.h"
#include "wyview.h"
#include "wyform.h"
#include "wyagent.h"

#endif
