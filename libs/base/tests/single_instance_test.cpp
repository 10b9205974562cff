/*
 * Checks that one process per folder becomes the listener and that later claims pass their
 * documents to it over a Unix socket. Each test claims a temporary folder, mostly several times
 * from the same process, and compares what the first handler received with what was sent. Other
 * tests go round claim_instance: they prepare folders and socket files by hand, write raw bytes to
 * the socket, or fork a child that acts as another user. These need root and are skipped without
 * it, except for the raw and stalled senders and the dead socket.
 */
#include "base/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/testing/deadline.hpp"
#include "base/testing/temp_dir.hpp"
#include "base/unique_fd.hpp"

namespace fs = std::filesystem;
using vyr::testing::TempDir;
using Documents = std::vector<std::string>;

namespace {

constexpr uid_t kNobody = 65534;

// What the first instance's handler was given, message by message.
class Received {
 public:
  // The handler keeps a pointer to this object, so a Received has to outlive the listener it is
  // given to. The tests declare it before the claim, which destroys it afterwards.
  vyr::OpenDocumentsHandler handler() {
    return [this](Documents documents) {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(documents));
    };
  }
  std::vector<Documents> messages() {
    // The messages are copied out under the lock, so a test can compare them while the handler may
    // still be adding more.
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<Documents> messages_;
};

// For claims that should forward, fail or receive nothing; a call makes the running test fail.
vyr::OpenDocumentsHandler never_called() {
  return [](Documents) { ADD_FAILURE() << "only the first instance may receive documents"; };
}

sockaddr_un address_of(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the copy stops one byte short, so the path stays terminated. A
  // path longer than that would be cut off.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_un& address) { return reinterpret_cast<const sockaddr*>(&address); }

// Speaks to the socket directly, as an old or hostile sender could. Uses plain system
// calls only, so forked children may call it. Invalid when it could not connect; a failed
// send is left to the caller, as a listener that refuses the sender may hang up first.
vyr::UniqueFd connect_and_send(const fs::path& socket_path, std::string_view bytes) {
  auto address = address_of(socket_path);
  vyr::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (::connect(fd.get(), as_sockaddr(address), sizeof address) != 0) return {};
  // MSG_NOSIGNAL makes a send to a closed peer return an error; otherwise SIGPIPE would end the
  // whole process.
  [[maybe_unused]] auto sent = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::shutdown(fd.get(), SHUT_WR);
  // Handed back open, so the caller can still wait for the listener to hang up.
  return fd;
}

// True when the listener took the bytes and hung up.
bool send_raw(const fs::path& socket_path, std::string_view bytes) {
  auto fd = connect_and_send(socket_path, bytes);
  char ignored;
  // The read blocks until the listener is done with the connection. An orderly close gives 0,
  // while a reset gives -1 and counts as failure.
  return fd.valid() && ::recv(fd.get(), &ignored, 1, 0) == 0;
}

// Leaves a socket file at `path` that nobody listens on, as a crashed instance would.
void leave_dead_socket(const fs::path& path) {
  auto address = address_of(path);
  vyr::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  // Closing a bound Unix socket does not remove its file, so the file stays behind when fd goes
  // out of scope, and connecting to it is refused.
  ASSERT_EQ(::bind(fd.get(), as_sockaddr(address), sizeof address), 0) << std::strerror(errno);
}

// The socket path the first instance uses in `folder`.
fs::path socket_path_in(const fs::path& folder) {
  // The listener lives just until this function returns. The caller gets a path with no socket at
  // it, inside a folder that has already been created.
  auto claim = vyr::claim_instance(folder, {}, never_called());
  if (!claim) ADD_FAILURE() << claim.error();
  return std::get<vyr::InstanceListener>(*claim).socket_path();
}

// Runs `body` in a child process as the unprivileged user; gives the child's exit code.
template <typename Body>
int exit_code_as_nobody(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group has to go first, because after setuid the process may no longer change it. Code 90
    // keeps a failed switch apart from the 0 and 1 that the body returns.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Acting as another user takes chown(2) and setuid(2).
#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user"

bool is_listener(const std::expected<vyr::InstanceClaim, std::string>& claim) {
  return claim && std::holds_alternative<vyr::InstanceListener>(*claim);
}

bool is_forwarded(const std::expected<vyr::InstanceClaim, std::string>& claim) {
  return claim && std::holds_alternative<vyr::ForwardedToRunningInstance>(*claim);
}

}  // namespace

TEST(SingleInstance, LaterInstancesHandTheirDocumentsOrAReopenToTheFirst) {
  TempDir dir;
  auto folder = dir / "run";
  Received received;
  auto first = vyr::claim_instance(folder, {"/ignored/for/the/first"}, received.handler());
  ASSERT_TRUE(is_listener(first)) << (first ? "forwarded" : first.error());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // The mask keeps the setuid, setgid and sticky bits too, so none of them may be set either.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // Covers the three forms a document can take: an absolute path, a file URL, which is passed on
  // undecoded, and a relative path.
  auto second = vyr::claim_instance(folder, {"/a/b.txt", "file:///c%20d.rs", "rel/x.txt"}, never_called());
  EXPECT_TRUE(is_forwarded(second)) << (second ? "listening" : second.error());
  auto reopen = vyr::claim_instance(folder, {}, never_called());
  EXPECT_TRUE(is_forwarded(reopen));

  // A relative path is made absolute by the sender, as the first instance may be running in
  // another folder.
  auto relative = (fs::current_path() / "rel/x.txt").string();
  // The claim without documents still arrives, as an empty list, and the first instance's own
  // document is not among the messages.
  std::vector<Documents> expected{{"/a/b.txt", "file:///c%20d.rs", relative}, {}};
  // There is no waiting here, so this relies on a forwarding claim returning after the handler has
  // run.
  EXPECT_EQ(received.messages(), expected);
}

TEST(SingleInstance, DroppedListenerRemovesItsSocketAndAStaleSocketIsReplaced) {
  TempDir dir;
  auto folder = dir / "run";
  auto socket_path = socket_path_in(folder);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path))) << "a clean shutdown removes the socket";

  leave_dead_socket(socket_path);
  Received received;
  auto revived = vyr::claim_instance(folder, {}, received.handler());
  // The leftover file has nobody behind it, so the claim must take its place instead of forwarding
  // or failing.
  ASSERT_TRUE(is_listener(revived)) << (revived ? "forwarded" : revived.error());
  EXPECT_TRUE(is_forwarded(vyr::claim_instance(folder, {"/after/restart"}, never_called())));
  EXPECT_EQ(received.messages(), std::vector<Documents>{{"/after/restart"}});
}

TEST(SingleInstance, UnsafeFoldersAreRefused) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  struct Case {
    const char* name;
    void (*prepare)(const fs::path&);
    const char* error;
  };
  const Case cases[] = {
      {"foreign",
       [](const fs::path& p) {
         fs::create_directory(p);
         ::chmod(p.c_str(), 0700);
         ::chown(p.c_str(), kNobody, kNobody);
       },
       "belongs to another user"},
      {"open",
       [](const fs::path& p) {
         fs::create_directory(p);
         ::chmod(p.c_str(), 0755);
       },
       "is open to other users"},
      {"searchable",
       [](const fs::path& p) {
         // Mode 0701 gives others nothing but the right to pass through, and that alone is enough
         // for a refusal.
         fs::create_directory(p);
         ::chmod(p.c_str(), 0701);
       },
       "is open to other users"},
      {"link",
       [](const fs::path& p) {
         // The target by itself would be accepted, being ours with mode 0700, so the refusal is
         // due to the link.
         fs::create_directory(p.string() + "-target");
         ::chmod((p.string() + "-target").c_str(), 0700);
         fs::create_directory_symlink(p.string() + "-target", p);
       },
       "is not a folder"},
      {"file", [](const fs::path& p) { std::ofstream(p) << "x"; }, "is not a folder"},
      {"missing/parent", [](const fs::path&) {}, "cannot create"},
  };
  // The last case has no parent folder: claim_instance creates the folder itself but not the ones
  // above it.
  for (const auto& c : cases) {
    auto folder = dir / c.name;
    c.prepare(folder);
    auto claim = vyr::claim_instance(folder, {}, never_called());
    ASSERT_FALSE(claim) << c.name << " was accepted";
    EXPECT_NE(claim.error().find(folder.string()), std::string::npos) << claim.error();
    EXPECT_NE(claim.error().find(c.error), std::string::npos) << claim.error();
  }
}

TEST(SingleInstance, SomethingElseAtTheSocketPathIsRefused) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  auto folder = dir / "run";
  // Learned from a short-lived claim, which also leaves the folder in a state that passes the
  // folder checks. What is refused below is therefore the thing at the socket path.
  auto socket_path = socket_path_in(folder);
  struct Case {
    const char* name;
    void (*prepare)(const fs::path&);
  };
  const Case cases[] = {
      {"another user's socket",
       [](const fs::path& p) {
         leave_dead_socket(p);
         ::chown(p.c_str(), kNobody, kNobody);
       }},
      {"a plain file", [](const fs::path& p) { std::ofstream(p) << "x"; }},
  };
  for (const auto& c : cases) {
    c.prepare(socket_path);
    auto claim = vyr::claim_instance(folder, {"/x"}, never_called());
    ASSERT_FALSE(claim) << c.name << " was trusted";
    EXPECT_EQ(claim.error(), socket_path.string() + " is not a socket of this user") << c.name;
    // symlink_status looks at the entry itself, so the check holds whatever kind of file it is.
    EXPECT_TRUE(fs::exists(fs::symlink_status(socket_path))) << c.name << " must be left alone";
    // Clears the path for the next case, since the claim has not removed what it refused.
    fs::remove(socket_path);
  }
}

TEST(SingleInstance, AListenerOfAnotherUserIsNeverTrusted) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  auto folder = dir / "run";
  auto socket_path = socket_path_in(folder);
  // Let the other user in just long enough to start listening, then make it look like ours.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  // The other user needs write permission here to create a socket file in the folder.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  // The child reports over ready once it is listening, and release keeps it alive until the claim
  // has been tried.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(90);
    auto address = address_of(socket_path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, as_sockaddr(address), sizeof address) != 0 || ::listen(fd, 4) != 0) ::_exit(91);
    char byte = 1;
    // The parent sends nothing over release. Closing its end makes this read return 0, which lets
    // the child leave normally.
    if (::write(ready[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) < 0) ::_exit(92);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  // Gives 0 instead of blocking if the child quits early, because the parent has closed its own
  // copy of the write end.
  bool listening = ::read(ready[0], &byte, 1) == 1;
  ::chmod(folder.c_str(), 0700);
  ::chown(socket_path.c_str(), 0, 0);
  // The folder is private again and the socket file belongs to root, so what is left to give the
  // listener away is the user of the process behind it.
  auto claim = vyr::claim_instance(folder, {"/secret"}, never_called());
  ::close(release[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  // The checks wait until the child has been released and reaped: a failed ASSERT returns at once
  // and would leave it blocked on the pipe.
  ASSERT_TRUE(listening) << "the other user's listener did not start";
  ASSERT_FALSE(claim) << "documents were handed to another user";
  EXPECT_EQ(claim.error(), socket_path.string() + " is served by another user");
}

TEST(SingleInstance, MessagesFromAnotherUserAreDropped) {
  SKIP_UNLESS_ROOT();
  TempDir dir;
  auto folder = dir / "run";
  Received received;
  auto first = vyr::claim_instance(folder, {}, received.handler());
  ASSERT_TRUE(is_listener(first));
  auto socket_path = std::get<vyr::InstanceListener>(*first).socket_path();
  // Open the way for the other user, as a careless setup might; the uid check must still hold.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  // On Linux, connecting to a Unix socket takes write permission on its file, besides passage
  // through the folders above it.
  ASSERT_EQ(::chmod(socket_path.c_str(), 0666), 0);
  // The message is well formed, 14 characters and the closing zero byte, so the sender's user is
  // the one reason to drop it.
  int code = exit_code_as_nobody(
      [&] { return connect_and_send(socket_path, std::string_view("/from/stranger\0", 15)).valid() ? 0 : 1; });
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(code, 0) << "the other user could not reach the listener, so nothing was checked";
  // The folder had to be made private again before this, as claim_instance refuses one that is
  // open to others. The message from our own user shows that the listener still works after the
  // refused one.
  EXPECT_TRUE(is_forwarded(vyr::claim_instance(folder, {"/from/us"}, never_called())));
  EXPECT_EQ(received.messages(), std::vector<Documents>{{"/from/us"}});
}

TEST(SingleInstance, MalformedMessagesAreDropped) {
  TempDir dir;
  auto folder = dir / "run";
  Received received;
  auto first = vyr::claim_instance(folder, {}, received.handler());
  ASSERT_TRUE(is_listener(first));
  auto socket_path = std::get<vyr::InstanceListener>(*first).socket_path();
  using namespace std::string_view_literals;
  // On the wire a zero byte ends each entry. The sv suffix keeps those bytes, where a conversion
  // from a plain literal would stop at the first.
  const std::string_view messages[] = {
      "relative.txt\0"sv,       // only absolute paths and file URLs are taken
      "/no/terminator"sv,       // cut short
      "/ok\0\0"sv,              // an empty entry
      "/a\0http://host/x\0"sv,  // one bad entry spoils the message
  };
  // A bad message must still end in a hang-up, so its sender is not left waiting.
  for (auto message : messages) EXPECT_TRUE(send_raw(socket_path, message)) << message;
  EXPECT_TRUE(is_forwarded(vyr::claim_instance(folder, {"/good"}, never_called())));
  EXPECT_EQ(received.messages(), std::vector<Documents>{{"/good"}});
}

// Senders that stall (200 idle connections, one that sent a byte and then nothing) hold up
// neither a later sender nor the listener's stop: each has one deadline for its whole message.
TEST(SingleInstance, StalledSendersHoldUpNeitherLaterOnesNorTheStop) {
  TempDir dir;
  auto folder = dir / "run";
  Received received;
  std::optional<vyr::InstanceListener> first;
  {
    auto claim = vyr::claim_instance(folder, {}, received.handler());
    ASSERT_TRUE(is_listener(claim));
    // Moved into an optional so that the test can stop the listener at a moment of its choosing.
    first.emplace(std::move(std::get<vyr::InstanceListener>(*claim)));
  }
  auto address = address_of(first->socket_path());
  std::vector<vyr::UniqueFd> stalled;
  vyr::testing::finish_within(std::chrono::seconds(20), "a sender behind stalled ones", [&] {
    for (int i = 0; i < 200; ++i) {
      vyr::UniqueFd idle(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      ASSERT_EQ(::connect(idle.get(), as_sockaddr(address), sizeof address), 0) << std::strerror(errno);
      // The last connection sends the start of what could be a valid path, leaving a message that
      // has begun but not ended.
      if (i == 199) {
        ASSERT_EQ(::send(idle.get(), "/", 1, MSG_NOSIGNAL), 1);
      }
      // Kept open, because closing a connection would end its message and it would no longer
      // stall.
      stalled.push_back(std::move(idle));
    }
    EXPECT_TRUE(is_forwarded(vyr::claim_instance(folder, {"/later"}, never_called())));
  });
  EXPECT_EQ(received.messages(), std::vector<Documents>{{"/later"}});
  // The 200 connections are still open at this point, so stopping must not depend on the senders
  // finishing.
  vyr::testing::finish_within(std::chrono::seconds(5), "stopping the listener", [&] { first.reset(); });
}
