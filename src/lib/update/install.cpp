/*
 * Replaces a folder with the content of a tar archive and can put the old folder back. install()
 * clears what earlier runs left, writes the archive beside the folder, unpacks and checks it
 * there, and touches the folder itself only in the last step, exchange(). undo() runs the same
 * exchange() with the paths that install() returned. Nothing here checks a signature, so the
 * caller must have done that before.
 */
#include "lib/update/install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "lib/update/state.hpp"

namespace lib::update {

namespace fs = std::filesystem;

namespace {

// The error number is passed in because a call made in between, such as close(), can overwrite
// errno.
std::string os_error(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error) + " (os error " + std::to_string(error) + ")";
}

// For "/opt/shop" this gives ".shop.update-". The staging folder, the archive and the ".old" and
// ".new" names all start with it, which is how the next install finds them; a new temporary name
// must keep the prefix.
std::string leftover_prefix(const fs::path& folder) { return "." + folder.filename().string() + ".update-"; }

void remove_leftovers(const fs::path& folder) {
  const std::string prefix = leftover_prefix(folder);
  std::error_code ec;
  // The paths are gathered first and deleted afterwards, so the directory does not change while it
  // is being read. The folder set aside by the previous update goes too, so that update can no
  // longer be undone.
  std::vector<fs::path> old;
  for (auto it = fs::directory_iterator(folder.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) old.push_back(it->path());
  }
  for (const fs::path& p : old) fs::remove_all(p, ec);
}

Result<void> write_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL makes the open fail if the name already exists, even as a symbolic link, so no other
  // file is written through it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return util::fail(os_error("cannot write the package", errno));
  while (!bytes.empty()) {
    // write() may take fewer bytes than asked; the loop drops what was written and goes on with
    // the rest.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      return util::fail(os_error("cannot write the package", error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) return util::fail(os_error("cannot write the package", errno));
  return {};
}

// The system's tar, by its full path (never looked up through PATH) and never through a shell.
// It recognises a compressed archive by itself (and finds gzip in the system folders), drops a
// leading "/" and refuses members that climb out with "..".
Result<void> untar(const fs::path& archive, const fs::path& into) {
  const char* tar = nullptr;
  for (const char* candidate : {"/usr/bin/tar", "/bin/tar"}) {
    if (::access(candidate, X_OK) == 0) {
      tar = candidate;
      break;
    }
  }
  if (tar == nullptr) return util::fail("no tar program");
  std::vector<std::string> args{"tar", "-x", "--no-same-owner", "-f", archive.string(), "-C", into.string()};
  // These pointers lead into the strings of `args`, which must stay alive and unchanged until the
  // spawn call.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  // A clean environment: TAR_OPTIONS and the like must not change what tar does here.
  char path_variable[] = "PATH=/usr/bin:/bin";
  char locale_variable[] = "LC_ALL=C";
  char* env[] = {path_variable, locale_variable, nullptr};
  const int spawned = posix_spawn(&pid, tar, &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of setting errno.
  if (spawned != 0) return util::fail(os_error("cannot start tar", spawned));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return util::fail(os_error("cannot wait for tar", errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return util::fail("the package does not unpack");
  return {};
}

Result<void> check_unpacked(const fs::path& dir, const fs::path& program_name) {
  std::error_code ec;
  // symlink_status does not follow links, so a link in place of the program or the marker is
  // refused even if its target would pass.
  const auto program = fs::symlink_status(dir / program_name, ec);
  if (ec || !fs::is_regular_file(program) || (program.permissions() & fs::perms::owner_exec) == fs::perms::none) {
    return util::fail("the package holds no program named " + program_name.string());
  }
  if (!fs::is_regular_file(fs::symlink_status(dir / install_marker, ec)) || ec) {
    return util::fail("the package is no install folder");
  }
  return {};
}

// Swaps two names in one step where the file system can; elsewhere by two renames, the first
// undone when the second fails. Returns where the old `b` now is: `a`, or `spare`.
Result<fs::path> exchange(const fs::path& a, const fs::path& b, const fs::path& spare) {
  // RENAME_EXCHANGE needs both names to exist on one file system. Afterwards the old `b` is found
  // under the name `a`.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return a;
  // EINVAL and ENOSYS mean that the file system or the kernel lacks the exchange; other errors
  // would hit plain renames too, so they end here.
  if (errno != EINVAL && errno != ENOSYS) return util::fail(os_error("cannot swap the folders", errno));
  // `b` has to move away first, since rename() cannot replace a folder that is not empty.
  if (::rename(b.c_str(), spare.c_str()) != 0) return util::fail(os_error("cannot move the old folder", errno));
  if (::rename(a.c_str(), b.c_str()) != 0) {
    const int error = errno;
    (void)::rename(spare.c_str(), b.c_str());
    return util::fail(os_error("cannot move the new folder in", error));
  }
  return spare;
}

}  // namespace

Result<Swap> install(const fs::path& folder, const fs::path& program_name, std::string_view package) {
  const fs::path parent = folder.parent_path();
  // A bare name such as "shop" has no parent, and "/opt/shop/" has an empty file name; neither
  // gives a place and a prefix to work with.
  if (parent.empty() || folder.filename().empty()) return util::fail("no folder to install into");
  remove_leftovers(folder);

  std::string pattern = (parent / (leftover_prefix(folder) + "XXXXXX")).string();
  // mkdtemp writes the chosen letters into `pattern` itself, so the names built from it below
  // share them. Staying in the parent folder keeps the later rename within one directory.
  if (::mkdtemp(pattern.data()) == nullptr) return util::fail(os_error("cannot make the folder to unpack into", errno));
  const fs::path staging = pattern;
  const fs::path archive = pattern + ".tar";
  auto cleanup = [&] {
    std::error_code ec;
    fs::remove(archive, ec);
    fs::remove_all(staging, ec);
  };

  Result<void> step = write_file(archive, package);
  if (step) step = untar(archive, staging);
  if (step) step = check_unpacked(staging, program_name);
  std::error_code ec;
  fs::remove(archive, ec);
  if (step) {
    // The new folder is reachable by the same people as the old one, whatever the archive said.
    const auto rights = fs::status(folder, ec).permissions();
    if (!ec) fs::permissions(staging, rights, fs::perm_options::replace, ec);
  }
  if (!step) {
    cleanup();
    return util::fail(step.error());
  }
  auto aside = exchange(staging, folder, pattern + ".old");
  if (!aside) {
    cleanup();
    return util::fail(aside.error());
  }
  return Swap{folder, *aside};
}

// Call this once for a Swap. After a direct exchange `aside` holds the new program, and a second
// call would bring that one back in.
Result<void> undo(const Swap& swap) {
  auto back = exchange(swap.aside, swap.folder, swap.aside.string() + ".new");
  if (!back) return util::fail(back.error());
  return {};
}

}  // namespace lib::update
