#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"

#include "libs/hal/http/HTTPRequest.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/javapal/ConfigLineReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zun::tidemark {

namespace {

constexpr int32_t NUM_DEFAULT_LANGUAGES = 6;

struct DefaultMessage {
    const char* m_key;
    const char* m_texts[NUM_DEFAULT_LANGUAGES];
};

constexpr char ERR_LOAD_CONFIG_EN[] =
    "There was an error loading the game configuration from the website.\n"
    "If you have a firewall, check that this program is allowed to access the Internet.";
constexpr char ALREADY_OPEN_EN[] = "Please close your existing game before loading another one";

// Columns: English, German, French, Portuguese, Dutch, Spanish (the last two
// are English with shorter texts, and Spanish for "alreadyopen").
constexpr DefaultMessage DEFAULT_MESSAGES[] = {
    {"err_missing_config",
     {"Missing com.quorl.config setting", "Einstellung com.quorl.config fehlt",
      "Paramètre com.quorl.config manquant", "Faltando configuração de com.quorl.config",
      "Missing com.quorl.config setting", "Missing com.quorl.config setting"}},
    {"err_invalid_config",
     {"Invalid com.quorl.config setting", "Einstellung com.quorl.config ist ungültig",
      "Paramètre com.quorl.config non valide", "Configuração inválida de com.quorl.config",
      "Invalid com.quorl.config setting", "Invalid com.quorl.config setting"}},
    {"loading_config",
     {"Loading configuration", "Lade Konfiguration", "Chargement de la configuration", "Carregando configuração",
      "Loading config", "Loading config"}},
    {"err_load_config",
     {ERR_LOAD_CONFIG_EN,
      "Beim Laden der Spielkonfiguration von der Website ist ein Fehler aufgetreten.\n"
      "Bitte überprüfen Sie Ihre Firewall-Einstellungen.",
      "Une erreur s'est produite lors du chargement de la configuration du jeu.\n"
      "Si un pare-feu est actif sur votre ordinateur, assurez-vous\n"
      "qu'il laisse ce programme accéder à internet.",
      "Houve um erro quando a configuração do jogo estava sendo carregada no site.\n"
      "Se você tiver firewall, verifique se o programa pode ter acesso à internet.",
      "Error loading config", "Error loading config"}},
    {"err_decode_config",
     {"Error decoding configuration", "Fehler beim Entschlüsseln der Konfiguration",
      "Erreur de décodage de configuration", "Erro ao decodificar configuração", "Error decoding config",
      "Error decoding config"}},
    {"loaderbox_initial", {"Loading...", "Lade...", "Chargement...", "Carregando...", "Loading...", "Loading..."}},
    {"error", {"Error", "Fehler", "Erreur", "Erro", "Error", "Error"}},
    {"quit", {"Quit", "Beenden", "Quitter", "Fechar", "Quit", "Quit"}},
    {"alreadyopen",
     {ALREADY_OPEN_EN, "Bitte schließe dein bestehendes Spiel, bevor du ein weiteres öffnest",
      "Veuillez fermer votre session de jeu actuelle avant d’en démarrer une nouvelle",
      "Feche a sua sessão de jogo atual antes de abrir uma nova", ALREADY_OPEN_EN,
      "Cierra tu partida actual antes de abrir otra"}},
};

void LowerCaseAscii(vmk::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// A backslash before 'n' is a line break, two backslashes are one; any other
// backslash stays.
vmk::string Unescape(std::string_view text)
{
    vmk::string result;
    result.reserve(text.size());
    // Plain runs are copied whole up to the next backslash.
    size_t start = 0;
    for (size_t slash = text.find('\\'); slash != std::string_view::npos; slash = text.find('\\', start)) {
        if (slash + 1 < text.size() && (text[slash + 1] == 'n' || text[slash + 1] == '\\')) {
            result.append(text.data() + start, slash - start);
            result += text[slash + 1] == 'n' ? '\n' : '\\';
            start = slash + 2;
        } else {
            // A lone backslash stays: it goes out with the run it starts.
            result.append(text.data() + start, slash + 1 - start);
            start = slash + 1;
        }
    }
    result.append(text.data() + start, text.size() - start);
    return result;
}

// Splits at the first '=' into two trimmed parts; false without one.
bool SplitAtEquals(std::string_view text, std::string_view& name, std::string_view& value)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    name = TrimString(text.substr(0, equals));
    value = TrimString(text.substr(equals + 1));
    return true;
}

} // namespace

LoaderConfig::LoaderConfig(std::string_view url) : m_url(url)
{
    m_universal.m_name = "universal";
}

LoaderConfig::~LoaderConfig() = default;

bool LoaderConfig::Poll(int32_t languageId)
{
    if (m_pRequest == nullptr) {
        m_pRequest = std::make_unique<HTTPRequest>();
        m_pRequest->SetMaxResponseBytes(MAX_DOCUMENT_BYTES);
        m_pRequest->SetHttpsRedirectsOnly(m_httpsRedirectsOnly);
        AddDefaultMessages(languageId, m_universal.m_messages);
    }
    if (m_url.empty()) {
        m_pRequest.reset();
        return true;
    }
    switch (m_pRequest->GetState()) {
    case HTTPRequestState::NOTSENT:
        m_pRequest->StartAsync(m_url);
        return false;
    case HTTPRequestState::WAITING:
        return false;
    case HTTPRequestState::COMPLETE:
        Parse();
        m_pRequest.reset();
        return true;
    case HTTPRequestState::FAILED:
        m_pRequest.reset();
        return true;
    }
    return false;
}

void LoaderConfig::Parse()
{
    ParseText(m_pRequest->GetResponseBodyText());
}

bool LoaderConfig::ParseText(std::string_view text)
{
    if (text.size() > MAX_DOCUMENT_BYTES) {
        ConfigDocumentLogWarning("The configuration document is larger than %u bytes; it is not read.",
                                 unsigned(MAX_DOCUMENT_BYTES));
        return false;
    }
    ConfigLineReader reader(text);
    ConfigSection* pCurrent = &m_universal;
    for (;;) {
        std::string_view key;
        std::string_view value;
        if (!reader.NextKeyValue(key, value)) {
            vmk::string name = reader.NextSection();
            if (name.empty()) {
                return true;
            }
            pCurrent = &m_sections.emplace_back();
            pCurrent->m_name = std::move(name);
            continue;
        }
        if (key == "param") {
            ApplyParam(*pCurrent, value);
        } else if (key == "msg") {
            ApplyMessage(*pCurrent, value);
        } else {
            pCurrent->m_values.insert_or_assign(vmk::string(key), vmk::string(value));
        }
    }
}

void LoaderConfig::ApplyParam(ConfigSection& section, std::string_view value)
{
    std::string_view name;
    std::string_view text;
    if (SplitAtEquals(value, name, text)) {
        section.m_params.insert_or_assign(vmk::string(name), vmk::string(text));
    }
}

void LoaderConfig::ApplyMessage(ConfigSection& section, std::string_view value)
{
    std::string_view rawKey;
    std::string_view rawText;
    if (!SplitAtEquals(value, rawKey, rawText)) {
        return;
    }
    vmk::string key(rawKey);
    LowerCaseAscii(key);
    vmk::string text = Unescape(rawText);

    if (key.size() >= 4 && key.compare(0, 4, "lang") == 0) {
        const char* pStart = key.c_str() + 4;
        char* pEnd = nullptr;
        errno = 0;
        const long number = strtol(pStart, &pEnd, 0);
        // The number is kept in 32 bits: one that does not fit is as out of
        // range as one that does not fit a long.
        if (pEnd != pStart && errno != ERANGE && number >= INT32_MIN && number <= INT32_MAX) {
            m_languages.push_back({static_cast<int32_t>(number), text});
        } else if (pEnd != pStart) {
            ConfigDocumentLogWarning("Language %.*s of the configuration document is out of range; it is ignored.",
                                     40, key.c_str());
        }
    }
    section.m_messages.insert_or_assign(std::move(key), std::move(text));
}

void LoaderConfig::AddDefaultMessages(int32_t languageId, ConfigTextMap& messages)
{
    if (languageId < 0 || languageId >= NUM_DEFAULT_LANGUAGES) {
        return;
    }
    for (const DefaultMessage& message : DEFAULT_MESSAGES) {
        messages.insert_or_assign(vmk::string(message.m_key), vmk::string(message.m_texts[languageId]));
    }
}

} // namespace zun::tidemark
