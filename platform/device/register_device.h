#pragma once
// The device room has services only (Application, Android, TouchAxes), no component
// types; this stays so the program registers every room the same way.

namespace sk {

class TypeRegistry;
void registerDeviceTypes(TypeRegistry& types);

} // namespace sk
