// The start on a real X display (Xvfb) reached through a stand-in for a server that resets:
// like an X server whose last client left, it drops the connections that come before it is
// back (here the first two after every time it stood without clients), then serves them again.
// The game's start (the mode query's start and stop, then the window) takes the display through
// it; a display that nothing answers on fails at once with its cause. Skipped without Xvfb.
#include "platform/window/DisplayModes.h"
#include "platform/window/SdlSession.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// A Unix socket address in the abstract namespace where Xlib looks first for ":<number>".
sockaddr_un displayAddress(int number, socklen_t& length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  std::memcpy(a.sun_path + 1, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  return a;
}

bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// Xvfb without resets of its own, on a display number far above those the servers started with
// -displayfd take (they count up from 0). Beside other tests, a server still going away can hand
// its number to a new one while it keeps its abstract socket: a connection made there then
// reaches the dying server and hangs or breaks. This test's own servers are waited for to the end.
class Xvfb {
public:
  bool start() {
    if (!exists("/usr/bin/Xvfb")) return false;
    for (int n = 600; n < 700; ++n) {
      const std::string name = std::to_string(n);
      if (exists("/tmp/.X" + name + "-lock") || exists("/tmp/.X11-unix/X" + name)) continue;
      if (startAt(name)) return true;
    }
    return false;
  }
  ~Xvfb() { stop(); }
  int number = -1;

private:
  // The server at ":name", up when it writes its number (-displayfd); false when it ends first
  // (another took the number meanwhile).
  bool startAt(const std::string& name) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string display = ":" + name;
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string text;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') text += c;
    close(fds[0]);
    if (text != name) {
      stop();
      return false;
    }
    number = std::atoi(text.c_str());
    return true;
  }
  // SIGTERM; SIGKILL when the server is still there 10 s later, so the test never waits on it
  // for good.
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int waited = 0;
      while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (++waited == 1000) kill(pid_, SIGKILL);
        usleep(10000);
      }
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

// Listens as display ":number" and relays to the server at ":target", dropping the first
// `drops` connections at its start and again whenever its last relayed client has left.
class ResettingServer {
public:
  ResettingServer(int target, int drops) : target_(target), drops_(drops), pending_(drops) {}
  // A number no other server of this program took before, so nothing it held there is reused.
  bool listen() {
    static int next = 400;
    for (int n = next; n < 500; ++n) {
      if (exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      socklen_t length;
      const sockaddr_un a = displayAddress(n, length);
      if (bind(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0 && ::listen(fd, 16) == 0) {
        listener_ = fd;
        number = n;
        next = n + 1;
        acceptor_ = std::thread([this] { acceptLoop(); });
        return true;
      }
      close(fd);
    }
    return false;
  }
  ~ResettingServer() {
    stop_ = true;
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : relays_) t.join();
    if (listener_ >= 0) close(listener_);
  }
  int number = -1;
  std::atomic<int> dropped{0};

private:
  void acceptLoop() {
    for (;;) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || stop_) {
        if (client >= 0) close(client);
        return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (pending_ > 0) {
        --pending_;
        ++dropped;
        close(client);
        continue;
      }
      const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      socklen_t length;
      const sockaddr_un a = displayAddress(target_, length);
      if (connect(server, reinterpret_cast<const sockaddr*>(&a), length) != 0) {
        close(server);
        close(client);
        continue;
      }
      ++live_;
      relays_.emplace_back([this, client, server] { relay(client, server); });
    }
  }
  void relay(int client, int server) {
    char buffer[65536];
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stop_) {
      if (poll(p, 2, 100) <= 0) continue;
      bool closed = false;
      for (int i = 0; i < 2 && !closed; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        closed = n <= 0;
        for (ssize_t done = 0; !closed && done < n;) {
          const ssize_t w = send(p[1 - i].fd, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
          closed = w <= 0;
          done += w > 0 ? w : 0;
        }
      }
      if (closed) break;
    }
    close(client);
    close(server);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--live_ == 0) pending_ = drops_;
  }

  int target_;
  int drops_;
  int pending_;
  int live_ = 0;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

intptr_t plainProc(Window& w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return w.defWindowProc(msg, wParam, lParam);
}

struct DriverCase {
  const char* asked;  // SDL_VIDEODRIVER, or none
};

class DisplayStartTest : public ::testing::TestWithParam<DriverCase> {
protected:
  void SetUp() override {
    if (!xvfb.start()) GTEST_SKIP() << "no Xvfb";
    if (GetParam().asked)
      setenv("SDL_VIDEODRIVER", GetParam().asked, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
  }
  Xvfb xvfb;
};

// The game's order: the modes are read (video started and stopped), then the window is made.
TEST_P(DisplayStartTest, TakesTheDisplayOfAServerThatDropsConnectionsWhileItResets) {
  ResettingServer server(xvfb.number, 2);
  ASSERT_TRUE(server.listen());
  setenv("DISPLAY", (":" + std::to_string(server.number)).c_str(), 1);

  DisplayMode mode;
  ASSERT_TRUE(DisplayModes::enumerate(0, mode));
  EXPECT_EQ(mode.width, 320);
  EXPECT_EQ(mode.height, 240);
  ASSERT_TRUE(Window::registerClass("DisplayStart", plainProc));
  Window* window = Window::create(WindowDesc{"DisplayStart", "Nerith", 160, 96, false});
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  window->destroy();
  Window::unregisterClass("DisplayStart");
  // The server dropped the first two and then never stood without this program's clients.
  EXPECT_EQ(server.dropped, 2);
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
}

TEST_P(DisplayStartTest, ADisplayNothingAnswersOnFailsNamingItsCause) {
  // Each case its own display: one found unanswering stays so for the program.
  static int number = 500;
  ++number;
  while (exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string free = ":" + std::to_string(number);
  const std::string name = std::string("display") + (GetParam().asked ? "x11" : "");
  const struct {
    std::string display;
    std::string said;
  } cases[] = {
      {free, "no X server listens at DISPLAY=" + free + " (/tmp/.X11-unix/X" + std::to_string(number) +
                 ": No such file or directory)"},
      {name, "DISPLAY=" + name + " names no X display"},
  };
  for (const auto& c : cases) {
    setenv("DISPLAY", c.display.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SdlSession::acquireVideo());
    // Said once: a second start there fails at once without a word.
    EXPECT_FALSE(SdlSession::acquireVideo());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "window: no display: " + c.said + "; set SDL_VIDEODRIVER=offscreen to run without one\n");
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DisplayStartTest,
                         ::testing::Values(DriverCase{nullptr}, DriverCase{"x11"}),
                         [](const testing::TestParamInfo<DriverCase>& info) {
                           return std::string(info.param.asked ? "Named" : "Unnamed");
                         });

}  // namespace
