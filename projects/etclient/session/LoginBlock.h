#pragma once
// The login message the client sends once the handshake is done: an outer
// part in the clear, an RSA-encrypted inner block with the session's cipher
// seeds and the credentials, and a tail enciphered with XTEA under those
// seeds (docs/login.md lists every byte). Built on the logic thread into the
// LoginState, which then goes back to the connection.
//
// Nothing here stops the program on what the player typed or the settings
// hold: a credential or name that does not fit, or an RSA step that fails,
// makes BuildLoginMessage return a failure and leaves the state without a
// message. The inner block's plaintext is wiped once encrypted.

#include "libs/bytepacking/Packet.h"
#include "projects/etclient/session/LoginState.h"

#include <cstdint>
#include <string_view>

namespace zun {
class BigInteger;
}

namespace zun::tidemark {

class AccountLogin;

// The machine-information block (version 8): fixed defaults the client
// sends unchanged.
struct MachineInfo {
    MachineInfo();
    // The bytes Write appends.
    uint32_t GetSize() const;
    void Write(Packet& packet) const;

    uint8_t m_version;
    uint8_t m_bytes1[2];     // fields 1, 2
    uint16_t m_field3;
    uint8_t m_bytes4[5];     // fields 4 to 8
    uint16_t m_field9;
    uint8_t m_field10;
    uint32_t m_field11;      // 3 bytes
    uint16_t m_field12;
    vmk::string m_texts1[4];
    uint8_t m_field13;
    uint16_t m_field14;
    vmk::string m_text5;
    vmk::string m_text6;
    uint8_t m_field15;
    uint8_t m_field16;
    uint32_t m_fields17[4];
    vmk::string m_text7;
};

struct LoginBlock {
    static constexpr int32_t NEW_LOGIN_KIND = 16;
    static constexpr int32_t RECONNECT_KIND = 18;
    static constexpr int32_t BUILD = 204;
    static constexpr int32_t SUB_BUILD = 1;
    static constexpr uint8_t FIXED_BYTE = 8;
    static constexpr uint8_t BLOCK_MAGIC = 1;
    static constexpr uint32_t INNER_BLOCK_SIZE = 500;
    static constexpr uint32_t UID_SIZE = 24;
    static constexpr int32_t ARCHIVE_CHECKSUMS = 21;
    static constexpr int32_t ARCHIVE_IDS = 20;
    // The client check values (docs/login-key.md): the server expects the
    // one of the client's display mode.
    static constexpr uint32_t CHECK_VALUE = 0x5E1D0C04;
    static constexpr uint32_t CHECK_VALUE_DISPLAY_MODE = 0x5E1D0C05;
    // Authenticator types with a part of their own.
    static constexpr uint8_t DATE_OF_BIRTH_TYPE = 4;

    enum class Result : int32_t {
        OK = 0,
        // The inner block would not be shorter than the key's modulus.
        CREDENTIAL_TOO_LONG,
        // The user name or the settings text overflow the message.
        MESSAGE_TOO_LONG,
        // "BigInteger::PowMod failed".
        RSA_FAILED,
    };

    // What the message carries besides the state's seeds.
    struct Input {
        bool m_reconnect = false;
        // Reconnect: the seed words of the previous login message.
        uint32_t m_previousSeedWords[LoginState::SEED_WORDS] = {};
        // New login: the authenticator part and the login method.
        bool m_dateOfBirthPending = false;
        int32_t m_dateOfBirth = 0;
        int32_t m_authenticatorType = 0;
        int32_t m_authenticatorCode = 0;
        // Stored for the account's login-name hash, or 0.
        uint32_t m_rememberedValue = 0;
        const AccountLogin* m_pAccountLogin = nullptr;

        std::string_view m_userName;
        uint8_t m_serviceFlag = 0;
        bool m_resizableCanvas = false;
        bool m_lowMemory = false;
        int32_t m_canvasWidth = 0;
        int32_t m_canvasHeight = 0;
        uint8_t m_uid[UID_SIZE] = {};
        // Already ending in ";A".
        std::string_view m_settingsText;
        int32_t m_settingsNumber = 0;
        const MachineInfo* m_pMachineInfo = nullptr;
        bool m_displayMode = false;
        // The index CRC of each archive id (0 for an archive not held).
        uint32_t m_archiveCrcs[ARCHIVE_IDS] = {};
        const BigInteger* m_pExponent = nullptr;
        const BigInteger* m_pModulus = nullptr;
    };

    // Draws the seed words into the state, builds the inner block and the
    // message, and stores it as the state's login message (kind, size
    // class, buffer, position). On a failure the state keeps no message;
    // its seed words are then wiped.
    static Result Build(const Input& input, LoginState& state);
    // The text of a failure, for the log (never with the credential).
    static const char* Describe(Result result);
};

} // namespace zun::tidemark
