// Runs the built picindex as a separate process, the way a user would.
#ifndef PICINDEX_TESTS_RUN_PICINDEX_H_
#define PICINDEX_TESTS_RUN_PICINDEX_H_

#include <string>
#include <vector>

#include "test_support.h"

struct run_options {
  std::vector<std::string> args;   // after the program's name
  long long file_size_limit = -1;  // bytes; below 0: none (POSIX only)
  bool unprivileged = false;       // run as nobody when root (POSIX only)
  long long address_space_limit = -1;  // bytes (RLIMIT_AS); below 0: none (POSIX only)
  long long open_files_limit = -1;     // descriptors (RLIMIT_NOFILE); below 0: none (POSIX only)
  long long stack_limit = -1;          // bytes (RLIMIT_STACK); below 0: as it is (POSIX only)
  std::vector<std::string> environment;  // NAME=value settings added (POSIX only)
};

struct run_result {
  int status = -1;     // the exit status; -1 when the run did not end normally
                       // (127: the program could not be started)
  int signal = 0;      // the signal that ended the run, if one did (POSIX only)
  std::string output;  // all it wrote to standard output and standard error
};

/// Runs picindex with `folder` as its working directory.
run_result run_picindex(const fs::path& folder, const run_options& options = {});

#endif  // PICINDEX_TESTS_RUN_PICINDEX_H_
