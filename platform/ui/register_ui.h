#pragma once
// Registers the UI component types (Text, Button, Image, UiRect, VolumeSetting) for scene
// data; registerUiMethods (volume_setting.h) the methods their buttons call.

namespace sk {

class TypeRegistry;
void registerUiTypes(TypeRegistry& types);

} // namespace sk
