/*
 * Registers an additional SQLite file layer that forwards to the default one but can make writes
 * and syncs fail on demand. SQLite opens a file through layerOpen, which puts a LayerFile in front
 * of the real file; later calls on that file find the shared State through it. Only fileWrite and
 * fileSync ask State::verdict, which follows the plan set by failAt and cleared by heal. Files
 * opened through the layer must be closed before the FaultyFileLayer is destroyed, since they
 * point into its State.
 */
#include "platform/core/prefs_faults.h"

#include <sqlite3.h>

#include <cassert>
#include <cstring>

namespace sk {

// Shared by both sides: FaultyFileLayer owns it, SQLite reaches it through pAppData, and each open
// file holds a pointer to it. Its address must therefore stay the same while the layer is
// registered.
struct FaultyFileLayer::State {
    struct Plan {
        int countdown = 0;  // calls left before the first failure; 0: not armed
        int remaining = 0;  // failures still to come; < 0: until healed
        FileFault fault = FileFault::DiskFull;
    };

    std::string name;
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    // Indexed by FileOp, like calls, so writes and syncs are armed and counted apart.
    Plan plans[2];
    int calls[2] = {0, 0};
    // Failures handed out over both operations; heal does not reset it.
    int injected = 0;

    // The code a call of op returns now, or SQLITE_OK to let it through.
    int verdict(FileOp op) {
        auto index = static_cast<std::size_t>(op);
        // Counted before the decision, so calls that are made to fail are included.
        ++calls[index];
        Plan& plan = plans[index];
        if (plan.remaining == 0) return SQLITE_OK;
        // With failAt(Write, 3, DiskFull, 2), the first two writes take the countdown from 3 to 1
        // and pass, the third and fourth fail, and the fifth finds remaining at 0 and passes.
        if (plan.countdown > 1) {
            --plan.countdown;
            return SQLITE_OK;
        }
        plan.countdown = 0;
        // A negative count is left alone, so the failures go on until heal or a new failAt
        // replaces the plan.
        if (plan.remaining > 0) --plan.remaining;
        ++injected;
        if (plan.fault == FileFault::DiskFull) return SQLITE_FULL;
        return op == FileOp::Write ? SQLITE_IOERR_WRITE : SQLITE_IOERR_FSYNC;
    }
};

namespace {

using State = FaultyFileLayer::State;

// Our file: the methods SQLite calls, then the real file of the layer below in the same
// allocation (SQLite sizes it from szOsFile).
struct LayerFile {
    // Must stay the first member: SQLite hands back a sqlite3_file pointer, and the casts below
    // treat it as a pointer to the whole LayerFile.
    sqlite3_file base;
    State* state;
};

// Adding 1 steps over one whole LayerFile, to where the real file begins.
sqlite3_file* below(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<LayerFile*>(file) + 1); }
State& stateOf(sqlite3_file* file) { return *reinterpret_cast<LayerFile*>(file)->state; }
State& stateOf(sqlite3_vfs* vfs) { return *static_cast<State*>(vfs->pAppData); }

// ---- File methods: writes and syncs may fail, the rest passes through ----------------------

int fileClose(sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); }

int fileRead(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    return below(f)->pMethods->xRead(below(f), out, amount, offset);
}

int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    // A planned failure returns before the real file is touched, so no part of the data is
    // written.
    if (int rc = stateOf(f).verdict(FileOp::Write); rc != SQLITE_OK) return rc;
    return below(f)->pMethods->xWrite(below(f), data, amount, offset);
}

int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return below(f)->pMethods->xTruncate(below(f), size); }

int fileSync(sqlite3_file* f, int flags) {
    // A refused sync leaves earlier writes in the file below; they are just not flushed by this
    // call.
    if (int rc = stateOf(f).verdict(FileOp::Sync); rc != SQLITE_OK) return rc;
    return below(f)->pMethods->xSync(below(f), flags);
}

int fileSize(sqlite3_file* f, sqlite3_int64* size) { return below(f)->pMethods->xFileSize(below(f), size); }
int fileLock(sqlite3_file* f, int level) { return below(f)->pMethods->xLock(below(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return below(f)->pMethods->xUnlock(below(f), level); }
int fileCheckReservedLock(sqlite3_file* f, int* out) { return below(f)->pMethods->xCheckReservedLock(below(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return below(f)->pMethods->xFileControl(below(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return below(f)->pMethods->xDeviceCharacteristics(below(f)); }

// The shared memory and mapping methods from here on are reachable only through kMethodsV3, so the
// file below is sure to have them.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return below(f)->pMethods->xShmUnmap(below(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return below(f)->pMethods->xFetch(below(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return below(f)->pMethods->xUnfetch(below(f), offset, page);
}

// Version 1 files (no shared memory, no mapping) must look like version 1 files from above,
// or SQLite would call methods the file below does not have.
const sqlite3_io_methods kMethodsV1 = {
    1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const sqlite3_io_methods kMethodsV3 = {
    3, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
    fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics,
    fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch};

// ---- Layer methods: everything goes to the layer below -------------------------------------

sqlite3_vfs* baseOf(sqlite3_vfs* vfs) { return stateOf(vfs).base; }

int layerOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* ours = reinterpret_cast<LayerFile*>(file);
    // SQLite closes a file after a failed open only if its methods are set. They stay null until
    // the real open has succeeded.
    ours->base.pMethods = nullptr;
    ours->state = &stateOf(vfs);
    sqlite3_file* real = below(file);
    real->pMethods = nullptr;
    int rc = baseOf(vfs)->xOpen(baseOf(vfs), name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite will not call our close after this failure, so a real file that did set its
        // methods has to be closed here.
        if (real->pMethods) real->pMethods->xClose(real);
        return rc;
    }
    // A version 2 file is also presented as version 1, because the version 3 table would offer
    // mapping methods it lacks.
    ours->base.pMethods = real->pMethods->iVersion >= 3 ? &kMethodsV3 : &kMethodsV1;
    return SQLITE_OK;
}

int layerDelete(sqlite3_vfs* vfs, const char* name, int syncDir) { return baseOf(vfs)->xDelete(baseOf(vfs), name, syncDir); }
int layerAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return baseOf(vfs)->xAccess(baseOf(vfs), name, flags, out);
}
int layerFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return baseOf(vfs)->xFullPathname(baseOf(vfs), name, size, out);
}
void* layerDlOpen(sqlite3_vfs* vfs, const char* name) { return baseOf(vfs)->xDlOpen(baseOf(vfs), name); }
void layerDlError(sqlite3_vfs* vfs, int size, char* out) { baseOf(vfs)->xDlError(baseOf(vfs), size, out); }
void (*layerDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return baseOf(vfs)->xDlSym(baseOf(vfs), handle, symbol);
}
void layerDlClose(sqlite3_vfs* vfs, void* handle) { baseOf(vfs)->xDlClose(baseOf(vfs), handle); }
int layerRandomness(sqlite3_vfs* vfs, int size, char* out) { return baseOf(vfs)->xRandomness(baseOf(vfs), size, out); }
int layerSleep(sqlite3_vfs* vfs, int micros) { return baseOf(vfs)->xSleep(baseOf(vfs), micros); }
int layerCurrentTime(sqlite3_vfs* vfs, double* out) { return baseOf(vfs)->xCurrentTime(baseOf(vfs), out); }
int layerGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    // The layer below may leave this method null; 0 is returned then.
    return baseOf(vfs)->xGetLastError ? baseOf(vfs)->xGetLastError(baseOf(vfs), size, out) : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    // This method exists only from version 2 of the VFS structure, which is why the constructor
    // asserts that version.
    return baseOf(vfs)->xCurrentTimeInt64(baseOf(vfs), out);
}

} // namespace

const char* fileFaultName(FileFault fault) { return fault == FileFault::DiskFull ? "disk full" : "I/O error"; }
const char* fileOpName(FileOp op) { return op == FileOp::Write ? "write" : "sync"; }

FaultyFileLayer::FaultyFileLayer(std::string name) : state_(std::make_unique<State>()) {
    state_->name = std::move(name);
    // A null name asks SQLite for its default layer.
    state_->base = sqlite3_vfs_find(nullptr);
    assert(state_->base && state_->base->iVersion >= 2 && "the default SQLite file layer is missing");
    assert(!sqlite3_vfs_find(state_->name.c_str()) && "a file layer of that name is registered already");

    sqlite3_vfs& vfs = state_->vfs;
    vfs.iVersion = 2;  // no system-call overrides: those belong to the layer below
    // SQLite allocates this many bytes per open file. If LayerFile takes 16 and the real file 120,
    // it reserves 136, and below() finds the real file at offset 16.
    vfs.szOsFile = static_cast<int>(sizeof(LayerFile)) + state_->base->szOsFile;
    vfs.mxPathname = state_->base->mxPathname;
    // SQLite keeps this pointer rather than a copy, so the name must not change while the layer is
    // registered.
    vfs.zName = state_->name.c_str();
    vfs.pAppData = state_.get();
    vfs.xOpen = layerOpen;
    vfs.xDelete = layerDelete;
    vfs.xAccess = layerAccess;
    vfs.xFullPathname = layerFullPathname;
    vfs.xDlOpen = layerDlOpen;
    vfs.xDlError = layerDlError;
    vfs.xDlSym = layerDlSym;
    vfs.xDlClose = layerDlClose;
    vfs.xRandomness = layerRandomness;
    vfs.xSleep = layerSleep;
    vfs.xCurrentTime = layerCurrentTime;
    vfs.xGetLastError = layerGetLastError;
    vfs.xCurrentTimeInt64 = layerCurrentTimeInt64;
    // The 0 keeps the default layer as it is: only connections that ask for this one by name go
    // through it.
    [[maybe_unused]] int rc = sqlite3_vfs_register(&vfs, 0);
    assert(rc == SQLITE_OK);
}

// Runs before state_ is freed, so SQLite's list never holds a pointer to a dead structure.
FaultyFileLayer::~FaultyFileLayer() { sqlite3_vfs_unregister(&state_->vfs); }

const std::string& FaultyFileLayer::name() const { return state_->name; }

void FaultyFileLayer::failAt(FileOp op, int nth, FileFault fault, int times) {
    assert(nth >= 1 && times != 0);
    // Replaces the earlier plan for this operation. nth counts from this call on, not from the
    // running total in calls.
    state_->plans[static_cast<std::size_t>(op)] = {nth, times, fault};
}

void FaultyFileLayer::heal() {
    // A default Plan has remaining at 0, which verdict lets through; the call counts stay.
    for (auto& plan : state_->plans) plan = {};
}

int FaultyFileLayer::calls(FileOp op) const { return state_->calls[static_cast<std::size_t>(op)]; }

int FaultyFileLayer::injected() const { return state_->injected; }

} // namespace sk
