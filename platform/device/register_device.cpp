/*
 * Registers nothing: the hook leaves the registry as it was.
 */
#include "platform/device/register_device.h"

namespace sk {

void registerDeviceTypes(TypeRegistry&) {}

} // namespace sk
