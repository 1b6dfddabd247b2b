#include "ast/module.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

namespace zk::ast {

namespace {
constexpr uint32_t kLangFlagManaged = 1;
constexpr uint32_t kLangFlagSafe = 2;
}  // namespace

std::string Module::full_path() const {
    if (!filename.empty() && filename.front() == '/') return filename;
    if (path.empty()) return filename;
    if (path.back() == '/') return path + filename;
    return path + "/" + filename;
}

std::string Module::display_path() const {
    std::string full = full_path();
    std::error_code error;
    std::string cwd = std::filesystem::current_path(error).string();
    if (error) return full;
    if (full.size() > cwd.size() + 1 && full.compare(0, cwd.size(), cwd) == 0 && full[cwd.size()] == '/') {
        return full.substr(cwd.size() + 1);
    }
    return full;
}

std::string Module::global_id() const {
    const std::string empty;
    const std::string& package_id = package ? package->id_path : empty;
    if (package_id.empty()) return id_path;
    if (package_id == ".") return "." + id_path;
    return package_id + "." + id_path;
}

uint32_t Module::get_lang_flags() const { return kind == ModuleKind::ZM ? kLangFlagManaged : kLangFlagSafe; }

ModuleKind Module::kind_from_extension(const std::string& extension) {
    if (extension == ".zs") return ModuleKind::ZS;
    if (extension == ".z") return ModuleKind::ZM;
    throw std::runtime_error(fmt::format("unknown module extension: {}", extension));
}

Module* Package::add_module() {
    modules.add(std::make_unique<Module>());
    return modules.last().get();
}

}  // namespace zk::ast
