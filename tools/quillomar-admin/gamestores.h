#pragma once

// own
#include "modules/dboptions.h"
#include "modules/dbplayers.h"

// The options and the players database as the game finds them, for as long as a command runs:
// players.db of the program folder, of the shared players folder, or the players' server that
// options.db names. Throws as TPlayersDataModule::Connect does.
class TGameStores
{
public:
    TGameStores();
    ~TGameStores();
    TGameStores(const TGameStores &) = delete;
    TGameStores &operator=(const TGameStores &) = delete;

    TdtmOptions options;
    TPlayersDataModule players;
};
