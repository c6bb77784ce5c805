#pragma once
// The browser's OpenAL (emscripten's, over Web Audio) ships no extension header. The output
// asks for the loopback device and the device clock by name and goes without them when the
// library answers null, as this one does; these are the names and values the two published
// extensions (ALC_SOFT_loopback, ALC_SOFT_device_clock) give them.

#include <AL/alc.h>
#include <stdint.h>

#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_SHORT_SOFT 0x1402
#define ALC_DEVICE_CLOCK_SOFT 0x1600

typedef int64_t ALCint64SOFT;
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar* deviceName);
typedef void(*LPALCRENDERSAMPLESSOFT)(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);
typedef void(*LPALCGETINTEGER64VSOFT)(ALCdevice* device, ALCenum pname, ALCsizei size,
                                                    ALCint64SOFT* values);
