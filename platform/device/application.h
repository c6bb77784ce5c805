#pragma once
// The application as the game sees it: a quit request, links opened in the browser or the
// store, and whether the network can be reached. The backend does the device's part; the
// recording backend (the default) keeps every link asked for and reports a reachability
// that tests and the headless program set.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
const char* reachabilityName(NetworkReachability r);

class ApplicationBackend {
public:
    virtual ~ApplicationBackend() = default;
    // Hands a link to the system; an error says why it was not opened.
    virtual Status openUrl(const std::string& url) = 0;
    virtual NetworkReachability reachability() const = 0;
};

class RecordingApplicationBackend final : public ApplicationBackend {
public:
    Status openUrl(const std::string& url) override {
        opened_.push_back(url);
        return {};
    }
    NetworkReachability reachability() const override { return reachability_; }
    void setReachability(NetworkReachability r) { reachability_ = r; }
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
};

class Application final : public WorldService {
public:
    explicit Application(World& world);

    void setBackend(std::unique_ptr<ApplicationBackend> backend);
    ApplicationBackend& backend() { return *backend_; }
    // The recording backend when it is the one in use, else null.
    RecordingApplicationBackend* recorder() { return dynamic_cast<RecordingApplicationBackend*>(backend_.get()); }

    // The program's loop ends once it sees the request; the frame that asked runs out.
    void quit();
    bool quitRequested() const { return quitRequested_; }

    // A link the backend refuses is logged as a warning; the game goes on as if opened.
    void openUrl(const std::string& url);
    NetworkReachability internetReachability() const { return backend_->reachability(); }

private:
    World& world_;
    std::unique_ptr<ApplicationBackend> backend_;
    bool quitRequested_ = false;
};

} // namespace sk
