#pragma once
// Audio clips are assets: the world's AudioLibrary holds them by name, and scenes name
// the clip they want. A ClipRef is a shared handle, so a clip handed out stays valid even
// if the library is rebuilt.
//
// Clip data file:  { "clips": [ { "name": "LetsGo", "length": 1.2 }, ... ] }
// In scene fields a clip is written as its name, or null for none.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/reflect.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds at pitch 1
};

using ClipRef = std::shared_ptr<const AudioClip>;

class AudioLibrary final : public WorldService {
public:
    explicit AudioLibrary(World&) {}

    // A second clip under a name already taken is refused: two assets must not share it.
    Result<ClipRef> add(std::string name, float length);
    ClipRef find(std::string_view name) const;  // empty when unknown
    std::size_t size() const { return clips_.size(); }

    // Registers every clip of a clip data document; nothing is added when any entry is
    // bad. `source` names the document in messages.
    Status load(const Json& doc, std::string_view source = "clip data");
    Status loadFile(const std::filesystem::path& file);

private:
    std::map<std::string, ClipRef, std::less<>> clips_;
};

template <>
struct FieldCodec<ClipRef> {
    static Status read(const Json& j, ClipRef& v, FieldReadContext& ctx);
    static Json write(const ClipRef& v);
    static std::string typeName() { return "audio clip"; }
};

} // namespace sk
