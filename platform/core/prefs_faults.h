#pragma once
// A file layer that slides under the prefs store's SQLite file and lets the disk fail on
// cue: a full disk or an I/O error at the nth write or sync. Registered under a name, it is
// reached through openSqlitePrefsOnVfs(path, log, layer.name()); every other call passes
// straight through to the default file layer.
//
// One layer serves one thread, like the store above it.

#include <memory>
#include <string>

namespace sk {

enum class FileFault { DiskFull, IoError };
enum class FileOp { Write, Sync };

const char* fileFaultName(FileFault fault);
const char* fileOpName(FileOp op);

class FaultyFileLayer {
public:
    // Registers the layer under `name` (which must not be taken); unregistered when destroyed,
    // so every store opened on it must be closed first.
    explicit FaultyFileLayer(std::string name);
    ~FaultyFileLayer();
    FaultyFileLayer(const FaultyFileLayer&) = delete;
    FaultyFileLayer& operator=(const FaultyFileLayer&) = delete;

    const std::string& name() const;

    // The nth call of op from now (1: the very next one) fails with the fault, and so do
    // the calls after it until `times` have failed; times < 0 keeps failing until heal().
    // Arming again replaces the earlier plan for that op.
    void failAt(FileOp op, int nth, FileFault fault, int times = 1);
    void heal();

    // Calls of op through the layer since it was made, failed ones included.
    int calls(FileOp op) const;
    // Calls the layer has failed on purpose.
    int injected() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace sk
