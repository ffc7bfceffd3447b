#pragma once
// The engine's audio output object. It owns the mixer (with its 64 voices
// and its busses), six stream decoders, and, through its platform subclass
// AudioRenderer_OSX, the device output.
//
// The render core creates it when it starts the mixer and destroys it when
// it stops the mixer. It is shared through the render core's shared pointer
// (the holder); the mixer and every voice keep a reference of their own, so
// the renderer lives until Shutdown deletes the mixer and the holder lets
// go. Every change of a holder happens under the global audio mutex, which
// the mixer step and the render core's PCM path read it under.

#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioRendererParameters.h"
#include "libs/hal/audio/decoders/vorbis/VorbisDecoder.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace zun {

class AudioMixer;

class AudioRenderer {
public:
    enum State : int32_t {
        NOT_STARTED = 0,
        RUNNING = 1,
        // Tested by the engine's sound resources; nothing here sets it.
        RELEASING_DECODERS = 2,
        READY_TO_SHUTDOWN = 3,
        SHUTDOWN = 4,
    };

    static constexpr uint32_t DECODER_COUNT = 6;

    // Gain callbacks of the five top busses under the master bus.
    struct BussCallbacks {
        AudioBussGainCallback m_sfx;
        AudioBussGainCallback m_music;
        AudioBussGainCallback m_musicLogin;
        AudioBussGainCallback m_ambient;
        AudioBussGainCallback m_voiceover;
    };

    AudioRenderer();
    // Deletes the mixer if one is left, then the decoders (stopping their
    // workers), in reverse order.
    virtual ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // Copies the parameters, creates the mixer on `holder` (which holds this
    // renderer) and resets the master bus and the output rings.
    virtual bool Init(const vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters);
    // SHUTDOWN, output indexes 0, mixer deleted (its thread joined first).
    // Must not be called under the global audio mutex.
    virtual void Shutdown();
    virtual void Start();
    // Called by the mixer step under the global audio mutex.
    virtual void Update(float dt);
    // Claims the lowest free decoder; null when all six are claimed.
    virtual VorbisDecoder* AcquireDecoder();
    virtual void ReleaseDecoder(VorbisDecoder* pDecoder);
    virtual int32_t GetNumberDecodersInUse() const;
    // Called by the legacy PCM backend every hundred pumps; nothing to do.
    virtual void PeriodicUpdate();

    // Makes the platform renderer, puts it in `holder` (a renderer the
    // holder held is shut down first) and initialises it; with callbacks,
    // adds the default bus tree. On failure the renderer is shut down (and
    // stays in the holder) and the result is false.
    static bool Create(vmk::shared_ptr<AudioRenderer>& holder, const AudioRendererParameters& parameters,
                       const BussCallbacks* pCallbacks);
    // Shuts the held renderer down and empties the holder; nothing when it
    // is empty.
    static void Destroy(vmk::shared_ptr<AudioRenderer>& holder);
    // The decoder operations under the global audio mutex; nothing without
    // a renderer.
    static VorbisDecoder* AcquireDecoderLocked(const vmk::shared_ptr<AudioRenderer>& holder);
    static void ReleaseDecoderLocked(const vmk::shared_ptr<AudioRenderer>& holder, VorbisDecoder* pDecoder);
    // The effective gain of the first bus of the kind; 0 without renderer,
    // mixer or such a bus. Takes the global audio mutex, so a bus's gain
    // callback (called under it) must not ask.
    static float GetBussGain(const vmk::shared_ptr<AudioRenderer>& holder, int32_t kind);

    // The fifteen busses below the master bus; false without a mixer.
    bool AddDefaultBusses(const BussCallbacks& callbacks);

    // Under the global audio mutex: called (under it) each time a mixer
    // step has read the master bus, which then has room for more. The
    // producer that fills the master bus waits for it rather than poll.
    void SetMasterReadCallback(std::function<void()> callback) { m_masterRead = std::move(callback); }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    // Under the global audio mutex (or on the thread that created and will
    // shut down the renderer).
    AudioMixer* GetMixer() const { return m_pMixer.get(); }
    const AudioRendererParameters& GetParameters() const { return m_parameters; }
    int32_t GetOutputWriteIndex() const { return m_outputWriteIndex; }
    bool IsStarted() const { return m_started.load(std::memory_order_acquire); }
    VorbisDecoder& GetDecoder(uint32_t index);

protected:
    // The mixer step read the master bus (under the global audio mutex).
    void NotifyMasterRead()
    {
        if (m_masterRead) {
            m_masterRead();
        }
    }
    // The device took a block from the output rings (under the global audio
    // mutex): the mixer step can fill a ring, so its thread wakes.
    void NotifyDeviceRead();
    // Under the global audio mutex: the platform's output rings emptied and
    // cleared, and its device read index back to 0.
    virtual void ResetOutputRings();
    virtual void ResetDeviceReadIndex();
    void SetState(int32_t state) { m_State.store(state, std::memory_order_release); }
    void SetStarted(bool started) { m_started.store(started, std::memory_order_release); }

    vmk::unique_ptr<AudioMixer> m_pMixer;
    AudioRendererParameters m_parameters;
    std::function<void()> m_masterRead;
    // The output ring the next render fills; mixer step and Shutdown, under
    // the global audio mutex.
    int32_t m_outputWriteIndex = 0;
    std::atomic<bool> m_started{false};
    std::atomic<int32_t> m_State{NOT_STARTED};
    VorbisDecoder m_decoders[DECODER_COUNT];
    std::atomic<uint8_t> m_decoderClaims[DECODER_COUNT] = {};
    std::atomic<int32_t> m_decodersInUse{0};
};

} // namespace zun
