/*
 * npendrel_agent.h - running agents.
 *
 * An agent handle stands for a stored agent note (either form: the newer "$Assist..." items or
 * the older macro items), read when it is opened; a run context holds what one run needs
 * besides the agent: where its output goes, the document it runs on, and the output kept.
 * EngAgentRun selects the documents, runs the code on each (each document stored in a
 * transaction of its own) and writes the run information into the object that the agent's
 * "$AssistRunInfo" names. docs/engine.md, "Agents", gives the meaning of every option.
 */
#ifndef NPENDREL_AGENT_H
#define NPENDREL_AGENT_H

#include "npendrel_types.h"
#include "npendrel_status.h"

NP_EXTERN_C_BEGIN

/* Statuses of agent runs (they have texts, as every engine status). */
#define ERR_NOT_AN_AGENT      0x0256 /* note is not an agent */
#define ERR_AGENT_NO_RUNTIME  0x0257 /* the engine has no runtime for the agent's code (script, Java) */
#define ERR_AGENT_NESTING     0x0258 /* agents run each other too deeply */
#define ERR_AGENT_ACTION      0x0259 /* the agent holds an action the engine cannot carry out */

/* Output redirection kinds (EngAgentRedirectOutput). */
#define AGENT_OUTPUT_NONE 0   /* output is dropped */
#define AGENT_OUTPUT_LOG 1    /* output lines go into the run log */
#define AGENT_OUTPUT_MEMORY 2 /* output is kept for EngAgentGetOutput */
#define AGENT_OUTPUT_MEMORY_APPEND 3 /* the same: the caller appends what it gets */

/* Run context flag 1 and run flag 0x10 are accepted and change nothing. */
#define AGENT_CONTEXT_FLAG_1 0x0001
/* Run flag 0x10: accepted, changes nothing. */
#define AGENT_RUN_FLAG_10 0x0010

/* Opens the stored agent note (ERR_NOT_AN_AGENT for a note of another kind). */
NPAPI STATUS EngAgentOpen(DBHANDLE db, NOTEID noteId, DHANDLE* agent);
/* Closes the agent handle. */
NPAPI STATUS EngAgentClose(DHANDLE agent);
/* A run context for the agent (reserved must be 0). */
NPAPI STATUS EngAgentCreateRunContext(DHANDLE agent, DWORD reserved, DWORD flags, DHANDLE* context);
/* Frees the run context and the output it kept. */
NPAPI STATUS EngAgentDestroyRunContext(DHANDLE context);
/* Where the run's output goes (AGENT_OUTPUT_...). */
NPAPI STATUS EngAgentRedirectOutput(DHANDLE context, WORD kind);
/* The document the run works on: an open note of the agent's database. */
NPAPI STATUS EngAgentSetDocumentContext(DHANDLE context, NOTEHANDLE note);
/* Runs the agent (reserved must be 0); the status of the run, also stored as its exit code. */
NPAPI STATUS EngAgentRun(DHANDLE agent, DHANDLE context, DWORD reserved, DWORD flags);
/* The output kept by the context: a block the context owns (lock and unlock it; it is freed
 * with the context), its length without a terminating zero byte. */
NPAPI STATUS EngAgentGetOutput(DHANDLE context, MEMHANDLE* output, DWORD* length);

NP_EXTERN_C_END

#endif
