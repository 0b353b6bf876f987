// Writing a job's results: receipt-NNNN.png, label-NNNN-K.png and
// job-NNNN.log in one directory.
#pragma once

#include <string>
#include <vector>

#include "printer.h"

namespace velmora::sim {

struct WrittenJob {
    std::vector<std::string> pngs;
    std::string log;
    std::vector<std::string> errors;
};

class OutputDir {
public:
    OutputDir(std::string dir, int max_labels_per_print);
    // Creates the directory (and its parents) when missing.
    bool Prepare(std::string* error);
    // Writes the pictures and the log of job number `job` (1, 2, ...).
    WrittenJob Write(int job, const JobOutput& out);

private:
    std::string dir_;
    int max_labels_;
};

}  // namespace velmora::sim
