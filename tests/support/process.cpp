/*
 * Starts programs with posix_spawn and brings back their exit status and output. A foreground run
 * goes through run_child, which reads the child's streams from pipes until both end and only then
 * collects its status. BackgroundProcess sends the streams to files instead and keeps the process
 * id, so the caller can poll, signal or kill the child. Once its status has been collected the id
 * is not used again. The memory-limited run is built on the first path, the time-limited one on
 * the second.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/temp_dir.hpp"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace vh::test {

namespace {

// Copies this process's environment without the names in `unset` or set anew by `env`, then
// appends `env`. An inherited LANG=C gives way to LANG=pt, so the child never sees both. Names
// must match whole: unsetting HOME leaves HOMEDIR alone. A name in both lists ends up set, since
// `unset` only filters inherited entries.
std::vector<std::string> environment_with(const std::vector<std::string>& env, const std::vector<std::string>& unset) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const auto& u : unset) drop |= name == u;
        for (const auto& added : env) drop |= name == added.substr(0, added.find('='));
        if (!drop) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    return environment;
}

// Pointers into `strings`, ended by a null pointer, as exec wants them.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A child's argument and environment arrays, with the strings they point into.
struct ChildCommand {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;

    ChildCommand(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::vector<std::string>& unset)
        : arguments{program}, environment(environment_with(env, unset)) {
        // The strings must be complete before pointers to them are taken: growing the vector later
        // could move them and leave argv dangling. For the same reason the object is used where it
        // was built, not copied.
        arguments.insert(arguments.end(), args.begin(), args.end());
        argv = c_strings(arguments);
        envp = c_strings(environment);
    }
};

// Exit code 3 stays 3, while death by SIGKILL (9) gives 128 + 9 = 137, as shells report it. The
// waits here don't ask for stopped children, so a status that isn't an exit is a signal.
int status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

namespace {

ProcessResult run_child(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                        const std::vector<std::string>& env, const std::vector<std::string>& unset,
                        StandardOutput output) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // Nobody will read the child's output: its first write meets a closed pipe.
    if (output == StandardOutput::ClosedPipe) {
        ::close(out_pipe[0]);
        // -1 marks the read end as gone; the steps below test for it so that it isn't closed twice
        // or polled.
        out_pipe[0] = -1;
    }

    ChildCommand command(program, args, env, unset);

    // The child's streams go to the pipes and it starts in `cwd`.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == StandardOutput::Full) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (out_pipe[0] >= 0) posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    // The program is looked up after this change of folder, so a relative `program` counts from
    // `cwd`.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Whatever this process does with SIGPIPE, the child meets a closed pipe
    // as a program started from a shell does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly.
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, command.argv.data(), command.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go now: while one is open, the reads below would never see the
    // end of a stream.
    posix_spawnattr_destroy(&attributes);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (output != StandardOutput::Captured && out_pipe[0] >= 0) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
    }
    // posix_spawn returns the error number itself, so the message is made from rc, not errno.
    if (rc != 0) {
        if (out_pipe[0] >= 0) ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        throw std::runtime_error(std::string("cannot start ") + program + ": " + std::strerror(rc));
    }

    ProcessResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = out_pipe[0] >= 0 ? 2 : 1;
    char buffer[65536];
    // Both pipes are drained together. Reading one to its end first could hang, with the child
    // blocked on writing to the other, full one.
    while (open_streams > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors, so an ended or uncaptured stream just drops out. A
            // hang-up also leads to a read, because data may still be waiting in the pipe; only a
            // read that returns none closes the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    result.status = status_of(status);
    return result;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::vector<std::string>& env,
                          const std::vector<std::string>& unset) {
    return run_child(program, args, cwd, env, unset, StandardOutput::Captured);
}

ProcessResult run_process_with_output(const std::string& program, const std::vector<std::string>& args,
                                      const std::string& cwd, StandardOutput output) {
    return run_child(program, args, cwd, {}, {}, output);
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& cwd, const std::string& out_file,
                                     const std::string& err_file, const std::vector<std::string>& env,
                                     const std::vector<std::string>& unset) {
    ChildCommand command(program, args, env, unset);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so relative output file names count from this process's
    // folder, not from `cwd`.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, command.argv.data(), command.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // After a throw here the destructor doesn't run, so no kill is tried on a child that never
    // started.
    if (rc != 0) throw std::runtime_error(std::string("cannot start ") + program + ": " + std::strerror(rc));
}

BackgroundProcess::~BackgroundProcess() { kill(); }

// Checks before it sleeps, so a timeout of 0 is a single poll. With 25, the checks come after 0,
// 10, 20 and 30 ms of sleep. Once known, the status is returned at once and the child isn't waited
// for again.
std::optional<int> BackgroundProcess::wait_for(int timeout_ms) {
    for (int waited = 0; !status_; waited += 10) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status_of(status);
            break;
        }
        if (waited >= timeout_ms) break;
        ::usleep(10'000);
    }
    return status_;
}

void BackgroundProcess::signal(int signal_number) {
    // After the child is reaped its id may belong to another process, and kill with -1 would
    // signal every process it may reach.
    if (!status_ && pid_ >= 0) ::kill(pid_, signal_number);
}

void BackgroundProcess::kill() {
    if (status_ || pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    // Reaps the child, so no zombie remains and wait_for can still report how it ended: 137, or
    // its own exit status if it finished first.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = status_of(status);
}

ProcessResult run_with_memory_limit(std::size_t kib, const std::string& program, const std::vector<std::string>& args,
                                    const std::string& cwd) {
    // After -c and the script, sh takes `program` as $0 and the rest as $@; the quotes keep an
    // argument such as "a b" whole. exec replaces the shell, so the status is the program's own,
    // and && keeps it from running if the limit can't be set.
    std::vector<std::string> shell_args{"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"", program};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return run_process("/bin/sh", shell_args, cwd);
}

ProcessResult run_process_within(int timeout_ms, const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd) {
    const TempDir scratch;
    ProcessResult result;
    {
        BackgroundProcess child(program, args, cwd, scratch.file("out"), scratch.file("err"));
        result.status = child.wait_for(timeout_ms).value_or(-1);
    }  // a child still running is killed here
    // Read only after the child is gone, so what it wrote before being killed is included.
    const auto text_of = [&](const char* name) {
        std::ifstream in(scratch.file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    result.out = text_of("out");
    result.err = text_of("err");
    return result;
}

}  // namespace vh::test
