/*
 * Gives the word for a player's action; a value outside the three reads as "closed".
 */
#include "platform/ads/ad_screen.h"

namespace sk::ads {

std::string_view toString(UserAction action) {
    switch (action) {
    case UserAction::Watched: return "watched";
    case UserAction::Skipped: return "skipped";
    case UserAction::Closed: return "closed";
    }
    return "closed";
}

} // namespace sk::ads
