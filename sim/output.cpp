#include "output.h"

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

OutputDir::OutputDir(std::string dir, int max_labels_per_print)
    : dir_(dir.empty() ? "." : std::move(dir)), max_labels_(max_labels_per_print < 1 ? 1 : max_labels_per_print) {}

bool OutputDir::Prepare(std::string* error) {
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

WrittenJob OutputDir::Write(int job, const JobOutput& out) {
    WrittenJob written;
    const std::string base = dir_ + "/";
    std::vector<std::string> notes;
    int receipts = 0, labels = 0;
    for (const Page& page : out.pages) {
        if (page.kind == Page::Kind::Receipt) {
            ++receipts;
            std::string path = base + "receipt-" + Numbered(job) + (receipts > 1 ? "-" + std::to_string(receipts) : "") + ".png";
            std::string error;
            if (WritePng(page.image, path, &error)) written.pngs.push_back(path);
            else written.errors.push_back(error);
            continue;
        }
        // Every label of a PRINT is the same picture; a file each, up to
        // the limit.
        const long long files = page.copies < max_labels_ ? page.copies : max_labels_;
        for (long long k = 0; k < files; ++k) {
            ++labels;
            std::string path = base + "label-" + Numbered(job) + "-" + std::to_string(labels) + ".png";
            std::string error;
            if (WritePng(page.image, path, &error)) written.pngs.push_back(path);
            else written.errors.push_back(error);
        }
        if (page.copies > files)
            notes.push_back("# " + std::to_string(page.copies - files) + " further identical labels not written");
    }
    written.log = base + "job-" + Numbered(job) + ".log";
    std::ofstream log(written.log, std::ios::trunc);
    log << "# job " << job << ": " << LanguageName(out.language) << ", " << out.bytes << " bytes, "
        << out.skipped << " skipped\n";
    for (const std::string& line : out.log) log << line << '\n';
    for (const std::string& line : notes) log << line << '\n';
    for (const std::string& p : written.pngs) log << "# wrote " << p << '\n';
    for (const std::string& e : written.errors) log << "# error " << e << '\n';
    if (!log) written.errors.push_back("cannot write " + written.log);
    return written;
}

}  // namespace velmora::sim
