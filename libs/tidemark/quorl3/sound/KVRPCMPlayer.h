#pragma once
// The PCM player's backend on this client: it pulls the legacy stream
// tree's 24-bit integer blocks, turns them into float frames and adds them
// into the master bus of the engine audio renderer that the render core
// owns, keeping that bus filled to the render core's fill target (2048
// frames). It starts the engine mixer when the player opens, and again
// whenever a step finds no renderer; it stops it on Close. Its task steps
// when the mixer has read the master bus (the render core wakes it then),
// and otherwise only every TASK_INTERVAL_MS: a full bus has no room.
//
// The stream tree is filled without the global audio mutex (tree and music
// synthesis may take their time, and the mixing thread and the device
// callback wait on that mutex); the mutex is held only to read the renderer
// and the queue and to submit a block, so writes into the master bus never
// overlap the mixer's.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/tidemark/quorl3/sound/PCMPlayer.h"
#include "libs/tidemark/quorl3/sound/PCMPlayerFactory.h"

#include <cstdint>

namespace zun::tidemark {
class ETRenderCore;
}

namespace zun::tidemark::sound {

class KVRPCMPlayer : public PCMPlayer {
public:
    // Frames per block.
    static constexpr int32_t BUF_SIZE = 256;
    static constexpr int32_t SAMPLE_MAX = 8388607;
    static constexpr int32_t SAMPLE_MIN = -8388608;
    // One unit above 2^-23, as the samples have always been scaled.
    static constexpr float SAMPLE_SCALE = 1.1920930376163597e-07f;
    // The renderer's periodic operation runs every this many pumps.
    static constexpr int32_t PUMPS_PER_PERIODIC_UPDATE = 100;
    // Between steps that nothing woke.
    static constexpr int32_t TASK_INTERVAL_MS = 50;

    // What a pump asks of the step that ran it.
    enum class PumpResult {
        NOTHING,
        START_MIXER,
    };

    // The factory the client installs: every player it makes plays through
    // `core`, which must outlive them.
    class Factory : public PCMPlayerFactory {
    public:
        explicit Factory(ETRenderCore& core) : m_core(core) {}
        vmk::unique_ptr<PCMPlayer> CreatePlayer() override;

    private:
        ETRenderCore& m_core;
    };

    explicit KVRPCMPlayer(ETRenderCore& core);
    ~KVRPCMPlayer() override;

    // Worker thread: one pump; starts the engine mixer when there is no
    // renderer.
    void Update() override;
    void Init() override;
    // Starts the engine mixer; the capacity is not used.
    void Open(int32_t capacity) override;
    // The frames queued in the master bus (takes the global audio mutex).
    int32_t GetQueuedFrames() override;
    void Close() override;
    void Flush() override;
    int32_t GetTaskIntervalMs() const override { return TASK_INTERVAL_MS; }

    // Tops the master bus up to the fill target, one block of BUF_SIZE
    // frames at a time.
    PumpResult Pump();

    // The float value of a 24-bit block sample: clamped, then scaled.
    static float ConvertSample(int32_t value);

    const AudioBuffer& GetStereoBuffer() const { return m_stereoBuffer; }
    const AudioBuffer& GetMonoBuffer() const { return m_monoBuffer; }
    int32_t GetPumpCount() const { return m_pumpCount; }

private:
    // Converts the player's block into the buffer of the output mode.
    AudioBuffer& ConvertBlock();

    ETRenderCore& m_core;
    AudioBuffer m_stereoBuffer;
    AudioBuffer m_monoBuffer;
    int32_t m_pumpCount = 0;
};

} // namespace zun::tidemark::sound
