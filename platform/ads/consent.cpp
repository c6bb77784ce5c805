/*
 * Gives the consent enums their display words. A value outside the enumerators falls past its
 * switch to the first enumerator's word, "disabled" or "unknown", so callers never get an empty
 * view.
 */
#include "platform/ads/consent.h"

namespace sk::ads {

std::string_view toString(DebugGeography geography) {
    switch (geography) {
    case DebugGeography::Disabled: return "disabled";
    case DebugGeography::EEA: return "EEA";
    case DebugGeography::NotEEA: return "not EEA";
    }
    return "disabled";
}

std::string_view toString(ConsentStatus status) {
    switch (status) {
    case ConsentStatus::Unknown: return "unknown";
    case ConsentStatus::NotRequired: return "not required";
    case ConsentStatus::Required: return "required";
    case ConsentStatus::Obtained: return "obtained";
    }
    return "unknown";
}

} // namespace sk::ads
