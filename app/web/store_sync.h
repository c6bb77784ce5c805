#pragma once
// The prefs store's write-backs to the browser's IndexedDB, one at a time: a commit or the
// page going hidden asks for one, and one asked for while another runs starts when that
// one ends (it writes whatever changed meanwhile). The last write-back's outcome is what
// the player is told: progress is not being saved from a failed one until one succeeds.
//
//     if (sync.request()) startWriteBack();           // on a commit
//     if (sync.finished(ok)) startWriteBack();        // when the browser answers

namespace sk::web {

class StoreSync {
public:
    // True when a write-back should start now; false while one runs (this one follows it).
    bool request();
    // The running write-back ended; true when the one asked for meanwhile should start.
    bool finished(bool ok);

    bool failing() const { return failing_; }
    int written() const { return written_; }  // write-backs that succeeded

private:
    bool running_ = false;
    bool again_ = false;
    bool failing_ = false;
    int written_ = 0;
};

}  // namespace sk::web
