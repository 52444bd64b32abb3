// own
#include "boardhost.h"

TBoardHost *BoardHost = nullptr;
