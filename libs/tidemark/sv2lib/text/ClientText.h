#pragma once
// The client's own fixed user-visible texts, one named immutable string
// each. They are made once by static initialisation and only read after
// that, on the logic thread or copied. Texts that the server sends or that
// records and interfaces decode do not live here.
//
// The entries whose text ends in " - " are followed by a percentage where
// they are shown ("Loading fonts - " "50" "%").

#include "libs/vmk/Containers.h"

namespace zun::tidemark {

// Loading and connection progress.
extern const vmk::string LoadingPleaseWait;
extern const vmk::string ConnectionLost;
extern const vmk::string ConnectionLostReestablishing;
extern const vmk::string PleaseWait;
extern const vmk::string CompletingWorldTransfer;
extern const vmk::string LoadingEllipsis;
extern const vmk::string LoadingStartingGameEngine;
extern const vmk::string LoadingPreparedVisibilityMap;
extern const vmk::string LoadingConnectingToUpdateServer;
extern const vmk::string LoadingCheckingForUpdates;
extern const vmk::string LoadingLoadedUpdateList;
extern const vmk::string LoadingPreparedSoundEngine;
extern const vmk::string LoadingFonts;
extern const vmk::string LoadingLoadedFonts;
extern const vmk::string LoadingTitleScreen;
extern const vmk::string LoadingLoadedTitleScreen;
extern const vmk::string LoadingConfig;
extern const vmk::string LoadingLoadedConfig;
extern const vmk::string LoadingSprites;
extern const vmk::string LoadingLoadedSprites;
extern const vmk::string LoadingTextures;
extern const vmk::string LoadingLoadedTextures;
extern const vmk::string LoadingWordpack;
extern const vmk::string LoadingLoadedWordpack;
extern const vmk::string LoadingInterfaces;
extern const vmk::string LoadingLoadedInterfaces;
extern const vmk::string LoadingWorldMap;
extern const vmk::string LoadingLoadedWorldMap;

} // namespace zun::tidemark
