/*
 * Checks how a second start finds the running copy and hands its links over. The tests go from the
 * message format and the choice of links, through the lock files and the runtime folder, to a
 * server listening on a Unix socket. The server works from the Qt event loop on the test's thread
 * while a client blocks for its answer, so tests that expect an answer run the client on a second
 * thread and keep the loop turning meanwhile. The fixtures keep their sockets and locks under a
 * temporary home, apart from the socket folders that long runtime paths are given.
 */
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

#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include <sys/stat.h>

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
        // The frame is a four-byte header and then the payload. decode takes the payload alone, so
        // the header is cut off first. The message without links must survive too, since it stands
        // for a plain reopen.
        EXPECT_EQ(instanceChannel::decode(framed->substr(4)), m);
    }
}

TEST(InstanceChannelTest, OversizedOrForeignPayloadsAreRefused)
{
    // A link of messageLimit bytes cannot fit, because the payload adds bytes of its own around
    // it.
    EXPECT_FALSE(instanceChannel::encode({{std::string(instanceChannel::messageLimit, 'x')}}));
    // The explicit length keeps the null byte; without it the string would end after the "a".
    EXPECT_FALSE(instanceChannel::encode({{std::string("a\0b", 3)}}));
    EXPECT_FALSE(instanceChannel::decode("open sesame"));
    EXPECT_FALSE(instanceChannel::decode(""));
    EXPECT_FALSE(instanceChannel::decode(std::string("reopen\0x", 8)));
}

TEST(InstanceChannelTest, LinksAmongArgumentsAreOurSchemesOnly)
{
    // Schemes match in any letter case and the link keeps its spelling. The whole scheme has to
    // match, so panefitx is left out.
    EXPECT_THAT(instanceChannel::linksAmong({"--open-settings", "PANEFIT://place/center", "https://example.com",
                                             "panefit-dev://settings", "panefitx://a", "--pane", "general"}),
                ElementsAre("PANEFIT://place/center", "panefit-dev://settings"));
    EXPECT_THAT(instanceChannel::linksAmong({"--show-tour"}), IsEmpty());
}

// Sets an environment variable (nothing: removes it) for the life of a test.
class ScopedVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals. The old value is copied because a later setenv may invalidate what getenv
    // returned. A variable that was unset is removed again at the end.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedVariable() { set(m_old); }
    void set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::filesystem::path makeFolder(const std::filesystem::path& path, std::filesystem::perms mode)
{
    std::filesystem::create_directories(path);
    // The mode is set apart from the creation, because the umask would take bits away from a
    // folder just made.
    std::filesystem::permissions(path, mode, std::filesystem::perm_options::replace);
    return path;
}

class InstanceLockTest : public ::testing::Test {
protected:
    TempHome home;
    // home is declared first because both paths are built from it as the members are initialized.
    std::filesystem::path runtime = makeFolder(home.path() / "run", std::filesystem::perms::owner_all);
    std::filesystem::path dataFolder = home.dataHome() / "Panefit";
};

TEST_F(InstanceLockTest, OneHolderPerIdentityAndPerDataFolder)
{
    const auto release = instancePaths(runtime, "com.marrowkit.panefit", dataFolder);
    // Another identity over the same data folder, spelled with a trailing dot, so the two copies
    // share the data lock.
    const auto dev = instancePaths(runtime, "com.marrowkit.panefit.dev", home.dataHome() / "Panefit/.");
    const auto devElsewhere = instancePaths(runtime, "com.marrowkit.panefit.dev", home.path() / "other");
    EXPECT_EQ(release.dataLock, std::filesystem::weakly_canonical(dataFolder) / "panefit.lock");
    EXPECT_EQ(release.dataLock, dev.dataLock); // the same folder however it is spelled
    EXPECT_NE(release.dataLock, devElsewhere.dataLock);
    for (const auto& p : {release.appLock, release.socket})
        EXPECT_EQ(p.parent_path(), runtime);

    // All three live in one process, so the lock has to tell holders apart by object and not by
    // process.
    InstanceLock first, second, third;
    ASSERT_EQ(first.tryAcquire(release), InstanceLock::Result::acquired);
    EXPECT_EQ(second.tryAcquire(release), InstanceLock::Result::heldByCopy);
    // The dev identity's own lock is free here; the shared data folder is what stops it. That is
    // why the result differs from the second lock's, which meets a copy of the same identity.
    EXPECT_EQ(third.tryAcquire(dev), InstanceLock::Result::dataFolderInUse);
    EXPECT_FALSE(third.held()); // holds neither when it cannot hold both
    EXPECT_EQ(third.tryAcquire(devElsewhere), InstanceLock::Result::acquired);

    first.release();
    EXPECT_FALSE(std::filesystem::exists(release.dataLock)); // an orderly quit leaves no lock file
    EXPECT_EQ(second.tryAcquire(release), InstanceLock::Result::acquired);
}

TEST_F(InstanceLockTest, CopiesMeetOnlyOverTheirOwnDataFolder)
{
    const auto otherRuntime = makeFolder(home.path() / "run2", std::filesystem::perms::owner_all);
    const auto here = instancePaths(runtime, "com.marrowkit.panefit", dataFolder);
    const auto otherSession = instancePaths(otherRuntime, "com.marrowkit.panefit", dataFolder);
    const auto otherData = instancePaths(runtime, "com.marrowkit.panefit", home.path() / "other");
    // A second start forwards only to a copy that owns its data folder.
    EXPECT_NE(here.socket, otherData.socket);
    EXPECT_NE(here.appLock, otherData.appLock);

    InstanceLock a, b, c;
    ASSERT_EQ(a.tryAcquire(here), InstanceLock::Result::acquired);
    EXPECT_EQ(b.tryAcquire(otherData), InstanceLock::Result::acquired);
    // Another session's copy sees the data folder taken, though its runtime folder is another.
    EXPECT_EQ(c.tryAcquire(otherSession), InstanceLock::Result::dataFolderInUse);

    // A data folder that cannot be made is guarded in the runtime folder instead.
    std::ofstream(home.path() / "file") << "x";
    // The parent is a regular file, so no folder can be created below it.
    const auto unmakeable = instancePaths(runtime, "com.marrowkit.panefit", home.path() / "file/Panefit");
    InstanceLock d;
    ASSERT_EQ(d.tryAcquire(unmakeable), InstanceLock::Result::acquired);
    EXPECT_TRUE(std::filesystem::exists(unmakeable.dataLockFallback));
}

TEST_F(InstanceLockTest, TheRuntimeFolderIsPrivateToThisSessionOrHome)
{
    using std::filesystem::perms;
    const auto cache = home.path() / "cache";
    const auto fromCache = cache / "panefit-runtime";
    const auto open = makeFolder(home.path() / "open", perms::all);
    // A hundred characters on top of the runtime path leave no room for a socket name in sun_path,
    // which holds 108 bytes on Linux.
    const auto deep = makeFolder(runtime / std::string(100, 'd'), perms::owner_all);
    // Points the fallback folder into the temporary home, away from the user's real cache.
    ScopedVariable cacheHome("XDG_CACHE_HOME", cache.string());
    const struct {
        const char* name;
        std::optional<std::string> runtimeDir;
        std::filesystem::path expected;
    } rows[] = {
        {"private", runtime.string(), runtime},
        {"others can enter", open.string(), fromCache},
        {"unset", std::nullopt, fromCache},
        {"relative", "run", fromCache},
        {"too long for a socket: locks stay", deep.string(), deep},
    };
    for (const auto& row : rows) {
        // Lives for one row; its destructor puts the old value back before the next row sets its
        // own.
        ScopedVariable runtimeDir("XDG_RUNTIME_DIR", row.runtimeDir);
        EXPECT_EQ(runtimeFolder(), row.expected) << row.name;
    }
    struct stat st{};
    ASSERT_EQ(::lstat(fromCache.c_str(), &st), 0);
    // The test never made this folder, so the mode is the one runtimeFolder gave it: entry for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700);

    // The socket of a long runtime folder gets a short name in a folder of its own.
    const auto longPaths = instancePaths(deep, "com.marrowkit.panefit.dev", dataFolder);
    const auto otherLong = instancePaths(deep, "com.marrowkit.panefit.dev", home.path() / "other");
    // Strictly less, since the terminating null byte needs a place as well.
    EXPECT_LT(longPaths.socket.native().size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_EQ(longPaths.appLock.parent_path(), deep);
    EXPECT_NE(longPaths.socket.parent_path(), otherLong.socket.parent_path());
    // A folder named after the user id alone would be the same for all data folders of that user.
    EXPECT_NE(longPaths.socket.parent_path(), std::filesystem::path("/tmp/panefit-" + std::to_string(getuid())));
}

class InstanceServerTest : public InstanceLockTest {
protected:
    std::filesystem::path socket = runtime / "panefit.socket";

    // Several passes, because handling one event can queue more work for the next.
    static void pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static int connectTo(const std::filesystem::path& path)
    {
        // The caller owns the descriptor and closes it. The connect succeeds from the backlog,
        // before the server has accepted, so a test that needs the server to notice must call pump
        // afterwards.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        return fd;
    }
    // The socket of a copy that died: bound, then closed without being removed.
    void leaveDeadSocket() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // Whether the other end closed the connection.
    static bool closedByServer(int fd)
    {
        char byte;
        // recv gives 0 only at the end of the stream. On a connection that is open but silent,
        // MSG_DONTWAIT makes it return -1 at once.
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
    instanceChannel::ForwardResult forwardAndWait(const InstanceMessage& message)
    {
        // The captured references stay valid because await collects the result before this method
        // returns.
        auto client = std::async(std::launch::async, [&] { return instanceChannel::forward(socket, message, 5s); });
        return await(client);
    }

    // Runs the event loop until the future is ready (the client runs on its own thread).
    template <typename T>
    T await(std::future<T>& f)
    {
        QDeadlineTimer deadline(10000);
        // The zero wait only polls, leaving the time to the event loop, without which the server
        // could not answer. At the deadline the loop stops turning, and get waits for the client
        // to finish by itself; forward has its own limit of five seconds.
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
    // Runs inside processEvents on the test's thread, so the vector needs no lock.
    server.received = [&](const InstanceMessage& m) { received.push_back(m); };

    for (const InstanceMessage& m : {InstanceMessage{{"panefit://place/leftHalf"}}, InstanceMessage{}}) {
        auto client = std::async(std::launch::async, [&] { return instanceChannel::forward(socket, m, 5s); });
        EXPECT_EQ(await(client), instanceChannel::ForwardResult::acknowledged);
    }
    EXPECT_EQ(received, (std::vector<InstanceMessage>{{{"panefit://place/leftHalf"}}, {}}));
}

TEST_F(InstanceServerTest, NobodyListeningIsToldApart)
{
    // No server has to answer, so the call can block this thread.
    EXPECT_EQ(instanceChannel::forward(socket, {}, 1s), instanceChannel::ForwardResult::nobodyListening);
}

TEST_F(InstanceServerTest, SomethingOtherThanASocketIsToldApartAndNamed)
{
    const struct {
        const char* name;
        std::function<void()> put;
        std::optional<std::string> said;
    } rows[] = {
        {"nothing", [] {}, std::nullopt},
        {"the socket of a copy that died",
         [&] { leaveDeadSocket(); },
         std::nullopt},
        {"a folder with something in it",
         [&] {
             std::filesystem::create_directory(socket);
             std::ofstream(socket / "kept") << "x";
         },
         "a folder"},
        {"a file", [&] { std::ofstream(socket) << "x"; }, "a file"},
        {"a link to nowhere", [&] { std::filesystem::create_symlink(home.path() / "elsewhere", socket); },
         "a symbolic link"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(socket.c_str(), 0600), 0); }, "a named pipe"},
    };
    for (const auto& row : rows) {
        // Clears what the row before left. A symbolic link is removed itself and not followed.
        std::filesystem::remove_all(socket);
        row.put();
        // A dead socket is no obstruction: it is still a socket, so forward reports that nobody
        // listens. Only other kinds of file are named.
        EXPECT_EQ(instanceChannel::obstruction(socket), row.said) << row.name;
        EXPECT_EQ(instanceChannel::forward(socket, {}, 1s), row.said ? instanceChannel::ForwardResult::notASocket
                                                                      : instanceChannel::ForwardResult::nobodyListening)
            << row.name;
    }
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
        // The header announces five bytes and five follow, so the frame is complete and its
        // content is what gets refused. The escape ends before the "h", which is no hex digit.
        const char garbage[] = "\x00\x00\x00\x05hello";
        // Leaves out the literal's own null byte, so nine bytes are sent.
        [[maybe_unused]] auto n = ::send(fd, garbage, sizeof(garbage) - 1, 0);
        char answer[8] = {};
        // Blocks until the server answers or closes. A close without an answer gives 0 and so the
        // empty string expected below.
        const auto got = ::recv(fd, answer, sizeof(answer), 0);
        ::close(fd);
        return std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0);
    });
    EXPECT_EQ(await(client), "");
    EXPECT_EQ(calls, 0);
}

TEST_F(InstanceServerTest, WhatLiesAtTheSocketPathGivesWayWhileTheLockIsHeld)
{
    const struct {
        const char* name;
        std::function<void()> put;
        bool listens;
    } rows[] = {
        {"nothing", [] {}, true},
        {"the socket of a copy that died",
         [&] { leaveDeadSocket(); },
         true},
        {"a file", [&] { std::ofstream(socket) << "x"; }, true},
        {"an empty folder", [&] { std::filesystem::create_directory(socket); }, true},
        {"a link", [&] { std::filesystem::create_symlink(home.path() / "elsewhere", socket); }, true},
        {"a folder with something in it",
         [&] {
             std::filesystem::create_directory(socket);
             std::ofstream(socket / "kept") << "x";
         },
         false},
    };
    // The server goes at the end of each row, before the next one clears the path. The full folder
    // has to stay the last row, as its file is looked for after the loop.
    for (const auto& row : rows) {
        std::filesystem::remove_all(socket);
        row.put();
        InstanceServer server;
        std::string error;
        EXPECT_EQ(server.listen(socket, &error), row.listens) << row.name << ": " << error;
        if (row.listens)
            EXPECT_EQ(forwardAndWait({}), instanceChannel::ForwardResult::acknowledged) << row.name;
        else
            EXPECT_THAT(error, ::testing::HasSubstr("not empty")) << row.name;
    }
    EXPECT_TRUE(std::filesystem::exists(socket / "kept"));

    // The private folder of a shortened socket name is made at the first listen.
    socket = home.path() / "short" / "panefit.socket";
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    struct stat st{};
    ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700);
}

TEST_F(InstanceServerTest, LongLinksArriveAndOversizedOnesAreRefusedBeforeSending)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    std::vector<InstanceMessage> received;
    server.received = [&](const InstanceMessage& m) { received.push_back(m); };

    // Three mebibytes are more than a socket buffer normally holds, so the message has to cross in
    // several pieces while both sides run.
    const InstanceMessage longLink{{"panefit://layout/" + std::string(3 * 1024 * 1024, 'a')}};
    EXPECT_EQ(forwardAndWait(longLink), instanceChannel::ForwardResult::acknowledged);
    EXPECT_EQ(received, std::vector<InstanceMessage>{longLink});

    const InstanceMessage tooLong{{"panefit://layout/" + std::string(instanceChannel::messageLimit, 'a')}};
    // The text before the letters is 17 bytes long, and the payload adds 6 around a single link:
    // 17 + 6 = 23.
    EXPECT_EQ(instanceChannel::payloadSize(tooLong), instanceChannel::messageLimit + 23);
    // Called on this thread without turning the event loop, since the refusal needs nothing from
    // the server.
    EXPECT_EQ(instanceChannel::forward(socket, tooLong, 5s), instanceChannel::ForwardResult::tooLarge);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceServerTest, TheQuietestConnectionsMakeRoomForNewOnes)
{
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    int calls = 0;
    server.received = [&](const InstanceMessage&) { ++calls; };
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(connectTo(socket));
        // Lets the server take each connection before the next is made, so that their age follows
        // the index and connection 0 is the quietest.
        pump();
    }
    // With 40 made and the first 8 closed, 32 stay open.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(closedByServer(idle[i]), i < 8) << "connection " << i;
    // A request still gets through, in place of the quietest connection left.
    EXPECT_EQ(forwardAndWait({}), instanceChannel::ForwardResult::acknowledged);
    EXPECT_EQ(calls, 1);
    // The request came on top of the 32 open connections, so exactly one more, the next oldest,
    // had to go.
    EXPECT_TRUE(closedByServer(idle[8]));
    EXPECT_FALSE(closedByServer(idle[9]));
    for (int fd : idle)
        ::close(fd);
}

} // namespace
} // namespace panefit::testing
