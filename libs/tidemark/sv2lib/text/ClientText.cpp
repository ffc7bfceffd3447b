#include "libs/tidemark/sv2lib/text/ClientText.h"

namespace zun::tidemark {

// Created in this order, destroyed in reverse at exit.
const vmk::string LoadingPleaseWait = "Loading - please wait.";
const vmk::string ConnectionLost = "Connection lost";
const vmk::string ConnectionLostReestablishing = "Please wait - attempting to reestablish";
const vmk::string PleaseWait = "Please wait...";
const vmk::string CompletingWorldTransfer = "Completing world transfer";
const vmk::string LoadingEllipsis = "Loading...";
const vmk::string LoadingStartingGameEngine = "Starting game engine...";
const vmk::string LoadingPreparedVisibilityMap = "Prepared visibility map";
const vmk::string LoadingConnectingToUpdateServer = "Connecting to update server";
const vmk::string LoadingCheckingForUpdates = "Checking for updates - ";
const vmk::string LoadingLoadedUpdateList = "Loaded update list";
const vmk::string LoadingPreparedSoundEngine = "Prepared sound engine";
const vmk::string LoadingFonts = "Loading fonts - ";
const vmk::string LoadingLoadedFonts = "Loaded fonts";
const vmk::string LoadingTitleScreen = "Loading title screen - ";
const vmk::string LoadingLoadedTitleScreen = "Loaded title screen";
const vmk::string LoadingConfig = "Loading config - ";
const vmk::string LoadingLoadedConfig = "Loaded config";
const vmk::string LoadingSprites = "Loading sprites - ";
const vmk::string LoadingLoadedSprites = "Loaded sprites";
const vmk::string LoadingTextures = "Loading textures - ";
const vmk::string LoadingLoadedTextures = "Loaded textures";
const vmk::string LoadingWordpack = "Loading wordpack - ";
const vmk::string LoadingLoadedWordpack = "Loaded wordpack";
const vmk::string LoadingInterfaces = "Loading interfaces - ";
const vmk::string LoadingLoadedInterfaces = "Loaded interfaces";
const vmk::string LoadingWorldMap = "Loading world map - ";
const vmk::string LoadingLoadedWorldMap = "Loaded world map";

} // namespace zun::tidemark
