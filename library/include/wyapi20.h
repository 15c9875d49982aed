// wyapi20.h - the whole public interface of the library.
#ifndef WYAPI20_H
#define WYAPI20_H

#include "wycommon.h"
#include "wystring.h"
#include "wyutil.h"
#include "wyinter.h"
#include "wydtime.h"
#include "wynumber.h"
#include "wyitem.h"
#include "wytext.h"
#include "wysession.h"
#include "wydatabase.h"
#include "wyidtable.h"
#include "wydesflags.h"
#include "wystorage.h"

#endif
