#pragma once
// Scene data names the ad components by these type names.

namespace sk {
class TypeRegistry;
}

namespace game {

void registerAdsTypes(sk::TypeRegistry& types);

}  // namespace game
