// Starting programs, waiting for them and the interrupt signal, for System::OS_Lib. Children
// start through posix_spawn with the argument vector as given (never through a shell); a
// program that cannot be executed is reported by posix_spawn itself, so a missing program
// never leaves a child behind.
#include "ada/rtl/os_lib.h"

#include "ada/rtl/file_prefetch.h"

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Spawn and Non_Blocking_Spawn both go through Start, which returns a process id or Invalid_Pid;
// Spawn then waits for that child and turns its status into an exit code. Signal_Hold keeps SIGINT
// and SIGTERM blocked while Spawn records the id, and Start reads the hold's count and saved mask
// to give the child the earlier mask. The recorded id is what Blocking_Child reports.
extern char** environ;

namespace System::OS_Lib {

namespace {

// The mask from before the outermost Signal_Hold, while one lives.
sigset_t Mask_Before_Hold;
// One count for the whole process, although a signal mask belongs to a thread: nested holds must
// be on the same thread.
int Hold_Depth = 0;

Process_Id Start(const std::string& program, const Argument_List& arguments, File_Descriptor output,
                 bool error_to_output) {
  // A child may write any file: what was fetched ahead of the caller is no longer good.
  File_Prefetch::Stop_For_Child();
  // The entries point into the caller's strings, which need to last only until posix_spawn
  // returns. Two arguments make four entries: program, both arguments and the closing null.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_t* actions_used = nullptr;
  // With Invalid_FD the child keeps the caller's output, and error_to_output has no effect.
  if (output != Invalid_FD) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, Standout);
    if (error_to_output)
      posix_spawn_file_actions_adddup2(&actions, output, Standerr);
    actions_used = &actions;
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_t* attributes_used = nullptr;
  // A blocked mask survives exec, so without this a child started under a hold would itself keep
  // SIGINT and SIGTERM blocked.
  if (Hold_Depth > 0) {
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &Mask_Before_Hold);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    attributes_used = &attributes;
  }
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, and takes the program as a
  // path, without a PATH search.
  int error =
      ::posix_spawn(&pid, program.c_str(), actions_used, attributes_used, argv.data(), environ);
  if (actions_used)
    posix_spawn_file_actions_destroy(actions_used);
  if (attributes_used)
    posix_spawnattr_destroy(attributes_used);
  return error == 0 ? pid : Invalid_Pid;
}

// An exit with status 3 gives 3; death by a signal, or a failed wait, gives -1.
int Wait_For(Process_Id pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void (*Interrupt_Handler)() = nullptr;
void (*Termination_Handler)() = nullptr;
volatile sig_atomic_t Waited_For = Invalid_Pid;

void On_Interrupt(int) {
  if (Interrupt_Handler)
    Interrupt_Handler();
}

// The signal is blocked while its handler runs, so the raised SIGTERM takes effect on return, and
// the parent sees a death by SIGTERM.
void On_Termination(int) {
  if (Termination_Handler)
    Termination_Handler();
  ::signal(SIGTERM, SIG_DFL);
  ::raise(SIGTERM);
}

} // namespace

int Spawn(const std::string& program, const Argument_List& arguments) {
  return Spawn(program, arguments, Invalid_FD, false);
}

int Spawn(const std::string& program, const Argument_List& arguments, File_Descriptor output,
          bool error_to_output) {
  Process_Id pid;
  {
    // Without the hold, a signal could arrive with the child running but its id not yet recorded.
    // The hold ends before the wait, so a pending signal is delivered with the id in place.
    Signal_Hold hold;
    pid = Start(program, arguments, output, error_to_output);
    if (pid == Invalid_Pid)
      return -1;
    Waited_For = pid;
  }
  const int status = Wait_For(pid);
  Waited_For = Invalid_Pid;
  return status;
}

Process_Id Blocking_Child() {
  return Waited_For;
}

void Set_Blocking_Child(Process_Id pid) {
  Waited_For = pid;
}

Signal_Hold::Signal_Hold() {
  // Only the outermost hold saves the mask; an inner one would save the already blocked mask over
  // it.
  if (Hold_Depth++ > 0)
    return;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &signals, &Mask_Before_Hold);
}

Signal_Hold::~Signal_Hold() {
  if (--Hold_Depth == 0)
    ::pthread_sigmask(SIG_SETMASK, &Mask_Before_Hold, nullptr);
}

// Leaves Hold_Depth alone, so calling this in the holding process itself would let the signals
// through early.
void Restore_Signal_Mask_For_Child() {
  if (Hold_Depth > 0)
    ::pthread_sigmask(SIG_SETMASK, &Mask_Before_Hold, nullptr);
}

void Wait_For_End_Of(Process_Id pid) {
  // waitpid takes zero and negative ids as process groups or any child.
  if (pid <= 0)
    return;
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    ;
}

Process_Id Non_Blocking_Spawn(const std::string& program, const Argument_List& arguments) {
  return Start(program, arguments, Invalid_FD, false);
}

Process_Id Non_Blocking_Spawn(const std::string& program, const Argument_List& arguments,
                              File_Descriptor output, bool error_to_output) {
  return Start(program, arguments, output, error_to_output);
}

Process_Id Wait_Process(bool& success) {
  int status = 0;
  pid_t pid;
  // Takes whichever child ends first; with no children left, waitpid fails and the result is
  // Invalid_Pid.
  while ((pid = ::waitpid(-1, &status, 0)) < 0)
    if (errno != EINTR) {
      success = false;
      return Invalid_Pid;
    }
  success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return pid;
}

void Interrupt_Process(Process_Id pid) {
  if (pid > 0)
    ::kill(pid, SIGINT);
}

void Install_Interrupt_Handler(void (*handler)()) {
  // Stored before sigaction, so that the first signal already finds it.
  Interrupt_Handler = handler;
  struct sigaction action {};
  action.sa_handler = On_Interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

void Install_Termination_Handler(void (*handler)()) {
  Termination_Handler = handler;
  struct sigaction action {};
  action.sa_handler = On_Termination;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

int Number_Of_CPUs() {
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

// Doubles the set size while the kernel answers EINVAL, up to 65536 processors, then falls back to
// the online count.
int Number_Of_Usable_CPUs() {
  // The mask may be wider than the default set on a machine with many processors.
  for (int size = CPU_SETSIZE; size <= 1 << 16; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(size));
    if (!set)
      break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<unsigned>(size));
    CPU_ZERO_S(bytes, set);
    const bool got = ::sched_getaffinity(0, bytes, set) == 0;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got)
      return count > 0 ? count : 1;
    if (errno != EINVAL)
      break;
  }
  return Number_Of_CPUs();
}

} // namespace System::OS_Lib
