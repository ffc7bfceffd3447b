#include "libs/hal/input/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Event;

TEST(Event, RaiseStopsAtTheFirstCallbackThatHandlesIt)
{
    Event<int, float> event;
    EXPECT_FALSE(event.Raise(1, 2.0f)) << "no subscribers";
    std::vector<std::string> calls;
    Event<int, float>::Callback first = [&](const int& a, const float&) {
        calls.push_back("first " + std::to_string(a));
        return false;
    };
    Event<int, float>::Callback second = [&](const int& a, const float& b) {
        calls.push_back("second " + std::to_string(a));
        return b > 0.0f;
    };
    Event<int, float>::Callback third = [&](const int&, const float&) {
        calls.push_back("third");
        return false;
    };
    event.Subscribe(&first);
    event.Subscribe(&second);
    event.Subscribe(&second); // one subscription per callback
    event.Subscribe(&third);
    EXPECT_FALSE(event.empty());

    EXPECT_TRUE(event.Raise(7, 1.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "second 7"}));
    calls.clear();
    EXPECT_FALSE(event.Raise(8, -1.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 8", "second 8", "third"}));

    event.Unsubscribe(&second);
    event.Unsubscribe(&second);
    calls.clear();
    EXPECT_FALSE(event.Raise(9, 1.0f));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 9", "third"}));
    event.Unsubscribe(&first);
    event.Unsubscribe(&third);
    EXPECT_TRUE(event.empty());
}

TEST(Event, ACallbackThatUsesItsOwnEventStopsInsteadOfDeadLocking)
{
    Event<int> event;
    Event<int>::Callback other = [](const int&) { return false; };
    Event<int>::Callback subscribing = [&](const int&) {
        event.Subscribe(&other);
        return false;
    };
    event.Subscribe(&subscribing);
    EXPECT_DEATH(event.Raise(1), "calling it");
    Event<int>::Callback empty;
    EXPECT_DEATH(event.Subscribe(&empty), "pCallback");
    event.Unsubscribe(&subscribing);
}

TEST(Event, SubscribersComeAndGoOnOtherThreadsWhileItIsRaised)
{
    Event<int> event;
    std::atomic<int> hits{0};
    Event<int>::Callback counting = [&](const int& value) {
        hits += value;
        return false;
    };
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::vector<Event<int>::Callback> callbacks(8, [](const int&) { return false; });
        while (!stop) {
            for (auto& callback : callbacks) {
                event.Subscribe(&callback);
            }
            for (auto& callback : callbacks) {
                event.Unsubscribe(&callback);
            }
        }
    });
    event.Subscribe(&counting);
    for (int i = 0; i < 2000; ++i) {
        event.Raise(1);
    }
    stop = true;
    churn.join();
    event.Unsubscribe(&counting);
    EXPECT_EQ(hits.load(), 2000);
}

} // namespace
