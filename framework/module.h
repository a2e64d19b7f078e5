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
