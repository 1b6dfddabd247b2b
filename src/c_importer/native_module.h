#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "c_importer/c_records.h"
#include "util/array.h"

namespace zk {

class CompilationContext;
struct ZelType;
namespace ast {
struct Module;
}

// The Zel type of a C type spelling (canonical, as the importer records it):
// qualifiers dropped, each "*" a pointer around the base, the integer,
// character, floating and void spellings mapped to their system types, and
// everything else (short, bool, enums, structs, arrays, function types)
// `void_ptr`. Pointer types are new on every call, not the interned ones.
ZelType* parse_c_type(CompilationContext* ctx, std::string_view text);

// A macro value read as an integer constant: the number (decimal, "0x"
// hexadecimal or leading-zero octal, with an optional u / l / ul / lu / ll /
// ull suffix in any case), up to the end of the text or a space.
struct CMacroInteger {
    enum class Status { ok, not_integer, out_of_range };
    Status status = Status::not_integer;
    bool is_long = false;  // l, ll or ull: a 64-bit type
    bool is_unsigned = false;
    uint64_t bits = 0;  // the value; a signed one in two's complement
};
CMacroInteger read_macro_integer(std::string_view value);

// Adds declarations for the records to `module` (see create_native_module):
// extern functions in the module's C block, constants, structs and typedefs
// at the top level; a name already bound in the module is skipped, the first
// record of a name wins, except that a struct's first record with fields is
// taken over a forward declaration before it. Macro values that do not fit
// their 64-bit type are described in `faults`.
void add_symbols_to_module(CompilationContext* ctx, ast::Module* module, const array<CFunction>& functions,
                           const array<CEnumConstant>& enum_constants, const array<CMacro>& macros,
                           const array<CStruct>& structs, const array<CTypedef>& typedefs,
                           array<std::string>* faults = nullptr);

// A new module with no source text, in a package of its own (id path
// "<virtual>"), holding declarations for the records. The caller registers it.
ast::Module* create_native_module(CompilationContext* ctx, const std::string& name,
                                  const array<CFunction>& functions, const array<CEnumConstant>& enum_constants,
                                  const array<CMacro>& macros, const array<CStruct>& structs,
                                  const array<CTypedef>& typedefs, array<std::string>* faults = nullptr);

// The module of the header `header`, registered in the context's module map
// under the header's name on first use, then extended with the declarations
// of the patterns not asked for before in this request (each pattern is read
// at most once, also when reading failed). `newly_created` (when given) says
// whether this call created the module; problems the user must hear of are
// appended to `faults` (when given).
ast::Module* import_c_header_as_module(CompilationContext* ctx, const std::string& header,
                                       const array<std::string>& patterns,
                                       const array<std::string>& include_directories,
                                       const std::string& base_directory, bool* newly_created,
                                       array<std::string>* faults);

}  // namespace zk
