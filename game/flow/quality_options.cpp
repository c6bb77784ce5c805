/*
 * Lets the player switch shadows and step through the 3D resolution, with the prefs store as the
 * one place the settings live. Enabling the panel first corrects a stored resolution that is off
 * the steps, then writes the captions. A button press reads the current choice, stores the changed
 * one and refreshes the captions from the store, so the text shows what was saved.
 */
#include "game/flow/quality_options.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/core/prefs.h"
#include "platform/core/world.h"
#include "platform/media/audio_source.h"
#include "platform/ui/text.h"

namespace game {

namespace {

// Starts from the first step and moves only to a strictly closer one. 87 is 13 from 100 and 12
// from 75, so it becomes 75; 88 becomes 100.
int nearestStep(int percent) {
    int best = kResolutionSteps[0];
    for (int step : kResolutionSteps)
        if (std::abs(step - percent) < std::abs(best - percent)) best = step;
    return best;
}

}  // namespace

QualityChoice readQuality(const sk::PrefsStore& prefs) {
    QualityChoice q;
    q.shadows = prefs.getInt(keys::Quality_Shadows, 1) != 0;
    q.resolutionPercent = nearestStep(prefs.getInt(keys::Quality_Resolution, 100));
    return q;
}

void QualityOptions::onEnable() {
    sk::PrefsStore& prefs = world().prefs();
    // With no key stored there is nothing to correct, and the default is left unwritten.
    if (prefs.hasKey(keys::Quality_Resolution)) {
        const int stored = prefs.getInt(keys::Quality_Resolution, 100);
        if (const int step = nearestStep(stored); step != stored) {
            world().log().warning(std::string(keys::Quality_Resolution) + " held " + std::to_string(stored) +
                                  ", which is no resolution step; it is " + std::to_string(step) + " now");
            prefs.setInt(keys::Quality_Resolution, step);
        }
    }
    showCaptions();
}

void QualityOptions::Quality_Function(const std::string& key) {
    // The sound comes before the key is examined, so an unknown key is heard too.
    if (BTS) BTS->play();
    sk::PrefsStore& prefs = world().prefs();
    const QualityChoice now = readQuality(prefs);
    if (key == "Shadows") {
        prefs.setInt(keys::Quality_Shadows, now.shadows ? 0 : 1);
    } else if (key == "Resolution") {
        // readQuality has already snapped the value to a step, so the search starts from a listed
        // one. A stored 60 reads as 50, the last step, and the press wraps round to 100.
        auto at = std::find(std::begin(kResolutionSteps), std::end(kResolutionSteps), now.resolutionPercent);
        auto next = at == std::end(kResolutionSteps) || std::next(at) == std::end(kResolutionSteps)
                        ? std::begin(kResolutionSteps)
                        : std::next(at);
        prefs.setInt(keys::Quality_Resolution, *next);
    } else {
        // An unknown key leaves both the store and the captions as they were.
        return;
    }
    showCaptions();
}

void QualityOptions::showCaptions() {
    const QualityChoice q = readQuality(world().prefs());
    if (shadowsText) shadowsText->text = std::string("SHADOWS: ") + (q.shadows ? "ON" : "OFF");
    if (resolutionText) resolutionText->text = "RESOLUTION: " + std::to_string(q.resolutionPercent) + "%";
}

}  // namespace game
