// Writing a job's results: receipt-NNNN.png, label-NNNN-K.png and
// job-NNNN.log in one directory.  Pages are written as they are printed,
// so a job keeps none of them.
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
    // At most `max_labels_per_print` files for the copies of one PRINT and
    // `max_pictures_per_job` files for a whole job.
    OutputDir(std::string dir, int max_labels_per_print, int max_pictures_per_job = 1000);
    // Creates the directory (and its parents) when missing.
    bool Prepare(std::string *error);

    // Starts job number `job` (1, 2, ...).
    void BeginJob(int job);
    // Writes a page of the current job at once.
    void WritePage(const Page &page);
    // What a Job hands its pages to: WritePage.
    PageHandler Pages();
    // Writes the pages still kept in `out` and the log; ends the job.
    WrittenJob EndJob(const JobOutput &out);

    // All of it at once for a job whose pages were kept in `out`.
    WrittenJob Write(int job, const JobOutput &out);

private:
    std::string dir_;
    int max_labels_;
    int max_pictures_;
    int job_ = 0;
    int receipts_ = 0, labels_ = 0, pictures_ = 0;
    long long not_written_ = 0;  // pictures over the job's limit
    WrittenJob written_;
    std::vector<std::string> notes_;
};

}  // namespace velmora::sim
