#include "game/ads/register.h"

#include "game/ads/ad_manager.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"

namespace game {

void registerAdsTypes(sk::TypeRegistry& types) { types.add<ADManager>("ADManager"); }

}  // namespace game
