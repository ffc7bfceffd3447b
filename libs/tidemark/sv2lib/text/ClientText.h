#pragma once
// The client's own fixed user-visible texts, one named constant each: login
// box messages, loading lines, title screen and world list labels, menu
// verbs, friend and ignore notices, chat effect prefixes and the option words
// of configuration records. Texts that the server sends or that records and
// interfaces decode do not live here; the defaults the client fills in for
// them do.
//
// Every entry is a constant expression (a view of a literal), so it exists
// before any static initialiser of another unit could read it and never
// changes. A login box message is one object of three lines; an empty line
// is "" (the login box still receives three lines).

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

struct LoginBoxMessage {
    std::string_view line1;
    std::string_view line2;
    std::string_view line3;
};

// The message a login reply code shows: codes 6 by mobile mode (the app must
// be updated there; elsewhere restarted), 22 by whether the client is
// reconnecting ("You were disconnected." or "Malformed login packet.", then
// "Please try again."). Null for code 3, which opens the invalid-credentials
// box (InvalidCredentialsTitle and its lines). Codes the table does not list
// give LoginUnexpectedServerResponse.
const LoginBoxMessage* LoginReplyMessage(int32_t code, bool mobileMode, bool reconnecting);

// Configuration records, interface components and the script machine.
extern const std::string_view MembersObjectName;
extern const std::string_view OpTake;
extern const std::string_view OpDrop;
extern const std::string_view OpHidden;
extern const std::string_view ButtonOk;
extern const std::string_view ButtonSelect;
extern const std::string_view ButtonContinue;
extern const std::string_view OpDiscard;
extern const std::string_view NullText;

// Loading and connection progress; the entries ending in " - " are
// followed by a percentage.
extern const std::string_view LoadingPleaseWait;
extern const std::string_view ConnectionLost;
extern const std::string_view ConnectionLostReestablishing;
extern const std::string_view PleaseWait;
extern const std::string_view CompletingWorldTransfer;
extern const std::string_view LoadingEllipsis;
extern const std::string_view LoadingStartingGameEngine;
extern const std::string_view LoadingPreparedVisibilityMap;
extern const std::string_view LoadingConnectingToUpdateServer;
extern const std::string_view LoadingCheckingForUpdates;
extern const std::string_view LoadingLoadedUpdateList;
extern const std::string_view LoadingPreparedSoundEngine;
extern const std::string_view LoadingFonts;
extern const std::string_view LoadingLoadedFonts;
extern const std::string_view LoadingTitleScreen;
extern const std::string_view LoadingLoadedTitleScreen;
extern const std::string_view LoadingConfig;
extern const std::string_view LoadingLoadedConfig;
extern const std::string_view LoadingSprites;
extern const std::string_view LoadingLoadedSprites;
extern const std::string_view LoadingTextures;
extern const std::string_view LoadingLoadedTextures;
extern const std::string_view LoadingWordpack;
extern const std::string_view LoadingLoadedWordpack;
extern const std::string_view LoadingInterfaces;
extern const std::string_view LoadingLoadedInterfaces;
extern const std::string_view LoadingWorldMap;
extern const std::string_view LoadingLoadedWorldMap;

// Login reply messages (LoginReplyMessage picks one by reply code).
extern const LoginBoxMessage LoginConnectionTimedOut;
extern const LoginBoxMessage LoginErrorConnecting;
extern const LoginBoxMessage LoginNoResponse;
extern const LoginBoxMessage LoginAlreadyLoggedIn;
extern const LoginBoxMessage LoginClientUpdated;
extern const LoginBoxMessage LoginAppUpdateRequired;
extern const LoginBoxMessage LoginWorldFull;
extern const LoginBoxMessage LoginServerOffline;
extern const LoginBoxMessage LoginLimitExceeded;
extern const LoginBoxMessage LoginBadSessionId;
extern const LoginBoxMessage LoginPasswordCompromised;
extern const LoginBoxMessage LoginMembersWorld;
extern const LoginBoxMessage LoginCouldNotComplete;
extern const LoginBoxMessage LoginServerBeingUpdated;
extern const LoginBoxMessage LoginTooManyAttempts;
extern const LoginBoxMessage LoginMembersArea;
extern const LoginBoxMessage LoginClosedBeta;
extern const LoginBoxMessage LoginInvalidLoginServer;
extern const LoginBoxMessage LoginNoReplyFromLoginServer;
extern const LoginBoxMessage LoginProfileError;
extern const LoginBoxMessage LoginUnexpectedLoginServerResponse;
extern const LoginBoxMessage LoginAddressBlocked;
extern const LoginBoxMessage LoginServiceUnavailable;
extern const LoginBoxMessage LoginDisplayNameNotSet;
extern const LoginBoxMessage LoginBillingProblem;
extern const LoginBoxMessage LoginAccountInaccessible;
extern const LoginBoxMessage LoginVoteToPlay;
extern const LoginBoxMessage LoginNotEligible;
extern const LoginBoxMessage LoginEnterAuthenticatorCode;
extern const LoginBoxMessage LoginAuthenticatorCodeIncorrect;
extern const LoginBoxMessage DobEnter;
extern const LoginBoxMessage LoginAttemptTimedOut;
extern const LoginBoxMessage LoginSignedOut;
extern const LoginBoxMessage LoginFailed;
extern const LoginBoxMessage DobUpdateFailed;
extern const LoginBoxMessage LoginUnexpectedServerResponse;

// Lines of the login replies kept apart: reply 22's two first lines share
// lines 2 and 3.
extern const std::string_view LoginTryAgainLine2;
extern const std::string_view LoginTryAgainLine3;
extern const LoginBoxMessage LoginMalformedPacket;
extern const LoginBoxMessage LoginDisconnected;

// Other login box messages.
extern const LoginBoxMessage LoginEnterDetails;
extern const LoginBoxMessage LoginEnterUsername;
extern const LoginBoxMessage LoginEnterPassword;
extern const LoginBoxMessage LoginEnterPin;
extern const LoginBoxMessage LoginConnectingToServer;
extern const LoginBoxMessage LoginAccessingGameCenter;
extern const LoginBoxMessage LoginGameCenterUnavailable;
extern const LoginBoxMessage LoginConnectingToGoogle;
extern const LoginBoxMessage LoginGoogleUnavailable;
extern const LoginBoxMessage LoginConnectingToQuorl;
extern const LoginBoxMessage LoginConnectingToSteam;
extern const LoginBoxMessage LoginSteamUnavailable;
extern const LoginBoxMessage LoginSteamNotRunning;
extern const LoginBoxMessage LoginOpeningStore;
extern const LoginBoxMessage LoginPageOpened;
extern const LoginBoxMessage PendingTransactionsApplying;
extern const LoginBoxMessage PendingTransactionsApplied;
extern const LoginBoxMessage PendingTransactionsFailed;
extern const LoginBoxMessage LogoutServersUpdating;
extern const LoginBoxMessage LogoutDisconnected;
extern const LoginBoxMessage LoginAccountDisabled;
extern const LoginBoxMessage LoginAccountLocked;
extern const LoginBoxMessage DobNotSet;
extern const LoginBoxMessage DobInvalidFormat;
extern const LoginBoxMessage DobIncomplete;
extern const LoginBoxMessage RecoverEnterUsername;
extern const LoginBoxMessage RecoverPageOpened;
extern const LoginBoxMessage RecoverErrorConnecting;
extern const LoginBoxMessage RecoverWebsiteOffline;
extern const LoginBoxMessage RecoverServerError;
extern const LoginBoxMessage RecoverInvalidLogin;
extern const LoginBoxMessage RecoverWebsiteError;

// Login box lines completed at run time.
extern const std::string_view LoginWorldHopWaitLine1;
extern const std::string_view LoginWorldHopWaitLine2;
extern const std::string_view LoginWorldHopWaitSeconds;
extern const std::string_view PendingTransactionsLine1;
extern const std::string_view PendingTransactionsLine2;
extern const std::string_view PendingTransactionsApplyToNamed;
extern const std::string_view PendingTransactionsApplyToCurrent;
extern const std::string_view CheckingSteamAccount;

// World warnings, by the world's flags; WorldWarningTitle is their heading
// (beta worlds show theirs with an empty heading).
extern const LoginBoxMessage WorldWarningPvp;
extern const LoginBoxMessage WorldWarningHighRisk;
extern const LoginBoxMessage WorldWarningHighRiskPvp;
extern const LoginBoxMessage WorldWarningBeta;

// Title screen labels and buttons.
extern const std::string_view TitleLoading;
extern const std::string_view TitleWelcome;
extern const std::string_view ButtonNewUser;
extern const std::string_view ButtonExistingUser;
extern const std::string_view ButtonContinueWithGameCenter;
extern const std::string_view ButtonContinueWithGoogle;
extern const std::string_view ButtonContinueWithSteam;
extern const std::string_view ButtonContinueWithAccount;
extern const std::string_view ButtonCreateAccount;
extern const std::string_view LabelLogin;
extern const std::string_view LabelPassword;
extern const std::string_view ButtonLogin;
extern const std::string_view ButtonCancel;
extern const std::string_view LabelRememberUsername;
extern const std::string_view LabelHideUsername;
extern const std::string_view LinkCantLoginClickHere;
extern const std::string_view LinkHavingTrouble;
extern const std::string_view LinkStillHavingTrouble;
extern const std::string_view InvalidCredentialsTitle;
extern const std::string_view InvalidCredentialsLine1;
extern const std::string_view InvalidCredentialsLine2;
extern const std::string_view ButtonTryAgain;
extern const std::string_view ButtonForgottenPassword;
extern const std::string_view RecoverTitle;
extern const std::string_view LabelUsernameEmail;
extern const std::string_view ButtonRecover;
extern const std::string_view ButtonBack;
extern const std::string_view LabelAuthenticator;
extern const std::string_view LabelPin;
extern const std::string_view TrustDevice;
extern const std::string_view TrustDeviceDays;
extern const std::string_view LinkCantLogIn;
extern const std::string_view ButtonSupportPage;
extern const std::string_view ButtonTermsAndConditions;
extern const std::string_view ButtonUpdateApp;
extern const std::string_view ButtonSetDateOfBirth;
extern const std::string_view ButtonApply;
extern const std::string_view ButtonRetry;
extern const std::string_view ButtonSkip;
extern const std::string_view SteamWelcome;
extern const std::string_view ButtonLoginExistingAccount;
extern const std::string_view ButtonCreateAccountViaSteam;
extern const std::string_view SteamOneAccountNotice;
extern const std::string_view LabelWorld;
extern const std::string_view ClickToSwitch;
extern const std::string_view TapToSwitch;
extern const std::string_view SetDefaultWorld;
extern const std::string_view WorldWarningTitle;

// World list.
extern const std::string_view WorldListTitle;
extern const std::string_view WorldListMembersWorld;
extern const std::string_view WorldListFreeWorld;
extern const std::string_view WorldListColumnWorld;
extern const std::string_view WorldListColumnPlayers;
extern const std::string_view WorldListColumnLocation;
extern const std::string_view WorldListColumnType;
extern const std::string_view WorldListOff;
extern const std::string_view WorldListFull;
extern const std::string_view CurrentDefaultWorld;
extern const std::string_view NoDefaultWorld;

// Link words (each also inside the legal notices) and first-run notices.
extern const std::string_view LinkTermsAndConditions;
extern const std::string_view LinkPrivacyPolicy;
extern const std::string_view LinkSoftwareLicence;
// The title screen's legal notice: with the licence link in mobile mode,
// without it otherwise. Each holds each of its link words once.
extern const std::string_view LegalNoticeWithLicence;
extern const std::string_view LegalNotice;
extern const std::string_view TermsAcceptLine1;
extern const std::string_view TermsAcceptLine2;
extern const std::string_view TermsAcceptLine3;
extern const std::string_view TermsAcceptLine4;
extern const std::string_view TermsRequiredLine1;
extern const std::string_view TermsRequiredLine2;
extern const std::string_view DownloadNoticeLine1;
extern const std::string_view DownloadNoticeLine2;
extern const std::string_view DownloadNoticeLine3;
extern const std::string_view DownloadNoticeLine4;
extern const std::string_view ButtonAccept;
extern const std::string_view ButtonDecline;

// Minimenu.
extern const std::string_view MenuChooseOption;
extern const std::string_view MenuSpace;
extern const std::string_view OpWalkHere;
extern const std::string_view OpUse;
extern const std::string_view OpExamine;
extern const std::string_view OpAttack;
extern const std::string_view CombatLevelPrefix;
extern const std::string_view SkillLevelPrefix;
extern const std::string_view OpClose;

// Friend and ignore lists: the entries that begin or end with a space are
// joined to a player's name.
extern const std::string_view FriendLoggedIn;
extern const std::string_view FriendLoggedOut;
extern const std::string_view UnableToFind;
extern const std::string_view FriendListFull;
extern const std::string_view AlreadyOnFriendList;
extern const std::string_view CannotAddSelfToFriendList;
extern const std::string_view IgnoreListFull;
extern const std::string_view AlreadyOnIgnoreList;
extern const std::string_view CannotAddSelfToIgnoreList;
extern const std::string_view RemoveFromIgnoreFirstPrefix;
extern const std::string_view RemoveFromIgnoreFirstSuffix;
extern const std::string_view RemoveFromFriendFirstPrefix;
extern const std::string_view RemoveFromFriendFirstSuffix;

// Chat effect prefixes, each held twice (a first and a second entry of equal
// text): the chat-effect parser compares with the first entries, and on its
// second path with the second ones.
extern const std::string_view ChatEffectYellow;
extern const std::string_view ChatEffectYellowSecond;
extern const std::string_view ChatEffectRed;
extern const std::string_view ChatEffectRedSecond;
extern const std::string_view ChatEffectGreen;
extern const std::string_view ChatEffectGreenSecond;
extern const std::string_view ChatEffectCyan;
extern const std::string_view ChatEffectCyanSecond;
extern const std::string_view ChatEffectPurple;
extern const std::string_view ChatEffectPurpleSecond;
extern const std::string_view ChatEffectWhite;
extern const std::string_view ChatEffectWhiteSecond;
extern const std::string_view ChatEffectFlash1;
extern const std::string_view ChatEffectFlash1Second;
extern const std::string_view ChatEffectFlash2;
extern const std::string_view ChatEffectFlash2Second;
extern const std::string_view ChatEffectFlash3;
extern const std::string_view ChatEffectFlash3Second;
extern const std::string_view ChatEffectGlow1;
extern const std::string_view ChatEffectGlow1Second;
extern const std::string_view ChatEffectGlow2;
extern const std::string_view ChatEffectGlow2Second;
extern const std::string_view ChatEffectGlow3;
extern const std::string_view ChatEffectGlow3Second;
extern const std::string_view ChatEffectWave;
extern const std::string_view ChatEffectWaveSecond;
extern const std::string_view ChatEffectWave2;
extern const std::string_view ChatEffectWave2Second;
extern const std::string_view ChatEffectShake;
extern const std::string_view ChatEffectShakeSecond;
extern const std::string_view ChatEffectScroll;
extern const std::string_view ChatEffectScrollSecond;
extern const std::string_view ChatEffectSlide;
extern const std::string_view ChatEffectSlideSecond;

// Number suffixes.
extern const std::string_view SuffixThousands;
extern const std::string_view SuffixMillions;
extern const std::string_view StackSuffixThousands;
extern const std::string_view StackSuffixMillions;

} // namespace zun::tidemark
