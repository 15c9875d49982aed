/*
 * npendrel.h - C interface of the engine runtime.
 *
 * Every function that can fail returns a 16-bit STATUS: 0 is success. Callers compare
 * (status & 0x3FFF) with the codes below; the engine may set the two bits above them.
 * Handles are 32-bit integers taken from the engine's handle tables (0 is "no handle");
 * view collection handles are 16-bit. Text passes in the engine character set (UTF-8).
 *
 * The declarations are grouped by service in the npendrel_*.h headers included here.
 */
#ifndef NPENDREL_H
#define NPENDREL_H

#include "npendrel_types.h"
#include "npendrel_status.h"
#include "npendrel_core.h"
#include "npendrel_ods.h"
#include "npendrel_text.h"
#include "npendrel_time.h"
#include "npendrel_formula.h"
#include "npendrel_db.h"
#include "npendrel_item.h"
#include "npendrel_name.h"
#include "npendrel_sec.h"
#include "npendrel_acl.h"
#include "npendrel_dbinfo.h"
#include "npendrel_repl.h"
#include "npendrel_attach.h"
#include "npendrel_ole.h"
#include "npendrel_view.h"
#include "npendrel_sched.h"
#include "npendrel_admin.h"
#include "npendrel_compound.h"
#include "npendrel_filter.h"

#endif
