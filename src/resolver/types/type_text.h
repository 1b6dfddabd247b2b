#pragma once

#include <string>

#include "ast/module.h"
#include "sema/type.h"

namespace zk {

class Resolver;

// A container's name with its type parameters in display form: "Pair<T,U>".
std::string format_container_display_name(Resolver* resolver, const std::string& base_name,
                                          const TypeList& type_params);

// `local_name` prefixed by its module's global id when that module is not
// the one named by `relative_module_id` (an empty id prefixes nothing).
std::string qualify_base_name(const std::string& local_name, ast::Module* module,
                              const std::string& relative_module_id);

// A container's name qualified relative to `module_id`, with its type
// parameters or arguments in qualified form.
std::string format_container_qualified_name(Resolver* resolver, const std::string& base_name, ast::Module* module,
                                            const TypeList& type_params, const std::string& module_id);

}  // namespace zk
