#pragma once
// Registers the UI component types (Text, Button, Image, UiRect) for scene data.

namespace sk {

class TypeRegistry;
void registerUiTypes(TypeRegistry& types);

} // namespace sk
