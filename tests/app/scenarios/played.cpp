/*
 * Plays scenario text in the test's own process: text that does not parse returns its error before
 * the runner starts, and the report reads the world and logs of the run, so play comes first.
 */
#include "tests/app/scenarios/played.h"

namespace sk::test_support {

namespace {
app::GameOptions withContent(app::GameOptions options) {
    if (options.contentRoot.empty()) options.contentRoot = SKIRMISH_CONTENT_DIR;
    return options;
}
}  // namespace

Played::Played(app::GameOptions options) : host(withContent(std::move(options))) {}

Status Played::play(const std::string& text) {
    auto parsed = scenario::parse(text);
    if (!parsed) return parsed.status();
    return runner.play(*parsed);
}

nlohmann::json Played::report() const {
    return app::makeReport(*runner.world(), *runner.logs(), runner.failures(), runner.realTime(), app::gameStatics());
}

}  // namespace sk::test_support
