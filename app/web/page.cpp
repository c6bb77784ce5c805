// The browser page's program: the store's folder comes back from IndexedDB first, then the
// game starts in the canvas (`skirmish play` with the store in that folder).

#include <emscripten.h>
// EM_ASM and EM_JS name their arguments $0, $1...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/play_host.h"
#include "app/web/web_play.h"

// The page's address may ask, as the desktop's command line does, for the autopilot
// ("#autopilot") or a level to start in ("#level=39"): the tests and figures use them.
extern "C" EMSCRIPTEN_KEEPALIVE void skirmish_start() {
    sk::app::PlayCommand command;
    command.prefsPath = std::string(sk::web::kStoreFolder) + "/prefs.db";
    command.autopilot = EM_ASM_INT({ return /(^|[#&])autopilot(&|$)/.test(location.hash) ? 1 : 0; }) != 0;
    if (int level = EM_ASM_INT({
            var m = /(^|[#&])level=([0-9]+)/.exec(location.hash);
            return m ? parseInt(m[2], 10) : 0;
        });
        level >= 1 && level <= 40)
        command.level = level;
    if (int failed = sk::app::play(command)) {
        EM_ASM({ if (Module.onGameFailed) Module.onGameFailed($0); }, failed);
    }
}

int main() {
    setenv("SKIRMISH_CONTENT", "/content", 1);
    EM_ASM(
        {
            FS.mkdir(UTF8ToString($0));
            FS.mount(IDBFS, {}, UTF8ToString($0));
            FS.syncfs(true, function(err) {
                if (err) console.error("skirmish: the store could not be read from IndexedDB: " + err);
                _skirmish_start();
            });
        },
        sk::web::kStoreFolder);
    return 0;
}
