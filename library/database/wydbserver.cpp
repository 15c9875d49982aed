// The server part of a database's network path, for the operations of documents that choose a
// server by the database a document lives in.
#include "wydbint.h"
#include "wydatabase.h"

WYString WYDatabaseBody::GetServer() const { return WYString(reinterpret_cast<const int*>(Server)); }
