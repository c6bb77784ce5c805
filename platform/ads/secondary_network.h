#pragma once
// The secondary ad network as the game sees it: placements addressed by identifier only
// (the network keeps the loaded ad per placement), listeners for initialisation, loads
// and shows, and a single banner. Every callback arrives on the main thread.
//
// Listeners are held as Ref, so a listener whose owner is gone is simply not called:
// each listener names the object that owns it through refOwner().

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ads/primary_types.h"
#include "platform/core/object.h"

namespace sk::ads {

enum class SecondaryInitError : std::uint8_t { Internal, InvalidArgument, AdBlockerDetected };
enum class SecondaryLoadError : std::uint8_t { InitializeFailed, Internal, InvalidArgument, NoFill, Timeout };
enum class SecondaryShowError : std::uint8_t {
    NotInitialized, NotReady, VideoPlayerError, InvalidArgument, NoConnection, AlreadyShowing, InternalError,
};
enum class ShowCompletionState : std::uint8_t { Skipped, Completed, Unknown };
std::string_view toString(ShowCompletionState state);  // "SKIPPED", "COMPLETED", "UNKNOWN"

class SecondaryInitializationListener {
public:
    virtual ~SecondaryInitializationListener() = default;
    virtual const Object* refOwner() const = 0;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(SecondaryInitError error, const std::string& message) = 0;
};

class SecondaryLoadListener {
public:
    virtual ~SecondaryLoadListener() = default;
    virtual const Object* refOwner() const = 0;
    virtual void onAdLoaded(const std::string& placementId) = 0;
    virtual void onAdFailedToLoad(const std::string& placementId, SecondaryLoadError error,
                                  const std::string& message) = 0;
};

class SecondaryShowListener {
public:
    virtual ~SecondaryShowListener() = default;
    virtual const Object* refOwner() const = 0;
    virtual void onShowFailure(const std::string& placementId, SecondaryShowError error,
                               const std::string& message) = 0;
    virtual void onShowStart(const std::string& placementId) = 0;
    virtual void onShowClick(const std::string& placementId) = 0;
    virtual void onShowComplete(const std::string& placementId, ShowCompletionState state) = 0;
};

struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct BannerShowOptions {
    std::function<void()> clickCallback;
    std::function<void()> showCallback;
    std::function<void()> hideCallback;
};

class SecondaryAdNetwork {
public:
    virtual ~SecondaryAdNetwork() = default;

    virtual void initialize(const std::string& gameId, bool testMode, Ref<SecondaryInitializationListener> listener) = 0;
    // An empty listener: the outcome reaches nobody.
    virtual void load(const std::string& placementId, Ref<SecondaryLoadListener> listener) = 0;
    virtual void show(const std::string& placementId, Ref<SecondaryShowListener> listener) = 0;

    // The one banner: position (Top is top-centre), load, show, hide (optionally destroying it).
    virtual void bannerSetPosition(AdPosition position) = 0;
    virtual void bannerLoad(const std::string& placementId, BannerLoadOptions options) = 0;
    virtual void bannerShow(const std::string& placementId, BannerShowOptions options) = 0;
    virtual void bannerHide(bool destroy) = 0;
};

} // namespace sk::ads
