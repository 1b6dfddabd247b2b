#include "context/file_status.h"

#include <system_error>

namespace zk {

std::filesystem::file_status query_status(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    // The error-code overload reports absence as type `not_found` and a status
    // it could not learn at all as type `none`.
    if (error && status.type() == std::filesystem::file_type::none) {
        throw std::filesystem::filesystem_error("cannot get the status of a path", path, error);
    }
    return status;
}

}  // namespace zk
