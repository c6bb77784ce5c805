#include "game/ads/register.h"

#include "game/ads/ad_manager.h"
#include "game/ads/ad_moments.h"
#include "game/ads/gdpr_script.h"
#include "game/ads/share_and_rate.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/ui/method_registry.h"

namespace game {

void registerAdsTypes(sk::TypeRegistry& types) {
    types.add<ADManager>("ADManager");
    types.add<GDPRScript>("GDPRScript");
    types.add<CompleteAds>("CompleteAds");
    types.add<GamePlayAds>("GamePlayAds");
    types.add<PauseAds>("PauseAds");
    types.add<MenuAds>("MenuAds");
    types.add<OnLoading>("OnLoading");
    types.add<ShareAndRate>("ShareAndRate");
}

void registerAdsMethods(sk::MethodRegistry& methods) {
    methods.add<ShareAndRate>("LinkClicks", &ShareAndRate::LinkClicks);
    methods.add<ShareAndRate>("OnAndroidTextSharingClick", &ShareAndRate::OnAndroidTextSharingClick);
    methods.add<ShareAndRate>("OniOSTextSharingClick", &ShareAndRate::OniOSTextSharingClick);
    methods.add<ShareAndRate>("RateUs", &ShareAndRate::RateUs);
    methods.add<ShareAndRate>("BackPanalFinc", &ShareAndRate::BackPanalFinc);
    methods.add<ShareAndRate>("BackPanalFinc1", &ShareAndRate::BackPanalFinc1);
}

}  // namespace game
