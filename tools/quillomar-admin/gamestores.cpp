// own
#include "gamestores.h"
#include "platform/appdir.h"

TGameStores::TGameStores()
{
    // An installed copy used before the game ever started makes the user's files as the game would.
    platform::PrepareUserFiles();
    options.Connect();
    dtmOptions = &options;
    players.Connect();
}

TGameStores::~TGameStores()
{
    if (dtmOptions == &options)
        dtmOptions = nullptr;
}
