#pragma once
// Scene data names the ad components by these type names; the menu's share, rate and link
// buttons reach ShareAndRate through the method registry.

namespace sk {
class MethodRegistry;
class TypeRegistry;
}  // namespace sk

namespace game {

void registerAdsTypes(sk::TypeRegistry& types);
void registerAdsMethods(sk::MethodRegistry& methods);

}  // namespace game
