#include "app/instance_channel.h"
#include "app/instance_lock.h"
#include "app/instance_server.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

TEST(InstanceChannelTest, MessagesSurviveTheirFrame)
{
    const std::vector<InstanceMessage> messages{
        {},
        {{"panefit://place/leftHalf"}},
        {{"panefit://layout/Coding%20desk", "panefit-dev://settings/about", ""}},
    };
    for (const InstanceMessage& m : messages) {
        const auto framed = instanceChannel::encode(m);
        ASSERT_TRUE(framed);
        EXPECT_EQ(instanceChannel::decode(framed->substr(4)), m);
    }
}

TEST(InstanceChannelTest, OversizedOrForeignPayloadsAreRefused)
{
    EXPECT_FALSE(instanceChannel::encode({{std::string(70 * 1024, 'x')}}));
    EXPECT_FALSE(instanceChannel::encode({{std::string("a\0b", 3)}}));
    EXPECT_FALSE(instanceChannel::decode("open sesame"));
    EXPECT_FALSE(instanceChannel::decode(""));
    EXPECT_FALSE(instanceChannel::decode(std::string("reopen\0x", 8)));
}

TEST(InstanceChannelTest, LinksAmongArgumentsAreOurSchemesOnly)
{
    EXPECT_THAT(instanceChannel::linksAmong({"--open-settings", "PANEFIT://place/center", "https://example.com",
                                             "panefit-dev://settings", "panefitx://a", "--pane", "general"}),
                ElementsAre("PANEFIT://place/center", "panefit-dev://settings"));
    EXPECT_THAT(instanceChannel::linksAmong({"--show-tour"}), IsEmpty());
}

class InstanceLockTest : public ::testing::Test {
protected:
    TempHome home;
    std::filesystem::path runtime = home.path() / "run";
    void SetUp() override { std::filesystem::create_directory(runtime); }
};

TEST_F(InstanceLockTest, OneHolderPerIdentityAndPerDataFolder)
{
    const auto release = instancePaths(runtime, "com.marrowkit.panefit", home.dataHome() / "Panefit");
    const auto dev = instancePaths(runtime, "com.marrowkit.panefit.dev", home.dataHome() / "Panefit/.");
    const auto devElsewhere = instancePaths(runtime, "com.marrowkit.panefit.dev", home.path() / "other");
    EXPECT_EQ(release.dataLock, dev.dataLock); // the same folder however it is spelled
    EXPECT_NE(release.dataLock, devElsewhere.dataLock);
    for (const auto& p : {release.appLock, release.dataLock, release.socket})
        EXPECT_EQ(p.parent_path(), runtime);

    InstanceLock first, second, third;
    ASSERT_EQ(first.tryAcquire(release), InstanceLock::Result::acquired);
    EXPECT_EQ(second.tryAcquire(release), InstanceLock::Result::heldByCopy);
    EXPECT_EQ(third.tryAcquire(dev), InstanceLock::Result::dataFolderInUse);
    EXPECT_FALSE(third.held()); // holds neither when it cannot hold both
    EXPECT_EQ(third.tryAcquire(devElsewhere), InstanceLock::Result::acquired);

    first.release();
    EXPECT_EQ(second.tryAcquire(release), InstanceLock::Result::acquired);
}

TEST_F(InstanceLockTest, AFolderOthersCanEnterIsNotUsed)
{
    std::filesystem::permissions(runtime, std::filesystem::perms::all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto chosen = runtimeFolder("com.marrowkit.panefit");
    ASSERT_TRUE(chosen);
    EXPECT_NE(*chosen, runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    EXPECT_EQ(runtimeFolder("com.marrowkit.panefit"), runtime);
    // A runtime path so long that the socket's would not fit a socket address.
    const auto deep = runtime / std::string(100, 'd');
    std::filesystem::create_directory(deep);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EXPECT_NE(runtimeFolder("com.marrowkit.panefit"), deep);
    unsetenv("XDG_RUNTIME_DIR");
}

class InstanceServerTest : public InstanceLockTest {
protected:
    std::filesystem::path socket = runtime / "panefit.socket";

    // Runs the event loop until the future is ready (the client runs on its own thread).
    template <typename T>
    T await(std::future<T>& f)
    {
        QDeadlineTimer deadline(10000);
        while (f.wait_for(0ms) != std::future_status::ready && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return f.get();
    }
};

TEST_F(InstanceServerTest, ForwardedLinksAndReopensArriveAndAreAcknowledged)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    std::vector<InstanceMessage> received;
    server.received = [&](const InstanceMessage& m) { received.push_back(m); };

    for (const InstanceMessage& m : {InstanceMessage{{"panefit://place/leftHalf"}}, InstanceMessage{}}) {
        auto client = std::async(std::launch::async, [&] { return instanceChannel::forward(socket, m, 5s); });
        EXPECT_EQ(await(client), instanceChannel::ForwardResult::acknowledged);
    }
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{{"panefit://place/leftHalf"}}, {}}));
}

TEST_F(InstanceServerTest, NobodyListeningIsToldApart)
{
    EXPECT_EQ(instanceChannel::forward(socket, {}, 1s), instanceChannel::ForwardResult::nobodyListening);
}

TEST_F(InstanceServerTest, AGarbledRequestGetsNoAcknowledgementAndChangesNothing)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    int calls = 0;
    server.received = [&](const InstanceMessage&) { ++calls; };
    auto client = std::async(std::launch::async, [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return std::string("no connection");
        const char garbage[] = "\x00\x00\x00\x05hello";
        [[maybe_unused]] auto n = ::send(fd, garbage, sizeof(garbage) - 1, 0);
        char answer[8] = {};
        const auto got = ::recv(fd, answer, sizeof(answer), 0);
        ::close(fd);
        return std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    EXPECT_EQ(await(client), "");
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace panefit::testing
