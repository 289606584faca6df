#include "run_picindex.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The program under test, as the build made it.
const fs::path built_program = PICINDEX_BINARY;

// Root's build folder may be closed to other users, so an unprivileged run
// starts a copy of the program from a folder that everyone may enter.
const fs::path& program_for_everyone() {
  static scratch_folder shelf;
  static const fs::path copy = [] {
    fs::permissions(shelf.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    fs::copy_file(built_program, shelf.path() / "picindex");
    return shelf.path() / "picindex";
  }();
  return copy;
}

// Sets `resource`'s limit, soft and hard, to `value` when it is 0 or more.
bool limit(int resource, long long value) {
  if (value < 0) return true;
  const rlimit both = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  return setrlimit(resource, &both) == 0;
}

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

}  // namespace

run_result run_picindex(const fs::path& folder, const run_options& options) {
  const bool drop_root = options.unprivileged && geteuid() == 0;
  const std::string program = drop_root ? program_for_everyone().string()
                                        : built_program.string();
  std::vector<std::string> args;
#ifdef PICINDEX_EMULATOR
  args = {PICINDEX_EMULATOR};
#endif
  args.push_back(program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (drop_root && (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 ||
                      setuid(nobody) != 0))
      _exit(126);
    // The program starts as a shell starts it: every signal at its default
    // disposition and none blocked, whatever this process set for itself.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
      signal(signal_number, SIG_DFL);  // refused for the two that cannot change
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) _exit(126);
    if (!limit(RLIMIT_FSIZE, options.file_size_limit) ||
        !limit(RLIMIT_STACK, options.stack_limit))
      _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& setting : options.environment) {
      const std::size_t equals = setting.find('=');
      if (setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1) != 0)
        _exit(126);
    }
    // The program starts with the standard descriptors alone, so that a
    // limit on descriptors means the same in every run.
    close_range(3, ~0U, 0);
    if (!limit(RLIMIT_NOFILE, options.open_files_limit) ||
        !limit(RLIMIT_AS, options.address_space_limit))
      _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  run_result result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
