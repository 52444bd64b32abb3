#pragma once

// third-party
#include <libpq-fe.h>

namespace platform {

// The libpq functions the players' server needs. The library is opened (dlopen) with the first
// use of a server, not with the program: a program whose players are in a local file starts
// sooner without the library and all it brings.
#define QUILLOMAR_LIBPQ_FUNCTIONS                                                                                      \
    X(PQclear)                                                                                                         \
    X(PQconnectdbParams)                                                                                               \
    X(PQconnectionNeedsPassword)                                                                                       \
    X(PQconnectionUsedPassword)                                                                                        \
    X(PQconninfoFree)                                                                                                  \
    X(PQconninfoParse)                                                                                                 \
    X(PQconsumeInput)                                                                                                  \
    X(PQenterPipelineMode)                                                                                             \
    X(PQerrorMessage)                                                                                                  \
    X(PQexitPipelineMode)                                                                                              \
    X(PQfinish)                                                                                                        \
    X(PQflush)                                                                                                         \
    X(PQfname)                                                                                                         \
    X(PQfreemem)                                                                                                       \
    X(PQftype)                                                                                                         \
    X(PQgetResult)                                                                                                     \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQisBusy)                                                                                                        \
    X(PQnfields)                                                                                                       \
    X(PQntuples)                                                                                                       \
    X(PQpingParams)                                                                                                    \
    X(PQpipelineSync)                                                                                                  \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendPrepare)                                                                                                   \
    X(PQsendQuery)                                                                                                     \
    X(PQsendQueryParams)                                                                                               \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQserverVersion)                                                                                                 \
    X(PQsetNoticeProcessor)                                                                                            \
    X(PQsetnonblocking)                                                                                                \
    X(PQsocket)                                                                                                        \
    X(PQstatus)

struct LibPq {
#define X(name) decltype(&::name) name = nullptr;
    QUILLOMAR_LIBPQ_FUNCTIONS
#undef X
};

// The functions, the library opened at the first call; DbError naming the library and the
// package that brings it when it cannot be opened or lacks one of them.
const LibPq &Pq();

} // namespace platform
