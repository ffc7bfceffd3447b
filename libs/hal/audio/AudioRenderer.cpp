#include "libs/hal/audio/AudioRenderer.h"

#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/audio/osx/AudioRenderer_OSX.h"
#include "libs/vmk/Assert.h"

#include <cstdint>

namespace zun {

namespace {

struct DefaultBuss {
    int32_t m_kind;
    int32_t m_parentKind;
    float m_baseGain;
    AudioBussGainCallback AudioRenderer::BussCallbacks::*m_pCallback;
};

// In the order they are added: a parent before its children.
constexpr DefaultBuss DEFAULT_BUSSES[] = {
    {SFX, MASTER, 0.2f, &AudioRenderer::BussCallbacks::m_sfx},
    {MUSIC, MASTER, 1.0f, &AudioRenderer::BussCallbacks::m_music},
    {MUSIC_LOGIN, MASTER, 1.0f, &AudioRenderer::BussCallbacks::m_musicLogin},
    {AMBIENT, MASTER, 0.8f, &AudioRenderer::BussCallbacks::m_ambient},
    {VOICEOVER, MASTER, 1.0f, &AudioRenderer::BussCallbacks::m_voiceover},
    {SFX_SUB, SFX, 1.0f, nullptr},
    {NPC_ANIMATION_SUB, SFX, 1.0f, nullptr},
    {PLAYER_ANIMATION_SUB, SFX, 1.0f, nullptr},
    {LOCATION_ANIMATION_SUB, SFX, 1.0f, nullptr},
    {GENERAL_ANIMATION_SUB, SFX, 1.0f, nullptr},
    {MUSIC_SUB, MUSIC, 1.0f, nullptr},
    {LOCATIONS_SUB, AMBIENT, 1.0f, nullptr},
    {LOCATION_GENERIC_SUB, LOCATIONS_SUB, 1.0f, nullptr},
    {LOCATION_RANDOM_SUB, LOCATIONS_SUB, 1.0f, nullptr},
    {DIALOG_SUB, VOICEOVER, 1.0f, nullptr},
};

} // namespace

AudioRenderer::AudioRenderer() = default;

AudioRenderer::~AudioRenderer()
{
    m_pMixer = nullptr;
}

VorbisDecoder& AudioRenderer::GetDecoder(uint32_t index)
{
    ZUN_ASSERT(index < DECODER_COUNT);
    return m_decoders[index];
}

bool AudioRenderer::Init(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters)
{
    m_parameters = parameters;
    vmk::unique_ptr<AudioMixer> mixer;
    if (m_pMixer == nullptr) {
        mixer = vmk::make_unique<AudioMixer>(holder, m_parameters);
    }
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    if (mixer) {
        m_pMixer = std::move(mixer);
    }
    m_pMixer->GetMasterBuss()->GetBuffer()->Reset();
    ResetOutputRings();
    return true;
}

void AudioRenderer::Shutdown()
{
    vmk::unique_ptr<AudioMixer> mixer;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        SetState(SHUTDOWN);
        m_outputWriteIndex = 0;
        ResetDeviceReadIndex();
        // Out of reach of the mixer step before it is deleted.
        mixer = std::move(m_pMixer);
    }
    // Outside the mutex: the destructor joins the mixing thread, which may
    // be waiting for it.
    mixer = nullptr;
}

void AudioRenderer::Start()
{
}

void AudioRenderer::Update(float)
{
}

void AudioRenderer::PeriodicUpdate()
{
}

void AudioRenderer::NotifyDeviceRead()
{
    if (m_pMixer != nullptr && m_pMixer->GetWorker()) {
        m_pMixer->GetWorker()->RequestUpdate();
    }
}

void AudioRenderer::ResetOutputRings()
{
}

void AudioRenderer::ResetDeviceReadIndex()
{
}

VorbisDecoder* AudioRenderer::AcquireDecoder()
{
    for (uint32_t i = 0; i < DECODER_COUNT; ++i) {
        uint8_t expected = 0;
        if (m_decoderClaims[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
            m_decodersInUse.fetch_add(1, std::memory_order_acq_rel);
            return &m_decoders[i];
        }
    }
    return nullptr;
}

void AudioRenderer::ReleaseDecoder(VorbisDecoder* decoder)
{
    const int32_t state = GetState();
    ZUN_ASSERT(state != READY_TO_SHUTDOWN && state != SHUTDOWN);
    ZUN_ASSERT(decoder >= &m_decoders[0] && uintptr_t(decoder) < uintptr_t(&m_decoders[0]) + sizeof(m_decoders));
    const auto index = static_cast<uint32_t>(decoder - &m_decoders[0]);
    m_decoderClaims[index].store(0, std::memory_order_release);
    m_decodersInUse.fetch_sub(1, std::memory_order_acq_rel);
}

int32_t AudioRenderer::GetNumberDecodersInUse() const
{
    return m_decodersInUse.load(std::memory_order_acquire);
}

bool AudioRenderer::AddDefaultBusses(const BussCallbacks& callbacks)
{
    if (m_pMixer == nullptr) {
        return false;
    }
    for (const DefaultBuss& buss : DEFAULT_BUSSES) {
        AudioBussGainCallback callback;
        if (buss.m_pCallback != nullptr) {
            callback = callbacks.*buss.m_pCallback;
        }
        m_pMixer->AddBuss(buss.m_kind, m_parameters.m_sampleRate, 2, buss.m_parentKind, std::move(callback),
                          buss.m_baseGain);
    }
    return true;
}

bool AudioRenderer::Create(vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters,
                           const BussCallbacks* pCallbacks)
{
    vmk::shared_ptr<AudioRenderer> previous;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        previous = std::move(holder);
        holder = nullptr;
    }
    // A running renderer would keep itself alive through its mixer, and its
    // thread would go on stepping whatever the holder holds next.
    if (previous) {
        previous->Shutdown();
        previous = nullptr;
    }
    vmk::shared_ptr<AudioRenderer> renderer = vmk::static_pointer_cast<AudioRenderer>(
        vmk::make_shared<AudioRenderer_OSX>());
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        holder = renderer;
    }
    if (!renderer->Init(holder, parameters)) {
        renderer->Shutdown();
        return false;
    }
    if (pCallbacks != nullptr && !renderer->AddDefaultBusses(*pCallbacks)) {
        renderer->Shutdown();
        return false;
    }
    return true;
}

void AudioRenderer::Destroy(vmk::shared_ptr<AudioRenderer>& holder)
{
    vmk::shared_ptr<AudioRenderer> renderer;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        renderer = holder;
    }
    if (!renderer) {
        return;
    }
    renderer->Shutdown();
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        if (holder == renderer) {
            holder = nullptr;
        }
    }
    // The last reference, if it is this one, goes outside the mutex: the
    // platform destructor stops the device.
    renderer = nullptr;
}

VorbisDecoder* AudioRenderer::AcquireDecoderLocked(const vmk::shared_ptr<AudioRenderer>& holder)
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    return holder ? holder->AcquireDecoder() : nullptr;
}

void AudioRenderer::ReleaseDecoderLocked(const vmk::shared_ptr<AudioRenderer>& holder, VorbisDecoder* pDecoder)
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    if (holder && pDecoder != nullptr) {
        holder->ReleaseDecoder(pDecoder);
    }
}

float AudioRenderer::GetBussGain(const vmk::shared_ptr<AudioRenderer>& holder, int32_t kind)
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    if (!holder || holder->GetMixer() == nullptr) {
        return 0.0f;
    }
    const vmk::shared_ptr<AudioBuss> buss = holder->GetMixer()->FindBuss(kind);
    return buss ? buss->GetEffectiveGain() : 0.0f;
}

} // namespace zun
