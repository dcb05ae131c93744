#include "engine/device/JavaBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "engine/log/Debug.h"

namespace engine {
namespace {

// A small Java-side class: static methods and a field, a constructor, and instances with
// their own state.
class Counter final : public JavaInstance {
public:
    explicit Counter(std::int32_t start) : JavaInstance("test.Counter"), value_(start) {
        Method("add", [this](std::int32_t step) { return value_ += step; });
        Method("add", [this](std::int32_t step, std::int32_t times) { return value_ += step * times; });
        Field("value", [this] { return JavaValue(value_); });
    }

private:
    std::int32_t value_;
};

class CounterClass final : public JavaInstance {
public:
    CounterClass() : JavaInstance("test.Counter") {
        Method(JavaBridge::ConstructorName, [](std::int32_t start) { return JavaObject(std::make_shared<Counter>(start)); });
        Method("describe", [](std::string text, std::int64_t big, float small, double precise, bool flag,
                              JavaStringArray words) {
            std::string joined;
            for (const auto& word : words) joined += word + "/";
            return text + " " + std::to_string(big) + " " + std::to_string(small) + " " + std::to_string(precise) + " " +
                   (flag ? "yes" : "no") + " " + joined;
        });
        Method("seven", [] { return 7; });
        Method("nothing", [] { return JavaObject(); });
        Method("fail", []() -> int { throw JavaException("java.lang.IllegalStateException", "not now"); });
        Method("crash", []() -> int { throw std::runtime_error("broken"); });
        Method("callBack", [](JavaProxyPtr listener, std::string text) {
            // As a Java SDK does: the listener is called later, on a thread of its own.
            std::thread([listener, text] { listener->Invoke("Done", text, 42); }).join();
        });
        Method("raw", [](const JavaArgs& args) { return static_cast<std::int32_t>(args.size()); });
        Field("NAME", [] { return JavaValue(std::string("counter")); });
    }
};

class JavaBridgeTest : public ::testing::Test {
protected:
    ScopedJavaClass counter{"test.Counter", [] { return std::make_shared<CounterClass>(); }};
};

TEST_F(JavaBridgeTest, StaticAndInstanceCallsCarryTypedArgumentsAndResults) {
    JavaClass javaClass("test.Counter");
    ASSERT_TRUE(javaClass.IsValid());
    EXPECT_EQ(javaClass.CallStatic<int>("seven"), 7);
    EXPECT_EQ(javaClass.GetStatic<std::string>("NAME"), "counter");
    EXPECT_EQ(javaClass.CallStatic<std::string>("describe", "hi", std::int64_t{1} << 40, 0.5f, 0.25, true,
                                                JavaStringArray{"a", "b"}),
              "hi 1099511627776 0.500000 0.250000 yes a/b/");
    EXPECT_EQ(javaClass.CallStatic<int>("raw", 1, "two", nullptr), 3);
    EXPECT_TRUE(javaClass.CallStatic<JavaObject>("nothing").IsNull());

    JavaObject counterObject = JavaObject::New("test.Counter", 10);
    ASSERT_FALSE(counterObject.IsNull());
    EXPECT_EQ(counterObject.className(), "test.Counter");
    EXPECT_EQ(counterObject.Call<int>("add", 5), 15);
    EXPECT_EQ(counterObject.Call<int>("add", 2, 3), 21);  // the overload with two parameters
    EXPECT_EQ(counterObject.Get<int>("value"), 21);
    // Java widening: an int result may be read as a long or a double.
    EXPECT_EQ(counterObject.Get<std::int64_t>("value"), 21);
    EXPECT_DOUBLE_EQ(counterObject.Get<double>("value"), 21.0);
}

TEST_F(JavaBridgeTest, BridgeErrorsAreLoggedJavaExceptions) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* javaType;
    };
    JavaObject nullObject;
    const std::vector<Case> cases = {
        {"unregistered class", [] { JavaClass("test.Missing").CallStatic("anything"); }, "java.lang.ClassNotFoundException"},
        {"unknown method", [] { JavaClass("test.Counter").CallStatic("missing"); }, "java.lang.NoSuchMethodError"},
        {"wrong argument count", [] { JavaClass("test.Counter").CallStatic<int>("seven", 1); }, "java.lang.NoSuchMethodError"},
        {"wrong argument type", [] { JavaObject::New("test.Counter", "ten"); }, "java.lang.ClassCastException"},
        {"wrong result type", [] { JavaClass("test.Counter").CallStatic<std::string>("seven"); }, "java.lang.ClassCastException"},
        {"unknown field", [] { JavaClass("test.Counter").GetStatic<int>("MISSING"); }, "java.lang.NoSuchFieldError"},
        {"call on null", [nullObject] { nullObject.Call("add", 1); }, "java.lang.NullPointerException"},
        {"class without constructor", [] {
             ScopedJavaClass bare("test.Bare", [] { return std::make_shared<JavaInstance>("test.Bare"); });
             JavaObject::New("test.Bare");
         }, "java.lang.NoSuchMethodError"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const JavaException& e) {
            EXPECT_EQ(e.javaType(), c.javaType) << c.what;
        }
        EXPECT_EQ(capture.Count(LogType::Error, c.javaType), 1) << c.what;
    }
}

TEST_F(JavaBridgeTest, ImplementationExceptionsReachTheCallerWithoutALogLine) {
    JavaClass javaClass("test.Counter");
    LogCapture capture;
    try {
        javaClass.CallStatic<int>("fail");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaType(), "java.lang.IllegalStateException");
        EXPECT_EQ(e.message(), "not now");
    }
    try {
        javaClass.CallStatic<int>("crash");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaType(), "java.lang.RuntimeException");
        EXPECT_EQ(e.message(), "broken");
    }
    EXPECT_EQ(capture.Count(LogType::Error), 0);
}

TEST_F(JavaBridgeTest, ProxyReceivesCallbacksFromAnotherThread) {
    auto listener = std::make_shared<JavaProxy>("test.Listener");
    std::atomic<bool> onOtherThread{false};
    std::string received;
    int number = 0;
    const auto caller = std::this_thread::get_id();
    listener->Handle("Done", [&](std::string text, std::int32_t value) {
        onOtherThread = std::this_thread::get_id() != caller;
        received = text;
        number = value;
    });
    JavaClass("test.Counter").CallStatic("callBack", listener, "finished");
    EXPECT_TRUE(onOtherThread);
    EXPECT_EQ(received, "finished");
    EXPECT_EQ(number, 42);
}

TEST_F(JavaBridgeTest, ProxyFaultsStayOnTheCppSide) {
    auto listener = std::make_shared<JavaProxy>("test.Listener");
    listener->Handle("Throws", [] { throw std::runtime_error("handler fault"); });
    listener->Handle("Typed", [](bool) {});
    LogCapture capture;
    EXPECT_NO_THROW(listener->Invoke("Throws"));
    EXPECT_EQ(capture.Count(LogType::Exception, "handler fault"), 1);
    EXPECT_TRUE(std::holds_alternative<JavaNull>(listener->Invoke("Unknown", 1)));
    EXPECT_EQ(capture.Count(LogType::Error, "Unknown"), 1);
    // A callback with an argument of the wrong type is caught at the boundary too.
    EXPECT_NO_THROW(listener->Invoke("Typed", "not a bool"));
    EXPECT_EQ(capture.Count(LogType::Error, "java.lang.ClassCastException"), 1);
}

TEST(JavaBridgeRegistryTest, ScopedClassPutsBackWhatItReplaced) {
    ScopedJavaClass outer("test.Scoped", [] { return std::make_shared<CounterClass>(); });
    const auto outerObject = JavaBridge::FindClass("test.Scoped");
    {
        ScopedJavaClass inner("test.Scoped", [] { return std::make_shared<JavaInstance>("test.Scoped"); });
        EXPECT_NE(JavaBridge::FindClass("test.Scoped"), outerObject);
        EXPECT_FALSE(JavaBridge::FindClass("test.Scoped")->HasMethod("seven"));
    }
    // The class object comes back as it was, static state included.
    EXPECT_EQ(JavaBridge::FindClass("test.Scoped"), outerObject);
    EXPECT_EQ(JavaClass("test.Scoped").CallStatic<int>("seven"), 7);
}

TEST(JavaBridgeRegistryTest, ClassRegisteredAfterTheHandleWasMadeIsFound) {
    JavaClass early("test.Late");
    EXPECT_FALSE(early.IsValid());
    ScopedJavaClass late("test.Late", [] { return std::make_shared<CounterClass>(); });
    EXPECT_EQ(early.CallStatic<int>("seven"), 7);
}

}  // namespace
}  // namespace engine
