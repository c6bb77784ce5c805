/*
 * Opens links in the system browser after checking their text. openUrl runs checkBrowserUrl first
 * and returns its error unchanged, so the launcher sees only links that passed, and the launcher's
 * own status is then the result.
 */
#include "platform/device/desktop_application.h"

#include <algorithm>
#include <cctype>

#include "platform/device/process.h"

namespace sk {

namespace {
std::string lower(std::string_view s) {
    // The lambda below takes unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

Status checkBrowserUrl(std::string_view url, const std::vector<std::string>& storeSchemes) {
    // the link goes into the log: keep it short and on one line
    std::string shown(url.substr(0, 200));
    std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    shown = "'" + shown + "'";
    // a scheme starts with a letter and runs up to the first ':'; anything else is no link
    const std::size_t colon = url.find(':');
    const bool wellFormed =
        colon != std::string_view::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0])) &&
        std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        });
    if (!wellFormed) return Status::error("link " + shown + " not opened: it has no scheme");
    // Tests url rather than shown, which is cut at 200 bytes and has its control bytes already
    // replaced.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return Status::error("link " + shown + " not opened: it holds control characters");
    // Both sides are lowered, so a list entry "Market" matches a link "MARKET:...". List entries
    // carry no colon.
    const std::string scheme = lower(url.substr(0, colon));
    const bool allowed = scheme == "http" || scheme == "https" ||
                         std::any_of(storeSchemes.begin(), storeSchemes.end(),
                                     [&](const std::string& s) { return lower(s) == scheme; });
    if (!allowed)
        return Status::error("link " + shown + " not opened: only http, https and store links go to the browser");
    return {};
}

// An empty launcher is replaced here because calling an empty std::function throws.
DesktopApplicationBackend::DesktopApplicationBackend(Launcher launcher, std::vector<std::string> storeSchemes)
    : launcher_(launcher ? std::move(launcher) : Launcher(spawnDetached)), storeSchemes_(std::move(storeSchemes)) {}

Status DesktopApplicationBackend::openUrl(const std::string& url) {
    if (Status s = checkBrowserUrl(url, storeSchemes_); !s) return s;
    return launcher_({"xdg-open", url});
}

} // namespace sk
