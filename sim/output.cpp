#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include "png_io.h"

namespace velmora::sim {

namespace {
std::string Numbered(int job) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", job);
    return buf;
}
}  // namespace

OutputDir::OutputDir(std::string dir, int max_labels_per_print, int max_pictures_per_job)
    : dir_(dir.empty() ? "." : std::move(dir)),
      max_labels_(max_labels_per_print < 1 ? 1 : max_labels_per_print),
      max_pictures_(max_pictures_per_job < 1 ? 1 : max_pictures_per_job) {}

bool OutputDir::Prepare(std::string *error) {
    std::string path;
    for (std::size_t i = 0; i <= dir_.size(); ++i) {
        if (i == dir_.size() || dir_[i] == '/') {
            if (!path.empty() && mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
                return false;
            }
        }
        if (i < dir_.size()) path.push_back(dir_[i]);
    }
    struct stat st;
    if (stat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = dir_ + " is not a directory";
        return false;
    }
    return true;
}

void OutputDir::BeginJob(int job) {
    job_ = job;
    receipts_ = labels_ = pictures_ = 0;
    not_written_ = 0;
    written_ = WrittenJob();
    notes_.clear();
}

PageHandler OutputDir::Pages() {
    return [this](const Page &page) { WritePage(page); };
}

void OutputDir::WritePage(const Page &page) {
    const std::string base = dir_ + "/";
    const long long wanted = page.kind == Page::Kind::Receipt ? 1 : std::max(0LL, page.copies);
    // Every label of a PRINT is the same picture; a file each, up to the
    // limits, all from one encoding.
    long long files = std::min<long long>(wanted, page.kind == Page::Kind::Receipt ? 1 : max_labels_);
    const long long room = max_pictures_ - pictures_;
    const long long kept = std::min(files, room);
    not_written_ += files - kept;
    if (page.kind == Page::Kind::Label && wanted > files)
        notes_.push_back("# " + std::to_string(wanted - files) + " further identical labels not written");
    if (kept <= 0) {
        if (page.kind == Page::Kind::Receipt) ++receipts_;
        return;
    }
    std::string png, error;
    if (!EncodePng(page.image, png, &error)) {
        written_.errors.push_back(error);
        return;
    }
    for (long long k = 0; k < kept; ++k) {
        std::string path;
        if (page.kind == Page::Kind::Receipt) {
            ++receipts_;
            path = base + "receipt-" + Numbered(job_) + (receipts_ > 1 ? "-" + std::to_string(receipts_) : "") + ".png";
        } else {
            ++labels_;
            path = base + "label-" + Numbered(job_) + "-" + std::to_string(labels_) + ".png";
        }
        ++pictures_;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(png.data(), static_cast<std::streamsize>(png.size()));
        file.close();
        if (file)
            written_.pngs.push_back(path);
        else
            written_.errors.push_back("cannot write " + path);
    }
}

WrittenJob OutputDir::EndJob(const JobOutput &out) {
    for (const Page &page : out.pages) WritePage(page);
    if (not_written_ > 0)
        notes_.push_back("# " + std::to_string(not_written_) + " further pictures not written (at most " +
                         std::to_string(max_pictures_) + " per job)");
    WrittenJob written = std::move(written_);
    written_ = WrittenJob();
    written.log = dir_ + "/job-" + Numbered(job_) + ".log";
    std::ofstream log(written.log, std::ios::trunc);
    log << "# job " << job_ << ": " << LanguageName(out.language) << ", " << out.bytes << " bytes, " << out.skipped
        << " skipped\n";
    if (!out.setup.empty()) log << "# " << out.setup << '\n';
    for (const std::string &line : out.log) log << line << '\n';
    for (const std::string &line : notes_) log << line << '\n';
    for (const std::string &p : written.pngs) log << "# wrote " << p << '\n';
    for (const std::string &e : written.errors) log << "# error " << e << '\n';
    if (!log) written.errors.push_back("cannot write " + written.log);
    notes_.clear();
    return written;
}

WrittenJob OutputDir::Write(int job, const JobOutput &out) {
    BeginJob(job);
    return EndJob(out);
}

}  // namespace velmora::sim
