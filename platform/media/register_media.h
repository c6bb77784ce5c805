#pragma once
// Registers the media component types (AudioSource, Animator, LegacyAnimation) for scene data.

namespace sk {

class TypeRegistry;
void registerMediaTypes(TypeRegistry& types);

} // namespace sk
