#pragma once
// The bridge to Android's classes: classes by name, objects made with their no-argument
// constructor, static fields, and instance and static method calls. On a phone a backend
// talks to the Java side; everywhere else the recording backend writes each call as a
// readable line and hands back placeholder objects and strings.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/world.h"

namespace sk {

struct AndroidClass {
    std::string name;  // "android.content.Intent"; empty for none
    explicit operator bool() const { return !name.empty(); }
};

// A Java object the backend holds for us; id 0 is null.
struct AndroidObject {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const AndroidObject&) const = default;
};

using AndroidArg = std::variant<std::string, int, bool, float, AndroidObject>;

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    virtual AndroidClass findClass(const std::string& name) = 0;
    virtual AndroidObject newObject(const std::string& className) = 0;
    virtual std::string getStaticString(const AndroidClass& cls, const std::string& field) = 0;
    virtual AndroidObject getStaticObject(const AndroidClass& cls, const std::string& field) = 0;
    virtual AndroidObject callObject(const AndroidObject& target, const std::string& method,
                                     const std::vector<AndroidArg>& args) = 0;
    virtual void call(const AndroidObject& target, const std::string& method, const std::vector<AndroidArg>& args) = 0;
    virtual AndroidObject callStaticObject(const AndroidClass& cls, const std::string& method,
                                           const std::vector<AndroidArg>& args) = 0;
};

// Lines look like:
//   class android.content.Intent
//   new android.content.Intent() -> #1
//   android.content.Intent.ACTION_SEND -> "android.intent.action.SEND"
//   #1.putExtra("android.intent.extra.TEXT", "hello") -> #2
//   #3.startActivity(#4)
// Static strings of the share intent read back their real values; any other field reads
// "<class>.<field>" unless set with setStaticString.
class RecordingAndroidBridge final : public AndroidBridge {
public:
    RecordingAndroidBridge();

    AndroidClass findClass(const std::string& name) override;
    AndroidObject newObject(const std::string& className) override;
    std::string getStaticString(const AndroidClass& cls, const std::string& field) override;
    AndroidObject getStaticObject(const AndroidClass& cls, const std::string& field) override;
    AndroidObject callObject(const AndroidObject& target, const std::string& method,
                             const std::vector<AndroidArg>& args) override;
    void call(const AndroidObject& target, const std::string& method, const std::vector<AndroidArg>& args) override;
    AndroidObject callStaticObject(const AndroidClass& cls, const std::string& method,
                                   const std::vector<AndroidArg>& args) override;

    void setStaticString(const std::string& className, const std::string& field, std::string value);
    const std::vector<std::string>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    AndroidObject next();
    std::vector<std::pair<std::string, std::string>> strings_;  // "class.field", value
    std::vector<std::string> calls_;
    std::uint64_t nextId_ = 1;
};

// The world's bridge; the recording backend until a device backend is set.
class Android final : public WorldService {
public:
    explicit Android(World&) : bridge_(std::make_unique<RecordingAndroidBridge>()) {}

    AndroidBridge& bridge() { return *bridge_; }
    void setBridge(std::unique_ptr<AndroidBridge> bridge);
    RecordingAndroidBridge* recorder() { return dynamic_cast<RecordingAndroidBridge*>(bridge_.get()); }

private:
    std::unique_ptr<AndroidBridge> bridge_;
};

} // namespace sk
