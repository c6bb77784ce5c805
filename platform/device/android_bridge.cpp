/*
 * Answers calls meant for Android's Java side without a phone: each one becomes a line of text,
 * and the caller gets a placeholder object or a string from a small table. The helpers at the top
 * render values, and the recorder's methods join those pieces and append the line to calls_. Calls
 * that yield an object draw from one id counter, so an id used as a later target or argument leads
 * back to the line that produced it.
 */
#include "platform/device/android_bridge.h"

#include <cassert>
#include <cstdio>

namespace sk {

namespace {

// Escaping keeps one call on one line: a newline becomes a backslash and an n, while quotes and
// backslashes gain a backslash in front. Other control characters pass through as they are.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string object(const AndroidObject& o) { return o ? "#" + std::to_string(o.id) : "null"; }

std::string argument(const AndroidArg& a) {
    struct Show {
        std::string operator()(const std::string& s) const { return quote(s); }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(float f) const {
            char buf[32];
            // %g keeps six significant digits, so 1234567 reads 1.23457e+06, and 1.0 reads 1, just
            // like the int.
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
            return buf;
        }
        std::string operator()(const AndroidObject& o) const { return object(o); }
    };
    return std::visit(Show{}, a);
}

std::string arguments(const std::vector<AndroidArg>& args) {
    std::string out = "(";
    for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + argument(args[i]);
    return out + ")";
}

}  // namespace

RecordingAndroidBridge::RecordingAndroidBridge() {
    const char* intent = "android.content.Intent";
    setStaticString(intent, "ACTION_SEND", "android.intent.action.SEND");
    setStaticString(intent, "EXTRA_SUBJECT", "android.intent.extra.SUBJECT");
    setStaticString(intent, "EXTRA_TITLE", "android.intent.extra.TITLE");
    setStaticString(intent, "EXTRA_TEXT", "android.intent.extra.TEXT");
}

// Counting starts at 1 because id 0 means null. clear() leaves the counter alone, so ids are not
// reused after it.
AndroidObject RecordingAndroidBridge::next() { return AndroidObject{nextId_++}; }

void RecordingAndroidBridge::setStaticString(const std::string& className, const std::string& field,
                                             std::string value) {
    const std::string key = className + "." + field;
    // Replacing in place keeps one entry per key, so a value set later overrides one from the
    // constructor.
    for (auto& [k, v] : strings_)
        if (k == key) {
            v = std::move(value);
            return;
        }
    strings_.emplace_back(key, std::move(value));
}

AndroidClass RecordingAndroidBridge::findClass(const std::string& name) {
    calls_.push_back("class " + name);
    return AndroidClass{name};
}

AndroidObject RecordingAndroidBridge::newObject(const std::string& className) {
    AndroidObject o = next();
    calls_.push_back("new " + className + "() -> " + object(o));
    return o;
}

std::string RecordingAndroidBridge::getStaticString(const AndroidClass& cls, const std::string& field) {
    const std::string key = cls.name + "." + field;
    std::string value = key;
    for (auto& [k, v] : strings_)
        if (k == key) value = v;
    calls_.push_back(key + " -> " + quote(value));
    return value;
}

// Each read takes a new id, so reading the same field twice gives two objects that compare
// unequal.
AndroidObject RecordingAndroidBridge::getStaticObject(const AndroidClass& cls, const std::string& field) {
    AndroidObject o = next();
    calls_.push_back(cls.name + "." + field + " -> " + object(o));
    return o;
}

AndroidObject RecordingAndroidBridge::callObject(const AndroidObject& target, const std::string& method,
                                                 const std::vector<AndroidArg>& args) {
    AndroidObject o = next();
    calls_.push_back(object(target) + "." + method + arguments(args) + " -> " + object(o));
    return o;
}

void RecordingAndroidBridge::call(const AndroidObject& target, const std::string& method,
                                  const std::vector<AndroidArg>& args) {
    calls_.push_back(object(target) + "." + method + arguments(args));
}

AndroidObject RecordingAndroidBridge::callStaticObject(const AndroidClass& cls, const std::string& method,
                                                       const std::vector<AndroidArg>& args) {
    AndroidObject o = next();
    calls_.push_back(cls.name + "." + method + arguments(args) + " -> " + object(o));
    return o;
}

// The old bridge is destroyed here along with its recorded lines, so references from bridge() and
// pointers from recorder() must be fetched again.
void Android::setBridge(std::unique_ptr<AndroidBridge> bridge) {
    assert(bridge && "give the world a bridge; the recording one stands in off the phone");
    bridge_ = std::move(bridge);
}

} // namespace sk
