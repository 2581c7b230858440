// The removal queues for intermediate files (temporary assembler and object files, response
// files, dumps) and the exit and signal handlers that remove them. Names are recorded the
// moment the driver decides on them, so an interrupt at any point leaves nothing behind.
#pragma once

#include <csignal>

namespace driver {

// A singly linked list, extended only at the front with complete nodes and emptied by
// clearing the head, so that the signal handler always walks a well-formed list.
struct temp_file_queue {
  const char* name;
  temp_file_queue* next;
};

// Removed when the driver ends, however it ends.
extern temp_file_queue* volatile always_remove_queue;
// Removed when the compilation that produced the files fails, or the driver is killed.
extern temp_file_queue* volatile failure_remove_queue;

// Records a copy of name in the always-remove queue, the remove-on-failure queue, or both.
// A name already in a queue is not added to it again.
void queue_file_for_removal(const char* name, bool always, bool on_failure);

// The signals on_fatal_signal handles.
inline constexpr int fatal_signals[] = {SIGINT, SIGHUP, SIGTERM, SIGPIPE};

// Creates a new temporary file (libutil's new_temp_file) and records it in the
// always-remove queue in one step: the fatal signals are held back from before the file
// exists until its name is queued, so an interrupt cannot leave it behind.
char* new_queued_temp_file(const char* suffix);

// Removes name when it is a regular file; anything else (missing, directory, device, pipe) is
// left alone. A failed removal is reported only under -v.
void remove_if_regular_file(const char* name);

// Removes every file of the queue, front to back.
void remove_queued_files(temp_file_queue* queue);
// Makes the queue empty (the nodes stay allocated).
void empty_queue(temp_file_queue* volatile& queue);

// The children of the command line being run, which the signal handler must stop before it
// removes their files (a child that outlived the driver would write them again). execute
// records each child it starts and forgets them all once it has waited for them.
void note_running_child(int pid);
void forget_running_children();

// The exit handler: removes the always-remove files and empties that queue.
void remove_queued_files_at_exit();
// The handler for SIGINT, SIGHUP, SIGTERM and SIGPIPE: passes the signal on to the children
// still running and waits for them, removes both queues' files, then dies of the same signal
// with its default action.
void on_fatal_signal(int signum);

} // namespace driver
