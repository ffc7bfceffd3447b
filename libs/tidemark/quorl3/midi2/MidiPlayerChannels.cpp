// The player's channel state: event dispatch, the controller table, resets
// and queued default programs.

#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include <cmath>

namespace zun::tidemark::midi2 {

namespace {

// Most and least significant halves of a 14-bit controller value.
int32_t Msb(int32_t current, int32_t value)
{
    return (current & 0x7F) | (value << 7);
}
int32_t Lsb(int32_t current, int32_t value)
{
    return (current & 0x3F80) | value;
}

} // namespace

void MidiPlayer::DispatchEvent(uint32_t word)
{
    ZUN_SOUND_ASSERT_WORKER();
    const int32_t channel = static_cast<int32_t>(word & 15);
    const int32_t data1 = static_cast<int32_t>((word >> 8) & 127);
    const int32_t data2 = static_cast<int32_t>((word >> 16) & 127);
    const uint32_t kind = ((word & 0xF0) - 0x80) >> 4;
    Channel& ch = m_channels[channel];
    switch (kind) {
    case 0:
        NoteOff(channel, data1);
        break;
    case 1:
        if (data2 > 0) {
            NoteOn(channel, data1, data2);
        } else {
            NoteOff(channel, data1);
        }
        break;
    case 2:
    case 5:
        break;
    case 3:
        Controller(channel, data1, data2);
        break;
    case 4: {
        const int32_t program = ch.m_bank + data1;
        if (program != ch.m_program) {
            ch.m_program = program;
            for (auto& voice : m_classVoices[channel]) {
                voice = nullptr;
            }
        }
        break;
    }
    case 6:
        ch.m_pitchBend = data1 | (data2 << 7);
        break;
    default:
        if ((word & 0xFF) == 0xFF) {
            Reset();
        }
        break;
    }
}

void MidiPlayer::Controller(int32_t channel, int32_t controller, int32_t value)
{
    Channel& ch = m_channels[channel];
    switch (controller) {
    case 0:
        ch.m_bank = (ch.m_bank & ~(0x7F << 14)) | (value << 14);
        break;
    case 1:
        ch.m_modulation = Msb(ch.m_modulation, value);
        break;
    case 33:
        ch.m_modulation = Lsb(ch.m_modulation, value);
        break;
    case 5:
        ch.m_portamentoTime = Msb(ch.m_portamentoTime, value);
        break;
    case 37:
        ch.m_portamentoTime = Lsb(ch.m_portamentoTime, value);
        break;
    case 6:
        if (ch.m_rpn == 0x4000) {
            ch.m_bendRange = Msb(ch.m_bendRange, value);
        }
        break;
    case 38:
        if (ch.m_rpn == 0x4000) {
            ch.m_bendRange = Lsb(ch.m_bendRange, value);
        }
        break;
    case 7:
        ch.m_volume = Msb(ch.m_volume, value);
        break;
    case 39:
        ch.m_volume = Lsb(ch.m_volume, value);
        break;
    case 10:
        ch.m_pan = Msb(ch.m_pan, value);
        break;
    case 42:
        ch.m_pan = Lsb(ch.m_pan, value);
        break;
    case 11:
        ch.m_expression = Msb(ch.m_expression, value);
        break;
    case 43:
        ch.m_expression = Lsb(ch.m_expression, value);
        break;
    case 16:
        ch.m_sampleOffset = Msb(ch.m_sampleOffset, value);
        break;
    case 48:
        ch.m_sampleOffset = Lsb(ch.m_sampleOffset, value);
        break;
    case 17:
    case 49:
        ch.m_retriggerControl =
            controller == 17 ? Msb(ch.m_retriggerControl, value) : Lsb(ch.m_retriggerControl, value);
        ch.m_retriggerRate = static_cast<int32_t>(std::exp2(ch.m_retriggerControl * 0.00054931640625) * 2097152 + 0.5);
        break;
    case 32:
        ch.m_bank = (ch.m_bank & ~(0x7F << 7)) | (value << 7);
        break;
    case 64:
        ch.m_flags = value >= 64 ? (ch.m_flags | SUSTAIN) : (ch.m_flags & ~SUSTAIN);
        break;
    case 65:
        if (value >= 64) {
            ch.m_flags |= PORTAMENTO;
        } else {
            EndPortamento(channel);
            ch.m_flags &= ~PORTAMENTO;
        }
        break;
    case 81:
        if (value >= 64) {
            ch.m_flags |= RETRIGGER;
        } else {
            EndRetrigger(channel);
            ch.m_flags &= ~RETRIGGER;
        }
        break;
    case 98:
        ch.m_rpn = (ch.m_rpn & 0x3f80) | value;
        break;
    case 99:
        ch.m_rpn = (ch.m_rpn & 0x7f) | (value << 7);
        break;
    case 100:
        ch.m_rpn = (ch.m_rpn & 0x3f80) | value | 0x4000;
        break;
    case 101:
        ch.m_rpn = (ch.m_rpn & 0x7f) | (value << 7) | 0x4000;
        break;
    case 120:
        AllSoundOff(channel);
        break;
    case 121:
        ResetControllers(channel);
        break;
    case 123:
        AllNotesOff(channel);
        break;
    default:
        break;
    }
}

void MidiPlayer::ResetControllers(int32_t channel)
{
    ZUN_SOUND_ASSERT_WORKER();
    if (channel < 0) {
        for (int32_t c = 0; c < CHANNELS; ++c) {
            ResetControllers(c);
        }
        return;
    }
    Channel& ch = m_channels[channel];
    ch.m_volume = DEFAULT_VOLUME;
    ch.m_pan = CENTRE;
    ch.m_expression = DEFAULT_EXPRESSION;
    ch.m_pitchBend = CENTRE;
    ch.m_modulation = 0;
    ch.m_portamentoTime = CENTRE;
    EndPortamento(channel);
    EndRetrigger(channel);
    ch.m_flags = 0;
    ch.m_rpn = DEFAULT_RPN;
    ch.m_bendRange = DEFAULT_BEND_RANGE;
    ch.m_sampleOffset = 0;
    ch.m_retriggerControl = CENTRE;
    ch.m_retriggerRate = DEFAULT_RETRIGGER_RATE;
}

void MidiPlayer::Reset()
{
    AllSoundOff(-1);
    ResetControllers(-1);
    for (Channel& ch : m_channels) {
        ch.m_program = ch.m_defaultProgram;
        ch.m_bank = ch.m_defaultProgram & ~0x7F;
    }
}

void MidiPlayer::ApplyChannelProgram(int32_t channel, int32_t program)
{
    Channel& ch = m_channels[channel];
    ch.m_defaultProgram = program;
    ch.m_bank = program & ~0x7F;
    if (program != ch.m_program) {
        ch.m_program = program;
        for (auto& voice : m_classVoices[channel]) {
            voice = nullptr;
        }
    }
}

} // namespace zun::tidemark::midi2
