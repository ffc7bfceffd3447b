#include "libs/hal/audio/VoiceInstance.h"

#include "libs/hal/audio/AudioBufferHandler.h"
#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/DecoderMessage.h"
#include "libs/hal/audio/decoders/vorbis/VorbisDecoder.h"
#include "libs/vmk/Assert.h"

namespace zun {

VoiceInstance::VoiceInstance() : m_messageTarget(vmk::make_shared<MessageTarget>())
{
    m_messageTarget->m_pVoice = this;
    m_outputLink.m_pOwner = this;
}

VoiceInstance::~VoiceInstance()
{
    std::lock_guard<std::mutex> lock(GetVoiceMutex());
    m_messageTarget->m_pVoice = nullptr;
}

void VoiceInstance::Attach(vmk::shared_ptr<AudioRenderer> renderer, vmk::shared_ptr<AudioBuffer> voiceBuffer)
{
    m_renderer = std::move(renderer);
    m_voiceBuffer = std::move(voiceBuffer);
}

void VoiceInstance::SetPcmSource(vmk::shared_ptr<AudioBufferHandler> source)
{
    m_pSourceFormat = source ? source->GetBuffer()->GetDataFormat() : &AudioFormats::NONE;
    m_pcmSource = std::move(source);
}

void VoiceInstance::SetEncodedPackets(vmk::shared_ptr<EncodedPacketList> packets)
{
    m_pSourceFormat = &AudioFormats::ENCODED;
    m_packets = std::move(packets);
}

void VoiceInstance::SetOutputLink(vmk::shared_ptr<AudioBuss> buss, vmk::shared_ptr<AudioBuss> targetBuss)
{
    m_outputLink.m_buss = std::move(buss);
    m_outputLink.m_targetBuss = std::move(targetBuss);
}

uint32_t VoiceInstance::GetQueuedBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<uint32_t>(m_decodedQueue.size());
}

void VoiceInstance::Play()
{
    // Compare-and-exchange: the voice limiter may hold the voice meanwhile.
    int32_t state = GetState();
    if (state == PREPARED) {
        // Only the engine moves a voice out of PREPARED; the store of the
        // new state publishes the count to the mixer.
        m_loopsLeft = m_loopCount;
        m_state.compare_exchange_strong(state, PLAYING, std::memory_order_acq_rel);
    } else if (state == HELD) {
        m_state.compare_exchange_strong(state, PLAYING, std::memory_order_acq_rel);
    }
}

void VoiceInstance::Hold()
{
    int32_t state = PLAYING;
    m_state.compare_exchange_strong(state, HELD, std::memory_order_acq_rel);
}

bool VoiceInstance::SubmitNextPacket(bool streamStart)
{
    if (!m_packets) {
        return false;
    }
    const int32_t count = static_cast<int32_t>(m_packets->size());
    while (m_nextPacketIndex >= 0 && m_nextPacketIndex < count) {
        const AudioBuffer* pPacket = (*m_packets)[uint32_t(m_nextPacketIndex)].get();
        ++m_nextPacketIndex;
        if (pPacket == nullptr) {
            continue;
        }
        ZUN_ASSERT(pPacket->GetDataFormat()->m_interleaved || pPacket->GetNumberOfChannels() == 1);
        const uint32_t size = pPacket->GetNumberBytesWritten();
        // An empty piece has nothing to decode (and the decoder refuses it).
        if (size == 0) {
            continue;
        }
        m_decoderProgress = 0;
        m_currentPacketSize = size;
        if (streamStart) {
            m_pDecoder->Decode(pPacket->GetBytes(0), 0, size);
        } else {
            m_pDecoder->Continue(pPacket->GetBytes(0), 0, size);
        }
        return true;
    }
    return false;
}

void VoiceInstance::EndOfData()
{
    if (m_loopsLeft == 0) {
        SetState(FINISHED);
        m_ending = true;
    } else if (m_loopsLeft > 0) {
        --m_loopsLeft;
    }
}

void VoiceInstance::Update()
{
    if (GetState() == FREE) {
        return;
    }
    const float bussGain = m_outputLink.m_buss ? m_outputLink.m_buss->GetBaseGain() : 1.0f;
    m_effectiveGain = GetGain() * GetSecondGain() * bussGain;
    if (GetState() != PLAYING) {
        return;
    }

    if (IsEncoded() && m_pDecoder == nullptr && m_renderer) {
        m_pDecoder = m_renderer->AcquireDecoder();
        if (m_pDecoder != nullptr) {
            vmk::shared_ptr<MessageTarget> target = m_messageTarget;
            m_pDecoder->SetCallback([target](const vmk::shared_ptr<Packet>& message) {
                std::lock_guard<std::mutex> lock(GetVoiceMutex());
                if (target->m_pVoice != nullptr && message) {
                    target->m_pVoice->TakeDecoderMessage(*message);
                }
            });
            SubmitNextPacket(true);
        }
    }

    if (m_effectiveGain < MUTE_GAIN) {
        m_muted = true;
    }

    if (m_ending) {
        if (m_voiceBuffer->GetNumberSamplesCanBeRead(0) == 0) {
            SetState(FINISHED);
        }
        return;
    }

    if (IsEncoded()) {
        if (!m_voiceBuffer->IsByteBuffer() && m_voiceBuffer->GetNumberSamplesCanBeWritten(0) >= 1) {
            PumpDecoded();
        }
        if (m_pDecoder == nullptr) {
            return;
        }
        const int32_t count = m_packets ? static_cast<int32_t>(m_packets->size()) : 0;
        if (m_nextPacketIndex >= count && m_voiceBuffer->GetNumberSamplesCanBeRead(0) == 0 &&
            m_decoderProgress >= m_currentPacketSize) {
            m_nextPacketIndex = 0;
            EndOfData();
            return;
        }
        if (m_decoderProgress < m_currentPacketSize) {
            return;
        }
        if (m_nextPacketIndex < count && GetQueuedBlockCount() <= MAX_QUEUED_BLOCKS) {
            // A loop begins again with the stream's header pages: a new stream.
            SubmitNextPacket(m_nextPacketIndex == 0);
        }
        return;
    }

    if (m_pcmSource && m_pcmSource->GetPosition() == int32_t(m_pcmSource->GetBuffer()->GetMaximumSamples())) {
        m_pcmSource->SetPosition(0);
        EndOfData();
    }
}

void VoiceInstance::PumpDecoded()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_decodedQueue.empty()) {
        return;
    }
    ZUN_ASSERT_MSG(IsEncoded(), "Use AudioBufferHandler instead, otherwise you're writing decoded samples multiple times.");
    AudioBuffer& block = *m_decodedQueue.front();
    int32_t consumed = 0;
    int32_t produced = 0;
    const float pan = GetPan();
    for (uint32_t c = 0; c < m_voiceBuffer->GetNumberOfChannels(); ++c) {
        m_voiceBuffer->MixFrom(block, block.HasChannel(c) ? c : 0, c, consumed, produced, m_muted, 1.0f, pan);
    }
    m_voiceBuffer->CommitWrite(uint32_t(produced));
    block.Consume(uint32_t(consumed), false);
    if (block.GetNumberOfChannels() == 0 || block.GetNumberSamplesCanBeRead(0) < 1) {
        m_decodedQueue.pop_front();
    }
}

int32_t VoiceInstance::Mix(AudioBuffer& voiceBuffer, bool muted)
{
    if (m_outputLink.m_disabled || !m_outputLink.m_buss || !m_outputLink.m_targetBuss) {
        return 0;
    }
    const float mixGain = GetGain() * m_outputLink.m_buss->GetEffectiveGain() * GetSecondGain();
    m_muted = muted;
    if (IsEncoded()) {
        const int32_t n = m_outputLink.m_targetBuss->MixVoice(voiceBuffer, muted, mixGain);
        voiceBuffer.Consume(uint32_t(n), true);
        return n;
    }
    if (!m_pcmSource) {
        return 0;
    }
    const int32_t n = m_outputLink.m_targetBuss->MixStream(*m_pcmSource, muted, mixGain, GetPan());
    m_pcmSource->SetPosition(m_pcmSource->GetPosition() + n);
    return n;
}

void VoiceInstance::OnDecoderMessage(const vmk::shared_ptr<Packet>& message)
{
    std::lock_guard<std::mutex> lock(GetVoiceMutex());
    if (message) {
        TakeDecoderMessage(*message);
    }
}

void VoiceInstance::EndWithBadMessage(const char* reason)
{
    SetState(FINISHED);
    m_ending = true;
    g_audioWarnings.Warn("decoder message refused (%s); the voice ends", reason);
}

void VoiceInstance::TakeDecoderMessage(const Packet& message)
{
    // A voice that has ended takes nothing more from its decoder.
    const int32_t state = GetState();
    if (state == FREE || state == FINISHED) {
        return;
    }
    DecoderMessage fields;
    const DecoderMessageStatus status = ReadDecoderMessage(message.GetData(), message.GetSize(), fields);
    switch (status) {
    case DecoderMessageStatus::PROGRESS:
        m_decoderProgress += fields.m_consumed;
        return;
    case DecoderMessageStatus::DECODED_BLOCK: {
        m_decoderProgress += fields.m_consumed;
        auto block = vmk::make_unique<AudioBuffer>(fields.m_frames, fields.m_channels, fields.m_sampleRate,
                                                   AudioFormats::FLOAT_32);
        block->WriteInterleaved(message.GetData(), fields.m_samplesOffset, message.GetSize(), fields.m_frames,
                                fields.m_channels);
        block->CommitWrite(fields.m_frames);
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_decodedQueue.push_back(std::move(block));
        return;
    }
    case DecoderMessageStatus::UNKNOWN:
        return;
    default:
        EndWithBadMessage(DecoderMessageStatusText(status));
        return;
    }
}

} // namespace zun
