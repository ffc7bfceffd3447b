#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <cstddef>

namespace zun::tidemark {

namespace {

// A text joined from others at compile time, with its terminator.
template <size_t N>
struct JoinedText {
    char m_text[N + 1] = {};
    constexpr std::string_view View() const { return std::string_view(m_text, N); }
};

template <const std::string_view&... PARTS>
constexpr auto JoinTexts()
{
    JoinedText<(PARTS.size() + ...)> joined;
    size_t at = 0;
    for (const std::string_view part : {PARTS...}) {
        for (const char c : part) {
            joined.m_text[at++] = c;
        }
    }
    return joined;
}

} // namespace

// Constant-initialised: no static initialiser runs for them, whatever the
// order of units.

constexpr std::string_view MembersObjectName = "Members object";
constexpr std::string_view OpTake = "Take";
constexpr std::string_view OpDrop = "Drop";
constexpr std::string_view OpHidden = "Hidden";
constexpr std::string_view ButtonOk = "Ok";
constexpr std::string_view ButtonSelect = "Select";
constexpr std::string_view ButtonContinue = "Continue";
constexpr std::string_view OpDiscard = "Discard";
constexpr std::string_view NullText = "null";

constexpr std::string_view LoadingPleaseWait = "Loading - please wait.";
constexpr std::string_view ConnectionLost = "Connection lost";
constexpr std::string_view ConnectionLostReestablishing = "Please wait - attempting to reestablish";
constexpr std::string_view PleaseWait = "Please wait...";
constexpr std::string_view CompletingWorldTransfer = "Completing world transfer";
constexpr std::string_view LoadingEllipsis = "Loading...";
constexpr std::string_view LoadingStartingGameEngine = "Starting game engine...";
constexpr std::string_view LoadingPreparedVisibilityMap = "Prepared visibility map";
constexpr std::string_view LoadingConnectingToUpdateServer = "Connecting to update server";
constexpr std::string_view LoadingCheckingForUpdates = "Checking for updates - ";
constexpr std::string_view LoadingLoadedUpdateList = "Loaded update list";
constexpr std::string_view LoadingPreparedSoundEngine = "Prepared sound engine";
constexpr std::string_view LoadingFonts = "Loading fonts - ";
constexpr std::string_view LoadingLoadedFonts = "Loaded fonts";
constexpr std::string_view LoadingTitleScreen = "Loading title screen - ";
constexpr std::string_view LoadingLoadedTitleScreen = "Loaded title screen";
constexpr std::string_view LoadingConfig = "Loading config - ";
constexpr std::string_view LoadingLoadedConfig = "Loaded config";
constexpr std::string_view LoadingSprites = "Loading sprites - ";
constexpr std::string_view LoadingLoadedSprites = "Loaded sprites";
constexpr std::string_view LoadingTextures = "Loading textures - ";
constexpr std::string_view LoadingLoadedTextures = "Loaded textures";
constexpr std::string_view LoadingWordpack = "Loading wordpack - ";
constexpr std::string_view LoadingLoadedWordpack = "Loaded wordpack";
constexpr std::string_view LoadingInterfaces = "Loading interfaces - ";
constexpr std::string_view LoadingLoadedInterfaces = "Loaded interfaces";
constexpr std::string_view LoadingWorldMap = "Loading world map - ";
constexpr std::string_view LoadingLoadedWorldMap = "Loaded world map";

constexpr LoginBoxMessage LoginConnectionTimedOut{"Connection timed out.", "Please try using a different world.", ""};
constexpr LoginBoxMessage LoginErrorConnecting{"", "Error connecting to server.", ""};
constexpr LoginBoxMessage LoginNoResponse{"No response from server.", "Please try using a different world.", ""};
constexpr LoginBoxMessage LoginAlreadyLoggedIn{"Your account has not logged out from its last", "session or the server is too busy right now.", "Please try again in a few minutes."};
constexpr LoginBoxMessage LoginClientUpdated{"Elder Tide Stoneveil has been updated!", "Please restart the app.", ""};
constexpr LoginBoxMessage LoginAppUpdateRequired{"Stoneveil has been updated!", "Please update the app.", ""};
constexpr LoginBoxMessage LoginWorldFull{"This world is full.", "Please use a different world.", ""};
constexpr LoginBoxMessage LoginServerOffline{"Unable to connect.", "Login server offline.", ""};
constexpr LoginBoxMessage LoginLimitExceeded{"Login limit exceeded.", "Too many connections from your address.", ""};
constexpr LoginBoxMessage LoginBadSessionId{"Unable to connect.", "Bad session id.", ""};
constexpr LoginBoxMessage LoginPasswordCompromised{"We suspect someone knows your password.", "Press 'change your password' on front page.", ""};
constexpr LoginBoxMessage LoginMembersWorld{"You need a members account to login to this world.", "Please subscribe, or use a different world.", ""};
constexpr LoginBoxMessage LoginCouldNotComplete{"Could not complete login.", "Please try using a different world.", ""};
constexpr LoginBoxMessage LoginServerBeingUpdated{"The server is being updated.", "Please wait 1 minute and try again.", ""};
constexpr LoginBoxMessage LoginTooManyAttempts{"Too many login attempts.", "Please wait a few minutes before trying again.", ""};
constexpr LoginBoxMessage LoginMembersArea{"You are standing in a members-only area.", "To play on this world move to a free area first", ""};
constexpr LoginBoxMessage LoginClosedBeta{"This world is running a closed Beta.", "Sorry invited players only.", "Please use a different world."};
constexpr LoginBoxMessage LoginInvalidLoginServer{"Invalid loginserver requested.", "Please try using a different world.", ""};
constexpr LoginBoxMessage LoginNoReplyFromLoginServer{"No reply from loginserver.", "Please wait 1 minute and try again.", ""};
constexpr LoginBoxMessage LoginProfileError{"Error loading your profile.", "Please contact customer support.", ""};
constexpr LoginBoxMessage LoginUnexpectedLoginServerResponse{"Unexpected loginserver response.", "Please try using a different world.", ""};
constexpr LoginBoxMessage LoginAddressBlocked{"This device's address has been blocked", "as it was used to break our rules.", ""};
constexpr LoginBoxMessage LoginServiceUnavailable{"", "Service unavailable.", ""};
constexpr LoginBoxMessage LoginDisplayNameNotSet{"Your account must have a displayname set", "in order to play the game.  Please set it", "via the website, or the main game."};
constexpr LoginBoxMessage LoginBillingProblem{"Your attempt to log into your account was", "unsuccessful.  Don't worry, you can sort", "this out by visiting the billing system."};
constexpr LoginBoxMessage LoginAccountInaccessible{"Your account is currently inaccessible.", "Please try again in a few minutes.", ""};
constexpr LoginBoxMessage LoginVoteToPlay{"You need to vote to play!", "Visit www.eldertide.example and vote,", "and then come back here!"};
constexpr LoginBoxMessage LoginNotEligible{"Sorry, but your account is not eligible to play.", "For more information, please take a look at", "our terms and conditions."};
constexpr LoginBoxMessage LoginEnterAuthenticatorCode{"Enter the 6-digit code generated by your", "authenticator app.", ""};
constexpr LoginBoxMessage LoginAuthenticatorCodeIncorrect{"The code you entered was incorrect.", "Please try again.", ""};
constexpr LoginBoxMessage DobEnter{"", "Please enter your date of birth (DD/MM/YYYY)", ""};
constexpr LoginBoxMessage LoginAttemptTimedOut{"Login attempt timed out.", "Please try again.", ""};
constexpr LoginBoxMessage LoginSignedOut{"You were signed out.", "Please sign in again.", ""};
constexpr LoginBoxMessage LoginFailed{"Failed to login.", "Please try again.", ""};
constexpr LoginBoxMessage DobUpdateFailed{"There was a problem updating your DOB.", "Please try again later. If the problem ", "persists, please contact Quorl Support."};
constexpr LoginBoxMessage LoginUnexpectedServerResponse{"Unexpected server response", "Please try using a different world.", ""};

constexpr std::string_view LoginTryAgainLine2 = "Please try again.";
constexpr std::string_view LoginTryAgainLine3 = "";
constexpr LoginBoxMessage LoginMalformedPacket{"Malformed login packet.", LoginTryAgainLine2, LoginTryAgainLine3};
constexpr LoginBoxMessage LoginDisconnected{"You were disconnected.", LoginTryAgainLine2, LoginTryAgainLine3};

constexpr LoginBoxMessage LoginEnterDetails{"", "Enter your Elder Tide Stoneveil login details.", ""};
constexpr LoginBoxMessage LoginEnterUsername{"", "Please enter your username/email address.", ""};
constexpr LoginBoxMessage LoginEnterPassword{"", "Please enter your password.", ""};
constexpr LoginBoxMessage LoginEnterPin{"", "Please enter a 6-digit PIN.", ""};
constexpr LoginBoxMessage LoginConnectingToServer{"", "Connecting to server...", ""};
constexpr LoginBoxMessage LoginAccessingGameCenter{"Accessing Game Center...", "", ""};
constexpr LoginBoxMessage LoginGameCenterUnavailable{"Unable to connect to Game Center.", "Please wait and try again.", ""};
constexpr LoginBoxMessage LoginConnectingToGoogle{"Connecting to Google...", "", ""};
constexpr LoginBoxMessage LoginGoogleUnavailable{"Unable to connect to Google.", "Please wait and try again.", ""};
constexpr LoginBoxMessage LoginConnectingToQuorl{"Connecting to Quorl...", "", ""};
constexpr LoginBoxMessage LoginConnectingToSteam{"Connecting to Steam...", "", ""};
constexpr LoginBoxMessage LoginSteamUnavailable{"Unable to connect to Steam.", "Please wait and try again.", ""};
constexpr LoginBoxMessage LoginSteamNotRunning{"Steam must be running to continue.", "Please make sure Steam is running and", "then restart Elder Tide Stoneveil."};
constexpr LoginBoxMessage LoginOpeningStore{"", "Opening store...", ""};
constexpr LoginBoxMessage LoginPageOpened{"", "Page has opened in the browser.", ""};
constexpr LoginBoxMessage PendingTransactionsApplying{"", "Applying pending transactions...", ""};
constexpr LoginBoxMessage PendingTransactionsApplied{"Transactions applied successfully", "", "Continuing with login..."};
constexpr LoginBoxMessage PendingTransactionsFailed{"Failed to apply transactions", "", "Retry?"};
constexpr LoginBoxMessage LogoutServersUpdating{"The game servers are currently being updated.", "Please wait a few minutes and try again.", ""};
constexpr LoginBoxMessage LogoutDisconnected{"", "You were disconnected from the server.", ""};
constexpr LoginBoxMessage LoginAccountDisabled{"Your account has been disabled.", "Please visit the support page for assistance.", ""};
constexpr LoginBoxMessage LoginAccountLocked{"Account locked as we suspect it has been stolen.", "Please visit the support page for assistance.", ""};
constexpr LoginBoxMessage DobNotSet{"Your date of birth isn't set.", "Please verify your account status by", "setting your date of birth."};
constexpr LoginBoxMessage DobInvalidFormat{"Date not valid.", "Please ensure date follows the format", " DD/MM/YYYY and is after 01/01/1900."};
constexpr LoginBoxMessage DobIncomplete{"Date not valid.", "Please ensure all characters are populated.", ""};
constexpr LoginBoxMessage RecoverEnterUsername{"Please enter your Elder Tide Stoneveil username", "or email address. Please note your Stoneveil", "progress is not transferred to Elder Tide Stoneveil."};
constexpr LoginBoxMessage RecoverPageOpened{"", "Page has opened in the browser.", ""};
constexpr LoginBoxMessage RecoverErrorConnecting{"", "Error connecting to server.", ""};
constexpr LoginBoxMessage RecoverWebsiteOffline{"The part of the website you are trying", "to connect to is offline at the moment.", "Please try again later."};
constexpr LoginBoxMessage RecoverServerError{"", "Error connecting to server.", ""};
constexpr LoginBoxMessage RecoverInvalidLogin{"You must enter a valid login to proceed. For accounts", "created after 24th November 2010, please use your", "email address. Otherwise please use your username."};
constexpr LoginBoxMessage RecoverWebsiteError{"Sorry, there was an error trying to", "log you in to this part of the website.", "Please try again later."};

constexpr std::string_view LoginWorldHopWaitLine1 = "You have only just left another world.";
constexpr std::string_view LoginWorldHopWaitLine2 = "Your profile will be transferred in:";
constexpr std::string_view LoginWorldHopWaitSeconds = " seconds.";
constexpr std::string_view PendingTransactionsLine1 = "You have pending transactions";
constexpr std::string_view PendingTransactionsLine2 = "";
constexpr std::string_view PendingTransactionsApplyToNamed = "Apply them to %s?";
constexpr std::string_view PendingTransactionsApplyToCurrent = "Apply them to current account?";
constexpr std::string_view CheckingSteamAccount = "Checking Steam Account";

constexpr LoginBoxMessage WorldWarningPvp{"This is a <col=ff0000>PvP<col=ffffff> world.", "Players can attack each other", "almost everywhere."};
constexpr LoginBoxMessage WorldWarningHighRisk{"This is a <col=ffff00>High Risk<col=ffffff> world.", "The Protect Item prayer will", "not work on this world."};
constexpr LoginBoxMessage WorldWarningHighRiskPvp{"This is a <col=ffff00>High Risk <col=ff0000>PvP<col=ffffff> world.", "Players can attack each other almost everywhere", "and the Protect Item prayer won't work."};
constexpr LoginBoxMessage WorldWarningBeta{"This is a <col=00ffff>Beta<col=ffffff> world.", "Your normal account will not be affected.", ""};

constexpr std::string_view TitleLoading = "Elder Tide Stoneveil is loading - please wait...";
constexpr std::string_view TitleWelcome = "Welcome to Elder Tide Stoneveil";
constexpr std::string_view ButtonNewUser = "New User";
constexpr std::string_view ButtonExistingUser = "Existing User";
constexpr std::string_view ButtonContinueWithGameCenter = "Continue with Game Center";
constexpr std::string_view ButtonContinueWithGoogle = "Continue with Google";
constexpr std::string_view ButtonContinueWithSteam = "Continue with Steam";
constexpr std::string_view ButtonContinueWithAccount = "Continue with Stoneveil account";
constexpr std::string_view ButtonCreateAccount = "Create Stoneveil account";
constexpr std::string_view LabelLogin = "Login: ";
constexpr std::string_view LabelPassword = "Password: ";
constexpr std::string_view ButtonLogin = "Login";
constexpr std::string_view ButtonCancel = "Cancel";
constexpr std::string_view LabelRememberUsername = "Remember username";
constexpr std::string_view LabelHideUsername = "Hide username";
constexpr std::string_view LinkCantLoginClickHere = "<col=ffffff>Can't login? Click Here.";
constexpr std::string_view LinkHavingTrouble = "Having trouble logging in?";
constexpr std::string_view LinkStillHavingTrouble = "Still having trouble logging in?";
constexpr std::string_view InvalidCredentialsTitle = "Invalid credentials.";
constexpr std::string_view InvalidCredentialsLine1 = "For accounts created after 24th November 2010, please use your";
constexpr std::string_view InvalidCredentialsLine2 = "email address to login. Otherwise please login with your username.";
constexpr std::string_view ButtonTryAgain = "Try again";
constexpr std::string_view ButtonForgottenPassword = "Forgotten password?";
constexpr std::string_view RecoverTitle = "Forgotten your Elder Tide password?";
constexpr std::string_view LabelUsernameEmail = "Username/email: ";
constexpr std::string_view ButtonRecover = "Recover";
constexpr std::string_view ButtonBack = "Back";
constexpr std::string_view LabelAuthenticator = "Authenticator";
constexpr std::string_view LabelPin = "PIN: ";
constexpr std::string_view TrustDevice = "Trust this device";
constexpr std::string_view TrustDeviceDays = "for 30 days: ";
constexpr std::string_view LinkCantLogIn = "<u=ff>Can't Log In?</u>";
constexpr std::string_view ButtonSupportPage = "Support Page";
constexpr std::string_view ButtonTermsAndConditions = "Terms & Conditions";
constexpr std::string_view ButtonUpdateApp = "Update App";
constexpr std::string_view ButtonSetDateOfBirth = "Set Date of Birth";
constexpr std::string_view ButtonApply = "Apply";
constexpr std::string_view ButtonRetry = "Retry";
constexpr std::string_view ButtonSkip = "Skip";
constexpr std::string_view SteamWelcome = "Welcome to Elder Tide Stoneveil";
constexpr std::string_view ButtonLoginExistingAccount = "Log-in with existing account";
constexpr std::string_view ButtonCreateAccountViaSteam = "Create new account via Steam";
constexpr std::string_view SteamOneAccountNotice = "Only one account can currently be associated with Steam. If you proceed, you will not be able to log-in via Steam with any other existing accounts.";
constexpr std::string_view LabelWorld = "World";
constexpr std::string_view ClickToSwitch = "Click to switch";
constexpr std::string_view TapToSwitch = "Tap to switch";
constexpr std::string_view SetDefaultWorld = "Set default?";
constexpr std::string_view WorldWarningTitle = "Warning!";

constexpr std::string_view WorldListTitle = "Select a world";
constexpr std::string_view WorldListMembersWorld = "Members only world";
constexpr std::string_view WorldListFreeWorld = "Free world";
constexpr std::string_view WorldListColumnWorld = "World";
constexpr std::string_view WorldListColumnPlayers = "Players";
constexpr std::string_view WorldListColumnLocation = "Location";
constexpr std::string_view WorldListColumnType = "Type";
constexpr std::string_view WorldListOff = "OFF";
constexpr std::string_view WorldListFull = "FULL";
constexpr std::string_view CurrentDefaultWorld = "Current default world is ";
constexpr std::string_view NoDefaultWorld = "No default world currently set";

constexpr std::string_view LinkTermsAndConditions = "Terms and Conditions";
constexpr std::string_view LinkPrivacyPolicy = "Privacy Policy";
constexpr std::string_view LinkSoftwareLicence = "Software Licence";

constexpr std::string_view NOTICE_START = "Use of this game is subject to our <col=ffd200>";
constexpr std::string_view NOTICE_COMMA = "</col>, <col=ffd200>";
constexpr std::string_view NOTICE_AND = "</col> and <col=ffd200>";
constexpr std::string_view NOTICE_END = "</col>.";
constexpr auto LEGAL_NOTICE_WITH_LICENCE = JoinTexts<NOTICE_START, LinkTermsAndConditions, NOTICE_COMMA, LinkPrivacyPolicy,
                                                     NOTICE_AND, LinkSoftwareLicence, NOTICE_END>();
constexpr auto LEGAL_NOTICE = JoinTexts<NOTICE_START, LinkTermsAndConditions, NOTICE_AND, LinkPrivacyPolicy, NOTICE_END>();
constexpr std::string_view LegalNoticeWithLicence = LEGAL_NOTICE_WITH_LICENCE.View();
constexpr std::string_view LegalNotice = LEGAL_NOTICE.View();
constexpr std::string_view TermsAcceptLine1 = "Before using this app, please read and accept our";
constexpr std::string_view TermsAcceptLine2 = "<col=ffd200>terms of use</col>, <col=ffd200>privacy policy</col>, and <col=ffd200>end user licence</col>";
constexpr std::string_view TermsAcceptLine3 = "<col=ffd200>agreement (EULA)</col>.";
constexpr std::string_view TermsAcceptLine4 = "By accepting, you agree to these documents.";
constexpr std::string_view TermsRequiredLine1 = "You must accept our terms of use, privacy policy,";
constexpr std::string_view TermsRequiredLine2 = "and end user licence agreement to continue.";
constexpr std::string_view DownloadNoticeLine1 = "Additional data (less than 100MB) will be";
constexpr std::string_view DownloadNoticeLine2 = "downloaded while you play. We recommend";
constexpr std::string_view DownloadNoticeLine3 = "playing over Wi-Fi during your first adventure";
constexpr std::string_view DownloadNoticeLine4 = "to avoid additional data charges.";
constexpr std::string_view ButtonAccept = "Accept";
constexpr std::string_view ButtonDecline = "Decline";

constexpr std::string_view MenuChooseOption = "Choose Option";
constexpr std::string_view MenuSpace = " ";
constexpr std::string_view OpWalkHere = "Walk here";
constexpr std::string_view OpUse = "Use";
constexpr std::string_view OpExamine = "Examine";
constexpr std::string_view OpAttack = "Attack";
constexpr std::string_view CombatLevelPrefix = "level-";
constexpr std::string_view SkillLevelPrefix = "skill-";
constexpr std::string_view OpClose = "Close";

constexpr std::string_view FriendLoggedIn = " has logged in.";
constexpr std::string_view FriendLoggedOut = " has logged out.";
constexpr std::string_view UnableToFind = "Unable to find ";
constexpr std::string_view FriendListFull = "Your friend list is full. Max of 200 for free users, and 400 for members";
constexpr std::string_view AlreadyOnFriendList = " is already on your friend list";
constexpr std::string_view CannotAddSelfToFriendList = "You can't add yourself to your own friend list";
constexpr std::string_view IgnoreListFull = "Your ignore list is full. Max of 100 for free users, and 400 for members";
constexpr std::string_view AlreadyOnIgnoreList = " is already on your ignore list";
constexpr std::string_view CannotAddSelfToIgnoreList = "You can't add yourself to your own ignore list";
constexpr std::string_view RemoveFromIgnoreFirstPrefix = "Please remove ";
constexpr std::string_view RemoveFromIgnoreFirstSuffix = " from your ignore list first";
constexpr std::string_view RemoveFromFriendFirstPrefix = "Please remove ";
constexpr std::string_view RemoveFromFriendFirstSuffix = " from your friend list first";

constexpr std::string_view ChatEffectYellow = "yellow:";
constexpr std::string_view ChatEffectYellowSecond = "yellow:";
constexpr std::string_view ChatEffectRed = "red:";
constexpr std::string_view ChatEffectRedSecond = "red:";
constexpr std::string_view ChatEffectGreen = "green:";
constexpr std::string_view ChatEffectGreenSecond = "green:";
constexpr std::string_view ChatEffectCyan = "cyan:";
constexpr std::string_view ChatEffectCyanSecond = "cyan:";
constexpr std::string_view ChatEffectPurple = "purple:";
constexpr std::string_view ChatEffectPurpleSecond = "purple:";
constexpr std::string_view ChatEffectWhite = "white:";
constexpr std::string_view ChatEffectWhiteSecond = "white:";
constexpr std::string_view ChatEffectFlash1 = "flash1:";
constexpr std::string_view ChatEffectFlash1Second = "flash1:";
constexpr std::string_view ChatEffectFlash2 = "flash2:";
constexpr std::string_view ChatEffectFlash2Second = "flash2:";
constexpr std::string_view ChatEffectFlash3 = "flash3:";
constexpr std::string_view ChatEffectFlash3Second = "flash3:";
constexpr std::string_view ChatEffectGlow1 = "glow1:";
constexpr std::string_view ChatEffectGlow1Second = "glow1:";
constexpr std::string_view ChatEffectGlow2 = "glow2:";
constexpr std::string_view ChatEffectGlow2Second = "glow2:";
constexpr std::string_view ChatEffectGlow3 = "glow3:";
constexpr std::string_view ChatEffectGlow3Second = "glow3:";
constexpr std::string_view ChatEffectWave = "wave:";
constexpr std::string_view ChatEffectWaveSecond = "wave:";
constexpr std::string_view ChatEffectWave2 = "wave2:";
constexpr std::string_view ChatEffectWave2Second = "wave2:";
constexpr std::string_view ChatEffectShake = "shake:";
constexpr std::string_view ChatEffectShakeSecond = "shake:";
constexpr std::string_view ChatEffectScroll = "scroll:";
constexpr std::string_view ChatEffectScrollSecond = "scroll:";
constexpr std::string_view ChatEffectSlide = "slide:";
constexpr std::string_view ChatEffectSlideSecond = "slide:";

constexpr std::string_view SuffixThousands = "K";
constexpr std::string_view SuffixMillions = "M";
constexpr std::string_view StackSuffixThousands = "K";
constexpr std::string_view StackSuffixMillions = "M";

const LoginBoxMessage* LoginReplyMessage(int32_t code, bool mobileMode, bool reconnecting)
{
    switch (code) {
    case -3:
        return &LoginConnectionTimedOut;
    case -2:
        return &LoginErrorConnecting;
    case -1:
        return &LoginNoResponse;
    case 3:
        return nullptr;
    case 4:
        return &LoginAccountDisabled;
    case 5:
        return &LoginAlreadyLoggedIn;
    case 6:
        return mobileMode ? &LoginAppUpdateRequired : &LoginClientUpdated;
    case 7:
        return &LoginWorldFull;
    case 8:
        return &LoginServerOffline;
    case 9:
        return &LoginLimitExceeded;
    case 10:
        return &LoginBadSessionId;
    case 11:
        return &LoginPasswordCompromised;
    case 12:
        return &LoginMembersWorld;
    case 13:
        return &LoginCouldNotComplete;
    case 14:
        return &LoginServerBeingUpdated;
    case 16:
        return &LoginTooManyAttempts;
    case 17:
        return &LoginMembersArea;
    case 18:
        return &LoginAccountLocked;
    case 19:
        return &LoginClosedBeta;
    case 20:
        return &LoginInvalidLoginServer;
    case 22:
        return reconnecting ? &LoginDisconnected : &LoginMalformedPacket;
    case 23:
        return &LoginNoReplyFromLoginServer;
    case 24:
        return &LoginProfileError;
    case 25:
        return &LoginUnexpectedLoginServerResponse;
    case 26:
        return &LoginAddressBlocked;
    case 27:
        return &LoginServiceUnavailable;
    case 31:
        return &LoginDisplayNameNotSet;
    case 32:
        return &LoginBillingProblem;
    case 37:
        return &LoginAccountInaccessible;
    case 38:
        return &LoginVoteToPlay;
    case 55:
        return &LoginNotEligible;
    case 56:
        return &LoginEnterAuthenticatorCode;
    case 57:
        return &LoginAuthenticatorCodeIncorrect;
    case 61:
        return &DobEnter;
    case 62:
        return &LoginAttemptTimedOut;
    case 63:
        return &LoginSignedOut;
    case 65:
    case 67:
        return &LoginFailed;
    case 68:
        return &LoginClientUpdated;
    case 71:
        return &DobUpdateFailed;
    default:
        return &LoginUnexpectedServerResponse;
    }
}

} // namespace zun::tidemark
