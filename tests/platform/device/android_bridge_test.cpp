/*
 * Drives the Android bridge of a test world and compares the text it records, line by line. Calls
 * go in through the bridge interface and come back out through the recorder of the same service.
 * Objects get numbers in the order they are handed out, so an added, dropped or moved call shifts
 * the lines after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/android_bridge.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

using AndroidBridgeTest = testing::WorldTest;

// The share sheet, called the way the menu's share button does it.
TEST_F(AndroidBridgeTest, RecorderWritesTheShareSequenceCallByCall) {
    AndroidBridge& jni = world->service<Android>().bridge();
    AndroidClass intentClass = jni.findClass("android.content.Intent");
    AndroidObject intent = jni.newObject("android.content.Intent");
    // The argument is evaluated before the call, so the field read is recorded ahead of setAction.
    // The returned object takes number 2 and is dropped; later calls go on using number 1.
    jni.callObject(intent, "setAction", {jni.getStaticString(intentClass, "ACTION_SEND")});
    jni.callObject(intent, "setType", {std::string("text/plain")});
    jni.callObject(intent, "putExtra", {jni.getStaticString(intentClass, "EXTRA_SUBJECT"), std::string("Subject")});
    jni.callObject(intent, "putExtra", {jni.getStaticString(intentClass, "EXTRA_TITLE"), std::string("Text Sharing ")});
    jni.callObject(intent, "putExtra", {jni.getStaticString(intentClass, "EXTRA_TEXT"), std::string("say \"hi\"")});
    AndroidClass player = jni.findClass("com.example.Player");
    AndroidObject activity = jni.getStaticObject(player, "currentActivity");
    AndroidObject chooser = jni.callStaticObject(intentClass, "createChooser", {intent, std::string("Share via")});
    jni.call(activity, "startActivity", {chooser});
    // An empty object is written as null, and the arguments cover the text forms of int, bool and
    // float.
    jni.call(AndroidObject{}, "misc", {3, true, 0.5f});

    // Strings take no number and plain calls have no arrow; quotes inside an argument are recorded
    // with a backslash.
    const std::vector<std::string> expected{
        "class android.content.Intent",
        "new android.content.Intent() -> #1",
        "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
        "#1.setAction(\"android.intent.action.SEND\") -> #2",
        "#1.setType(\"text/plain\") -> #3",
        "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
        "#1.putExtra(\"android.intent.extra.SUBJECT\", \"Subject\") -> #4",
        "android.content.Intent.EXTRA_TITLE -> \"android.intent.extra.TITLE\"",
        "#1.putExtra(\"android.intent.extra.TITLE\", \"Text Sharing \") -> #5",
        "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
        "#1.putExtra(\"android.intent.extra.TEXT\", \"say \\\"hi\\\"\") -> #6",
        "class com.example.Player",
        "com.example.Player.currentActivity -> #7",
        "android.content.Intent.createChooser(#1, \"Share via\") -> #8",
        "#7.startActivity(#8)",
        "null.misc(3, true, 0.5)",
    };
    EXPECT_EQ(world->service<Android>().recorder()->calls(), expected);
}

TEST_F(AndroidBridgeTest, UnknownStaticStringReadsItsNameUnlessSet) {
    RecordingAndroidBridge& rec = *world->service<Android>().recorder();
    AndroidClass c = rec.findClass("a.B");
    EXPECT_EQ(rec.getStaticString(c, "FIELD"), "a.B.FIELD");
    // The new value is seen through the class handle found earlier, so setting it after findClass
    // is fine.
    rec.setStaticString("a.B", "FIELD", "value");
    EXPECT_EQ(rec.getStaticString(c, "FIELD"), "value");
}

}  // namespace
}  // namespace sk
