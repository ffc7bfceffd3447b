#pragma once
// The fixed addresses and texts of the title screen that the project sets
// itself (docs/title-screen.md): the legal pages, the support pages, the
// paths under the web service and the lines of the terms screen.

#include <string_view>

namespace zun::TitleLinks {

inline constexpr std::string_view TERMS = "https://www.elder-tide.example/terms";
inline constexpr std::string_view PRIVACY = "https://www.elder-tide.example/privacy";
inline constexpr std::string_view EULA = "https://www.elder-tide.example/eula";
inline constexpr std::string_view SUPPORT_HELP = "https://support.elder-tide.example/hc/en-gb";
inline constexpr std::string_view SUPPORT_BANNED = "https://support.elder-tide.example/hc/en-gb/articles/account-bans";
inline constexpr std::string_view SUPPORT_LOCKED =
    "https://support.elder-tide.example/hc/en-gb/articles/locked-accounts";

// Appended to the web service's secure address.
inline constexpr std::string_view DISABLE_AUTHENTICATOR_PATH = "m=totp-authenticator/disableTOTPRequest";
inline constexpr std::string_view CANT_LOG_IN_PATH = "m=weblogin/g=tidemark/cant_log_in";
inline constexpr std::string_view SET_DATE_OF_BIRTH_PATH = "m=dob/set_dob.ws";

// Reply 38's second line.
inline constexpr std::string_view VOTE_LINE = "Please visit www.elder-tide.example/vote";

// The terms screen's lines; the link spans count their colour tags.
inline constexpr std::string_view ACCEPT_TERMS_LINE_1 = "Before using this app, please read and accept our";
inline constexpr std::string_view ACCEPT_TERMS_LINE_2 =
    "<col=ffd200>terms of use</col>, <col=ffd200>privacy policy</col>, and <col=ffd200>end user licence</col>";
inline constexpr std::string_view ACCEPT_TERMS_LINE_3 = "<col=ffd200>agreement (EULA)</col>.";
inline constexpr std::string_view ACCEPT_TERMS_LINE_4 = "By accepting, you agree to these documents.";

// The maker's legal notice under the footer ("%d": the current year).
inline constexpr const char* LEGAL_NOTICE = "Elder Tide Stoneveil (c) %d. All rights reserved.";

} // namespace zun::TitleLinks
