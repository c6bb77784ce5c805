/*
 * Keeps the quit request and passes links and reachability questions to a replaceable backend. The
 * constructor installs the recording backend, so there is one to call from the start, and
 * setBackend asserts that its replacement is not null.
 */
#include "platform/device/application.h"

#include <cassert>

namespace sk {

const char* reachabilityName(NetworkReachability r) {
    switch (r) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

Application::Application(World& world)
    : world_(world), backend_(std::make_unique<RecordingApplicationBackend>()) {}

void Application::setBackend(std::unique_ptr<ApplicationBackend> backend) {
    assert(backend && "give the application a backend; the recording one stands in for a device");
    backend_ = std::move(backend);
}

void Application::quit() {
    // Only the first request is logged; later ones leave the flag raised.
    if (!quitRequested_) world_.log().info("application quit requested");
    quitRequested_ = true;
}

void Application::openUrl(const std::string& url) {
    if (Status s = backend_->openUrl(url); !s) world_.log().warning(s.message());
}

} // namespace sk
