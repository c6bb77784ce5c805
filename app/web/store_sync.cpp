/*
 * Keeps one write-back running at a time and folds requests made meanwhile into a single
 * follow-up.
 */
#include "app/web/store_sync.h"

namespace sk::web {

bool StoreSync::request() {
    if (running_) {
        again_ = true;
        return false;
    }
    running_ = true;
    return true;
}

bool StoreSync::finished(bool ok) {
    failing_ = !ok;
    if (ok) ++written_;
    running_ = again_;
    again_ = false;
    return running_;
}

}  // namespace sk::web
