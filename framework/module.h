// Everything a module's own file needs to declare itself.
#pragma once
#include "channel.h"
#include "driver_interface.h"
#include "far_ptr.h"
#include "slots.h"

// The module's ChannelParams, in its initialised data.
extern ChannelParams channel_params;
#define DEFINE_CHANNEL_PARAMS(KIND, TICKS) \
    __attribute__((used, retain)) ChannelParams channel_params = {(KIND), LINE_SETTING_BASE, (TICKS)}

// No slot implemented: every entry is the default routine.
inline constexpr SlotHandlers NO_SLOT_HANDLERS = {};

// Opens the host channel with the line word computed afresh from the speed code:
// ORing into the stored word at every open would mix two divisors once the speed
// option changed between two jobs.
inline void open_channel_at_speed(uint16_t speed_code) {
    channel_params.line_setting = (uint16_t)(LINE_SETTING_BASE | speed_code);
    channel_open(FarPtr<ChannelParams>::near(&channel_params));
}
