// SPDX-License-Identifier: MIT
// The files the tools write, on Windows: a name that is a folder, or one whose folder is missing, is
// refused before anything is opened; the file is then written through the C runtime. (Windows has no
// FIFO in the file system that an open could wait on.)
#include <cerrno>
#include <cstring>
#include <fstream>

#include "output_file.h"
#include "win32_tool_api.h"

namespace nyq::tool {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return ".";
    }
    return separator == 0 || path[separator - 1] == ':' ? path.substr(0, separator + 1)
                                                        : path.substr(0, separator);
}

bool IsFolder(win32::DWORD attributes) {
    return attributes != win32::kInvalidFileAttributes && (attributes & win32::kFileAttributeDirectory) != 0;
}

}  // namespace

std::string OutputPathProblem(const std::string& path) {
    if (path.empty()) {
        return "is no file name";
    }
    const win32::DWORD attributes = win32::GetFileAttributesA(path.c_str());
    if (IsFolder(attributes)) {
        return "is a folder, not a regular file";
    }
    if (attributes != win32::kInvalidFileAttributes) {
        return "";
    }
    const std::string folder = FolderOf(path);
    if (!IsFolder(win32::GetFileAttributesA(folder.c_str()))) {
        return "is in " + folder + ", which does not exist";
    }
    return "";
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string* problem) {
    *problem = OutputPathProblem(path);
    if (!problem->empty()) {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    file.close();
    if (!file) {
        *problem = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::FILE* OpenFileToAppend(const std::string& path, std::string* problem) {
    *problem = OutputPathProblem(path);
    if (!problem->empty()) {
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
    }
    return file;
}

}  // namespace nyq::tool
